/*
 * Clears the record of removed pages in two steps around publishing. DeleteRemovedPages compares
 * the record with the pages this run wrote, deletes the leftovers locally and, with ftp, queues
 * their names in astrDeleteFiles. The server's confirmations come back in astrDeletedFiles, from
 * which ForgetPagesDeletedOnServer clears the record. ApplicationsLosingTheirPage makes the same
 * comparison without deleting. All of it relies on astrUploadFiles holding the written application
 * pages, since a recorded page missing there counts as gone.
 */
#include "site/RemovedPages.h"

#include "kb/RemovalRecord.h"
#include "platform/dao/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// Gone from htmldirectory: deleted now, or not there.
bool DeleteLocalPage(const QString &path)
{
    QFileInfo page(path);
    // exists() follows a link and is false when its target is gone, so isSymLink() is asked too;
    // otherwise a dangling link would pass for a deleted page.
    if (!page.exists() && !page.isSymLink())
        return true;
    return QFile::remove(path);
}

// Forgets names in one transaction when none is going: an application's removal can put
// thousands of pages on the record.
template <typename Names>
void Forget(dao::Database &db, const Names &names)
{
    if (names.isEmpty())
        return;
    dao::InTransaction(db, [&] {
        for (const QString &name : names)
            kb::ForgetRemovedPage(db, name);
    });
}

// The page of an application among stillListed: an application left without problems.
bool KeptOnRecord(const QString &name, const QSet<int> &stillListed)
{
    for (int id : stillListed)
        if (name == kb::ApplicationPageName(id))
            return true;
    return false;
}

QSet<QString> WrittenNames(const RunValues &values)
{
    QSet<QString> written;
    for (const QString &name : values.astrUploadFiles)
        written.insert(name);
    return written;
}

// The application ids of the recorded application pages this run did not write.
QSet<int> EmptiedApplications(const QStringList &recorded, const QSet<QString> &written)
{
    static const QRegularExpression kApplicationPage(QStringLiteral("^appl(\\d+)\\.html$"));
    QSet<int> ids;
    // With "appl3.html" and "qen12.html" recorded and neither written, only 3 comes out.
    for (const QString &name : recorded) {
        const QRegularExpressionMatch match = kApplicationPage.match(name);
        if (match.hasMatch() && kb::IsRemovablePageName(name) && !written.contains(name))
            ids.insert(match.captured(1).toInt());
    }
    return ids;
}

// Of those, the applications that still exist: their pages stay on the record.
QSet<int> ExistingApplications(dao::Database &db, const QSet<int> &ids)
{
    QSet<int> existing;
    if (ids.isEmpty())
        return existing;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT ApplicatieID FROM Applicatie"));
    for (; !rs->Eof(); rs->MoveNext())
        if (ids.contains(rs->Value(0).toInt()))
            existing.insert(rs->Value(0).toInt());
    rs->Close();
    return existing;
}

}  // namespace

QSet<int> ApplicationsLosingTheirPage(SiteRun &run)
{
    return EmptiedApplications(kb::RemovedPages(run.dbHelp), WrittenNames(run.runValues));
}

void DeleteRemovedPages(SiteRun &run)
{
    RunValues &values = run.runValues;
    const QStringList recorded = kb::RemovedPages(run.dbHelp);
    if (recorded.isEmpty())
        return;

    const QSet<QString> written = WrittenNames(values);
    const QSet<int> stillListed = ExistingApplications(run.dbHelp, EmptiedApplications(recorded, written));
    QStringList forget;
    for (const QString &name : recorded) {
        if (!kb::IsRemovablePageName(name))
            continue;
        // This has to come before DeleteLocalPage, which would remove the page just written.
        if (written.contains(name)) {
            forget << name;
            continue;
        }
        const bool goneHere = DeleteLocalPage(run.PagePath(name));
        if (goneHere)
            run.Notify([&](RunObserver &o) { o.PageDeleted(name); });
        // With ftp the name is queued even when the local delete failed, and it stays on the
        // record here in either case. Without ftp a failed local delete leaves it on the record
        // for the next run.
        if (run.settings.ftp)
            values.astrDeleteFiles << name;
        else if (goneHere && !KeptOnRecord(name, stillListed))
            forget << name;
    }
    Forget(run.dbHelp, forget);
}

void ForgetPagesDeletedOnServer(SiteRun &run)
{
    const QStringList recorded = kb::RemovedPages(run.dbHelp);
    const QSet<int> stillListed =
        ExistingApplications(run.dbHelp, EmptiedApplications(recorded, WrittenNames(run.runValues)));
    QStringList forget;
    // A confirmed name counts only if this run queued it. The local file is checked again because
    // names are queued even when their local delete failed.
    for (const QString &name : run.runValues.astrDeletedFiles)
        if (kb::IsRemovablePageName(name) && run.runValues.astrDeleteFiles.contains(name)
            && !QFileInfo::exists(run.PagePath(name))
            && !KeptOnRecord(name, stillListed))
            forget << name;
    Forget(run.dbHelp, forget);
}
