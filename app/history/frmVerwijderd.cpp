/*
 * Lists what was removed and brings the chosen item back after a question. Fill reads the items
 * and adds one row for each in the same order, so the row number is the index into items_. Restore
 * takes one of two ways, for a whole application or for a single problem, and both end in the same
 * Result that is tested once. Only after a success are the main window's list and this one read
 * again.
 */
#include "app/history/frmVerwijderd.h"

#include "app/MainWindowPort.h"
#include "kb/KnowledgeEdits.h"
#include "platform/dao/DaoError.h"
#include "util/MsgBox.h"
#include "util/OwnedPlacement.h"
#include "util/OwnedWindow.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Gives one text for both the list row and the question before restoring, so the user confirms
// exactly the line that was chosen. A problemCount of 1 reads "met 1 probleem"; 0 or 3 reads "met
// 0 problemen" or "met 3 problemen".
QString Described(const kb::RemovedItem &item)
{
    const QString who = item.by.isEmpty() ? QStringLiteral("(buiten)") : item.by;
    if (item.application)
        return QStringLiteral("%1  %2  applicatie \"%3\" met %4 %5")
            .arg(item.time, who, item.applicationName)
            .arg(item.problemCount)
            .arg(item.problemCount == 1 ? QStringLiteral("probleem") : QStringLiteral("problemen"));
    return QStringLiteral("%1  %2  \"%3\" [%4] uit \"%5\"")
        .arg(item.time, who, item.title)
        .arg(item.problemId)
        .arg(item.applicationName);
}

}  // namespace

frmVerwijderd *frmVerwijderd::ShowFor(MainWindowPort &window)
{
    auto *form = new frmVerwijderd(window);
    // Closing destroys the form, so a caller may not keep the returned pointer beyond that.
    form->setAttribute(Qt::WA_DeleteOnClose);
    OwnedPlacement::Place(form, QSize(700, 400), QSize(450, 250));
    form->show();
    form->activateWindow();
    return form;
}

frmVerwijderd::frmVerwijderd(MainWindowPort &window) : QWidget(window.Window(), kOwnedWindow), window_(window)
{
    setObjectName(QStringLiteral("frmVerwijderd"));
    setWindowTitle(QStringLiteral("Verwijderde problemen"));
    lstVerwijderd_ = new QListWidget(this);
    lstVerwijderd_->setObjectName(QStringLiteral("lstVerwijderd"));
    cmdTerugzetten_ = new QPushButton(QStringLiteral("&Terugzetten"), this);
    cmdTerugzetten_->setObjectName(QStringLiteral("cmdTerugzetten"));
    auto *close = new QPushButton(QStringLiteral("&Sluiten"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdTerugzetten_);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    lblLeeg_ = new QLabel(QStringLiteral("Er is niets verwijderd dat terug kan."), this);
    lblLeeg_->setObjectName(QStringLiteral("lblLeeg"));
    layout->addWidget(lblLeeg_);
    layout->addWidget(lstVerwijderd_);
    layout->addLayout(buttons);
    // Row -1 means that no row is current, and then there is nothing to restore.
    connect(lstVerwijderd_, &QListWidget::currentRowChanged, this,
            [this](int row) { cmdTerugzetten_->setEnabled(row >= 0); });
    connect(cmdTerugzetten_, &QPushButton::clicked, this, [this] { Restore(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    Fill();
}

void frmVerwijderd::Fill()
{
    lstVerwijderd_->clear();
    try {
        items_ = kb::RemovedItems(window_.Db());
    } catch (const dao::DaoError &error) {
        // After a failed read the list is empty and no row points at an item of an earlier fill.
        items_.clear();
        MsgBox::Show(error.Message(), QString(), MsgBox::Icon::Warning, this);
    }
    for (const kb::RemovedItem &item : items_)
        lstVerwijderd_->addItem(Described(item));
    lblLeeg_->setVisible(items_.isEmpty());
    // Unlike the history window, no row is selected here: the user must pick an item before the
    // button works.
    cmdTerugzetten_->setEnabled(false);
}

void frmVerwijderd::Restore()
{
    const int row = lstVerwijderd_->currentRow();
    if (row < 0 || row >= items_.size())
        return;
    // Copied, as the item is still needed after the question, while Fill replaces items_.
    const kb::RemovedItem item = items_.at(row);
    if (MsgBox::Ask(Described(item) + QStringLiteral(" terugzetten?"), QString(), false, this, MsgBox::Answer::Nee)
        != MsgBox::Answer::Ja)
        return;
    // Each way below overwrites this empty failure, the catch included.
    Result<int> restored = Failure{QString()};
    try {
        if (item.application) {
            restored = kb::RestoreApplication(window_.Db(), item.applicationId);
        } else {
            // A problem comes back by way of its versions: the first entry is taken, the same one
            // that stands at the top of its history window. Without any version first() would have
            // no element to give, so that case becomes a failure with its own message.
            const QVector<kb::Version> versions = kb::VersionsOf(window_.Db(), item.problemId);
            restored = versions.isEmpty() ? Result<int>(Failure{QStringLiteral("Er is geen versie om terug te zetten.")})
                                          : kb::RestoreVersion(window_.Db(), versions.first().id);
        }
    } catch (const dao::DaoError &error) {
        restored = Failure{error.Message()};
    }
    if (!restored) {
        MsgBox::Show(restored.message(), QString(), MsgBox::Icon::Warning, this);
        // After a failure the list and its selection stay, so the user can try again or choose
        // another item.
        return;
    }
    // What came back is listed where the main window's list shows it.
    if (window_.Mode() != ListMode::SearchHits)
        window_.Relist();
    Fill();
}
