// helpqen --search WORDS: the problems that hold every word, best first, without a window.
#include "app/headless/HeadlessFeedback.h"
#include "app/headless/HeadlessRun.h"
#include "kb/KnowledgeBase.h"
#include "kb/SearchIndex.h"
#include "platform/dao/DaoError.h"

namespace {

// Exit statuses: found, nothing found, could not search; 2 is for misuse alone.
constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kCannotSearch = 1;

// A field on its line: a tab or line break inside it would split the record.
QString Field(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

}  // namespace

int RunSearchCommand(const HeadlessContext &context)
{
    HeadlessFeedback feedback(context.out, context.err);
    QVector<kb::SearchHit> hits;
    try {
        std::unique_ptr<dao::Database> dbHelp = kb::OpenKnowledgeBaseToRead(context.programDir, context.line.databaseUrl);
        const QString typed = context.line.searchWords.join(QLatin1Char(' '));
        try {
            kb::OpenSearchIndex(*dbHelp)->CatchUp();
            hits = kb::SearchProblems(*dbHelp, typed);
        } catch (const dao::DaoError &error) {
            if (error.Fault() == dao::ServerFault::NotAllowed) {
                // A role that may only read searches the index as the writers keep it.
                hits = kb::SearchProblems(*dbHelp, typed);
            } else {
                // A knowledge base that may not be written cannot bring its index up to
                // date: every problem is read instead, which takes longer but misses nothing.
                std::fprintf(context.err, "%s\n",
                             qPrintable(QStringLiteral("Let op: de zoekindex kan niet worden bijgewerkt (%1); er "
                                                       "wordt gezocht zonder index.")
                                            .arg(error.Message())));
                hits = kb::ScanProblems(*dbHelp, typed);
            }
        }
    } catch (const dao::DaoError &error) {
        feedback.Fail(error.Message());
        return kCannotSearch;
    }
    // UTF-8 whatever the locale: the lines are read by other programs.
    QByteArray out;
    for (const kb::SearchHit &hit : hits)
        out += QByteArray::number(hit.id) + '\t' + Field(hit.applicationName).toUtf8() + '\t' + Field(hit.title).toUtf8()
               + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), context.out);
    std::fflush(context.out);
    return hits.isEmpty() ? kNothingFound : kFound;
}
