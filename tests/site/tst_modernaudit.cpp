// The audit of the modern form (tests/site/audit_modern.sh) on the sample site. It needs
// tools from npm, which CI does not have, and minutes of a browser: it runs when
// HELPQEN_AUDIT=1 is set and the tools are there, and skips otherwise. HELPQEN_AUDIT_OUT
// keeps the reports and screenshots in that folder.
#include "tests/site/SampleSite.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestModernAudit : public QObject {
    Q_OBJECT

private slots:
    void modernPagesPassTheAudit();
};

void TestModernAudit::modernPagesPassTheAudit()
{
    if (qEnvironmentVariable("HELPQEN_AUDIT") != QLatin1String("1"))
        QSKIP("HELPQEN_AUDIT=1 runs the audit (Lighthouse and the Nu HTML Checker from npm)");
    SiteFixture site;
    QVERIFY(FillSampleSite(site, SampleModernSettings()));
    QVERIFY(site.Run());
    QTemporaryDir reports;
    const QString out = qEnvironmentVariableIsEmpty("HELPQEN_AUDIT_OUT") ? reports.path()
                                                                        : qEnvironmentVariable("HELPQEN_AUDIT_OUT");
    QProcess audit;
    audit.setProcessChannelMode(QProcess::MergedChannels);
    audit.start(QStringLiteral("/bin/sh"), {qEnvironmentVariable("HELPQEN_SOURCE_DIR") + QStringLiteral("/tests/site/audit_modern.sh"),
                                            site.HtmlDir(), out});
    QVERIFY(audit.waitForFinished(600000));
    const QString output = QString::fromUtf8(audit.readAll());
    if (audit.exitCode() == 77)
        QSKIP(qPrintable(output.trimmed()));
    qInfo().noquote() << output;
    QCOMPARE(audit.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestModernAudit)
#include "tst_modernaudit.moc"
