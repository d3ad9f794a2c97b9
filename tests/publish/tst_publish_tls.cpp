// Publishing over explicit FTPS to a real server (pyftpdlib's TLS handler) with
// certificates made for the test by openssl: which certificates are accepted, that
// nothing goes out in clear before the certificate is, and that the pages arrive whole.
#include "tests/publish/OpensslCertificates.h"
#include "tests/publish/PublishFixture.h"
#include "tests/publish/PyFtpServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The expected transcripts spell the name out as "USER helpdesk", so a change here has to be made
// in certificates() and securityMismatch_data() too.
const QString kUser = QStringLiteral("helpdesk");
// Given to the server only. The cases do not put the user or password into runValues, so what the
// fixture logs on with has to agree with these two.
const QString kPassword = QStringLiteral("geheim42");

// Without a fingerprint no certificate is pinned and acceptance rests on the CA file and the host
// name.
ConnectionSettings Ftps(bool passive, const QString &fingerprint = QString())
{
    ConnectionSettings settings;
    settings.security = ConnectionSettings::Security::Ftps;
    settings.mode = passive ? ConnectionSettings::Mode::Passief : ConnectionSettings::Mode::Actief;
    settings.fingerprint = fingerprint;
    return settings;
}

// SSL_CERT_FILE for the time of one case.
class CaFileSetting {
public:
    // An empty name removes the variable instead of setting it to nothing, so a value inherited
    // from the shell cannot make an "untrusted" row pass.
    explicit CaFileSetting(const QString &file)
    {
        if (file.isEmpty())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", file.toLocal8Bit());
    }
    // Runs on the early return of a failed QVERIFY as well, so the next case starts without the
    // variable. It does not put an earlier value back, so two of these cannot be nested.
    ~CaFileSetting() { qunsetenv("SSL_CERT_FILE"); }
};

}  // namespace

// The certificates are made once and shared through made_; each data row then starts its own
// server and fixture, so transcripts, files and logs do not mix between rows.
class TstPublishTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void certificates_data();
    void certificates();
    void securityMismatch_data();
    void securityMismatch();
    void secondRunOverTheSameServer();
    void dataCutWithoutTlsCloseIsNotStored_data();
    void dataCutWithoutTlsCloseIsNotStored();

private:
    bool Publish(PyFtpServer &server, const ConnectionSettings &settings, PublishFixture &fx);

    // Declared before certificates_, so it is destroyed after it: the directory outlives the
    // object that works inside it.
    QTemporaryDir dir_;
    std::unique_ptr<OpensslCertificates> certificates_;
    // Keyed by the names the data rows use. value() on an unknown name gives an empty certificate
    // instead of an error, so a mistyped name shows up only later in the case.
    QMap<QString, ServerCertificate> made_;
};

// Qt Test runs this first and skips the test functions when it fails, so they may take the three
// certificates for granted.
void TstPublishTls::initTestCase()
{
    certificates_ = std::make_unique<OpensslCertificates>(dir_.filePath(QStringLiteral("certificates")));
    QString error;
    QVERIFY2(certificates_->MakeCa(&error), qPrintable(error));
    const auto trusted = certificates_->MakeSigned(QStringLiteral("trusted"), QStringLiteral("IP:127.0.0.1,DNS:localhost"), &error);
    QVERIFY2(trusted, qPrintable(error));
    // Signed by the same CA but for another name, which leaves the host name check as the only
    // ground for refusal.
    const auto otherHost = certificates_->MakeSigned(QStringLiteral("otherhost"), QStringLiteral("DNS:elders.example"), &error);
    QVERIFY2(otherHost, qPrintable(error));
    // Has the right address, so a refusal is about who signed it and not about the name.
    const auto selfSigned = certificates_->MakeSelfSigned(QStringLiteral("selfsigned"), QStringLiteral("IP:127.0.0.1"), &error);
    QVERIFY2(selfSigned, qPrintable(error));
    // Dereferencing is allowed here because each QVERIFY2 above leaves the function when its
    // certificate was not made.
    made_.insert(QStringLiteral("trusted"), *trusted);
    made_.insert(QStringLiteral("otherhost"), *otherHost);
    made_.insert(QStringLiteral("selfsigned"), *selfSigned);
}

// The one way the cases publish; they start the server before the call. It may be called again
// with the same fixture, as secondRunOverTheSameServer() does.
bool TstPublishTls::Publish(PyFtpServer &server, const ConnectionSettings &settings, PublishFixture &fx)
{
    // Succeeds as well when www is already there, which a second run needs.
    QDir(server.Root()).mkpath(QStringLiteral("www"));
    fx.runValues.strFtpHost = server.HostSetting();
    FtpTimeouts timeouts;
    timeouts.logOnMs = 20000;  // a refusal must come from the certificate, not from a clock
    timeouts.fileMs = 20000;
    fx.publisher.SetTimeouts(timeouts);
    fx.publisher.FTP().SetConnectionSettings(settings);
    return fx.publisher.PublishSite(fx.runValues, fx.feedback);
}

void TstPublishTls::certificates_data()
{
    QTest::addColumn<QString>("certificate");  // what the server shows
    QTest::addColumn<bool>("caTrusted");       // SSL_CERT_FILE names the test CA
    QTest::addColumn<QString>("pinned");       // the certificate whose fingerprint is set, or none
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QString>("refusal");      // empty: accepted; else a text of the message

    QTest::newRow("trusted through SSL_CERT_FILE, active") << "trusted" << true << "" << false << "";
    QTest::newRow("trusted through SSL_CERT_FILE, passive") << "trusted" << true << "" << true << "";
    QTest::newRow("untrusted") << "trusted" << false << "" << true << "is geweigerd";
    // SSL_CERT_FILE does name the CA here, but that CA did not sign this certificate, and the
    // message has to say so.
    QTest::newRow("self-signed") << "selfsigned" << true << "" << true << "door de server zelf ondertekend";
    // The pin alone is enough: no CA file is set and the certificate is signed by nobody else.
    QTest::newRow("untrusted but pinned, passive") << "selfsigned" << false << "selfsigned" << true << "";
    QTest::newRow("untrusted but pinned, active") << "selfsigned" << false << "selfsigned" << false << "";
    // The CA would vouch for this certificate, yet the pin names another one: a pin that does not
    // match outweighs a trusted CA.
    QTest::newRow("pinned, but a different certificate")
        << "trusted" << true << "selfsigned" << true << "niet het vastgelegde";
    QTest::newRow("host name not in the certificate") << "otherhost" << true << "" << true << "niet voor de naam 127.0.0.1";
}

// One body for both outcomes: an accepted certificate must give whole files and the exact command
// sequence, a refused one must stop the run right after AUTH TLS.
void TstPublishTls::certificates()
{
    QFETCH(QString, certificate);
    QFETCH(bool, caTrusted);
    QFETCH(QString, pinned);
    QFETCH(bool, passive);
    QFETCH(QString, refusal);
    const ServerCertificate shown = made_.value(certificate);
    PyFtpOptions options;
    options.certificateFile = shown.combinedFile;
    options.tlsRequired = true;
    PyFtpServer server(kUser, kPassword, options);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    // Has to live until Publish() has returned, since the variable goes with it.
    CaFileSetting caFile(caTrusted ? certificates_->CaFile() : QString());
    PublishFixture fx;
    fx.AddPage(QStringLiteral("qen1.html"), 70000);
    // An empty page must still get its own data connection, STOR and SIZE.
    fx.AddPage(QStringLiteral("index.html"), 0);

    // The pin in the form a user might paste it: lower case, surrounded by blanks.
    const QString pin = pinned.isEmpty() ? QString() : QStringLiteral("  %1 ").arg(made_.value(pinned).fingerprint.toLower());
    const bool published = Publish(server, Ftps(passive, pin), fx);

    // Checked before the outcomes part: after a refusal too the client must know the certificate
    // it was shown, because its fingerprint goes into the message.
    QCOMPARE(fx.publisher.FTP().PeerCertificateFingerprint(), shown.fingerprint);
    if (refusal.isEmpty()) {
        QVERIFY2(published, qPrintable(fx.Log()));
        for (auto it = fx.pages.cbegin(); it != fx.pages.cend(); ++it)
            QCOMPARE(ReadFileBytes(server.Root() + QStringLiteral("/www/") + it.key()), it.value());
        // PORT ends in two numbers that differ per run; WithoutPortNumbers() leaves a * for them,
        // while EPSV has none.
        const QString data = passive ? QStringLiteral("EPSV") : QStringLiteral("PORT 127,0,0,1,*");
        // Polled, since the server may note the last commands just after the client is done. The
        // order matters: the user name follows AUTH TLS, PROT P comes before the first data
        // connection, and each page has a data command of its own.
        QTRY_COMPARE(WithoutPortNumbers(server.Transcript()),
                     (QStringList{"AUTH TLS", "USER helpdesk", "PASS ***", "PBSZ 0", "PROT P", "FEAT", "CWD /www/",
                                  "TYPE I", data, "STOR qen1.html", "SIZE qen1.html", data, "STOR index.html",
                                  "SIZE index.html", "QUIT"}));
        return;
    }
    QVERIFY(!published);
    // AUTH TLS itself was answered well; the run failed in the step after it, before the user
    // name.
    QCOMPARE(fx.publisher.FTP().FailedAt(), modFTP::Control::Securing);
    // The reason, with the fingerprint to pin, in the status line too.
    const QString message = fx.publisher.LastMessage();
    // Exactly one status: the refusal is not followed by a count of unpublished pages.
    QCOMPARE(fx.feedback.statuses, QStringList{message});
    QVERIFY2(message.startsWith(QLatin1String("Login failure: ")), qPrintable(message));
    QVERIFY2(message.contains(refusal, Qt::CaseInsensitive), qPrintable(message));
    QVERIFY2(message.contains(shown.fingerprint), qPrintable(message));
    QVERIFY(fx.LocalExists(QStringLiteral("qen1.html")));
    // Nothing after AUTH TLS: neither the user name nor the password went out.
    QTest::qWait(200);
    // A plain comparison after a fixed wait, since polling would pass at once and miss a command
    // that arrives late.
    QCOMPARE(server.Transcript(), QStringList{"AUTH TLS"});
}

void TstPublishTls::securityMismatch_data()
{
    QTest::addColumn<bool>("serverTls");
    QTest::addColumn<bool>("clientTls");
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QString>("message");
    // 500 is the FTP reply to a command the server does not know. The client must stop there and
    // not go on in clear.
    QTest::newRow("server without TLS") << false << true << QStringList{"AUTH TLS"}
                                        << "de server weigert een versleutelde verbinding (AUTH TLS): 500";
    // The text is the server's own reply to USER, passed on in the client's message.
    QTest::newRow("server that requires TLS") << true << false << QStringList{"USER helpdesk"}
                                              << "SSL/TLS required on the control channel";
}

void TstPublishTls::securityMismatch()
{
    QFETCH(bool, serverTls);
    QFETCH(bool, clientTls);
    QFETCH(QStringList, transcript);
    QFETCH(QString, message);
    PyFtpOptions options;
    // Without a certificate file the server runs as plain FTP.
    if (serverTls) {
        options.certificateFile = made_.value(QStringLiteral("trusted")).combinedFile;
        options.tlsRequired = true;
    }
    PyFtpServer server(kUser, kPassword, options);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    // The CA is trusted in both rows, so the certificate cannot be what makes them fail.
    CaFileSetting caFile(certificates_->CaFile());
    PublishFixture fx;
    fx.AddPage(QStringLiteral("qen1.html"), 1000);
    // Left as they are, the settings mean active mode without encryption.
    ConnectionSettings settings;
    if (clientTls)
        settings = Ftps(true);

    QVERIFY(!Publish(server, settings, fx));

    QVERIFY2(fx.publisher.LastMessage().contains(message), qPrintable(fx.publisher.LastMessage()));
    QCOMPARE(fx.publisher.FTP().FailedAt(), clientTls ? modFTP::Control::AuthTls : modFTP::Control::User);
    QVERIFY(fx.LocalExists(QStringLiteral("qen1.html")));
    QTest::qWait(200);
    // In the plain row the user name did go out, but the refusal came before the password.
    QCOMPARE(server.Transcript(), transcript);
    QVERIFY(!fx.Log().contains(kPassword));
}

// Three runs with one publisher against one server: what a run leaves behind in the connection or
// its TLS state must not spoil the next.
void TstPublishTls::secondRunOverTheSameServer()
{
    PyFtpOptions options;
    options.certificateFile = made_.value(QStringLiteral("selfsigned")).combinedFile;
    options.tlsRequired = true;
    PyFtpServer server(kUser, kPassword, options);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    PublishFixture fx;
    // No CA file is set in this case, so each log-on depends on the pin.
    const ConnectionSettings pinned = Ftps(true, made_.value(QStringLiteral("selfsigned")).fingerprint);
    for (int run = 0; run < 3; ++run) {
        // The same runValues serve each run, so the list is emptied first; otherwise pages of the
        // run before would be offered again.
        fx.runValues.astrUploadFiles.clear();
        // Written with backslashes on purpose; the pages still have to land in /www/.
        fx.runValues.strFtpDir = QStringLiteral("\\www\\");
        // The run number in the name keeps the runs apart, qen0-0 up to qen2-4, and the sizes go
        // from 20000 to 48000.
        for (int page = 0; page < 5; ++page)
            fx.AddPage(QStringLiteral("qen%1-%2.html").arg(run).arg(page), 20000 + page * 7000);
        QVERIFY2(Publish(server, pinned, fx), qPrintable(fx.publisher.LastMessage()));
    }
    // fx.pages is not cleared between the runs, so files sent by the earlier ones are compared
    // here too.
    for (auto it = fx.pages.cbegin(); it != fx.pages.cend(); ++it)
        QCOMPARE(ReadFileBytes(server.Root() + QStringLiteral("/www/") + it.key()), it.value());
}

// The slots defined below it still run: the class declares them above, and the moc file must be
// included in this file because Q_OBJECT stands in a .cpp.
QTEST_GUILESS_MAIN(TstPublishTls)
#include "tst_publish_tls.moc"

void TstPublishTls::dataCutWithoutTlsCloseIsNotStored_data()
{
    QTest::addColumn<bool>("refuseSize");
    QTest::newRow("server without SIZE") << true;
    QTest::newRow("server with SIZE") << false;
}

// Both rows must fail alike: a SIZE that matches may not make up for the missing TLS close.
void TstPublishTls::dataCutWithoutTlsCloseIsNotStored()
{
    // The server answers 226 and holds the bytes, but the data connection ended without its
    // TLS close: no proof that the page arrived, whatever SIZE would say.
    QFETCH(bool, refuseSize);
    PyFtpOptions options;
    options.certificateFile = made_.value(QStringLiteral("selfsigned")).combinedFile;
    options.tlsRequired = true;
    options.dataCutWithoutTlsClose = true;
    options.refuseSize = refuseSize;
    PyFtpServer server(kUser, kPassword, options);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    PublishFixture fx;
    fx.AddPage(QStringLiteral("qen1.html"), 70000);

    // Pinned, so the certificate is accepted and the run gets as far as the data connection.
    QVERIFY(!Publish(server, Ftps(true, made_.value(QStringLiteral("selfsigned")).fingerprint), fx));

    QVERIFY(fx.LocalExists(QStringLiteral("qen1.html")));
    QVERIFY2(fx.Log().contains(QStringLiteral("zonder TLS-afsluiting")), qPrintable(fx.Log()));
    // The log-on worked, so the last status counts pages, here the one page added, where a refused
    // certificate gives a login failure.
    QCOMPARE(fx.feedback.statuses.last(), QStringLiteral("1 van 1 pagina's niet gepubliceerd (zie helpqen.LOG)"));
}
