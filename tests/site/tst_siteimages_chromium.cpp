// A site with images published to a real FTP server (pyftpdlib) and read back by a real
// browser (headless Chromium) from that server's files over HTTP: every image of the page
// loads, at its size, with the bytes of the knowledge base.
#include "kb/ImageStore.h"
#include "kb/RemovalRecord.h"
#include "publish/modHelpQEN.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/site/HeadlessChromium.h"
#include "tests/site/SiteFixture.h"
#include "tests/support/ImageSamples.h"
#include "util/ClassAlgemeenCore.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Opens the page in a frame of the same origin and writes, for each image of it, its
// source, whether it loaded, its size and the SHA-256 of its bytes as the browser got them.
const char kProbe[] = R"(<!DOCTYPE html><html><body><iframe id="f" src="%1"></iframe><script>
document.getElementById('f').onload = async function () {
  const out = [];
  for (const img of this.contentDocument.images) {
    const bytes = await (await fetch(img.getAttribute('src'))).arrayBuffer();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    const hex = Array.from(digest, b => b.toString(16).padStart(2, '0')).join('');
    out.push(img.getAttribute('src') + ' ' + img.complete + ' ' + img.naturalWidth + 'x' + img.naturalHeight + ' ' + hex);
  }
  document.body.setAttribute('data-afb', out.join(';'));
};
</script></body></html>)";

}  // namespace

class TestSiteImagesChromium : public QObject {
    Q_OBJECT
private slots:
    void browserGetsEveryImageFromTheServer();
};

void TestSiteImagesChromium::browserGetsEveryImageFromTheServer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        QSKIP("chromium is not installed");
    PyFtpServer server(QStringLiteral("web"), QStringLiteral("geheim"));
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    SiteFixture site;
    site.AddSettings({{QStringLiteral("ftp"), true},
                      {QStringLiteral("host"), server.HostSetting()},
                      {QStringLiteral("usernaam"), QStringLiteral("web")},
                      {QStringLiteral("wachtwoord"), QStringLiteral("geheim")},
                      {QStringLiteral("ftpdirectory"), QStringLiteral("/")}});
    const QList<QByteArray> bytes{ImageSamples::Png(120, 80), ImageSamples::Jpeg(64, 48), ImageSamples::Gif()};
    QString text;
    QStringList expected;
    site.db->BeginTrans();
    for (const QByteArray &image : bytes) {
        const Result<kb::ImageData> data = kb::ImageFromBytes(image, QString());
        const int id = kb::StoreImage(*site.db, *data, 0);
        text += kb::ImageTag(id, *data, QStringLiteral("beeld")) + QStringLiteral("<BR>\r\n");
        expected << QStringLiteral("%1 true %2x%3 %4").arg(kb::ImageFileName(id, data->kind)).arg(data->width).arg(data->height)
                        .arg(data->sha256);
    }
    site.db->CommitTrans();
    const int problem = site.AddProblem(site.AddApplication(QStringLiteral("Kantoor")), QStringLiteral("Scherm"), text,
                                        QStringLiteral("Klaar."));
    ClassAlgemeenCore objAlgemeen(site.dir.Path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    QVERIFY2(site.Run(&publisher), qPrintable(publisher.LastMessage() + site.feedback.warnings.join(QLatin1Char('\n'))));

    QFile probe(server.Root() + QStringLiteral("/probe.html"));
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.write(QString::fromLatin1(kProbe).arg(kb::ProblemPageName(problem)).toUtf8());
    probe.close();
    LocalWebServer web(server.Root());
    QVERIFY(web.Port() > 0);
    const QString dom = DumpDom(QStringLiteral("http://127.0.0.1:%1/probe.html").arg(web.Port()));
    const QRegularExpressionMatch found = QRegularExpression(QStringLiteral("data-afb=\"([^\"]*)\"")).match(dom);
    QVERIFY2(found.hasMatch(), qPrintable(dom.left(2000)));
    QCOMPARE(found.captured(1).split(QLatin1Char(';')), expected);
}

QTEST_GUILESS_MAIN(TestSiteImagesChromium)
#include "tst_siteimages_chromium.moc"
