// helpqen --check: the check of the typed HTML over the whole knowledge base, without
// writing a page. Findings on standard output, worst first; exit 0 when there are none,
// 1 when there are, 2 when the knowledge base cannot be read.
#include "app/headless/HeadlessFeedback.h"
#include "app/headless/HeadlessRun.h"
#include "kb/ImageStore.h"
#include "kb/KnowledgeBase.h"
#include "kb/Statements.h"
#include "platform/dao/DaoError.h"
#include "site/HtmlCheck.h"

namespace {

void CheckKnowledgeBase(dao::Database &db, HtmlChecker &checker)
{
    checker.KnowImages(kb::StoredImageIds(db));
    auto problems = db.OpenRecordset(kb::kSqlCheckProblems);
    for (; !problems->Eof(); problems->MoveNext()) {
        const int ApplicatieID = problems->Value(1).toInt();
        const int ProbleemID = problems->Value(2).toInt();
        checker.ProblemListed(ApplicatieID, problems->Value(0).toString(), ProbleemID, problems->Value(3).toString());
        checker.CheckProblem(ProbleemID, ApplicatieID, problems->Value(3).toString(), problems->Value(4).toString(),
                             problems->Value(5).toString());
    }
    problems->Close();
    auto applications = db.OpenRecordset(kb::kSqlAllApplications);
    for (; !applications->Eof(); applications->MoveNext())
        checker.ApplicationListed(applications->Value(0).toInt(), applications->Value(1).toString());
    applications->Close();
}

}  // namespace

int RunCheckCommand(const HeadlessContext &context)
{
    HeadlessFeedback feedback(context.out, context.err);
    HtmlChecker checker;
    try {
        auto db = kb::OpenKnowledgeBase(context.programDir, context.line.databaseUrl);
        CheckKnowledgeBase(*db, checker);
    } catch (const dao::DaoError &error) {
        feedback.Fail(error.Message());
        return 1;  // 2 is for misuse alone
    }
    const QVector<HtmlFinding> findings = checker.Findings();
    for (const HtmlFinding &finding : findings)
        feedback.ShowStatus(finding.Text());
    return findings.isEmpty() ? 0 : 1;
}
