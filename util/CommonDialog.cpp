/*
 * Runs Qt's page set-up or print dialog on one QPrinter that lives as long as the object, so
 * choices carry over to the next showing. ShowPrinter reads Flags at each call. A preset test
 * answer replaces only exec(): the counters and the CancelError rule work the same.
 */
#include "util/CommonDialog.h"

#include "util/AlgemeenError.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QWidget>

CommonDialog::CommonDialog(QObject *parent, const QString &name)
    : QObject(parent), printer_(std::make_unique<QPrinter>())
{
    setObjectName(name);
}

CommonDialog::~CommonDialog() = default;

QWidget *CommonDialog::OwnerWindow() const
{
    // The nearest widget among the ancestors gives its top-level window; without one the active
    // window serves, which may be null.
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *widget = qobject_cast<QWidget *>(o))
            return widget->window();
    return QApplication::activeWindow();
}

void CommonDialog::ShowPrinter()
{
    ++shownCount_;
    lastWasSetup_ = (Flags & PrintSetup) != 0;
    bool accepted = false;
    switch (answer_) {
    case Answer::Accept:
        accepted = true;
        break;
    case Answer::Cancel:
        accepted = false;
        break;
    case Answer::Show:
        if (lastWasSetup_) {
            QPageSetupDialog dialog(printer_.get(), OwnerWindow());
            accepted = dialog.exec() == QDialog::Accepted;
        } else {
            QPrintDialog dialog(printer_.get(), OwnerWindow());
            accepted = dialog.exec() == QDialog::Accepted;
        }
        break;
    }
    if (!accepted && CancelError)
        throw AlgemeenError(AlgemeenError::Cancelled, QStringLiteral("Annuleren is gekozen."));
}
