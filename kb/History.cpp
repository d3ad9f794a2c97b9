/*
 * Reads back the earlier states of problems that triggers store in ProbleemVersie, and marks the
 * program's own changes so that those triggers can tell who made them. The reading functions give
 * an empty answer when there is no history table. BeginChange and EndChange enclose a change's
 * writes; in between, the row in VersieBezig gives the triggers Door and, for an update of a
 * problem, Handeling.
 */
#include "kb/History.h"

#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace kb {
namespace {

// VersionAt reads these by position, 0 for VersieID up to 9 for Handeling, so a column moved here
// has to be moved there too.
const QString kColumns = QStringLiteral(
    "SELECT VersieID, ProbleemID, ApplicatieID, ApplicatieNaam, Probleem, Uitwerking, Oplossing, Tijd, Door, Handeling"
    " FROM ProbleemVersie");

Version VersionAt(dao::Recordset &rs)
{
    Version v;
    v.id = rs.Value(0).toLongLong();
    v.problemId = rs.Value(1).toInt();
    v.applicationId = rs.Value(2).toInt();
    v.applicationName = rs.Value(3).toString();
    v.title = rs.Value(4).toString();
    v.elaboration = rs.Value(5).toString();
    v.solution = rs.Value(6).toString();
    v.time = rs.Value(7).toString();
    v.by = rs.Value(8).toString();
    v.action = rs.Value(9).toString();
    return v;
}

QString SystemUser()
{
    // A variable that is set but empty is passed over like a missing one. Without a password entry
    // either, the user's number stands in for the name.
    for (const char *name : {"USER", "LOGNAME"}) {
        const QString user = qEnvironmentVariable(name);
        if (!user.isEmpty())
            return user;
    }
    if (const passwd *entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(getuid());
}

// A knowledge base opened only to read may be one an older build made, without a history.
bool HasHistory(dao::Database &db)
{
    return db.Table(QStringLiteral("ProbleemVersie")) != nullptr;
}

}  // namespace

QVector<Version> VersionsOf(dao::Database &db, int problemId)
{
    QVector<Version> versions;
    if (!HasHistory(db))
        return versions;
    // Sorting on the growing VersieID keeps the order right even when two versions have the same
    // second in Tijd.
    auto rs = db.OpenRecordset(kColumns + QStringLiteral(" WHERE ProbleemID = ? ORDER BY VersieID DESC"), {problemId});
    for (; !rs->Eof(); rs->MoveNext())
        versions.append(VersionAt(*rs));
    rs->Close();
    return versions;
}

// No value means either that there is no history or that no version has this id; the caller cannot
// tell which.
std::optional<Version> ReadVersion(dao::Database &db, qint64 versionId)
{
    if (!HasHistory(db))
        return std::nullopt;
    auto rs = db.OpenRecordset(kColumns + QStringLiteral(" WHERE VersieID = ?"), {versionId});
    std::optional<Version> version;
    if (!rs->Eof())
        version = VersionAt(*rs);
    rs->Close();
    return version;
}

QString ChangedBy(dao::Database &db)
{
    QString who;
    if (db.EngineKind() == dao::Engine::Postgres) {
        // Has to be asked here: inside the PostgreSQL trigger functions, which run with their
        // owner's rights, current_user would name the owner.
        auto rs = db.OpenRecordset(QStringLiteral("SELECT current_user"));
        who = rs->Eof() ? QString() : rs->Value(0).toString();
        rs->Close();
    } else {
        who = SystemUser();
    }
    return who + QLatin1Char('@') + QSysInfo::machineHostName();
}

void BeginChange(dao::Database &db, const QString &action)
{
    // Clears a mark left behind, so that the triggers find only the new row.
    db.Execute(QStringLiteral("DELETE FROM VersieBezig"));
    db.Execute(QStringLiteral("INSERT INTO VersieBezig (Door, Handeling) VALUES (?, ?)"), {ChangedBy(db), action});
}

void EndChange(dao::Database &db)
{
    // If the row stayed, a later change made outside the program would be recorded under this
    // name.
    db.Execute(QStringLiteral("DELETE FROM VersieBezig"));
}

QVector<RemovedItem> RemovedItems(dao::Database &db)
{
    if (!HasHistory(db))
        return {};
    // A problem is removed while its newest version is its removal and it is not stored.
    auto rs = db.OpenRecordset(QStringLiteral(
        "SELECT v.ProbleemID, v.ApplicatieID, v.ApplicatieNaam, v.Probleem, v.Tijd, v.Door,"
        " (SELECT count(*) FROM Applicatie a WHERE a.ApplicatieID = v.ApplicatieID)"
        " FROM ProbleemVersie v"
        " WHERE v.Handeling = 'verwijderd'"
        " AND v.VersieID = (SELECT max(w.VersieID) FROM ProbleemVersie w WHERE w.ProbleemID = v.ProbleemID)"
        " AND NOT EXISTS (SELECT 1 FROM Probleem p WHERE p.ProbleemID = v.ProbleemID)"
        " ORDER BY v.VersieID DESC"));
    QVector<RemovedItem> items;
    // Rows come newest first. If application 5 is gone and its problems 11 and 12 left versions 40
    // and 41, row 41 makes the entry with count 1 and row 40 only raises it to 2; time and by stay
    // those of row 41.
    for (; !rs->Eof(); rs->MoveNext()) {
        const int applicationId = rs->Value(1).toInt();
        const bool applicationGone = rs->Value(6).toInt() == 0;
        if (applicationGone) {
            // One entry for the application, at its newest removal.
            auto same = std::find_if(items.begin(), items.end(), [&](const RemovedItem &item) {
                return item.application && item.applicationId == applicationId;
            });
            if (same != items.end()) {
                ++same->problemCount;
                continue;
            }
        }
        RemovedItem item;
        item.application = applicationGone;
        item.applicationId = applicationId;
        item.applicationName = rs->Value(2).toString();
        item.problemId = applicationGone ? 0 : rs->Value(0).toInt();
        item.title = applicationGone ? QString() : rs->Value(3).toString();
        item.problemCount = 1;
        item.time = rs->Value(4).toString();
        item.by = rs->Value(5).toString();
        items.append(item);
    }
    rs->Close();
    return items;
}

}  // namespace kb
