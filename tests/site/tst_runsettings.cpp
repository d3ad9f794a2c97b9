// What a generation run makes of settings it cannot use as they stand: an ftp setting
// another program stored as text, and a stored password whose key file is missing,
// damaged, unreadable or open to others. Real knowledge bases and real key files.
#include "settings/PasswordVault.h"
#include "site/GenerateWebSite.h"
#include "tests/site/SiteFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The Verwerking date that a stopped run must leave in place. No test here passes a Verwerking of
// its own, so this has to match the date the fixture starts with.
const QDate kCutOff(2000, 1, 1);

// Contacts no server: it counts the calls and keeps the password the run handed over, so a test
// can tell whether publishing was reached and with what. It reports success each time, so a failed
// run here comes from the settings.
class RecordingPublisher : public SitePublisher {
public:
    bool PublishSite(RunValues &runValues, Feedback &feedback) override
    {
        ++calls;
        password = runValues.strFtpPassword;
        feedback.ShowStatus(QStringLiteral("Ready"));
        return true;
    }
    int calls = 0;
    QString password;
};

// A failed QVERIFY returns from this helper only; the calling test runs on, though it is marked as
// failed.
void WriteFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // Set explicitly, because a new file gets its mode from the umask and an existing one keeps
    // its old mode when truncated.
    QVERIFY(QFile::setPermissions(path, permissions));
}

}  // namespace

// The two data-driven tests share one pattern: spoil the ftp value or the key file, run with a
// RecordingPublisher, then check that the run either finished or stopped with one warning and the
// Verwerking date unmoved.
class TestRunSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ftpStoredAsText_data();
    void ftpStoredAsText();
    void keyFileThatCannotBeUsed_data();
    void keyFileThatCannotBeUsed();
    void keyFileNotNeededWithoutPublishing();

private:
    std::unique_ptr<QTemporaryDir> keyDir_;
};

// Qt Test calls this before each data row too, so a key file removed or damaged in one row cannot
// affect the next.
void TestRunSettings::init()
{
    keyDir_ = std::make_unique<QTemporaryDir>();
    PasswordVault::SetKeyDirectoryForTesting(keyDir_->path());
}

void TestRunSettings::cleanup()
{
    // The vault's path is replaced before the directory is deleted, so it never points at one that
    // is gone.
    PasswordVault::SetKeyDirectoryForTesting(QString());
    keyDir_.reset();
}

void TestRunSettings::ftpStoredAsText_data()
{
    // A QVariant column lets text, integer, real and null reach the database with their own types.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("publishes");  // 1 yes, 0 no, -1 the run stops

    QTest::newRow("True") << QVariant("True") << 1;
    QTest::newRow("false") << QVariant("false") << 0;
    QTest::newRow("Yes") << QVariant("Yes") << 1;
    QTest::newRow(" no ") << QVariant(" no ") << 0;
    QTest::newRow("JA") << QVariant("JA") << 1;
    QTest::newRow("Nee") << QVariant("Nee") << 0;
    QTest::newRow("-1 as VB stores yes") << QVariant(-1) << 1;
    QTest::newRow("0") << QVariant(0) << 0;
    QTest::newRow("0.0 as a real") << QVariant(0.0) << 0;
    // Null counts as no, whereas the empty text in the last row stops the run.
    QTest::newRow("no value") << QVariant() << 0;
    QTest::newRow("maybe") << QVariant("maybe") << -1;
    QTest::newRow("waar") << QVariant("waar") << -1;
    // Qt's number conversion accepts this text, and NaN is unequal to 0, so a plain non-zero test
    // would take it for yes.
    QTest::newRow("nan") << QVariant("nan") << -1;
    QTest::newRow("empty text") << QVariant("") << -1;
}

void TestRunSettings::ftpStoredAsText()
{
    QFETCH(QVariant, stored);
    QFETCH(int, publishes);
    SiteFixture f;
    f.AddSettings({{QStringLiteral("host"), QStringLiteral("127.0.0.1:2121")},
                   {QStringLiteral("usernaam"), QStringLiteral("web")},
                   {QStringLiteral("wachtwoord"), QStringLiteral("geheim")}});
    // As another program writes it: the value bound as it is, past the program's conversion.
    f.db->Execute(QStringLiteral("UPDATE Instellingen SET ftp = ?"), {stored});
    const int app = f.AddApplication(QStringLiteral("Excel"));
    f.AddProblem(app, QStringLiteral("Formule"), QStringLiteral("u"), QStringLiteral("o"));
    RecordingPublisher publisher;

    const bool ok = f.Run(&publisher);
    // Stopping and not publishing are different results: 0 gives a successful run with no
    // publisher call, "maybe" (-1) a failed run, also with no call.
    QCOMPARE(ok, publishes >= 0);
    QCOMPARE(publisher.calls, publishes == 1 ? 1 : 0);
    if (publishes >= 0) {
        QVERIFY(f.feedback.warnings.isEmpty());
        // A finished run moves the date to yesterday whether or not it published.
        QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), QDate::currentDate().addDays(-1));
        return;
    }
    QCOMPARE(f.feedback.warnings.size(), 1);
    const QString warning = f.feedback.warnings.first();
    // The warning has to name the setting and quote the stored value, for instance "maybe" in
    // double quotes, so the user can find what to correct.
    QVERIFY2(warning.contains("'ftp'") && warning.contains('"' + stored.toString() + '"'), qPrintable(warning));
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), kCutOff);
    QVERIFY(!QFile::exists(f.PagePath(QStringLiteral("qen1.html"))));
}

void TestRunSettings::keyFileThatCannotBeUsed_data()
{
    QTest::addColumn<QString>("keyFile");  // what becomes of the key file made by Protect
    QTest::addColumn<QString>("says");     // empty: the run publishes with the password

    QTest::newRow("owner only") << "0600" << "";
    QTest::newRow("owner read only") << "0400" << "";
    QTest::newRow("missing") << "removed" << "ontbreekt";
    QTest::newRow("damaged") << "short" << "beschadigd";
    // One extra newline is enough to be refused: the length has to be exact.
    QTest::newRow("too long") << "long" << "beschadigd";
    QTest::newRow("a directory") << "directory" << "niet worden gelezen";
    QTest::newRow("another key") << "other key" << "past niet";
    QTest::newRow("readable by all") << "0644" << "chmod 600";
    QTest::newRow("readable by the group") << "0640" << "chmod 600";
    // Write access without read access is refused as well.
    QTest::newRow("writable by others") << "0602" << "chmod 600";
}

void TestRunSettings::keyFileThatCannotBeUsed()
{
    QFETCH(QString, keyFile);
    QFETCH(QString, says);
    const QString password = QStringLiteral("Sleutel-gebonden");
    // Protect also creates the key file, so it has to come before the path is checked and the file
    // altered.
    const QString stored = PasswordVault::Protect(password);
    const QString path = PasswordVault::KeyFilePath();
    QVERIFY(QFile::exists(path));
    // Qt keeps permissions as hex digits, one per class of user; 0x0077 covers group and others,
    // which must have no rights on a new key file.
    QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());

    using P = QFileDevice;
    // Read before the branches below, which may remove or overwrite the file.
    const QByteArray key = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    if (keyFile == "removed") {
        QVERIFY(QFile::remove(path));
    } else if (keyFile == "short") {
        WriteFile(path, key.left(5), P::ReadOwner | P::WriteOwner);
    } else if (keyFile == "long") {
        WriteFile(path, key + "\n", P::ReadOwner | P::WriteOwner);
    } else if (keyFile == "directory") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (keyFile == "other key") {
        QByteArray other = key;
        // XOR with a non-zero value always changes the byte while the length stays right, so only
        // the mismatch with the stored password can give this key away.
        other[0] = char(other[0] ^ 0x55);
        WriteFile(path, other, P::ReadOwner | P::WriteOwner);
    } else {
        bool isOctal = false;
        // The remaining rows are octal modes: "0640" becomes owner read and write plus group read.
        // A mistyped keyword fails the conversion and so the test, instead of setting arbitrary
        // rights.
        const int mode = keyFile.toInt(&isOctal, 8);
        QVERIFY(isOctal);
        P::Permissions permissions;
        const std::pair<int, P::Permission> bits[] = {{0400, P::ReadOwner}, {0200, P::WriteOwner}, {040, P::ReadGroup},
                                                      {020, P::WriteGroup}, {04, P::ReadOther},   {02, P::WriteOther}};
        for (const auto &[bit, permission] : bits)
            if (mode & bit)
                permissions |= permission;
        QVERIFY(QFile::setPermissions(path, permissions));
    }

    const QFileInfo found(path);
    const auto foundPermissions = found.permissions();
    const qint64 foundSize = found.size();

    SiteFixture f;
    f.AddSettings({{QStringLiteral("ftp"), true},
                   {QStringLiteral("host"), QStringLiteral("127.0.0.1:2121")},
                   {QStringLiteral("usernaam"), QStringLiteral("web")},
                   {QStringLiteral("wachtwoord"), stored}});
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    RecordingPublisher publisher;
    const bool ok = f.Run(&publisher);
    if (says.isEmpty()) {
        QVERIFY(ok);
        // The settings hold what Protect returned; the publisher must get the plain password back.
        QCOMPARE(publisher.password, password);
        return;
    }
    QVERIFY(!ok);
    QCOMPARE(publisher.calls, 0);
    // The run must not ask for a password in place of the one it cannot open.
    QCOMPARE(f.feedback.prompts.size(), 0);
    QCOMPARE(f.feedback.warnings.size(), 1);
    const QString warning = f.feedback.warnings.first();
    QVERIFY2(warning.contains("wachtwoord kan niet worden geopend"), qPrintable(warning));
    QVERIFY2(warning.contains(path), qPrintable(warning));
    QVERIFY2(warning.contains(says), qPrintable(warning));
    // With wrong rights the key itself is still good, so the warning gives the mode found, such as
    // "rechten 0644", and must not ask for the password again. In the other cases entering it
    // again is the way out.
    if (says != "chmod 600")
        QVERIFY2(warning.contains("opnieuw in bij Instellingen"), qPrintable(warning));
    else
        QVERIFY2(warning.contains("rechten " + keyFile) && !warning.contains("opnieuw in"), qPrintable(warning));
    // A password is stored, so reporting that there is none would mislead the user.
    QVERIFY2(!warning.contains("geen FTP-wachtwoord"), qPrintable(warning));
    QVERIFY(!warning.contains(password));
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), kCutOff);
    // The key file is left as it was found: it may still open what was stored under it.
    const QFileInfo after(path);
    // In the "removed" row this also proves that the run did not make a new key file.
    QCOMPARE(after.exists(), keyFile != "removed");
    QCOMPARE(after.isDir(), keyFile == "directory");
    // Skips the missing file and the directory, for which there is no file mode or size to
    // compare.
    if (after.isFile()) {
        QCOMPARE(after.permissions(), foundPermissions);
        QCOMPARE(after.size(), foundSize);
    }
}

void TestRunSettings::keyFileNotNeededWithoutPublishing()
{
    // With ftp off the stored password is never needed, so a lost key file must neither stop the
    // run nor cause a warning.
    const QString stored = PasswordVault::Protect(QStringLiteral("niet nodig"));
    QVERIFY(QFile::remove(PasswordVault::KeyFilePath()));
    SiteFixture f;
    f.AddSettings({{QStringLiteral("ftp"), false}, {QStringLiteral("wachtwoord"), stored}});
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    QVERIFY(f.Run());
    QVERIFY(f.feedback.warnings.isEmpty());
    QVERIFY(QFile::exists(f.PagePath(QStringLiteral("index.html"))));
}

QTEST_GUILESS_MAIN(TestRunSettings)
#include "tst_runsettings.moc"
