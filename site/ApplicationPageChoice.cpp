#include "site/ApplicationPageChoice.h"

#include "kb/ApplicationChanges.h"
#include "kb/RemovalRecord.h"
#include "platform/clock/DateForms.h"
#include "site/CreditFooter.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

// Raise it whenever the program makes its pages differently: every page is then made again.
const char kPageRecipe[] = "pagina's 1";

// The applications that have a page: those with a problem.
QSet<int> ApplicationsWithProblems(dao::Database &db)
{
    QSet<int> ids;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT DISTINCT ApplicatieID FROM Probleem"));
    for (; !rs->Eof(); rs->MoveNext())
        ids.insert(rs->Value(0).toInt());
    rs->Close();
    return ids;
}

// The applications whose page is on the removal record: a run that does not write such a
// page deletes it, so it is made whenever its application has problems.
void AddRecordedPages(dao::Database &db, QSet<int> &ids)
{
    static const QRegularExpression kApplicationPage(QStringLiteral("^appl(\\d+)\\.html$"));
    for (const QString &name : kb::RemovedPages(db)) {
        const QRegularExpressionMatch match = kApplicationPage.match(name);
        if (match.hasMatch())
            ids.insert(match.captured(1).toInt());
    }
}

// What the application pages are made from besides the problems and applications, as one
// SHA-256 in hex.
QString ApplicationPageSources(const SiteRun &run, const WebsiteSettings &website, const QString &keepers)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&hash](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        hash.addData(QByteArray::number(bytes.size()) + ':');  // so that no two inputs run together
        hash.addData(bytes);
    };
    add(QString::fromLatin1(kPageRecipe));
    add(keepers);
    add(run.settings.paginaheader);
    add(run.settings.paginafooter);
    add(kMakerAddress);
    add(PageFormText(website.vorm));
    add(website.titel);
    add(website.kop);
    add(website.voet);
    add(website.zoeken ? QStringLiteral("zoeken") : QString());
    // The short date form, in the two dates that show its order and its leading zeros.
    add(DateForms::ShortDate(QDate(2001, 2, 3)) + QLatin1Char(' ') + DateForms::ShortDate(QDate(1999, 12, 31)));
    // Where the pages go: a site elsewhere is made whole.
    add(run.runValues.strHtmlDir);
    add(run.settings.ftp ? run.runValues.strFtpHost + QLatin1Char(' ') + run.runValues.strFtpDir : QString());
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

void ChooseApplicationPages(SiteRun &run, const WebsiteSettings &website)
{
    run.applicationPages.reset();
    run.pageRecord = kb::ApplicationChanges::Read(run.dbHelp);
    run.pageSources = ApplicationPageSources(run, website, run.pageRecord.keepers);
    if (!run.pageRecord.kept || run.pageRecord.digest != run.pageSources)
        return;
    // The site's own list of what it holds: the server's with ftp (the local copies go
    // after their upload), else the html directory's.
    const bool known = run.settings.ftp ? run.serverPages.has_value() : run.local.Readable();
    if (!known)
        return;
    const auto held = [&run](const QString &name) {
        return run.settings.ftp ? run.serverPages->contains(name) : run.local.Holds(name);
    };
    QSet<int> ids = run.pageRecord.changed;
    for (int id : ApplicationsWithProblems(run.dbHelp))
        if (!held(kb::ApplicationPageName(id)))
            ids.insert(id);
    AddRecordedPages(run.dbHelp, ids);
    run.applicationPages = std::move(ids);
}

void RememberApplicationPages(SiteRun &run)
{
    kb::ApplicationChanges::Forget(run.dbHelp, run.pageRecord, run.pageSources);
}
