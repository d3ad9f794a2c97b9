#include "kb/Statements.h"

namespace kb {

const QString kJoinProblemApplication =
    QStringLiteral(" FROM Applicatie INNER JOIN Probleem ON Applicatie.ApplicatieID = Probleem.ApplicatieID");

const QString kSqlAllApplicationNames =
    QStringLiteral("SELECT Applicatie.ApplicatieNaam From Applicatie") + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam");

namespace {
const QString kOneProblemSelect = QStringLiteral(
    "SELECT Applicatie.ApplicatieNaam, Probleem.Probleem, Probleem.Uitwerking, Probleem.Oplossing, Probleem.ProbleemID");
}

QString SqlOneProblem(int problemId)
{
    return kOneProblemSelect + kJoinProblemApplication + QStringLiteral(" WHERE (Probleem.ProbleemID = ")
           + QString::number(problemId) + QStringLiteral(")");
}

const QString kSqlProblemsOfApplication = kOneProblemSelect + kJoinProblemApplication
                                          + QStringLiteral(" WHERE (Applicatie.ApplicatieNaam = ?)")
                                          + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam, Probleem.Probleem");
const QString kSqlProblemTitlesOfApplication = QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Probleem")
                                               + kJoinProblemApplication
                                               + QStringLiteral(" WHERE (Applicatie.ApplicatieNaam = ?)")
                                               + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam, Probleem.Probleem");

QString SqlProblemsChangedSince(const QDate &cutOff)
{
    return QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Probleem, Probleem.Uitwerking, Probleem.Oplossing, "
                          "Probleem.Datum, Probleem.ApplicatieID")
           + QStringLiteral(" FROM Probleem") + QStringLiteral(" Where (((Probleem.Datum) > #")
           + cutOff.toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("#))")
           // "+ 0": the rows are found through the Datum index and sorted, instead of walking
           // every problem in application order; within an application by title as before.
           + QStringLiteral(" ORDER BY Probleem.ApplicatieID + 0, Probleem.Probleem, Probleem.ProbleemID");
}

const QString kSqlAllProblemsWithApplication =
    QStringLiteral("SELECT Applicatie.ApplicatieNaam, Applicatie.ApplicatieID, Probleem.ProbleemID, Probleem.Probleem, "
                   "Probleem.Datum")
    + kJoinProblemApplication + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam, Probleem.Probleem");

const QString kSqlAllApplications = QStringLiteral("SELECT * FROM Applicatie") + QStringLiteral(" ORDER BY ApplicatieNaam");

const QString kSqlProblemTexts =
    QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Probleem, Probleem.Uitwerking, Probleem.Oplossing FROM Probleem");

const QString kSqlOneProblemTexts = QStringLiteral(
    "SELECT Probleem.ProbleemID, Probleem.Probleem, Probleem.Uitwerking, Probleem.Oplossing FROM Probleem"
    " WHERE Probleem.ProbleemID = ?");

const QString kSqlCheckProblems =
    QStringLiteral("SELECT Applicatie.ApplicatieNaam, Applicatie.ApplicatieID, Probleem.ProbleemID, Probleem.Probleem, "
                   "Probleem.Uitwerking, Probleem.Oplossing")
    + kJoinProblemApplication + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam, Probleem.Probleem");

const QString kSqlOverview = QStringLiteral("SELECT Probleem.ProbleemID, Probleem.Probleem, Applicatie.ApplicatieNaam")
                             + kJoinProblemApplication + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam;");

const QString kSqlOverviewEntries =
    QStringLiteral("SELECT Probleem.ApplicatieID, CAST(Probleem.ProbleemID AS TEXT) || ' ' || COALESCE(Probleem.Probleem, '') || '; ' "
                   "|| COALESCE(Applicatie.ApplicatieNaam, '')")
    + kJoinProblemApplication + QStringLiteral(" ORDER BY Applicatie.ApplicatieNaam");

const QString kSqlApplicationNames = QStringLiteral("SELECT ApplicatieID, ApplicatieNaam FROM Applicatie");

}  // namespace kb
