#pragma once
// Keeps a failed page from adding a dead link. A page of the run that did not reach the
// server, and that the server did not hold before, is missing there. A page of a later
// phase that would replace its old copy on the server with one that links to a missing
// page is held back: the old copy stays, and the page goes with the next run. A page the
// server lacks goes all the same, since the pages sent before it link to it in turn (a
// problem page to its application page, each page to the index).
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class ServerListing;

class LinkGuard {
public:
    explicit LinkGuard(const ServerListing &listing) : listing_(listing) {}

    // A page of this run that the server did not confirm.
    void Failed(const QString &name);
    // Whether any page of this run failed or was held back.
    bool AnyFailed() const { return anyFailed_; }
    // The pages of a phase that may go. Each of the others is handed to held, with why.
    QStringList Passable(const QStringList &phase, const QString &htmlDir,
                         const std::function<void(const QString &, const QString &)> &held);
    // The first missing page that the page's text refers to in quotes (HREF="qen3.html",
    // SRC="afb/1.png"); empty when none.
    QString MissingLink(const QByteArray &page) const;

private:
    const ServerListing &listing_;
    QSet<QByteArray> missing_;
    bool anyFailed_ = false;
};
