#include "kb/KnowledgeEdits.h"

#include "kb/History.h"
#include "kb/NameFolding.h"
#include "kb/ProblemStore.h"
#include "kb/RemovalRecord.h"
#include "kb/SearchIndex.h"
#include "kb/Schema.h"
#include "platform/dao/DaoError.h"

#include <QDateTime>
#include <QVector>

namespace kb {
namespace {

const QString kNothingChanged = QStringLiteral(" Er is niets gewijzigd.");

// Thrown inside an action to refuse it with a message.
struct Refusal {
    QString message;
};

// Runs action inside one transaction of its own. A refusal or an engine error rolls
// everything back and becomes the failure; what (e.g. "Het probleem is niet verwijderd")
// leads an engine error's message.
template <typename T, typename Action>
Result<T> InTransaction(dao::Database &db, const QString &what, const QString &handeling, Action action)
{
    try {
        // The record of removed pages is made on first need, before the transaction, so a
        // rolled-back action never leaves the catalogue believing in a table that is gone.
        EnsureAddition(db, Addition::Verwijderd);
        db.BeginTrans();
    } catch (const dao::DaoError &error) {
        return Failure{what + QStringLiteral(": ") + error.Message()};
    }
    try {
        BeginChange(db, handeling);
        T value = action();
        EndChange(db);
        db.CommitTrans();
        return value;
    } catch (const Refusal &refusal) {
        db.Rollback();
        return Failure{refusal.message + kNothingChanged};
    } catch (const dao::DaoError &error) {
        db.Rollback();
        return Failure{what + QStringLiteral(": ") + error.Message() + kNothingChanged};
    }
}

Status ToStatus(const Result<bool> &result)
{
    if (!result)
        return Failure{result.message()};
    return Status();
}

// The first value of a statement's first row; std::nullopt when it has no row.
std::optional<QVariant> FirstValue(dao::Database &db, const QString &statement, const QVariantList &parameters)
{
    auto rs = db.OpenRecordset(statement, parameters);
    std::optional<QVariant> value;
    if (!rs->Eof())
        value = rs->Value(0);
    rs->Close();
    return value;
}

// The application the problem belongs to; refused when the problem is not stored.
int ApplicationOfProblem(dao::Database &db, int problemId)
{
    const auto application =
        FirstValue(db, QStringLiteral("SELECT ApplicatieID FROM Probleem WHERE ProbleemID = ?"), {problemId});
    if (!application)
        throw Refusal{QStringLiteral("Probleem %1 staat niet (meer) in de kennisbank.").arg(problemId)};
    return application->toInt();
}

// The application's name; refused when the application is not stored.
QString NameOfApplication(dao::Database &db, int applicationId)
{
    const auto name =
        FirstValue(db, QStringLiteral("SELECT ApplicatieNaam FROM Applicatie WHERE ApplicatieID = ?"), {applicationId});
    if (!name)
        throw Refusal{QStringLiteral("De applicatie met nummer %1 staat niet (meer) in de kennisbank.").arg(applicationId)};
    return name->toString();
}

int ProblemCount(dao::Database &db, int applicationId)
{
    return FirstValue(db, QStringLiteral("SELECT count(*) FROM Probleem WHERE ApplicatieID = ?"), {applicationId})
        .value_or(0)
        .toInt();
}

QString IsoDate(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

void StampApplication(dao::Database &db, int applicationId, const QDate &today)
{
    db.Execute(QStringLiteral("UPDATE Applicatie SET ApplicatieDatum = ? WHERE ApplicatieID = ?"),
               {IsoDate(today), applicationId});
}

// An application left without problems gets no page from the next run; the one it had
// lists problems that are gone, so it goes too.
void RecordPageIfEmpty(dao::Database &db, int applicationId, const QDate &today)
{
    if (ProblemCount(db, applicationId) == 0)
        RecordRemovedPage(db, ApplicationPageName(applicationId), today);
}

}  // namespace

bool SameApplicationName(const QString &a, const QString &b)
{
    return SameName(a.trimmed(), b.trimmed());
}

std::optional<ApplicationRef> FindApplication(dao::Database &db, const QString &name)
{
    // The engine's comparison ignores letter case; the stored name as listed is the one.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT ApplicatieID, ApplicatieNaam FROM Applicatie WHERE ApplicatieNaam = ?"),
                               {name});
    std::optional<ApplicationRef> found;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString stored = rs->Value(1).toString();
        if (!found || stored == name)
            found = ApplicationRef{rs->Value(0).toInt(), stored, 0};
    }
    rs->Close();
    if (found)
        found->problemCount = ProblemCount(db, found->id);
    return found;
}

Status RemoveProblem(dao::Database &db, int problemId, const QDate &today)
{
    return ToStatus(InTransaction<bool>(db, QStringLiteral("Het probleem is niet verwijderd"), kRemoved, [&] {
        const int applicationId = ApplicationOfProblem(db, problemId);
        db.Execute(QStringLiteral("DELETE FROM Probleem WHERE ProbleemID = ?"), {problemId});
        RecordRemovedPage(db, ProblemPageName(problemId), today);
        StampApplication(db, applicationId, today);
        RecordPageIfEmpty(db, applicationId, today);
        return true;
    }));
}

Result<int> RemoveApplication(dao::Database &db, int applicationId, const QDate &today)
{
    return InTransaction<int>(db, QStringLiteral("De applicatie is niet verwijderd"), kRemoved, [&] {
        NameOfApplication(db, applicationId);
        QVector<int> problems;
        auto rs = db.OpenRecordset(QStringLiteral("SELECT ProbleemID FROM Probleem WHERE ApplicatieID = ?"), {applicationId});
        for (; !rs->Eof(); rs->MoveNext())
            problems.append(rs->Value(0).toInt());
        rs->Close();
        for (int problemId : problems)
            RecordRemovedPage(db, ProblemPageName(problemId), today);
        db.Execute(QStringLiteral("DELETE FROM Probleem WHERE ApplicatieID = ?"), {applicationId});
        db.Execute(QStringLiteral("DELETE FROM Applicatie WHERE ApplicatieID = ?"), {applicationId});
        RecordRemovedPage(db, ApplicationPageName(applicationId), today);
        return int(problems.size());
    });
}

Status RenameApplication(dao::Database &db, int applicationId, const QString &newName, const QDate &today)
{
    const QString name = newName.trimmed();
    if (name.isEmpty())
        return Failure{QStringLiteral("Vul de nieuwe naam van de applicatie in.") + kNothingChanged};
    return ToStatus(InTransaction<bool>(db, QStringLiteral("De applicatie is niet hernoemd"), kRenamed, [&] {
        const QString current = NameOfApplication(db, applicationId);
        auto rs = db.OpenRecordset(QStringLiteral("SELECT ApplicatieID, ApplicatieNaam FROM Applicatie"));
        for (; !rs->Eof(); rs->MoveNext())
            if (rs->Value(0).toInt() != applicationId && SameApplicationName(rs->Value(1).toString(), name))
                throw Refusal{QStringLiteral("Er is al een applicatie met de naam '%1'.").arg(rs->Value(1).toString())};
        rs->Close();
        if (current == name)
            return true;
        db.Execute(QStringLiteral("UPDATE Applicatie SET ApplicatieNaam = ?, ApplicatieDatum = ? WHERE ApplicatieID = ?"),
                   {name, IsoDate(today), applicationId});
        // Every problem page names its application.
        db.Execute(QStringLiteral("UPDATE Probleem SET Datum = ? WHERE ApplicatieID = ?"), {IsoDate(today), applicationId});
        return true;
    }));
}

Status MoveProblem(dao::Database &db, int problemId, int toApplicationId, const QDate &today)
{
    return ToStatus(InTransaction<bool>(db, QStringLiteral("Het probleem is niet verplaatst"), kMoved, [&] {
        const int fromApplicationId = ApplicationOfProblem(db, problemId);
        NameOfApplication(db, toApplicationId);
        if (fromApplicationId == toApplicationId)
            return true;
        // The problem page links back to its application.
        db.Execute(QStringLiteral("UPDATE Probleem SET ApplicatieID = ?, Datum = ? WHERE ProbleemID = ?"),
                   {toApplicationId, IsoDate(today), problemId});
        StampApplication(db, fromApplicationId, today);
        StampApplication(db, toApplicationId, today);
        RecordPageIfEmpty(db, fromApplicationId, today);
        // The receiving application has problems again, so the next run writes its page.
        ForgetRemovedPage(db, ApplicationPageName(toApplicationId));
        return true;
    }));
}

namespace {

// The application a restored problem goes to: the one it had when that still stands, else
// one of the same name, else made again (under its old id when that is free).
int ApplicationForRestore(dao::Database &db, const Version &version, const QDate &today)
{
    if (FirstValue(db, QStringLiteral("SELECT ApplicatieID FROM Applicatie WHERE ApplicatieID = ?"),
                   {version.applicationId}))
        return version.applicationId;
    if (const auto same = FindApplication(db, version.applicationName))
        return same->id;
    if (version.applicationId >= 1 && version.applicationId <= kHighestId) {
        db.Execute(QStringLiteral("INSERT INTO Applicatie (ApplicatieID, ApplicatieNaam, ApplicatieDatum) VALUES (?, ?, ?)"),
                   {version.applicationId, version.applicationName, IsoDate(today)});
        return version.applicationId;
    }
    db.Execute(QStringLiteral("INSERT INTO Applicatie (ApplicatieNaam, ApplicatieDatum) VALUES (?, ?)"),
               {version.applicationName, IsoDate(today)});
    return FindApplication(db, version.applicationName).value_or(ApplicationRef{}).id;
}

// A removed problem back under its old id; its own version says it was restored.
void RestoreRemoved(dao::Database &db, const Version &version, const QDate &today)
{
    const int applicationId = ApplicationForRestore(db, version, today);
    db.Execute(QStringLiteral("INSERT INTO Probleem (ProbleemID, ApplicatieID, Probleem, Uitwerking, Oplossing, Datum)"
                              " VALUES (?, ?, ?, ?, ?, ?)"),
               {version.problemId, applicationId, version.title, version.elaboration, version.solution, IsoDate(today)});
    db.Execute(QStringLiteral("INSERT INTO ProbleemVersie (ProbleemID, ApplicatieID, ApplicatieNaam, Probleem, Uitwerking,"
                              " Oplossing, Tijd, Door, Handeling) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {version.problemId, applicationId, version.applicationName, version.title, version.elaboration,
                version.solution, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                ChangedBy(db), kRestored});
    StampApplication(db, applicationId, today);
    ForgetRemovedPage(db, ProblemPageName(version.problemId));
    ForgetRemovedPage(db, ApplicationPageName(applicationId));
}

void Restore(dao::Database &db, const Version &version, const QDate &today)
{
    const auto applicationId =
        FirstValue(db, QStringLiteral("SELECT ApplicatieID FROM Probleem WHERE ProbleemID = ?"), {version.problemId});
    if (!applicationId) {
        RestoreRemoved(db, version, today);
        return;
    }
    // The texts come back; the problem stays where it now is.
    db.Execute(QStringLiteral("UPDATE Probleem SET Probleem = ?, Uitwerking = ?, Oplossing = ?, Datum = ? WHERE ProbleemID = ?"),
               {version.title, version.elaboration, version.solution, IsoDate(today), version.problemId});
    StampApplication(db, applicationId->toInt(), today);
}

}  // namespace

Result<int> RestoreVersion(dao::Database &db, qint64 versionId, const QDate &today)
{
    return InTransaction<int>(db, QStringLiteral("De versie is niet teruggezet"), kRestored, [&] {
        const std::optional<Version> version = ReadVersion(db, versionId);
        if (!version)
            throw Refusal{QStringLiteral("Versie %1 staat niet in de geschiedenis.").arg(versionId)};
        Restore(db, *version, today);
        // Found by the search at once, as after a save.
        OpenSearchIndex(db)->ApplyChanges();
        return version->problemId;
    });
}

Result<int> RestoreApplication(dao::Database &db, int applicationId, const QDate &today)
{
    return InTransaction<int>(db, QStringLiteral("De applicatie is niet teruggezet"), kRestored, [&] {
        int restored = 0;
        for (const RemovedItem &item : RemovedItems(db)) {
            if (!item.application || item.applicationId != applicationId)
                continue;
            // Every removed problem of the application, each from its removal.
            auto rs = db.OpenRecordset(QStringLiteral(
                "SELECT v.VersieID FROM ProbleemVersie v WHERE v.ApplicatieID = ? AND v.Handeling = 'verwijderd'"
                " AND v.VersieID = (SELECT max(w.VersieID) FROM ProbleemVersie w WHERE w.ProbleemID = v.ProbleemID)"
                " AND NOT EXISTS (SELECT 1 FROM Probleem p WHERE p.ProbleemID = v.ProbleemID)"
                " ORDER BY v.VersieID"), {applicationId});
            QVector<qint64> versions;
            for (; !rs->Eof(); rs->MoveNext())
                versions.append(rs->Value(0).toLongLong());
            rs->Close();
            for (qint64 versionId : versions) {
                Restore(db, *ReadVersion(db, versionId), today);
                ++restored;
            }
        }
        OpenSearchIndex(db)->ApplyChanges();
        if (restored == 0)
            throw Refusal{QStringLiteral("Van de applicatie met nummer %1 is niets verwijderd dat terug kan.").arg(applicationId)};
        return restored;
    });
}

}  // namespace kb
