#include "kb/ProblemStore.h"

#include "kb/History.h"
#include "kb/NameFolding.h"
#include "kb/SearchIndex.h"
#include "kb/Statements.h"
#include "platform/clock/DateForms.h"
#include "platform/dao/DaoError.h"

namespace kb {
namespace {

// Column positions of the two tables.
constexpr int kApplicatieID = 0;
constexpr int kApplicatieNaam = 1;
constexpr int kApplicatieDatum = 2;
constexpr int kProbleemApplicatieID = 1;
constexpr int kProbleemTitel = 2;
constexpr int kUitwerking = 3;
constexpr int kOplossing = 4;
constexpr int kDatum = 5;

// Columns of the one-problem and problems-of-application statements.
constexpr int kSelApplicatieNaam = 0;
constexpr int kSelProbleem = 1;
constexpr int kSelUitwerking = 2;
constexpr int kSelOplossing = 3;
constexpr int kSelProbleemID = 4;

const QString kNothingStored = QStringLiteral(" Er is niets bewaard.");

// The highest counter of a table, read through its id index; 0 when the table is empty.
qint64 HighestId(dao::Recordset &table, const QString &indexName)
{
    table.SetIndex(indexName);
    table.MoveLast();
    return table.Eof() ? 0 : table.Fields(0).Value().toLongLong();
}

// Why the texts cannot be saved, or the empty text when they can.
QString Refusal(const ProblemTexts &texts)
{
    if (texts.applicationName.trimmed().isEmpty())
        return QStringLiteral("Vul eerst de naam van de applicatie in.") + kNothingStored;
    if (texts.title.trimmed().isEmpty())
        return QStringLiteral("Vul eerst de titel van het probleem in.") + kNothingStored;
    return QString();
}

// Thrown inside the transaction to stop the save with a message.
struct Stop {
    QString message;
    bool warning;
};

}  // namespace

const QString kChangedMeanwhile = QStringLiteral("Dit probleem is intussen door een ander gewijzigd.");
const QString kRemovedMeanwhile = QStringLiteral("Dit probleem is intussen door een ander verwijderd.");

QStringList ApplicationNames(dao::Database &db)
{
    QStringList names;
    auto rs = db.OpenRecordset(kSqlAllApplicationNames);
    for (; !rs->Eof(); rs->MoveNext())
        names << rs->Fields(0).Text();
    rs->Close();
    SortDutch(names);
    return names;
}

QVector<ProblemEntry> ProblemsOfApplication(dao::Database &db, const QString &applicationName)
{
    QVector<ProblemEntry> entries;
    // Only what the list shows: the long texts of every row would cost more than the rest.
    auto rs = db.OpenRecordset(kSqlProblemTitlesOfApplication, {applicationName});
    for (; !rs->Eof(); rs->MoveNext())
        entries.append(ProblemEntry{static_cast<int>(rs->Fields(0).Value().toLongLong()), rs->Fields(1).Text()});
    rs->Close();
    std::vector<ProblemEntry> sorted(entries.begin(), entries.end());
    StableSortDutch(sorted, [](const ProblemEntry &entry) { return entry.title; });
    return QVector<ProblemEntry>(sorted.begin(), sorted.end());
}

QString ProblemEntryText(const QString &title, int id)
{
    return title + QStringLiteral(" [") + QString::number(id) + QLatin1Char(']');
}

int ParseProblemID(const QString &entry)
{
    const int open = entry.lastIndexOf(QLatin1Char('['));
    if (open < 0 || entry.size() - open < 2)
        return 0;
    bool ok = false;
    const int id = entry.mid(open + 1, entry.size() - open - 2).toInt(&ok);
    return ok && id >= 1 && id <= kHighestId ? id : 0;
}

std::optional<ShownProblem> ReadProblem(dao::Database &db, int id)
{
    if (id < 1 || id > kHighestId)
        return std::nullopt;
    auto rs = db.OpenRecordset(SqlOneProblem(id));
    std::optional<ShownProblem> shown;
    if (!rs->Eof())
        shown = ShownProblem{rs->Fields(kSelApplicatieNaam).Text(), rs->Fields(kSelProbleem).Text(),
                             rs->Fields(kSelUitwerking).Text(), rs->Fields(kSelOplossing).Text()};
    rs->Close();
    return shown;
}

LoadedProblem LoadedFrom(int id, const ShownProblem &shown)
{
    return LoadedProblem{id, shown.title, shown.elaboration, shown.solution};
}

namespace {

// A conflict found inside the transaction: nothing is stored.
struct Conflict {
    SaveConflict kind;
};

// Attempts at a save that meets other connections' saves of the same moment.
constexpr int kSaveAttempts = 5;

// One attempt: the whole save inside one transaction. Returns the current problem after
// it; throws Stop, Conflict or dao::DaoError, after which nothing is stored.
QString StoreOnce(dao::Database &db, const SaveRequest &request, const QString &todayText, SaveOutcome &outcome)
{
    // A copy: storing a waiting image may change its number in the texts.
    ProblemTexts texts = request.texts;
    int &problemId = outcome.problemId;
    const QString &label2 = request.label2;
    const LoadedProblem *loaded = request.loaded;
    QString currentProblem = label2;
    db.BeginTrans();
    try {
        BeginChange(db, request.renameTitle ? kRenamed : kSaved);
        // Phase 1: the application, found by name without regard to case, or made.
        qint64 applicationId = 0;
        const QString applicationName =
            FindSameName(ApplicationNames(db), texts.applicationName).value_or(texts.applicationName);
        auto applications = db.OpenRecordset(QStringLiteral("Applicatie"));
        applications->SetIndex(QStringLiteral("ApplicatieNaam"));
        applications->Seek(QStringLiteral("="), applicationName);
        if (!applications->NoMatch()) {
            applications->Edit();
            applications->Fields(kApplicatieDatum).SetValue(todayText);
            applications->Update();
            applicationId = applications->Fields(kApplicatieID).Value().toLongLong();
        } else {
            if (HighestId(*applications, QStringLiteral("ApplicatieID")) >= kHighestId)
                throw Stop{QStringLiteral("De kennisbank kan geen nieuwe applicatie meer opnemen: het hoogste "
                                          "nummer (%1) is bereikt.").arg(kHighestId) + kNothingStored, true};
            applications->SetIndex(QStringLiteral("ApplicatieNaam"));
            applications->AddNew();
            applications->Fields(kApplicatieNaam).SetValue(texts.applicationName);
            applications->Fields(kApplicatieDatum).SetValue(todayText);
            applications->Update();
            applications->Seek(QStringLiteral("="), texts.applicationName);
            if (applications->NoMatch())
                throw Stop{QStringLiteral("niets gevonden?"), false};
            applicationId = applications->Fields(kApplicatieID).Value().toLongLong();
            // A problem of a new application is always a new problem.
            currentProblem.clear();
        }
        applications->Close();

        // Phase 2: the problem, changed or added.
        auto problems = db.OpenRecordset(QStringLiteral("Probleem"));
        if (currentProblem.isEmpty()) {
            if (HighestId(*problems, QStringLiteral("ProbleemID")) >= kHighestId)
                throw Stop{QStringLiteral("De kennisbank kan geen nieuw probleem meer opnemen: het hoogste "
                                          "nummer (%1) is bereikt.").arg(kHighestId) + kNothingStored, true};
            problems->SetIndex(QStringLiteral("ProbleemID"));
            problems->AddNew();
            problems->Fields(kProbleemApplicatieID).SetValue(applicationId);
            problems->Fields(kProbleemTitel).SetValue(texts.title);
        } else {
            problems->SetIndex(QStringLiteral("ProbleemID"));
            bool isNumber = false;
            const int id = currentProblem.toInt(&isNumber);
            if (isNumber && id >= 1 && id <= kHighestId)
                problems->Seek(QStringLiteral("="), id);
            const bool missing = !isNumber || id < 1 || id > kHighestId || problems->NoMatch();
            const bool checked = loaded && isNumber && loaded->id == id;
            if (missing && checked)
                throw Conflict{SaveConflict::RemovedMeanwhile};
            if (missing)
                throw Stop{QStringLiteral("Het getoonde probleem (nummer %1) staat niet meer in de kennisbank.")
                               .arg(currentProblem) + kNothingStored, true};
            // Only the texts a save writes count: the same texts saved again lose nothing.
            if (checked && (problems->Fields(kUitwerking).Text() != loaded->elaboration
                            || problems->Fields(kOplossing).Text() != loaded->solution))
                throw Conflict{SaveConflict::ChangedMeanwhile};
            problems->Edit();
            if (request.renameTitle)
                problems->Fields(kProbleemTitel).SetValue(texts.title);
            problemId = id;
        }
        if (request.images)
            request.images->StoreShown(db, texts.elaboration, texts.solution);
        outcome.elaboration = texts.elaboration;
        outcome.solution = texts.solution;
        problems->Fields(kUitwerking).SetValue(texts.elaboration);
        problems->Fields(kOplossing).SetValue(texts.solution);
        problems->Fields(kDatum).SetValue(todayText);
        problems->Update();
        if (currentProblem.isEmpty())
            problemId = int(problems->LastAddedKey());
        problems->Close();
        // The index takes the problem in before the commit: found at once, or not stored.
        OpenSearchIndex(db)->ApplyChanges();
        EndChange(db);
        db.CommitTrans();
    } catch (...) {
        db.Rollback();
        throw;
    }
    return currentProblem;
}

}  // namespace

SaveOutcome SaveProblem(dao::Database &db, const ProblemTexts &texts, const QString &label2, const QDate &today,
                        const LoadedProblem *loaded, PendingImages *images)
{
    return SaveProblem(db, SaveRequest{texts, label2, loaded, false, images}, today);
}

SaveOutcome SaveProblem(dao::Database &db, const SaveRequest &request, const QDate &today)
{
    const ProblemTexts &texts = request.texts;
    const QString &label2 = request.label2;
    SaveOutcome outcome;
    outcome.label2 = label2;
    const QString refusal = Refusal(texts);
    if (!refusal.isEmpty()) {
        outcome.message = refusal;
        outcome.warning = true;
        return outcome;
    }
    // The engine turns the short date text into a stored date.
    const QString todayText = DateForms::ShortDate(today);
    for (int attempt = 1;; ++attempt) {
        try {
            outcome.label2 = StoreOnce(db, request, todayText, outcome);
            outcome.stored = true;
            return outcome;
        } catch (const Stop &stop) {
            outcome.message = stop.message;
            outcome.warning = stop.warning;
            return outcome;
        } catch (const Conflict &conflict) {
            outcome.conflict = conflict.kind;
            outcome.message = conflict.kind == SaveConflict::ChangedMeanwhile ? kChangedMeanwhile : kRemovedMeanwhile;
            outcome.warning = true;
            return outcome;
        } catch (const dao::DaoError &error) {
            if (error.Contention() && attempt < kSaveAttempts)
                continue;
            // The texts stay in the window; the user saves again once the server is back.
            outcome.message = error.Unreachable()
                                  ? QStringLiteral("Het probleem is niet bewaard. De databaseserver %1 is niet "
                                                   "bereikbaar; uw tekst staat nog in het venster. Bewaar opnieuw "
                                                   "als de server weer draait.").arg(db.Path())
                                  : QStringLiteral("Het probleem is niet bewaard: %1").arg(error.Message());
            outcome.warning = true;
            return outcome;
        }
    }
}

}  // namespace kb
