#pragma once
// Removing, renaming and moving in the knowledge base. Each action is one transaction:
// done whole or not at all. A refusal or an engine error comes back as a failure with the
// message to show; nothing is then changed.
//
// Every change leaves the state before it in the history (kb/History.h), in the same
// transaction.
//
// The site follows at the next generation run: a removed problem's page, a removed
// application's page and the page of an application left without problems are recorded
// in Verwijderd (kb/RemovalRecord.h) for the run to delete. Renaming and moving keep every
// page name; they set Datum of the problems whose pages show the changed application
// (all problems of a renamed application, the moved problem) to today, so the run writes
// those pages again, and ApplicatieDatum of the applications touched to today.
#include "platform/Result.h"
#include "platform/dao/Database.h"

#include <QDate>
#include <QString>
#include <optional>

namespace kb {

struct ApplicationRef {
    int id = 0;
    QString name;
    int problemCount = 0;
};
// The application listed under that name (the stored name, in its letter case);
// std::nullopt when there is none. Throws dao::DaoError.
std::optional<ApplicationRef> FindApplication(dao::Database &db, const QString &name);

// Removes one problem.
Status RemoveProblem(dao::Database &db, int problemId, const QDate &today = QDate::currentDate());
// Removes an application with all its problems; returns how many problems went with it.
Result<int> RemoveApplication(dao::Database &db, int applicationId, const QDate &today = QDate::currentDate());
// Gives an application another name, without leading or trailing spaces. Refused when the
// name is empty or another application has it in any letter case ("Émail" = "émail").
Status RenameApplication(dao::Database &db, int applicationId, const QString &newName,
                         const QDate &today = QDate::currentDate());
// Moves a problem to another application; it keeps its id, title and texts.
Status MoveProblem(dao::Database &db, int problemId, int toApplicationId, const QDate &today = QDate::currentDate());

// Makes the texts of a version (kb/History.h) the current ones, as a change of its own
// ("teruggezet"). A removed problem comes back under its old id, with its application made
// again when that is gone (under its old id when free), and off the record of pages to
// delete; the next run writes its pages. Returns the problem's id.
Result<int> RestoreVersion(dao::Database &db, qint64 versionId, const QDate &today = QDate::currentDate());
// Brings back a removed application with every removed problem it had, under their old
// ids. Returns how many problems came back.
Result<int> RestoreApplication(dao::Database &db, int applicationId, const QDate &today = QDate::currentDate());

// Two application names that count as the same name: the same name (kb/NameFolding.h)
// once spaces around them are dropped.
bool SameApplicationName(const QString &a, const QString &b);

}  // namespace kb
