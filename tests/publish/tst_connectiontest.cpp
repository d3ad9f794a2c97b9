// The connection test against real servers set up the ways hosts are: a plain server that
// takes both modes, one that refuses active mode, one that wants encryption, certificates
// trusted, untrusted, pinned and for another name, a wrong password, nobody listening.
#include "publish/ConnectionTest.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/publish/TestCertificates.h"
#include "tests/publish/VsftpdServer.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeenCore.h"

#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QTcpServer>
#include <QtTest>

namespace {

// The log-on that PyFtpServer is built with. The vsftpd rows put that server's anonymous user and
// password in its place, so findings() works with its own copies of both.
const QString kUser = QStringLiteral("helpdesk");
// Also the mark for "the right password": findings() compares the row's password with it before it
// fills in the one for vsftpd.
const QString kPassword = QStringLiteral("Geheim-42-wachtwoord");

// What a row runs against. The PyFtpd kinds become options of one PyFtpServer, the Vsftpd kinds
// differ in security, delete right or directory, and Nobody is a port where nothing listens. A new
// kind needs a case in the switch of findings(), or the row runs with an empty host.
enum class Server { PyFtpd, PyFtpdTlsOffered, PyFtpdTlsRequired, PyFtpdNoActive, PyFtpdNoProtP, VsftpdPlain, VsftpdNoDelete,
                    VsftpdReadOnly, VsftpdFtps, Nobody };

// Files in the server's directory that the test left.
QStringList ProbeFiles(const QString &directory)
{
    // A directory that does not exist gives an empty list as well, so the caller must pass the
    // directory the probe really went to.
    return QDir(directory).entryList({QStringLiteral("helpqen-verbindingstest-*")}, QDir::Files | QDir::Hidden);
}

}  // namespace

// Lets Server travel through QTest::addColumn and QFETCH, which store values by meta-type. The
// macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Server)

class TstConnectionTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot before the others and skips them when it fails, so they may count on
    // certificates_ being filled.
    void initTestCase();
    // Declared before findings() and so run before it: a fault in the certificates themselves
    // shows up here first, not as an odd finding in some row.
    void certificatesAreWhatTheySay();
    void findings_data();
    void findings();
    void ftpsNeverFallsBackToPlainText();

private:
    QString Fingerprint(const QString &which) const;
    // Made once in initTestCase() and only read after that; all rows share the same files and
    // fingerprints.
    TestCertificates certificates_;
};

void TstConnectionTest::initTestCase()
{
    QString error;
    // Stops here when the certificates cannot be made, so CaFile() below names a file that exists.
    // The variable holds for the whole process and is set before the first TLS connection is made.
    QVERIFY2(certificates_.Make(&error), qPrintable(error));
    // Trusted as other OpenSSL-based tools trust a private CA.
    qputenv("SSL_CERT_FILE", certificates_.CaFile().toLocal8Bit());
}

// The line `openssl x509 -noout -fingerprint -sha256` prints for a certificate file.
QString OpensslFingerprintLine(const QString &certFile)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                              QStringLiteral("-sha256"), QStringLiteral("-in"), certFile});
    // waitForFinished is also false when openssl cannot be started. The text returned then lacks
    // "Fingerprint=", so certificatesAreWhatTheySay() fails on it and shows it.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return QStringLiteral("<openssl failed>");
    // The whole output, label and line end included, because that is what a user would paste into
    // the setting.
    return QString::fromLatin1(openssl.readAllStandardOutput());
}

// Turns a short name from the table into a fingerprint. findings() uses it twice: for the pin in
// the settings and for the "fp:" entries among the expected words.
QString TstConnectionTest::Fingerprint(const QString &which) const
{
    // "openssl:self" gives the line for the self-signed certificate; any other name after the
    // prefix gives the line for the trusted one.
    if (which.startsWith(QLatin1String("openssl:")))  // pasted as openssl prints it
        return OpensslFingerprintLine(which == QLatin1String("openssl:self") ? certificates_.SelfSigned().certFile
                                                                             : certificates_.Trusted().certFile);
    if (which == QLatin1String("trusted"))
        return certificates_.Trusted().fingerprint;
    if (which == QLatin1String("self"))
        return certificates_.SelfSigned().fingerprint;
    if (which == QLatin1String("otherhost"))
        return certificates_.WrongHost().fingerprint;
    // An empty name ends here, and the empty text then means that no certificate is pinned. A
    // misspelt name ends here too, so check new rows for that.
    return {};
}

// Checks the test's own material with two independent readers, Qt and the openssl program, so that
// the rows of findings() can rely on the fingerprints.
void TstConnectionTest::certificatesAreWhatTheySay()
{
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(certificates_.CaFile());
    QCOMPARE(ca.size(), 1);
    const TestCertificates::Certificate *all[] = {&certificates_.Trusted(), &certificates_.SelfSigned(),
                                                  &certificates_.WrongHost()};
    for (const TestCertificates::Certificate *certificate : all) {
        const QList<QSslCertificate> read = QSslCertificate::fromPath(certificate->certFile);
        QCOMPARE(read.size(), 1);
        // Compares bare digits: Qt's digest in upper-case hex against the stored form without its
        // colons, so "AB:CD" is compared as "ABCD".
        QCOMPARE(read.first().digest(QCryptographicHash::Sha256).toHex().toUpper(),
                 certificate->fingerprint.toLatin1().replace(":", ""));
        // SHA-256 gives 32 bytes, written as 32 pairs of hex digits with 31 colons between them.
        QCOMPARE(certificate->fingerprint.count(QLatin1Char(':')), 31);
        const QString line = OpensslFingerprintLine(certificate->certFile);
        QVERIFY2(line.contains("Fingerprint="), qPrintable(line));
        // The complete openssl line must come down to the stored form, which the row "self-signed,
        // pinned as openssl prints it" depends on.
        QCOMPARE(ConnectionSettings::NormalFingerprint(line), certificate->fingerprint);
    }
    // The trusted certificate names the CA as its issuer. This compares names only; that the chain
    // verifies is shown by the row "trusted through SSL_CERT_FILE".
    QCOMPARE(QSslCertificate::fromPath(certificates_.Trusted().certFile).first().issuerDisplayName(),
             ca.first().subjectDisplayName());
    // If these two were equal, the row that pins one while the server shows the other would prove
    // nothing.
    QVERIFY(certificates_.SelfSigned().fingerprint != certificates_.Trusted().fingerprint);
}

// Each row is a server, the settings a user might choose for it, and what the report must say. The
// words are pieces of text that must all occur, in no fixed order; findings() adds checks that
// hold for every row.
void TstConnectionTest::findings_data()
{
    QTest::addColumn<Server>("server");
    // Read for the vsftpd kinds only, where empty means trusted. The PyFtpd kinds with TLS use the
    // trusted certificate whatever stands here.
    QTest::addColumn<QString>("certificate");  // the FTPS server's: trusted, self, otherhost
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("modus");
    QTest::addColumn<QString>("beveiliging");
    QTest::addColumn<QString>("vingerafdruk");  // which certificate is pinned, if any
    // Whether the settings work exactly as given. It is false too when the test finds other
    // settings that would work and advises those.
    QTest::addColumn<bool>("settingsWork");
    QTest::addColumn<QStringList>("words");  // each must be in the findings; "fp:x" is x's fingerprint

    const QString ok = kPassword;
    QTest::newRow("plain server, active mode")
        << Server::PyFtpd << "" << ok << "actief" << "geen" << "" << true
        << QStringList{"De server 127.0.0.1 is bereikt.", "Het aanmelden als helpdesk lukt.",
                       "proefbestand opgeslagen en weer verwijderd", "werken zoals ze zijn"};
    QTest::newRow("plain server, passive mode")
        << Server::PyFtpd << "" << ok << "passief" << "geen" << "" << true
        << QStringList{"modus \"passief\" een proefbestand opgeslagen", "werken zoals ze zijn"};
    // This password differs from kPassword and so is sent as it stands. 530 is the server's reply
    // code, which the finding must pass on to the user.
    QTest::newRow("wrong password")
        << Server::PyFtpd << "" << "fout-wachtwoord" << "actief" << "geen" << "" << false
        << QStringList{"Het aanmelden als helpdesk wordt geweigerd", "530", "Controleer usernaam en wachtwoord."};
    // An advice does not make the settings wrong: the report still says that they work.
    QTest::newRow("plain server that also offers TLS")
        << Server::PyFtpdTlsOffered << "trusted" << ok << "actief" << "geen" << "" << true
        << QStringList{"werken zoals ze zijn", "De server biedt ook een versleutelde verbinding: kies \"ftps\""};
    QTest::newRow("pyftpdlib refuses active mode")
        << Server::PyFtpdNoActive << "" << ok << "actief" << "geen" << "" << false
        << QStringList{"Modus \"actief\" werkt niet", "kies \"passief\" bij modus"};
    // Here the test has to try "ftps" by itself after the refusal, since it must report that
    // everything works with it.
    QTest::newRow("pyftpdlib wants encryption")
        << Server::PyFtpdTlsRequired << "trusted" << ok << "passief" << "geen" << "" << false
        << QStringList{"De server vraagt om een versleutelde verbinding: kies \"ftps\" bij beveiliging.",
                       "Met \"ftps\" lukt alles"};
    QTest::newRow("pyftpdlib FTPS in active mode")
        << Server::PyFtpdTlsRequired << "trusted" << ok << "actief" << "ftps" << "" << true
        << QStringList{"de verbinding is versleuteld (FTPS)", "werken zoals ze zijn"};
    // SetActiveAllowed() is not called for this server, so PORT is refused by default.
    QTest::newRow("server refuses active mode")
        << Server::VsftpdPlain << "" << ok << "actief" << "geen" << "" << false
        << QStringList{"Modus \"actief\" werkt niet: de server kan deze computer niet bereiken",
                       "kies \"passief\" bij modus"};
    QTest::newRow("server wants encryption")
        << Server::VsftpdFtps << "trusted" << ok << "passief" << "geen" << "" << false
        << QStringList{"De server vraagt om een versleutelde verbinding: kies \"ftps\" bij beveiliging.",
                       "Met \"ftps\" lukt alles"};
    // No pin is given: the trust comes from the CA file that initTestCase() put in SSL_CERT_FILE.
    QTest::newRow("trusted through SSL_CERT_FILE")
        << Server::VsftpdFtps << "trusted" << ok << "passief" << "ftps" << "" << true
        << QStringList{"de verbinding is versleuteld (FTPS)", "werken zoals ze zijn"};
    // The advice to copy the fingerprint, listed here, also makes findings() expect the same
    // fingerprint in report.uncheckedFingerprint.
    QTest::newRow("self-signed, not trusted")
        << Server::VsftpdFtps << "self" << ok << "passief" << "ftps" << "" << false
        << QStringList{"wordt niet vertrouwd", "door de server zelf ondertekend", "fp:self",
                       "neem dan deze vingerafdruk over in het veld vingerafdruk"};
    QTest::newRow("self-signed and pinned")
        << Server::VsftpdFtps << "self" << ok << "passief" << "ftps" << "self" << true
        << QStringList{"werken zoals ze zijn"};
    // Same pin as the row above, but given as the whole line from openssl, so FromTexts() has to
    // reduce it first.
    QTest::newRow("self-signed, pinned as openssl prints it")
        << Server::VsftpdFtps << "self" << ok << "passief" << "ftps" << "openssl:self" << true
        << QStringList{"werken zoals ze zijn"};
    // The log-on succeeds and only the protection of the data connections is refused with 534, so
    // the report must clear the user name and password instead of casting doubt on them.
    QTest::newRow("server refuses PROT P")
        << Server::PyFtpdNoProtP << "trusted" << ok << "passief" << "ftps" << "" << false
        << QStringList{"Het aanmelden als helpdesk lukt, maar de server weigert de dataverbindingen te versleutelen",
                       "534", "Usernaam en wachtwoord zijn in orde"};
    // A pin goes before the CA: this certificate is accepted without a pin, as a row above shows,
    // but is refused once another one is pinned. The user gets to see both fingerprints.
    QTest::newRow("pinned, but the server shows another")
        << Server::VsftpdFtps << "trusted" << ok << "passief" << "ftps" << "self" << false
        << QStringList{"niet het certificaat met de vingerafdruk", "fp:self", "fp:trusted"};
    QTest::newRow("certificate for another name")
        << Server::VsftpdFtps << "otherhost" << ok << "passief" << "ftps" << "" << false
        << QStringList{"niet voor de naam 127.0.0.1", "fp:otherhost"};
    // Storing works and deleting does not. The settings count as not working, and the user is told
    // to remove the file that stays behind.
    QTest::newRow("server keeps the probe file")
        << Server::VsftpdNoDelete << "" << ok << "passief" << "geen" << "" << false
        << QStringList{"kon niet worden verwijderd", "Verwijder het zelf"};
    // Saving fails in both modes, so the advice must point at the directory and not at the mode.
    // The name anonymous is written out because this row runs on vsftpd.
    QTest::newRow("directory not writable")
        << Server::VsftpdReadOnly << "" << ok << "passief" << "geen" << "" << false
        << QStringList{"In modus \"passief\" kan in de directory", "Ook in modus \"actief\" lukt het opslaan niet",
                       "Controleer ftpdirectory en of anonymous daar bestanden mag opslaan."};
    QTest::newRow("nobody listens")
        << Server::Nobody << "" << ok << "actief" << "geen" << "" << false
        << QStringList{"is niet bereikt", "Controleer host"};
}

// Runs one row: builds the settings, starts the server, lets TestConnection() do its work, and
// then checks the report against the row and against what the server itself saw and kept.
void TstConnectionTest::findings()
{
    QFETCH(Server, server);
    QFETCH(QString, certificate);
    QFETCH(QString, password);
    QFETCH(QString, modus);
    QFETCH(QString, beveiliging);
    QFETCH(QString, vingerafdruk);
    QFETCH(bool, settingsWork);
    QFETCH(QStringList, words);

    // The settings go in as the texts a user would enter, so reading them is tested along the way.
    // A text that is refused ends the row before the result is dereferenced.
    const Result<ConnectionSettings> connection = ConnectionSettings::FromTexts(modus, beveiliging,
                                                                                Fingerprint(vingerafdruk));
    QVERIFY2(connection.ok(), qPrintable(connection.message()));
    const ConnectionSettings wanted = *connection;

    // Declared outside the switch so that the server is still alive after it, for the test itself
    // and for the files, log and transcript that are read afterwards.
    std::unique_ptr<PyFtpServer> pyftpd;
    std::unique_ptr<VsftpdServer> vsftpd;
    QString host;
    QString user = kUser;
    QString directory;  // on the server, where the probe goes
    // With the escape this is \www, written with a backslash. It belongs to the directory www that
    // is made under the root of PyFtpServer.
    QString ftpDirectory = QStringLiteral("\\www");
    QString error;
    PyFtpOptions options;
    // A server gets a certificate only when its kind has TLS. PyFtpd and PyFtpdNoActive keep the
    // empty default.
    if (server == Server::PyFtpdTlsOffered || server == Server::PyFtpdTlsRequired || server == Server::PyFtpdNoProtP)
        options.certificateFile = certificates_.CertificateWithKey(certificates_.Trusted());
    options.refuseProtP = server == Server::PyFtpdNoProtP;
    options.tlsRequired = server == Server::PyFtpdTlsRequired;
    options.refuseActive = server == Server::PyFtpdNoActive;
    switch (server) {
    case Server::PyFtpd:
    case Server::PyFtpdTlsOffered:
    case Server::PyFtpdTlsRequired:
    case Server::PyFtpdNoActive:
    case Server::PyFtpdNoProtP:
        pyftpd = std::make_unique<PyFtpServer>(kUser, kPassword, options);
        QVERIFY2(pyftpd->Start(&error), qPrintable(error));
        QVERIFY(QDir(pyftpd->Root()).mkpath(QStringLiteral("www")));
        host = pyftpd->HostSetting();
        directory = pyftpd->Root() + QStringLiteral("/www");
        break;
    case Server::VsftpdPlain:
    case Server::VsftpdNoDelete:
    case Server::VsftpdReadOnly:
    case Server::VsftpdFtps: {
        // An empty name or "trusted" leaves this choice as it is. The certificate is passed for
        // the plain kinds as well, which do not use it.
        const TestCertificates::Certificate *served = &certificates_.Trusted();
        if (certificate == QLatin1String("self"))
            served = &certificates_.SelfSigned();
        else if (certificate == QLatin1String("otherhost"))
            served = &certificates_.WrongHost();
        vsftpd = std::make_unique<VsftpdServer>(server == Server::VsftpdFtps ? VsftpdServer::Security::Ftps
                                                                              : VsftpdServer::Security::Plain,
                                                *served);
        // Has to come before Start(), like every setting of VsftpdServer.
        vsftpd->SetDeleteAllowed(server != Server::VsftpdNoDelete);
        QVERIFY2(vsftpd->Start(&error), qPrintable(error));
        host = vsftpd->HostSetting();
        user = VsftpdServer::User();
        directory = vsftpd->Root() + QStringLiteral("/www");
        ftpDirectory = vsftpd->FtpPath(QStringLiteral("www"));
        // The directory is made here and not with MakeDirectory(), which would let the server
        // write into it. Reading and entering are allowed to everyone and writing to nobody, not
        // even the owner, since the server may run as the user who owns the directory.
        if (server == Server::VsftpdReadOnly) {
            directory = vsftpd->Root() + QStringLiteral("/alleenlezen");
            QVERIFY(QDir().mkpath(directory));
            QVERIFY(QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                         | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                         | QFileDevice::ReadOther | QFileDevice::ExeOther));
            ftpDirectory = vsftpd->FtpPath(QStringLiteral("alleenlezen"));
        }
        // Only the right password is replaced, so a row with a wrong one keeps it. From here on
        // the variable holds what is really sent, which the check on leaked passwords below needs.
        if (password == kPassword)
            password = VsftpdServer::Password();
        break;
    }
    case Server::Nobody: {
        // Port 0 lets the system choose a free port. Its number is kept in host while the listener
        // itself goes out of scope.
        QTcpServer port;
        QVERIFY(port.listen(QHostAddress::LocalHost, 0));
        host = QStringLiteral("127.0.0.1:%1").arg(port.serverPort());
        break;  // closed again: nothing listens there now
    }
    }
    // Changes the row's own copy of the words: a text written for helpdesk gets the name that logs
    // on here, and "fp:self" becomes the fingerprint that Fingerprint("self") gives.
    for (QString &word : words) {
        word.replace(QStringLiteral("helpdesk"), user);
        if (word.startsWith(QStringLiteral("fp:")))
            word = Fingerprint(word.mid(3));
    }

    TempProgramDir programDir(false);
    ClassAlgemeenCore objAlgemeen(programDir.Path(), QStringLiteral("helpqen"));
    ConnectionProbeInput input{host, user, password, ftpDirectory, wanted};
    // Set limits keep a row from waiting long on a server that does not answer or on a data
    // connection that does not come.
    FtpTimeouts timeouts;
    timeouts.logOnMs = 10000;
    timeouts.fileMs = 10000;
    timeouts.acceptMs = 5000;
    const ConnectionProbeReport report = TestConnection(input, objAlgemeen, timeouts);

    // Joined with line ends, so a word must fall within one finding to be found.
    const QString said = report.findings.join(QLatin1Char('\n'));
    QVERIFY2(report.settingsWork == settingsWork, qPrintable(said));
    for (const QString &word : words)
        QVERIFY2(said.contains(word), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(word, said)));
    // The password must not show up in the findings, not even a wrong one.
    QVERIFY2(!said.contains(password), qPrintable(said));
    // Only a refused USER or PASS sends the user to the user name and password.
    const QString credentials = QStringLiteral("Controleer usernaam en wachtwoord.");
    // Works both ways: a row that lists this sentence must get it, and any other row must not. The
    // list is searched for the whole entry, so a row has to give the sentence in full and as an
    // entry of its own.
    QVERIFY2(said.contains(credentials) == words.contains(credentials), qPrintable(said));
    // A certificate the test could not check comes back to be trusted, if the user will.
    if (said.contains(QStringLiteral("neem dan deze vingerafdruk over"))) {
        // The full colon form, 32 pairs, and the same text the user reads in the findings.
        QCOMPARE(report.uncheckedFingerprint.count(QLatin1Char(':')), 31);
        QVERIFY2(said.contains(report.uncheckedFingerprint), qPrintable(said));
    } else {
        // In all other cases the field stays empty, so a caller cannot offer to trust a
        // certificate where that was not advised.
        QCOMPARE(report.uncheckedFingerprint, QString());
    }
    // Empty for Nobody only, where there is no server directory to look in.
    if (!directory.isEmpty()) {
        const QStringList left = ProbeFiles(directory);
        if (server == Server::VsftpdNoDelete) {
            // Exactly one: the test may not leave a second probe file when the first cannot be
            // deleted.
            QCOMPARE(left.size(), 1);
            QVERIFY2(said.contains(left.first()), qPrintable(said));  // the file that stayed is named
            QVERIFY2(!said.contains(QStringLiteral("weer verwijderd")), qPrintable(said));
        } else {
            // A probe must clean up after itself, also in rows where the settings do not work.
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        }
    }
    // These rows all choose "geen", and the log holds the commands: the test may not ask this
    // server for TLS.
    if (vsftpd && server != Server::VsftpdFtps)
        QVERIFY(!vsftpd->Log().contains(QStringLiteral("AUTH")));
    // A certificate that is refused is refused for the whole test: no user name or password
    // goes to a server that may not be the one meant, not even to see whether the rest works.
    if (vsftpd && server == Server::VsftpdFtps && beveiliging == QLatin1String("ftps") && !settingsWork)
        for (const QString &line : vsftpd->Transcript())
            QVERIFY2(!line.startsWith(QStringLiteral("USER")) && !line.startsWith(QStringLiteral("PASS")),
                     qPrintable(line));
    // The other PyFtpd kinds are left out because the one that offers TLS must give this advice.
    if (server == Server::PyFtpd)  // nothing to advise where the server has no TLS
        QVERIFY2(!said.contains(QStringLiteral("biedt ook")), qPrintable(said));
}

void TstConnectionTest::ftpsNeverFallsBackToPlainText()
{
    // A server without TLS: with "ftps" chosen, neither user name nor password may go out.
    PyFtpServer server(kUser, kPassword);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    TempProgramDir programDir(false);
    ClassAlgemeenCore objAlgemeen(programDir.Path(), QStringLiteral("helpqen"));
    ConnectionSettings ftps;
    ftps.security = ConnectionSettings::Security::Ftps;
    // The backslash stands for the top directory. No time-outs are passed, so the defaults of
    // TestConnection() apply.
    const ConnectionProbeReport report
        = TestConnection({server.HostSetting(), kUser, kPassword, QStringLiteral("\\"), ftps}, objAlgemeen);

    QVERIFY(!report.settingsWork);
    const QString said = report.findings.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(QStringLiteral("biedt geen versleutelde verbinding")), qPrintable(said));
    // Polls, because the transcript may be complete only after the report is. Seeing AUTH TLS also
    // proves that the client did reach the server, so the loop below does not pass on an empty
    // list.
    QTRY_VERIFY(server.Transcript().contains(QStringLiteral("AUTH TLS")));
    for (const QString &line : server.Transcript())
        QVERIFY2(!line.startsWith(QStringLiteral("USER")) && !line.startsWith(QStringLiteral("PASS")), qPrintable(line));
}

// Runs with an event loop but without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TstConnectionTest)
#include "tst_connectiontest.moc"
