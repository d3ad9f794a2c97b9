#pragma once
// The statements the program runs on the knowledge base, built as the engine expects them.
#include <QDate>
#include <QString>

namespace kb {

// Join of problems with their application, shared by several statements.
extern const QString kJoinProblemApplication;

// All application names, by name.
extern const QString kSqlAllApplicationNames;
// One problem by id: ApplicatieNaam, Probleem, Uitwerking, Oplossing, ProbleemID.
QString SqlOneProblem(int problemId);
// The problems of one application; the name is the one "?" parameter.
extern const QString kSqlProblemsOfApplication;
// The same rows in the same order with only what a list shows: ProbleemID, Probleem.
extern const QString kSqlProblemTitlesOfApplication;
// Problems saved after the cut-off date: ProbleemID, Probleem, Uitwerking, Oplossing,
// Datum, ApplicatieID, by application id. The date literal carries a four-digit year.
QString SqlProblemsChangedSince(const QDate &cutOff);
// The ProbleemID and Datum of the same rows in the same order. Sorting only the keys keeps the engine
// from sorting every text along with them (into temporary files, for a large knowledge base).
// everyDated: no problem has a Datum on or before the cut-off (SqlCountProblemsNotAfter is 0).
QString SqlProblemKeysChangedSince(const QDate &cutOff, bool everyDated = false);
// How many problems have a Datum on or before the cut-off.
QString SqlCountProblemsNotAfter(const QDate &cutOff);
// The columns of SqlProblemsChangedSince for the problems whose ids are the count "?"
// parameters, in no particular order. textsAsBytes (SQLite only): the three texts come as
// their UTF-8 bytes, which the program decodes faster than the engine turns them into
// UTF-16.
QString SqlProblemsWithIds(int count, bool textsAsBytes = false);
// The same with the texts as bytes, on SQLite, for the ids in the one "?" parameter: a JSON
// array of them. One short statement however many ids: a few hundred "?" take the engine
// longer to parse than their rows take to read.
extern const QString kSqlProblemsInIdArray;
// Every problem with its application, by application name and title, then Datum and id:
// ApplicatieNaam, ApplicatieID, ProbleemID, Probleem, Datum (what an application page shows).
extern const QString kSqlAllProblemsWithApplication;
// The same rows for the applications whose ids are the count "?" parameters.
QString SqlProblemsOfApplicationsWithIds(int count);
// The ProbleemID and ApplicatieID of the same rows, in no particular order.
extern const QString kSqlListedProblemIds;
// Every problem's ProbleemID and Probleem (its title as typed).
extern const QString kSqlProblemTitles;
// The same for the problems whose ids are the count "?" parameters.
QString SqlProblemTitlesWithIds(int count);
// All applications, the table's columns, by name.
extern const QString kSqlAllApplications;
// The texts of every problem: ProbleemID, Probleem, Uitwerking, Oplossing.
extern const QString kSqlProblemTexts;
// The same for the problem given as the one "?" parameter.
extern const QString kSqlOneProblemTexts;
// Every problem with its application and its texts, by application name and title:
// ApplicatieNaam, ApplicatieID, ProbleemID, Probleem, Uitwerking, Oplossing.
extern const QString kSqlCheckProblems;
// The overview: ProbleemID, Probleem, ApplicatieNaam by application name.
extern const QString kSqlOverview;
// The same rows as the overview window lists them, read in one piece each: ApplicatieID,
// and the entry "ProbleemID Probleem; ApplicatieNaam" (a missing text as empty text).
extern const QString kSqlOverviewEntries;
// Every application's ApplicatieID and ApplicatieNaam.
extern const QString kSqlApplicationNames;

}  // namespace kb
