// The order a run sends its pages in: images, problem pages as their application pages list
// them, application pages, the rest, index.html; and the phases cut from it.
#include "publish/SendPlan.h"
#include "site/PageDigest.h"
#include "publish/ServerListing.h"
#include "publish/modDSSock.h"
#include "publish/modFTP.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeenCore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TstSendPlan : public QObject {
    Q_OBJECT
private slots:
    void orderFollowsTheApplicationPages();
    void largeSiteReadByThreadsKeepsOrderAndDigests();
};

void TstSendPlan::orderFollowsTheApplicationPages()
{
    TempProgramDir dir(false);
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.FilePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // As the generator lists them: problem pages by id, the application pages by title. The
    // search page, which every page's search form opens, and the style sheet go first.
    const QStringList written = {"qen.css", "qen1.html", "qen2.html", "qen3.html", "zoeken.html", "zoekindex/t-0.js",
                                 "appl2.html", "appl1.html", "index.html"};
    QVERIFY(QDir(dir.Path()).mkpath(QStringLiteral("zoekindex")));
    for (const QString &name : written)
        write(name, "<html>" + name.toUtf8() + "</html>\r\n");
    write("appl1.html", "<tr><td><A HREF=\"\r\nqen3.html\">\r\nÉcran</A></td></tr>\r\n"
                        "<tr><td><A HREF=\"\r\nqen1.html\">\r\nfout</A></td></tr>\r\n");
    write("appl2.html", "<tr><td><A HREF=\"\r\nqen2.html\">\r\nAgenda</A></td></tr>\r\n");

    ClassAlgemeenCore objAlgemeen(dir.Path(), QStringLiteral("helpqen"));
    modDSSock dssock(objAlgemeen);
    modFTP ftp(dssock, objAlgemeen);
    ServerListing listing(ftp);
    const SendPlan plan = PlanSending(written, dir.Path() + QLatin1Char('/'), nullptr, listing);

    QCOMPARE(plan.send, (QStringList{"qen.css", "zoeken.html", "qen2.html", "qen3.html", "qen1.html", "appl2.html",
                                     "appl1.html", "zoekindex/t-0.js", "index.html"}));
    QCOMPARE(plan.unchanged, QStringList());
    QCOMPARE(plan.Phases(), (QList<QStringList>{{"qen.css", "zoeken.html"}, {"qen2.html", "qen3.html", "qen1.html"},
                                                {"appl2.html", "appl1.html"}, {"zoekindex/t-0.js"}, {"index.html"}}));
    QCOMPARE(plan.pages.value("index.html").size, qint64(QByteArray("<html>index.html</html>\r\n").size()));
}

// A site large enough to be read by several threads: the order still follows the
// application pages as listed, and every page's size and digest are its own.
void TstSendPlan::largeSiteReadByThreadsKeepsOrderAndDigests()
{
    TempProgramDir dir(false);
    QStringList written;
    QStringList expectedProblems;
    QHash<QString, QByteArray> bytes;
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(dir.FilePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        written << name;
        bytes.insert(name, content);
    };
    constexpr int kApplications = 40;
    constexpr int kPerApplication = 6;
    for (int p = 1; p <= kApplications * kPerApplication; ++p)
        write(QStringLiteral("qen%1.html").arg(p), "<html>" + QByteArray::number(p).repeated(p % 50 + 1) + "</html>");
    // Application pages in the generator's order by title, each listing its problems
    // from the highest id down; the first listing of a page decides its place.
    for (int a = kApplications; a >= 1; --a) {
        QByteArray page;
        for (int k = kPerApplication; k >= 1; --k) {
            const QString problem = QStringLiteral("qen%1.html").arg((a - 1) * kPerApplication + k);
            page += "<tr><td><A HREF=\"\r\n" + problem.toLatin1() + "\">\r\nTitel</A></td></tr>\r\n";
            expectedProblems << problem;
        }
        if (a == kApplications) {
            // The first application page also lists a problem of the last one: its first
            // listing decides its place, the later one does not move it.
            page += "<A HREF=\"qen1.html\">ook</A>";
            expectedProblems << QStringLiteral("qen1.html");
        }
        write(QStringLiteral("appl%1.html").arg(a), page);
    }
    write("index.html", "<html>index</html>");
    expectedProblems.removeLast();  // qen1.html, listed again by appl1.html

    ClassAlgemeenCore objAlgemeen(dir.Path(), QStringLiteral("helpqen"));
    modDSSock dssock(objAlgemeen);
    modFTP ftp(dssock, objAlgemeen);
    ServerListing listing(ftp);
    const SendPlan plan = PlanSending(written, dir.Path() + QLatin1Char('/'), nullptr, listing);

    QCOMPARE(plan.send.mid(0, expectedProblems.size()), expectedProblems);
    QCOMPARE(plan.send.size(), written.size());
    QCOMPARE(plan.send.last(), QStringLiteral("index.html"));
    QCOMPARE(plan.pages.size(), written.size());
    for (const QString &name : std::as_const(written)) {
        QCOMPARE(plan.pages.value(name).size, qint64(bytes.value(name).size()));
        QCOMPARE(plan.pages.value(name).sha256, PageDigest::Sha256Hex(bytes.value(name)));
    }
}

QTEST_GUILESS_MAIN(TstSendPlan)
#include "tst_sendplan.moc"
