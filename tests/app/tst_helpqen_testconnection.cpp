// The real helpqen program, as a help desk runs it from a shell or a schedule:
// --test-connection beside its knowledge base, the password stored protected under the
// user's own key, against a real FTP server.
#include "settings/ConnectionSettings.h"
#include "settings/PasswordVault.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/publish/TestCertificates.h"
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

// Runs --test-connection with settings stored in the knowledge base and checks the advice it
// prints. Each row sets up a server that may refuse active mode or encrypted data connections,
// stores a password protected under a key made for the test, and starts the program with an
// environment that leads it to that key. The password is right in every row, so no failure may be
// blamed on the login.
class TestHelpqenTestConnection : public QObject {
    Q_OBJECT
private slots:
    void storedSettings_data();
    void storedSettings();
};

void TestHelpqenTestConnection::storedSettings_data()
{
    QTest::addColumn<bool>("refuseActive");
    QTest::addColumn<QString>("modus");  // empty: no Verbinding table, as an older knowledge base
    QTest::addColumn<bool>("refuseProtP");  // an FTPS server that secures only the control connection
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("older knowledge base, works") << false << "" << false << QStringList() << 0 << "werken zoals ze zijn";
    // Differs from the row above only in the server refusing active mode. Without a stored mode
    // the program thus connects actively, and its advice is to store "passief".
    QTest::newRow("active refused") << true << "" << false << QStringList() << 1 << "kies \"passief\" bij modus";
    // The same server as in the row above, now with that advice followed.
    QTest::newRow("passive stored") << true << "passief" << false << QStringList() << 0
                                    << "modus \"passief\", beveiliging";
    // The login succeeds over the encrypted control connection, and the refusal comes only when
    // the data connections are to be encrypted.
    QTest::newRow("PROT P refused") << false << "passief" << true << QStringList() << 1
                                    << "de server weigert de dataverbindingen te versleutelen (PROT P)";
    // The extra option turns a valid call into a misuse, with status 2 and the usage on standard
    // error.
    QTest::newRow("misuse") << false << "" << false << QStringList{QStringLiteral("--search")} << 2 << "";
}

void TestHelpqenTestConnection::storedSettings()
{
    QFETCH(bool, refuseActive);
    QFETCH(QString, modus);
    QFETCH(bool, refuseProtP);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    QFETCH(QString, says);
    const QString password = QStringLiteral("Pw-in-de-kluis-7");
    PyFtpOptions options;
    options.refuseActive = refuseActive;
    TestCertificates certificates;
    // Only this row needs TLS, so only here are certificates made and given to the server.
    if (refuseProtP) {
        QString made;
        QVERIFY2(certificates.Make(&made), qPrintable(made));
        options.certificateFile = certificates.CertificateWithKey(certificates.Trusted());
        options.refuseProtP = true;
    }
    PyFtpServer server(QStringLiteral("qen"), password, options);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    QVERIFY(QDir(server.Root()).mkpath(QStringLiteral("www")));

    TempProgramDir program;
    const QString helpqen = program.FilePath(QStringLiteral("helpqen"));
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), helpqen));
    // The program's key lives in the user's configuration directory; this one is the test's.
    QTemporaryDir config;
    // The directory must be set before Protect, which uses the key kept there. It is reset right
    // after, so that the vault of this test process no longer points at it.
    PasswordVault::SetKeyDirectoryForTesting(config.filePath(QStringLiteral("helpqen")));
    const QString stored = PasswordVault::Protect(password);
    PasswordVault::SetKeyDirectoryForTesting(QString());
    {
        auto db = program.Open();
        db->Execute(QStringLiteral("INSERT INTO Instellingen VALUES (?, '\\www', 1, ?, ?, 'qen', '2000-01-01', "
                                   "'<html>', '</html>', '<html>', '</html>')"),
                    {program.FilePath(QStringLiteral("site")), server.HostSetting(), stored});
        // Stored only for rows that name a mode. The security must fit the server started above:
        // "ftps" where it has a certificate, "geen" otherwise.
        if (!modus.isEmpty())
            QVERIFY(StoreConnectionSettings(*db, *ConnectionSettings::FromTexts(modus, refuseProtP ? QStringLiteral("ftps")
                                                                                                   : QStringLiteral("geen"),
                                                                                 QString()))
                        .ok());
    }

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The key was made in the helpqen directory under this path, which is where the program looks.
    // With another path it could not read the stored password.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // OpenSSL takes its trusted authorities from this file. Without it the server's certificate
    // would be rejected before PROT P is ever tried.
    if (refuseProtP)
        env.insert(QStringLiteral("SSL_CERT_FILE"), certificates.CaFile());
    run.setProcessEnvironment(env);
    run.start(helpqen, QStringList{QStringLiteral("--test-connection")} + extra);
    QVERIFY(run.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    // Both outputs are shown on failure, since a status alone does not tell which step went wrong.
    QVERIFY2(run.exitCode() == status, qPrintable(out + err));
    QVERIFY2(out.contains(says), qPrintable(out + err));
    // Sending the user to check name and password would mislead here, as the server accepts both.
    QVERIFY2(!out.contains(QStringLiteral("Controleer usernaam en wachtwoord")), qPrintable(out));
    if (status == 2)
        QVERIFY(err.contains(QStringLiteral("Gebruik: helpqen")));
    else
        QVERIFY2(err.isEmpty(), qPrintable(err));
    // Checked in every row, for failures and misuse as well.
    QVERIFY(!out.contains(password) && !err.contains(password));
    // Whatever the outcome, the test of the connection leaves no file in the directory where the
    // site is published.
    QVERIFY(QDir(server.Root() + QStringLiteral("/www")).isEmpty());
}

QTEST_GUILESS_MAIN(TestHelpqenTestConnection)
#include "tst_helpqen_testconnection.moc"
