// The pure texts of publishing: dotted addresses, PORT numbers, slashes, reply codes and
// how reply lines make up replies.
#include "publish/FtpText.h"
#include "publish/modDSSock.h"
#include "publish/modHelpQEN.h"

#include <QtTest>

// Checks the text helpers of publishing without any network: each test slot runs once per row of
// the _data slot with the same name, and rows share nothing. A row holds the input and the exact
// text or number expected. Optional results are folded into a plain value that the table can hold,
// such as -1 for no number or an empty text for no command. The reply tests feed lines one at a
// time to a fresh ReplyAssembler, since its state carries from line to line.
class TstFtpTexts : public QObject {
    Q_OBJECT
private slots:
    void dottedAddress_data();
    void dottedAddress();
    void portCommand_data();
    void portCommand();
    void convertSlashes_data();
    void convertSlashes();
    void replyCode_data();
    void replyCode();
    void replies_data();
    void replies();
    void pageName_data();
    void pageName();
    void forLog_data();
    void forLog();
    void featuresAndSize_data();
    void featuresAndSize();
};

// The rows agree with a part having to equal its number written back: 010 gives 10, 1e2 gives 100
// and +1 gives 1, so all three are refused. The fourth part is all that follows the third dot,
// which is why 4.5 passes there and 4.50, written back as 4.5, does not.
void TstFtpTexts::dottedAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("dotted");
    QTest::newRow("plain") << "10.0.0.7" << true;
    QTest::newRow("bounds") << "0.255.0.255" << true;
    QTest::newRow("blanks around") << "  10.0.0.7 " << true;
    QTest::newRow("name") << "ftp7" << false;
    QTest::newRow("leading zero") << "010.0.0.7" << false;
    QTest::newRow("above 255") << "256.1.1.1" << false;
    QTest::newRow("sign") << "+1.2.3.4" << false;
    QTest::newRow("exponent") << "1e2.1.1.1" << false;
    QTest::newRow("blank inside") << "1. 2.3.4" << false;
    QTest::newRow("three parts") << "1.2.3" << false;
    QTest::newRow("empty part") << "1..2.3" << false;
    QTest::newRow("trailing dot") << "1.2.3." << false;
    QTest::newRow("fraction in the rest") << "1.2.3.4.5" << true;
    QTest::newRow("fraction with trailing zero") << "1.2.3.4.50" << false;
    QTest::newRow("empty") << "" << false;
}

void TstFtpTexts::dottedAddress()
{
    QFETCH(QString, host);
    QFETCH(bool, dotted);
    // The host must come back unchanged. The row with blanks around it would show a trim done in
    // the caller's own string.
    const QString before = host;
    QCOMPARE(modDSSock::IsDottedAddress(host), dotted);
    QCOMPARE(host, before);
}

void TstFtpTexts::portCommand_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("command");
    // The last two numbers are the high and low byte of the port: 19 * 256 + 136 = 5000, and
    // likewise 156 * 256 + 64 = 40000.
    QTest::newRow("5000") << "127.0.0.1" << 5000 << "PORT 127,0,0,1,19,136";
    QTest::newRow("40000") << "127.0.0.1" << 40000 << "PORT 127,0,0,1,156,64";
    QTest::newRow("1030") << "192.168.1.20" << 1030 << "PORT 192,168,1,20,4,6";
    QTest::newRow("65535") << "10.0.0.7" << 65535 << "PORT 10,0,0,7,255,255";
    // An address that other machines cannot connect back to, or that does not fit in four numbers,
    // gives no command. The empty text stands for that missing value.
    QTest::newRow("any address") << "0.0.0.0" << 5000 << "";
    QTest::newRow("IPv6") << "::1" << 5000 << "";
}

void TstFtpTexts::portCommand()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, command);
    // The column is an int, so the cast must not lose anything: keep the ports in the rows at
    // 65535 or below.
    QCOMPARE(FtpText::BuildPortCommand(address, static_cast<quint16>(port)).value_or(QString()), command);
}

void TstFtpTexts::convertSlashes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("converted");
    QTest::newRow("directory") << "\\pub\\www\\" << "/pub/www/";
    QTest::newRow("root") << "\\" << "/";
    QTest::newRow("mixed") << "/a\\b/c" << "/a/b/c";
    QTest::newRow("empty") << "" << "";
}

void TstFtpTexts::convertSlashes()
{
    QFETCH(QString, path);
    QFETCH(QString, converted);
    // The result is checked twice because the conversion is returned and also made in the argument
    // itself. The fetched path is a local copy, so the row's data stays as it was.
    QCOMPARE(modHelpQEN::ConvertSlashes(path), converted);
    QCOMPARE(path, converted);
}

void TstFtpTexts::replyCode_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("code");  // -1: outside the 16-bit range
    QTest::newRow("single") << "220 Ready" << 220;
    QTest::newRow("first of several") << "220-Welcome" << 220;
    QTest::newRow("code alone") << "226" << 226;
    // Text without a leading number reads as 0, which differs from no value at all: that is kept
    // for a number that does not fit, such as 40000 above the signed 16-bit limit of 32767.
    QTest::newRow("text") << "Welcome to the server" << 0;
    QTest::newRow("blank first") << " 220 Ready" << 0;
    // A fraction is rounded, not cut off: 220.6 becomes 221.
    QTest::newRow("rounded") << "220.6 x" << 221;
    QTest::newRow("above 16 bits") << "40000 x" << -1;
    QTest::newRow("empty") << "" << 0;
}

void TstFtpTexts::replyCode()
{
    QFETCH(QString, line);
    QFETCH(int, code);
    QCOMPARE(FtpText::ReadReplyCode(line).value_or(-1), code);
}

void TstFtpTexts::replies_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("replies");  // "code|lines joined by /" per complete reply
    QTest::newRow("single lines") << QStringList{"220 a", "331 b"} << QStringList{"220|220 a", "331|331 b"};
    // A code followed by a hyphen opens a reply, and the lines after it belong to that reply until
    // the same code comes back without the hyphen. Repeating 220- inside does not close it, and
    // neither does a line without a code.
    QTest::newRow("multi-line")
        << QStringList{"220-one", "220-two", "  three", "220 end"} << QStringList{"220|220-one/220-two/  three/220 end"};
    // A different code inside an open reply is plain text: 226 does not end what 230- began.
    QTest::newRow("other code inside") << QStringList{"230-hi", "226 not the end", "230 end"}
                                       << QStringList{"230|230-hi/226 not the end/230 end"};
    QTest::newRow("bare code closes") << QStringList{"226-a", "226"} << QStringList{"226|226-a/226"};
    // Outside a reply, a line that does not start with a usable code is dropped and does not
    // disturb the reply after it.
    QTest::newRow("noise outside") << QStringList{"hello", " 200 x", "200 ok"} << QStringList{"200|200 ok"};
    QTest::newRow("out of range") << QStringList{"99999 x", "200 ok"} << QStringList{"200|200 ok"};
}

void TstFtpTexts::replies()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, replies);
    FtpText::ReplyAssembler assembler;
    QStringList got;
    // Add hands back a reply only with the line that completes it, so got holds one entry per
    // finished reply, in order.
    for (const QString &line : lines)
        if (const auto reply = assembler.Add(line))
            got << QStringLiteral("%1|%2").arg(reply->code).arg(reply->lines.join(QLatin1Char('/')));
    QCOMPARE(got, replies);
    // A last reply left open would not show in got, so the assembler is asked for it separately.
    QVERIFY(!assembler.InsideReply());
}

void TstFtpTexts::pageName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("folder");
    QTest::newRow("bare") << "qen12.html" << true << "";
    QTest::newRow("one folder") << "zoekindex/part-ab.js" << true << "zoekindex";
    QTest::newRow("two folders") << "a/b/c.js" << false << "";
    QTest::newRow("absolute") << "/index.html" << false << "";
    QTest::newRow("parent") << "../index.html" << false << "";
    QTest::newRow("parent as the name") << "zoekindex/.." << false << "";
    QTest::newRow("dot folder") << "./index.html" << false << "";
    QTest::newRow("backslash") << "zoekindex\\x.js" << false << "";
    QTest::newRow("empty part") << "zoekindex/" << false << "";
    QTest::newRow("blank around") << " index.html" << false << "";
    // CR LF ends a command on the control connection, so a name containing it would be sent as two
    // commands.
    QTest::newRow("line break") << "index.html\r\nDELE x" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TstFtpTexts::pageName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(QString, folder);
    QCOMPARE(FtpText::IsPageName(name), valid);
    // PageFolder is asked only for names that passed, so the folder column of the refused rows is
    // never compared.
    if (valid)
        QCOMPARE(FtpText::PageFolder(name), folder);
}

void TstFtpTexts::forLog_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("logged");
    QTest::newRow("plain") << "530 Login incorrect." << "geheim" << 300 << "530 Login incorrect.";
    QTest::newRow("password echoed twice") << "530 geheim is not geheim" << "geheim" << 300 << "530 *** is not ***";
    QTest::newRow("no password") << "530 x" << "" << 300 << "530 x";
    // The bracket ends the hex escape in the C++ literal. A hex digit right after \x1b would be
    // taken into the number, so split the literal if such a text is needed.
    QTest::newRow("escape and bell") << "220 \x1b[2Jhi\x07" << "" << 300 << "220 \\x1B[2Jhi\\x07";
    QTest::newRow("tab and DEL") << "220 a\tb\x7f" << "" << 300 << "220 a\\x09b\\x7F";
    // The first 8 characters stay, and the count in brackets is that of the whole text: 4 for the
    // code and blank plus 10 letters makes 14.
    QTest::newRow("shortened") << "220 abcdefghij" << "" << 8 << "220 abcd... (14 tekens)";
    QTest::newRow("not Latin-1 stays") << "220 caf\u00e9 \u20ac" << "" << 300 << "220 caf\u00e9 \u20ac";
}

void TstFtpTexts::forLog()
{
    QFETCH(QString, text);
    QFETCH(QString, secret);
    QFETCH(int, maxChars);
    QFETCH(QString, logged);
    QCOMPARE(FtpText::ForLog(text, secret, maxChars), logged);
}

void TstFtpTexts::featuresAndSize_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<qint64>("size");  // -1: no size in it
    // The first and last line frame the list and are not features. Of the others the first word
    // counts, in capitals: size becomes SIZE and REST STREAM becomes REST.
    QTest::newRow("FEAT") << QStringList{"211-Features:", " MDTM", " size", " REST STREAM", "211 End"}
                          << QStringList{"MDTM", "SIZE", "REST"} << qint64(-1);
    QTest::newRow("FEAT refused") << QStringList{"500 FEAT not understood"} << QStringList{} << qint64(-1);
    QTest::newRow("SIZE") << QStringList{"213 70000"} << QStringList{} << qint64(70000);
    // Zero is a real size and must stay apart from -1, or an empty file would look like a reply
    // without a size.
    QTest::newRow("SIZE of an empty file") << QStringList{"213 0"} << QStringList{} << qint64(0);
    // This size is above 4294967296, so it would be cut short if any step kept it in 32 bits.
    QTest::newRow("SIZE past 4 GiB") << QStringList{"213 5000000000"} << QStringList{} << qint64(5000000000);
    QTest::newRow("SIZE without a number") << QStringList{"213 unknown"} << QStringList{} << qint64(-1);
    QTest::newRow("SIZE refused") << QStringList{"550 No such file"} << QStringList{} << qint64(-1);
}

void TstFtpTexts::featuresAndSize()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, features);
    QFETCH(qint64, size);
    FtpText::ReplyAssembler assembler;
    std::optional<FtpText::Reply> reply;
    // Each line overwrites reply, so the last line of a row must be the one that completes it. A
    // line after the end would leave reply empty and fail the check below.
    for (const QString &line : lines)
        reply = assembler.Add(line);
    QVERIFY(reply);
    QCOMPARE(FtpText::ReadFeatures(*reply), features);
    QCOMPARE(FtpText::ReadSizeReply(*reply).value_or(-1), size);
}

QTEST_GUILESS_MAIN(TstFtpTexts)
#include "tst_ftptexts.moc"
