/*
 * Sets up a temporary knowledge base and html folder, runs GenerateWebSite on them and reads back
 * the pages for comparison byte by byte. Tests first call AddSettings, then add applications and
 * problems, then call Run. Run notes the times between which pages were written, and Page uses
 * them to check the time in a page's footer before replacing it with STAMP. Items and CreditFooter
 * build the expected bytes, with the same word in that place.
 */
#include "tests/site/SiteFixture.h"

#include "platform/clock/DateForms.h"
#include "site/GenerateWebSite.h"
#include "tests/support/KbRows.h"

#include <QDir>
#include <QtTest>

const QByteArray kPaginaHeader = "<HTML><HEADER><TITLE>Q.E.N.</TITLE></HEADER><BODY>\r\n<table>";
const QByteArray kPaginaFooter = "</table>\r\n</BODY></HTML>";
const QByteArray kIndexHeader = "<HTML><BODY><h1>Index</h1><table>";
const QByteArray kIndexFooter = "</table></BODY></HTML>";

namespace {
// This must stay equal to what follows STAMP in CreditFooter, including the CR LF that Items adds;
// otherwise Page no longer finds the stamp.
const QByteArray kStampEnd = " </td></tr></table></center></body></html>\r\n";
}

// Members are initialised in the order of their declaration, so dir exists before db is opened
// from it, and db is closed before dir is destroyed.
SiteFixture::SiteFixture() : db(dir.Open()), htmlDir_(dir.FilePath(QStringLiteral("web")))
{
    // Dates are written and parsed by locale, so it is fixed here to make the pages independent of
    // the machine's settings.
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    QDir().mkpath(htmlDir_);
}

void SiteFixture::AddSettings(const QVariantMap &values)
{
    QVariantMap row{
        {QStringLiteral("htmldirectory"), htmlDir_},
        {QStringLiteral("ftpdirectory"), QStringLiteral("/pub/qen")},
        {QStringLiteral("ftp"), false},
        {QStringLiteral("Verwerking"), QDate(2000, 1, 1)},
        {QStringLiteral("paginaheader"), QString::fromLatin1(kPaginaHeader)},
        {QStringLiteral("paginafooter"), QString::fromLatin1(kPaginaFooter)},
        {QStringLiteral("indexheader"), QString::fromLatin1(kIndexHeader)},
        {QStringLiteral("indexfooter"), QString::fromLatin1(kIndexFooter)},
    };
    // insert replaces a default only under the same key, letter case included: "verwerking" would
    // stand beside "Verwerking" and not override it.
    for (auto it = values.begin(); it != values.end(); ++it)
        row.insert(it.key(), it.value());
    KbRows::AddSettings(*db, row);
}

int SiteFixture::AddApplication(const QString &name, const QVariant &date)
{
    return KbRows::AddApplication(*db, name, date);
}

int SiteFixture::AddProblem(int applicatieId, const QString &title, const QVariant &uitwerking,
                            const QVariant &oplossing, const QVariant &datum)
{
    return KbRows::AddProblem(*db, applicatieId, title, uitwerking, oplossing, datum);
}

QVariant SiteFixture::Setting(const QString &field) const
{
    auto rs = db->OpenRecordset(QStringLiteral("Instellingen"));
    if (rs->Eof())
        return QVariant();
    return rs->Fields(field).Value();
}

QVariant SiteFixture::ApplicationDate(int applicatieId) const
{
    auto rs = db->OpenRecordset(QStringLiteral("Applicatie"));
    rs->SetIndex(QStringLiteral("ApplicatieID"));
    // Seek looks in the index chosen just before, so SetIndex has to come first.
    rs->Seek(QStringLiteral("="), applicatieId);
    return rs->NoMatch() ? QVariant() : rs->Fields(QStringLiteral("ApplicatieDatum")).Value();
}

bool SiteFixture::Run(SitePublisher *publisher)
{
    runStart = QDateTime::currentDateTime();
    // Only the first run sets this, because a page left unchanged by later runs still carries the
    // time of the run that wrote it.
    if (!firstRunStart.isValid())
        firstRunStart = runStart;
    const bool ok = GenerateWebSite(*db, runValues, feedback, publisher);
    runEnd = QDateTime::currentDateTime();
    return ok;
}

QByteArray SiteFixture::Page(const QString &name) const
{
    QByteArray bytes = ReadFileBytes(PagePath(name));
    if (!bytes.endsWith(kStampEnd))
        return bytes;
    const qsizetype stampEnd = bytes.size() - kStampEnd.size();
    // The search goes backwards from the stamp's end, so it finds the line break before the stamp
    // and not the one that closes the page. With that break at offset 500, the stamp starts at
    // 502.
    const qsizetype stampStart = bytes.lastIndexOf("\r\n", stampEnd) + 2;
    const QString stamp = QString::fromLatin1(bytes.mid(stampStart, stampEnd - stampStart));
    const QDateTime at = DateForms::ParseDateTime(stamp);
    // The stamp must come out the same when parsed and written again, and lie within the runs. The
    // second of slack is for the fraction a stamp lacks: a run started at 10:15:00.7 may write
    // 10:15:00, which is before its start.
    if (!at.isValid() || stamp != DateForms::GeneralDate(at) || at < firstRunStart.addSecs(-1) || at > runEnd.addSecs(1))
        return bytes;  // shows the stamp as it is, so the comparison fails on it
    bytes.replace(stampStart, stampEnd - stampStart, "STAMP");
    return bytes;
}

QByteArray Items(std::initializer_list<QByteArray> items)
{
    QByteArray out;
    for (const QByteArray &item : items)
        out += item + "\r\n";
    return out;
}

QByteArray CreditFooter()
{
    return Items({"<center><table width=100%><tr><td width=2%></td><td><hr>",
                  "Automatisch gegenereerd door <A HREF=\"http://www.zorvat.nl/\">ZORVAT Vuvevevoro</A><BR>",
                  "STAMP </td></tr></table></center></body></html>"});
}
