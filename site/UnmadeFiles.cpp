#include "site/UnmadeFiles.h"

#include "kb/ImageStore.h"
#include "kb/RemovalRecord.h"
#include "kb/Schema.h"
#include "kb/Statements.h"
#include "platform/dao/Transaction.h"

#include <QRegularExpression>

namespace {

QSet<int> Ids(dao::Database &db, const QString &statement)
{
    QSet<int> ids;
    auto rs = db.OpenRecordset(statement);
    for (; !rs->Eof(); rs->MoveNext())
        ids.insert(rs->Value(0).toInt());
    rs->Close();
    return ids;
}

// Made by this run: listed by it, or kept from an earlier run because nothing changed it.
// A page of a problem that exists, the page of an application with problems, and an image
// a problem shows, are always part of the site.
class SiteFiles {
public:
    SiteFiles(SiteRun &run, const QSet<QString> &searchFiles) : run_(run), searchFiles_(searchFiles)
    {
        for (const QString &name : run.runValues.astrUploadFiles)
            listed_.insert(name);
        listed_.insert(QStringLiteral("index.html"));  // written after this, by every run
    }

    bool Holds(const QString &name)
    {
        static const QRegularExpression problemPage(QStringLiteral("^qen([0-9]+)\\.html$"));
        static const QRegularExpression image(QStringLiteral("^afb/([0-9]+)\\.[a-z]+$"));
        static const QRegularExpression applicationPage(QStringLiteral("^appl([0-9]+)\\.html$"));
        if (listed_.contains(name) || searchFiles_.contains(name))
            return true;
        if (const QRegularExpressionMatch match = problemPage.match(name); match.hasMatch()) {
            if (!problems_)
                problems_ = Ids(run_.dbHelp, QStringLiteral("SELECT ProbleemID FROM Probleem"));
            return problems_->contains(match.captured(1).toInt());
        }
        if (const QRegularExpressionMatch match = applicationPage.match(name); match.hasMatch()) {
            if (!applications_)
                applications_ = Ids(run_.dbHelp, QStringLiteral("SELECT Applicatie.ApplicatieID")
                                                     + kb::kJoinProblemApplication);
            return applications_->contains(match.captured(1).toInt());
        }
        if (const QRegularExpressionMatch match = image.match(name); match.hasMatch()) {
            if (!shownImages_)
                shownImages_ = kb::HasImageTable(run_.dbHelp) ? kb::ImagesInProblems(run_.dbHelp) : QSet<int>();
            return shownImages_->contains(match.captured(1).toInt());
        }
        return false;
    }

private:
    SiteRun &run_;
    const QSet<QString> &searchFiles_;
    QSet<QString> listed_;
    std::optional<QSet<int>> problems_;
    std::optional<QSet<int>> applications_;
    std::optional<QSet<int>> shownImages_;
};

}  // namespace

void RemoveUnmadeFiles(SiteRun &run, const QSet<QString> &searchFiles)
{
    const QSet<QString> &recorded = run.recordedFiles;
    if (recorded.isEmpty())
        return;
    SiteFiles site(run, searchFiles);
    QStringList pages;
    for (const QString &name : recorded) {
        if (site.Holds(name))
            continue;
        if (kb::IsRemovablePageName(name))
            pages << name;
        else
            run.runValues.astrDeleteFiles << name;
    }
    if (pages.isEmpty())
        return;
    // On the record the index leaves out an emptied application, also in the runs after
    // the page is gone, as it does after the program's own removal.
    dao::InTransaction(run.dbHelp, [&] {
        kb::EnsureAddition(run.dbHelp, kb::Addition::Verwijderd);
        for (const QString &name : pages)
            kb::RecordRemovedPage(run.dbHelp, name, QDate::currentDate());
    });
}
