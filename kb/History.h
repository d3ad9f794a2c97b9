#pragma once
// Every earlier state of every problem (ProbleemVersie, kb/HistorySchema.h): read it, and
// bring a state back. A version holds a problem as it was before one change: saved,
// removed, moved, renamed or restored ("bewaard", "verwijderd", "verplaatst", "hernoemd",
// "teruggezet"), with when and by whom; Door is empty for a change another program made.
#include "platform/dao/Database.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace kb {

// Handeling of a version.
inline const QString kSaved = QStringLiteral("bewaard");
inline const QString kRemoved = QStringLiteral("verwijderd");
inline const QString kMoved = QStringLiteral("verplaatst");
inline const QString kRenamed = QStringLiteral("hernoemd");
inline const QString kRestored = QStringLiteral("teruggezet");

struct Version {
    qint64 id = 0;  // VersieID
    int problemId = 0;
    int applicationId = 0;
    QString applicationName;
    QString title;
    QString elaboration;
    QString solution;
    QString time;    // Tijd: "YYYY-MM-DD HH:MM:SS"
    QString by;      // Door
    QString action;  // Handeling
};

// The versions of a problem, newest first; also of a removed one. Throws dao::DaoError.
QVector<Version> VersionsOf(dao::Database &db, int problemId);
std::optional<Version> ReadVersion(dao::Database &db, qint64 versionId);

// Who makes the program's changes: the operating system's user on a file, the role on a
// server, with the computer's name ("jan@pc12").
QString ChangedBy(dao::Database &db);

// Inside the transaction of one of the program's changes, before its first write: the
// versions that the change's writes leave carry who made it and action. EndChange takes
// the mark away again, before the commit. Throws dao::DaoError.
void BeginChange(dao::Database &db, const QString &action);
void EndChange(dao::Database &db);

// What the removal list shows: a removed problem whose application still stands, or a
// removed application with the removed problems it had.
struct RemovedItem {
    bool application = false;
    int applicationId = 0;
    QString applicationName;
    int problemId = 0;     // a problem: its id
    QString title;         // a problem: its title
    int problemCount = 0;  // an application: how many of its problems are removed
    QString time;
    QString by;
};
// Newest first. Throws dao::DaoError.
QVector<RemovedItem> RemovedItems(dao::Database &db);

// Restoring a version is an action of kb/KnowledgeEdits.h.

}  // namespace kb
