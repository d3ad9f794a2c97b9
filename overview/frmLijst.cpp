#include "overview/frmLijst.h"

#include "kb/NameFolding.h"
#include "kb/Statements.h"
#include "overview/OverviewLayout.h"
#include "overview/OverviewModel.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/Database.h"
#include "util/MsgBox.h"
#include "util/OwnedWindow.h"
#include "util/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QAbstractItemDelegate>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSqlError>
#include <QSqlQuery>
#include <QWindow>
#include <unordered_map>

namespace {

constexpr int kDesignClientWidth = 4680;
constexpr int kDesignClientHeight = 3180;

// A small sheet with lines, drawn once.
QIcon OverviewIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(5, 2, 22, 28);
    painter.setPen(QColor(0, 0, 128));
    for (int y = 8; y <= 24; y += 4)
        painter.drawLine(9, y, 23, y);
    painter.end();
    return QIcon(pixmap);
}

struct OverviewRow {
    QString entry;
    int applicatieId = 0;
};

// A statement read forward once, in the engine's own form, without a recordset's copy of
// every row; the engine's refusal as the layer's error.
QSqlQuery ForwardQuery(dao::Database &db, const QString &sql)
{
    QSqlQuery query(db.Connection());
    query.setForwardOnly(true);
    if (!query.exec(db.Translate(sql)))
        db.Fail(QStringLiteral("Het overzicht lezen"), query.lastError());
    return query;
}

}  // namespace

QSize OverviewList::MeasuredEntrySize(int row) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = model()->index(row, 0);
    return itemDelegateForIndex(index)->sizeHint(option, index);
}

frmLijst::frmLijst(QWidget *parent) : QWidget(parent, kOwnedWindow)
{
    setObjectName(QStringLiteral("frmLijst"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(OverviewIcon());
    List1 = new OverviewList(this);
    List1->setObjectName(QStringLiteral("List1"));
    model_ = new OverviewModel(List1);
    List1->setModel(model_);
    List1->setUniformItemSizes(true);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setDragEnabled(false);
    const double tpp = Twips::TwipsPerPixel(this);
    List1->setGeometry(Twips::ToPixels(TwipsRect{1800, 1320, 1215, 450}, tpp));
    resize(Twips::ToPixels(kDesignClientWidth, tpp), Twips::ToPixels(kDesignClientHeight, tpp));
}

frmLijst *frmLijst::ShowFor(dao::Database &dbHelp, QWidget *mainWindow)
{
    for (frmLijst *open : OwnedWindows<frmLijst>(mainWindow)) {
        if (open->unloading_)
            continue;
        BringForward(open);
        return open;
    }
    auto *window = new frmLijst;
    try {
        window->Form_Load(dbHelp, mainWindow);
    } catch (const dao::DaoError &error) {
        delete window;
        MsgBox::Show(QStringLiteral("Het overzicht kan niet worden geopend.\n") + error.Message(), QString(),
                     MsgBox::Icon::Warning, mainWindow);
        return nullptr;
    }
    BringForward(window);
    return window;
}

void frmLijst::Form_Load(dao::Database &dbHelp, QWidget *mainWindow)
{
    setWindowTitle(QStringLiteral("Aanwezige problemen en oplossingen"));
    lngOldParent = parentWidget();
    setParent(mainWindow, kOwnedWindow);
    MakeOwned(mainWindow);
    model_->SetEntries({});

    // Each entry comes built from the engine, with its application's id to order it by:
    // one text a row, not three, is what the reading costs.
    std::unordered_map<int, QString> names;
    for (QSqlQuery query = ForwardQuery(dbHelp, kb::kSqlApplicationNames); query.next();)
        names.emplace(query.value(0).toInt(), query.value(1).toString());
    std::vector<OverviewRow> rows;
    for (QSqlQuery query = ForwardQuery(dbHelp, kb::kSqlOverviewEntries); query.next();)
        rows.push_back(OverviewRow{query.value(1).toString(), query.value(0).toInt()});
    // By application name as a Dutch reader orders it; within one application the
    // statement's order stays.
    kb::StableSortDutch(rows, [&names](const OverviewRow &row) {
        const auto name = names.find(row.applicatieId);
        return name == names.end() ? QString() : name->second;
    });
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(rows.size()));
    for (OverviewRow &row : rows)
        entries << std::move(row.entry);

    const int widest = WidestEntry(entries, List1->fontMetrics());
    model_->SetEntries(std::move(entries));
    if (widest >= 0) {
        // Every entry in the size of the widest, measured as the view itself would.
        QSize size = List1->MeasuredEntrySize(widest);
        size.setHeight(std::max(size.height(), List1->MeasuredEntrySize(0).height()));
        model_->SetEntrySize(size);
    }
}

QStringList frmLijst::Entries() const
{
    return model_->Entries();
}

void frmLijst::MakeOwned(QWidget *owner)
{
    // The window system is told the owner, so the window stays in front of it and is
    // minimised and restored with it.
    QWindow *ownerWindow = owner ? owner->window()->windowHandle() : nullptr;
    if (!ownerWindow)
        return;
    create();
    windowHandle()->setTransientParent(ownerWindow);
}

void frmLijst::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmLijst::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The window manager reports the frame by moving the window into it; the outer size
    // the layout depends on is known from then on.
    Form_Resize();
}

QSize frmLijst::OuterSize() const
{
    const QSize frame = frameGeometry().size();
    if (frame != size() || !parentWidget())
        return frame;
    // Before the window manager has framed the window (its first pass comes before that),
    // the frame of the owner, drawn by the same window manager, stands in for its own.
    const QWidget *owner = parentWidget()->window();
    return size() + (owner->frameGeometry().size() - owner->size());
}

void frmLijst::Form_Resize()
{
    const double tpp = Twips::TwipsPerPixel(this);
    const QSize outer = OuterSize();
    const TwipsRect list = OverviewLayout::ListRect(Twips::FromPixels(outer.width(), tpp),
                                                    Twips::FromPixels(outer.height(), tpp),
                                                    Twips::FromPixels(width(), tpp), Twips::FromPixels(height(), tpp));
    List1->setGeometry(Twips::ToPixels(list, tpp));
}

void frmLijst::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void frmLijst::Form_Unload()
{
    unloading_ = true;
    setParent(lngOldParent, kOwnedWindow);
}
