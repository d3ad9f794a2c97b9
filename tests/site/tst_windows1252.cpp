// The page code page: Windows-1252, with a character reference for anything it lacks.
#include "site/PageWriter.h"
#include "site/Windows1252.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QtTest>

class TestWindows1252 : public QObject {
    Q_OBJECT
private slots:
    void encodes_data();
    void encodes();
    void nothingIsLostOrTurnedIntoQuestionMarks();
    void writerEndsEveryItemWithCrLf();
    void decodesWhatItEncodes();
};

void TestWindows1252::encodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii and markup") << QStringLiteral("<b>a'b\"c</b> & ?") << QByteArray("<b>a'b\"c</b> & ?");
    QTest::newRow("line breaks as they stand") << QStringLiteral("a\r\nb\nc\td") << QByteArray("a\r\nb\nc\td");
    QTest::newRow("latin-1") << QStringLiteral("\u00e9\u00ff\u00a0\u00a1\u00c5") << QByteArray("\xe9\xff\xa0\xa1\xc5");
    QTest::newRow("euro sign") << QStringLiteral("\u20ac 5") << QByteArray("\x80 5");
    QTest::newRow("the rest of 0x80-0x9f")
        << QStringLiteral("\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u017d"
                          "\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u017e\u0178")
        << QByteArray("\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8e"
                      "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9e\x9f");
    QTest::newRow("letter outside") << QStringLiteral("\u0141\u00f3d\u017a") << QByteArray("&#321;\xf3" "d&#378;");
    QTest::newRow("emoji is one reference") << QStringLiteral("a\U0001F600b") << QByteArray("a&#128512;b");
    QTest::newRow("C1 control") << QStringLiteral("\u0081\u009d") << QByteArray("&#129;&#157;");
    QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + QLatin1Char('x') << QByteArray("&#55357;x");
    QTest::newRow("chinese") << QStringLiteral("\u4e2d\u6587") << QByteArray("&#20013;&#25991;");
    QTest::newRow("empty") << QString() << QByteArray();
    // Long runs of plain text go through several units at a time: a character outside
    // ASCII at every place of such a run, and a run that ends short of a whole block.
    for (int at = 0; at < 34; ++at) {
        const QString before(at, QLatin1Char('a'));
        const QString after(37 - at, QLatin1Char('z'));
        QTest::addRow("run with %d plain characters before \u00e9", at)
            << before + QChar(0xE9) + after << before.toLatin1() + "\xe9" + after.toLatin1();
        QTest::addRow("run with %d plain characters before \u0141", at)
            << before + QChar(0x141) + after << before.toLatin1() + "&#321;" + after.toLatin1();
    }
    QTest::newRow("run ending with \u007f") << QString(33, QLatin1Char('x')) + QChar(0x7F)
                                            << QByteArray(33, 'x') + "\x7f";
}

void TestWindows1252::encodes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Appended after what the page already holds, which stays.
    QByteArray encoded = "<td>";
    Windows1252::Append(encoded, text);
    QCOMPARE(encoded, "<td>" + bytes);
}

// Every character of the Basic Multilingual Plane and a few beyond it come back when the
// bytes are read as Windows-1252 and the references are resolved.
void TestWindows1252::nothingIsLostOrTurnedIntoQuestionMarks()
{
    QString text;
    for (char32_t c = 1; c <= 0xFFFF; ++c)
        if (c != '&' && (c < 0xD800 || c > 0xDFFF))
            text += QChar(char16_t(c));
    for (char32_t c : {0x10000u, 0x1F600u, 0x10FFFFu})
        text += QChar::fromUcs4(c);
    QByteArray bytes;
    Windows1252::Append(bytes, text);

    QStringDecoder decoder("windows-1252");
    QVERIFY(decoder.isValid());
    const QString decoded = decoder(bytes);
    static const QRegularExpression reference(QStringLiteral("&#(\\d+);"));
    QString resolved;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(decoded); it.hasNext();) {
        const auto m = it.next();
        resolved += decoded.mid(last, m.capturedStart() - last);
        const char32_t c = m.captured(1).toUInt();
        resolved += QChar::fromUcs4(c);
        last = m.capturedEnd();
    }
    resolved += decoded.mid(last);
    QCOMPARE(resolved.size(), text.size());
    QVERIFY(resolved == text);
    QCOMPARE(bytes.count('?'), 1);  // only the question mark itself
}

void TestWindows1252::writerEndsEveryItemWithCrLf()
{
    QByteArray buffer;
    PageWriter writer(buffer);
    writer.WriteItem(u"<tr><td>");
    writer.WriteItem(QString());
    writer.WriteItem({u"a", QStringLiteral("\u20ac\r\n\u0141"), u"b"});
    QCOMPARE(buffer, QByteArray("<tr><td>\r\n\r\na\x80\r\n&#321;b\r\n"));
}

void TestWindows1252::decodesWhatItEncodes()
{
    // Every character of the code page comes back; others come back as their references.
    const QString text = QStringLiteral("€ é ‘x’ ¼ Š ÿ \u0141 \u0080");
    QByteArray bytes;
    Windows1252::Append(bytes, text);
    QCOMPARE(Windows1252::Decode(bytes), QStringLiteral("€ é ‘x’ ¼ Š ÿ &#321; &#128;"));
    // A byte the code page leaves undefined.
    QCOMPARE(Windows1252::Decode(QByteArray("a\x81" "b")), QStringLiteral("a\uFFFDb"));
}

QTEST_GUILESS_MAIN(TestWindows1252)
#include "tst_windows1252.moc"
