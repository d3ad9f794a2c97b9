// The order a run sends its pages in: images, problem pages as their application pages list
// them, application pages, the rest, index.html; and the phases cut from it.
#include "publish/SendPlan.h"
#include "publish/ServerListing.h"
#include "publish/modDSSock.h"
#include "publish/modFTP.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeenCore.h"

#include <QFile>
#include <QtTest>

class TstSendPlan : public QObject {
    Q_OBJECT
private slots:
    void orderFollowsTheApplicationPages();
};

void TstSendPlan::orderFollowsTheApplicationPages()
{
    TempProgramDir dir(false);
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.FilePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // As the generator lists them: problem pages by id, the application pages by title.
    const QStringList written = {"qen1.html", "qen2.html", "qen3.html", "zoeken.html", "appl2.html", "appl1.html",
                                 "index.html"};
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

    QCOMPARE(plan.send, (QStringList{"qen2.html", "qen3.html", "qen1.html", "appl2.html", "appl1.html", "zoeken.html",
                                     "index.html"}));
    QCOMPARE(plan.unchanged, QStringList());
    QCOMPARE(plan.Phases(), (QList<QStringList>{{"qen2.html", "qen3.html", "qen1.html"}, {"appl2.html", "appl1.html"},
                                                {"zoeken.html"}, {"index.html"}}));
    QCOMPARE(plan.pages.value("index.html").size, qint64(QByteArray("<html>index.html</html>\r\n").size()));
}

QTEST_GUILESS_MAIN(TstSendPlan)
#include "tst_sendplan.moc"
