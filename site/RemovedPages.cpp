#include "site/RemovedPages.h"

#include "kb/RemovalRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Gone from htmldirectory: deleted now, or not there.
bool DeleteLocalPage(const QString &path)
{
    QFileInfo page(path);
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
    const bool own = !db.InTransaction();
    if (own)
        db.BeginTrans();
    try {
        for (const QString &name : names)
            kb::ForgetRemovedPage(db, name);
        if (own)
            db.CommitTrans();
    } catch (...) {
        if (own)
            db.Rollback();
        throw;
    }
}

}  // namespace

void DeleteRemovedPages(SiteRun &run)
{
    RunValues &values = run.runValues;
    const QStringList recorded = kb::RemovedPages(run.dbHelp);
    if (recorded.isEmpty())
        return;

    QSet<QString> written;
    for (const QString &name : values.astrUploadFiles)
        written.insert(name);
    QStringList forget;
    for (const QString &name : recorded) {
        if (!kb::IsRemovablePageName(name))
            continue;
        if (written.contains(name)) {
            forget << name;
            continue;
        }
        const bool goneHere = DeleteLocalPage(run.PagePath(name));
        if (run.settings.ftp)
            values.astrDeleteFiles << name;
        else if (goneHere)
            forget << name;
    }
    Forget(run.dbHelp, forget);
}

void ForgetPagesDeletedOnServer(SiteRun &run)
{
    QStringList forget;
    for (const QString &name : run.runValues.astrDeletedFiles)
        if (run.runValues.astrDeleteFiles.contains(name) && !QFileInfo::exists(run.PagePath(name)))
            forget << name;
    Forget(run.dbHelp, forget);
}
