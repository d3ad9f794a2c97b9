// Sizes proven by LIST, for servers without MLSD: which lines of a listing count, and what
// goes on the wire (one LIST a phase, SIZE only for the pages it does not prove) against
// the scripted peer.
#include "publish/FtpListing.h"
#include "tests/publish/PublishFixture.h"
#include "tests/publish/ScriptedFtpPeer.h"

#include <QtTest>

namespace {

// Wire writes the stores in this order and the test adds the pages in it, so both follow a change
// here. Five pages are enough for a phase to be proven by a listing instead of a SIZE each.
const QStringList kProblemPages = {"qen1.html", "qen2.html", "qen3.html", "qen4.html", "qen5.html"};
// Lines made by Line carry this size by default, so they prove a page that was added with it. The
// hand-written listings in another form repeat the number.
const int kPageSize = 2000;

QByteArray Line(const QString &name, int size = kPageSize, const QByteArray &date = "Dec 26 09:38")
{
    // One blank separates the date from the name and everything after it is the name, so a name
    // that itself starts with a blank keeps it. The date is 12 characters wide, with a time or
    // with a year.
    return "-rw-r--r--    1 1000     1000     " + QByteArray::number(size).rightJustified(8, ' ') + ' ' + date + ' '
           + name.toUtf8() + "\r\n";
}

QByteArray Listing(const QMap<QString, QByteArray> &instead = {})
{
    QByteArray listing = "total 40\r\n";
    // A page given in instead gets that text for its line, and an empty text drops the line
    // altogether. That is why contains is asked and not whether the value is empty.
    for (const QString &name : kProblemPages)
        listing += instead.contains(name) ? instead.value(name) : Line(name);
    return listing;
}

// The problem pages' stores, the LIST that proves them, the SIZE of each page it does not,
// then the index alone (a phase of one page: SIZE).
QStringList Wire(const QStringList &sized)
{
    QStringList lines = {"USER helpdesk", "PASS geheim42", "FEAT", "CWD /www/", "TYPE I"};
    for (const QString &name : kProblemPages)
        lines << "PORT 127,0,0,1,*" << "STOR " + name;
    // The listing comes over a data connection of its own, so it needs a PORT just as a store
    // does.
    lines << "PORT 127,0,0,1,*" << "LIST";
    for (const QString &name : sized)
        lines << "SIZE " + name;
    return lines + QStringList{"PORT 127,0,0,1,*", "STOR index.html", "SIZE index.html", "QUIT"};
}

}  // namespace

// Covers the reading of a listing on its own and its use in a run. Line and Listing make what the
// server shows, Wire makes the commands that must follow from it, and the run is then compared
// with the peer's transcript, the bytes received, the local copies and the log.
class TstPublishList : public QObject {
    Q_OBJECT
private slots:
    void readsOnlyTheLsForm_data();
    void readsOnlyTheLsForm();
    void listProvesAPhase_data();
    void listProvesAPhase();
    void anotherFormIsListedOnce();
};

void TstPublishList::readsOnlyTheLsForm_data()
{
    // A row passes with -1 when the name is absent from what was read. A line that is not fully
    // understood must end up there, because a page without a size is still asked for by SIZE,
    // while a misread size would be taken as proof.
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");  // -1: not read from the listing

    QTest::newRow("vsftpd, this year") << Line("qen1.html", 4711) << "qen1.html" << qint64(4711);
    QTest::newRow("vsftpd, an older year") << Line("qen1.html", 4711, "Jan 01  2024") << "qen1.html" << qint64(4711);
    QTest::newRow("owner and group by name, one-digit day")
        << QByteArray("-rw-r--r--   1 ftp      ftp          812 Mar  3 17:05 qen1.html\r\n") << "qen1.html"
        << qint64(812);
    QTest::newRow("a name with spaces") << Line("oude pagina.html", 99) << "oude pagina.html" << qint64(99);
    QTest::newRow("a name starting with a space") << Line(" qen1.html", 99) << " qen1.html" << qint64(99);
    QTest::newRow("a name starting with a space is not the name without")
        << Line(" qen1.html", 99) << "qen1.html" << qint64(-1);
    QTest::newRow("line end without CR") << Line("qen1.html", 5).replace("\r\n", "\n") << "qen1.html" << qint64(5);
    QTest::newRow("a symbolic link shows its target's name, not its size")
        << QByteArray("lrwxrwxrwx    1 1000     1000            9 Dec 26 09:38 qen1.html -> elders.htm\r\n")
        << "qen1.html" << qint64(-1);
    QTest::newRow("a folder") << QByteArray("drwxr-xr-x    2 1000     1000         4096 Dec 26 09:38 qen1.html\r\n")
                              << "qen1.html" << qint64(-1);
    // Without the group the columns shift by one and the size stands where the group belongs, so
    // the line is not read at all.
    QTest::newRow("no group column")
        << QByteArray("-rw-r--r--    1 1000         4711 Dec 26 09:38 qen1.html\r\n") << "qen1.html" << qint64(-1);
    QTest::newRow("another server's form")
        << QByteArray("12-26-26  09:38AM                 4711 qen1.html\r\n") << "qen1.html" << qint64(-1);
    QTest::newRow("a month not in English")
        << Line("qen1.html", 4711, "Mei 26 09:38") << "qen1.html" << qint64(-1);
    QTest::newRow("a size that is not a number")
        << QByteArray("-rw-r--r--    1 1000     1000     4.7K Dec 26 09:38 qen1.html\r\n") << "qen1.html" << qint64(-1);
    // Both lines give the same size, yet neither counts: a name that appears twice proves nothing.
    QTest::newRow("the same name twice") << Line("qen1.html", 4711) + Line("qen1.html", 4711) << "qen1.html"
                                         << qint64(-1);
    QTest::newRow("the name as part of another") << Line("qen1.html.helpqen-tmp", 4711) << "qen1.html" << qint64(-1);
}

void TstPublishList::readsOnlyTheLsForm()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    // The total line that precedes every row must be passed over without spoiling the lines after
    // it.
    const FtpListing::Files files = FtpListing::ReadList("total 8\r\n" + listing);
    QCOMPARE(files.value(name, -1), size);
}

void TstPublishList::listProvesAPhase_data()
{
    QTest::addColumn<QByteArray>("listing");    // empty: the peer's own, in vsftpd's form
    QTest::addColumn<QByteArray>("listReply");  // instead of the listing; empty: none
    QTest::addColumn<QString>("shortPage");     // the server holds only 100 bytes of it (SIZE says so)
    QTest::addColumn<QStringList>("sized");     // the pages the LIST does not prove

    QTest::newRow("every line read: no SIZE") << QByteArray() << QByteArray() << QString() << QStringList();
    QTest::newRow("another form: SIZE for each page")
        << QByteArray("12-26-26  09:38AM                 2000 qen1.html\r\n"
                      "12-26-26  09:38AM                 2000 qen2.html\r\n")
        << QByteArray() << QString() << kProblemPages;
    QTest::newRow("LIST refused: SIZE for each page")
        << QByteArray() << QByteArray("502 LIST not implemented.\r\n") << QString() << kProblemPages;
    // One unreadable line costs one SIZE. The other four pages stay proven by the listing.
    QTest::newRow("a line that does not read: SIZE for that page")
        << Listing({{"qen2.html", "lrwxrwxrwx    1 1000     1000            9 Dec 26 09:38 qen2.html -> a.html\r\n"}})
        << QByteArray() << QString() << QStringList{"qen2.html"};
    QTest::newRow("a page the listing lacks: SIZE for that page")
        << Listing({{"qen4.html", QByteArray()}}) << QByteArray() << QString() << QStringList{"qen4.html"};
    // A size in the listing that differs does not fail the page by itself. SIZE has the last word,
    // and here it tells the full 2000 bytes.
    QTest::newRow("another size, SIZE tells the whole page")
        << Listing({{"qen3.html", Line("qen3.html", 100)}}) << QByteArray() << QString() << QStringList{"qen3.html"};
    QTest::newRow("a short page: SIZE confirms, the page fails")
        << Listing({{"qen3.html", Line("qen3.html", 100)}}) << QByteArray() << "qen3.html" << QStringList{"qen3.html"};
}

void TstPublishList::listProvesAPhase()
{
    QFETCH(QByteArray, listing);
    QFETCH(QByteArray, listReply);
    QFETCH(QString, shortPage);
    QFETCH(QStringList, sized);

    PeerScript script;
    script.listing = listing;
    if (!listReply.isEmpty())
        script.replies["LIST"] = listReply;
    // The reply is tied to the whole command line, so only this page's SIZE tells 100 bytes and
    // the others keep the peer's usual answer.
    if (!shortPage.isEmpty())
        script.repliesByLine["SIZE " + shortPage] = "213 100\r\n";
    ScriptedFtpPeer peer(script);
    PublishFixture fx;
    fx.runValues.strFtpHost = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
    for (const QString &name : kProblemPages)
        fx.AddPage(name, kPageSize);
    fx.AddPage(QStringLiteral("index.html"), 3000);

    QCOMPARE(fx.publisher.PublishSite(fx.runValues, fx.feedback), shortPage.isEmpty());
    // The last command may still be on its way when PublishSite returns, so the comparison is
    // retried. Joined into one string, a difference shows the whole conversation.
    QTRY_COMPARE(WithoutPortNumbers(peer.transcript).join(" / "), Wire(sized).join(" / "));
    for (const QString &name : fx.runValues.astrUploadFiles) {
        // Even the short page arrived whole at the peer. Only the size it tells is short, and that
        // alone must keep the local copy.
        QCOMPARE(peer.received.value(name), fx.pages.value(name));
        QCOMPARE(fx.LocalExists(name), name == shortPage);
    }
    if (!shortPage.isEmpty())
        QVERIFY2(fx.Log().contains(QStringLiteral("Niet gepubliceerd: %1: de server heeft 100 bytes").arg(shortPage)),
                 qPrintable(fx.Log()));
}

// A LIST that proved none of its pages is not asked again in the run: the next phase of
// several pages gets a SIZE after each store, as a server without LIST would.
void TstPublishList::anotherFormIsListedOnce()
{
    PeerScript script;
    script.listing = "12-26-26  09:38AM                 2000 qen1.html\r\n";
    ScriptedFtpPeer peer(script);
    PublishFixture fx;
    fx.runValues.strFtpHost = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
    // Four pages would be enough for a listing too, so the SIZE lines expected for them come from
    // the earlier LIST and not from a phase that is too small.
    const QStringList applications = {"appl1.html", "appl2.html", "appl3.html", "appl4.html"};
    for (const QString &name : kProblemPages + applications)
        fx.AddPage(name, kPageSize);
    fx.AddPage(QStringLiteral("index.html"), 3000);

    QVERIFY(fx.publisher.PublishSite(fx.runValues, fx.feedback));
    // Keeps the part of Wire before the index: 5 commands to log on and prepare, 10 for the
    // stores, 2 for the listing and 5 SIZE, 22 lines in all. The second phase goes in after that.
    QStringList wire = Wire(kProblemPages).mid(0, 5 + 2 * kProblemPages.size() + 2 + kProblemPages.size());
    for (const QString &name : applications)
        wire << "PORT 127,0,0,1,*" << "STOR " + name << "SIZE " + name;
    wire << "PORT 127,0,0,1,*" << "STOR index.html" << "SIZE index.html" << "QUIT";
    QTRY_COMPARE(WithoutPortNumbers(peer.transcript).join(" / "), wire.join(" / "));
    // Counted apart from the comparison above, so that a second LIST is named directly as the
    // cause of a failure.
    QCOMPARE(peer.transcript.filter(QRegularExpression(QStringLiteral("^LIST"))).size(), 1);
}

QTEST_GUILESS_MAIN(TstPublishList)
#include "tst_publish_list.moc"
