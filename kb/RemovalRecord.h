#pragma once
// The record of pages the site must lose: the page files of removed problems and
// applications, kept in the table Verwijderd until a generation run has deleted them from
// htmldirectory and, when it publishes, the server has confirmed their deletion.
#include "platform/dao/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kb {

// The bare page names of a problem and of an application, as the generator writes them.
QString ProblemPageName(int problemId);
QString ApplicationPageName(int applicationId);
// True for a name of one of those two forms, or an image's afb/N.png|jpg|gif, and nothing
// else: only such names are ever turned into paths or sent to a server.
bool IsRemovablePageName(const QString &name);

// Records a page as removed on date (once, however often it is recorded). The table must
// exist (kb::Addition::Verwijderd). Throws dao::DaoError.
void RecordRemovedPage(dao::Database &db, const QString &pageName, const QDate &date);
// Takes a page off the record. Throws dao::DaoError.
void ForgetRemovedPage(dao::Database &db, const QString &pageName);
// Every recorded page, by name; empty when the table was never made. Throws dao::DaoError.
QStringList RemovedPages(dao::Database &db);

}  // namespace kb
