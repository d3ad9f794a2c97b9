/*
 * Builds the SQL text for reading applications and problems; nothing here runs it. Shared select
 * lists, the join and the sort orders are joined into constants where the text is fixed, and by
 * functions where it depends on an id, a date or a number of parameters. The constants are
 * initialised from top to bottom, so a shared piece must stand above the constants that use it.
 * Application names and lists of ids are bound through "?", while dates and the id of a single
 * problem are written into the text.
 */
#include "kb/Statements.h"

namespace kb {

// Begins with a space so that it can follow a select list directly. The inner join drops problems
// whose ApplicatieID matches no application, and applications without problems, from every
// statement built on it.
const QString kJoinProblemApplication =
    QStringLiteral(" FROM Applicatie INNER JOIN Probleem ON Applicatie.ApplicatieID = Probleem.ApplicatieID");

const QString kSqlAllApplicationNames =
    QStringLiteral("SELECT Applicatie.ApplicatieNaam From Applicatie") + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam");

namespace {
const QString kOneProblemSelect = QStringLiteral(
    "SELECT Applicatie.ApplicatieNaam, Probleem.Probleem, Probleem.Uitwerking, Probleem.Oplossing, Probleem.ProbleemID");

// "?, ?, ?" for count bound parameters.
QString Parameters(int count)
{
    // A count of 0 gives an empty text and so "IN ()", which not every engine accepts.
    QString list;
    for (int i = 0; i < count; ++i)
        list += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return list;
}
}

// The id is written as digits, so there is nothing to bind: 12 gives "WHERE (Probleem.ProbleemID =
// 12)".
QString SqlOneProblem(int problemId)
{
    return kOneProblemSelect + kJoinProblemApplication + QStringLiteral(" WHERE (Probleem.ProbleemID = ")
           + QString::number(problemId) + QStringLiteral(")");
}

// All rows share the one name, so the order comes down to the title.
const QString kSqlProblemsOfApplication = kOneProblemSelect + kJoinProblemApplication
                                          + QStringLiteral(" WHERE (Applicatie.ApplicatieNaam = ?)")
                                          + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam, Probleem.Probleem");
const QString kSqlProblemTitlesOfApplication = QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Probleem")
                                               + kJoinProblemApplication
                                               + QStringLiteral(" WHERE (Applicatie.ApplicatieNaam = ?)")
                                               + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam, Probleem.Probleem");

namespace {
// "+ 0": the rows are found through the Datum index and sorted, instead of walking every
// problem in application order; within an application by title as before.
const QString kChangedSinceOrder =
    QStringLiteral(" ORDER BY Probleem.ApplicatieID + 0, Probleem.Probleem, Probleem.ProbleemID");
}  // namespace

// 5 March 2024 becomes #03/05/2024#, month first. The cut-off must be a valid date, since an
// invalid one formats as empty text and leaves "##". Problems without a Datum are not found,
// because a comparison with null is not true.
QString SqlProblemsChangedSince(const QDate &cutOff)
{
    return QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Probleem, Probleem.Uitwerking, Probleem.Oplossing, "
                          "Probleem.Datum, Probleem.ApplicatieID")
           + QStringLiteral(" FROM Probleem") + QStringLiteral(" Where (((Probleem.Datum) > #")
           + cutOff.toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("#))")
           + kChangedSinceOrder;
}

// everyDated changes only how the engine finds and sorts the rows: adding 0 leaves the id's value
// as it is, so both orders give the same sequence. A wrong value costs time, not rows.
QString SqlProblemKeysChangedSince(const QDate &cutOff, bool everyDated)
{
    // Every row wanted: the (ApplicatieID, Probleem) index gives them in this order without
    // a sort. Few rows wanted: the Datum index finds them, and sorting those is cheaper.
    return QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Datum FROM Probleem") + QStringLiteral(" Where (((Probleem.Datum) > #")
           + cutOff.toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("#))")
           + (everyDated ? QStringLiteral(" ORDER BY Probleem.ApplicatieID, Probleem.Probleem, Probleem.ProbleemID")
                         : kChangedSinceOrder);
}

// The opposite of the test in the changed-since statements. A problem without a Datum falls under
// neither, so a count of 0 does not rule such problems out.
QString SqlCountProblemsNotAfter(const QDate &cutOff)
{
    return QStringLiteral("SELECT COUNT(*) FROM Probleem WHERE Probleem.Datum <= #") + cutOff.toString(QStringLiteral("MM/dd/yyyy"))
           + QStringLiteral("#");
}

// Both forms give the same columns in the same positions; only the type of the three texts
// differs. The caller binds exactly count ids: 3 gives "IN (?, ?, ?)".
QString SqlProblemsWithIds(int count, bool textsAsBytes)
{
    QString sql = textsAsBytes
                      ? QStringLiteral("SELECT Probleem.ProbleemID, CAST(Probleem.Probleem AS BLOB), "
                                       "CAST(Probleem.Uitwerking AS BLOB), CAST(Probleem.Oplossing AS BLOB), ")
                      : QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Probleem, Probleem.Uitwerking, Probleem.Oplossing, ");
    sql += QStringLiteral("Probleem.Datum, Probleem.ApplicatieID FROM Probleem WHERE Probleem.ProbleemID IN (");
    return sql + Parameters(count) + QStringLiteral(")");
}

// json_each turns the array into rows with one element each in value: "[4,9]" finds problems 4 and
// 9, and "[]" finds none.
const QString kSqlProblemsInIdArray =
    QStringLiteral("SELECT Probleem.ProbleemID, CAST(Probleem.Probleem AS BLOB), CAST(Probleem.Uitwerking AS BLOB), "
                   "CAST(Probleem.Oplossing AS BLOB), Probleem.Datum, Probleem.ApplicatieID FROM Probleem "
                   "WHERE Probleem.ProbleemID IN (SELECT value FROM json_each(?))");

namespace {
// Ends with the join, so a WHERE or an ORDER BY can follow directly.
const QString kProblemsWithApplicationSelect =
    QStringLiteral("SELECT Applicatie.ApplicatieNaam, Applicatie.ApplicatieID, Probleem.ProbleemID, Probleem.Probleem, "
                   "Probleem.Datum")
    + kJoinProblemApplication;
// Rows alike in name and title come by Datum, then id: the order SQLite's index already gives
// them, made the same on every engine.
const QString kProblemsWithApplicationOrder =
    QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam, Probleem.Probleem, Probleem.Datum, Probleem.ProbleemID");
}  // namespace

const QString kSqlAllProblemsWithApplication = kProblemsWithApplicationSelect + kProblemsWithApplicationOrder;

// The rows come by application name, not in the order of the ids bound. An application without
// problems gives no row.
QString SqlProblemsOfApplicationsWithIds(int count)
{
    return kProblemsWithApplicationSelect + QStringLiteral(" WHERE Applicatie.ApplicatieID IN (") + Parameters(count)
           + QStringLiteral(")") + kProblemsWithApplicationOrder;
}

// Goes through the join, though Probleem has an ApplicatieID itself, so that it leaves out the
// same problems as kSqlAllProblemsWithApplication.
const QString kSqlListedProblemIds =
    QStringLiteral("SELECT Probleem.ProbleemID, Applicatie.ApplicatieID") + kJoinProblemApplication;

const QString kSqlProblemTitles = QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Probleem FROM Probleem");

// Extends kSqlProblemTitles, which must therefore stay without a WHERE or ORDER BY of its own.
QString SqlProblemTitlesWithIds(int count)
{
    return kSqlProblemTitles + QStringLiteral(" WHERE Probleem.ProbleemID IN (") + Parameters(count) + QStringLiteral(")");
}

// The columns come in the order of the table, so positions shift when the table changes.
const QString kSqlAllApplications = QStringLiteral("SELECT * FROM Applicatie") + QStringLiteral(" ORDER BY ApplicatieNaam");

const QString kSqlProblemTexts =
    QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Probleem, Probleem.Uitwerking, Probleem.Oplossing FROM Probleem");

const QString kSqlOneProblemTexts = QStringLiteral(
    "SELECT Probleem.ProbleemID, Probleem.Probleem, Probleem.Uitwerking, Probleem.Oplossing FROM Probleem"
    " WHERE Probleem.ProbleemID = ?");

// Problems alike in name and title come in no fixed order, as no id settles the tie.
const QString kSqlCheckProblems =
    QStringLiteral("SELECT Applicatie.ApplicatieNaam, Applicatie.ApplicatieID, Probleem.ProbleemID, Probleem.Probleem, "
                   "Probleem.Uitwerking, Probleem.Oplossing")
    + kJoinProblemApplication + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam, Probleem.Probleem");

// Sorted by application name only, so the order within an application is up to the engine. The
// closing semicolon means nothing can be appended.
const QString kSqlOverview = QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Probleem, Applicatie.ApplicatieNaam")
                             + kJoinProblemApplication + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam;");

// Joining text with null gives null, so without COALESCE one missing title would blank the whole
// entry. Problem 12 "Printer" of "Word" gives "12 Printer; Word", and without a title "12 ; Word".
const QString kSqlOverviewEntries =
    QStringLiteral("SELECT Probleem.ApplicatieID, CAST(Probleem.ProbleemID AS TEXT) || ' ' || COALESCE(Probleem.Probleem, '') || '; ' "
                   "|| COALESCE(Applicatie.ApplicatieNaam, '')")
    + kJoinProblemApplication + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam");

// Reads the table without the join, so applications that have no problems are included.
const QString kSqlApplicationNames = QStringLiteral("SELECT ApplicatieID, ApplicatieNaam FROM Applicatie");

}  // namespace kb
