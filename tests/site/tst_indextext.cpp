// The index's one-pass folding gives the words the program's own folding gives, for typed
// texts of every kind: markup, references, letters beyond ASCII, broken pieces of each.
#include "kb/SearchText.h"
#include "site/IndexText.h"
#include "site/SearchIndexParts.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// AppendFoldedWords adds to the string it is given and may leave spaces at the ends. These are
// trimmed, so that only the words and the single spaces between them are compared with FoldStored.
QString Fast(const QString &stored)
{
    QString out;
    AppendFoldedWords(stored, out);
    return out.trimmed();
}

}  // namespace

// FoldStored is the measure for the folding tests: the fast way may differ in method but not in
// words, or a search on the site would miss what the program finds. The last test stands apart and
// checks the coding of the lists of ids.
class TestIndexText : public QObject {
    Q_OBJECT
private slots:
    void sameWordsAsTheProgram_data();
    void sameWordsAsTheProgram();
    void sameWordsForEveryNamedReference();
    void sameWordsForPiecesInAnyOrder();
    void postingsRoundTrip_data();
    void postingsRoundTrip();
};

void TestIndexText::sameWordsAsTheProgram_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("words");
    QTest::newRow("plain") << "Printer werkt NIET" << "printer werkt niet";
    // Inline tags vanish without a gap, so a word that is partly bold stays one word. Tags such as
    // <br> and <td>, in the next row, act as a space.
    QTest::newRow("inline tags join") << "prin<b>ter</b> <FONT color=red>rood</font>" << "printer rood";
    QTest::newRow("other tags split") << "een<br>twee<td>drie" << "een twee drie";
    QTest::newRow("attributes are not text") << "<a href=\"http://intranet/faq\">zie</a>" << "zie";
    QTest::newRow("quoted >") << "<a title=\"a>b\">c</a>" << "c";
    QTest::newRow("unended tag is text") << "a <b c" << "a b c";
    QTest::newRow("comment") << "a<!-- b -->c" << "a c";
    QTest::newRow("unended comment is text") << "a<!-- b" << "a b";
    QTest::newRow("named references") << "&eacute;&eacute;n &amp; caf&eacute;" << "een cafe";
    // A numeric reference may end without a semicolon: &#233 stops at the space and gives é,
    // folded to e. The hexadecimal 45 is E, folded to e.
    QTest::newRow("numeric without semicolon") << "caf&#233 &#x45;nter" << "cafe enter";
    QTest::newRow("windows-1252 range") << "&#150;x&#128;" << "x";
    // A name that is not known, or has no semicolon, stays as typed, and only the & falls away as
    // no part of a word. So &Eacute gives "eacute" and not "e".
    QTest::newRow("unknown name is text") << "&bogus; &Eacute" << "bogus eacute";
    QTest::newRow("accents and ligatures") << "Zürich naïve ﬁle Œuvre" << "zurich naive file oeuvre";
    QTest::newRow("spelled out") << "Straße Łódź Ærø" << "strasse lodz aero";
    QTest::newRow("fraction splits") << "½ kop" << "1 2 kop";
    // The emoji is no letter and splits a from b. The bold mathematical letters also take two
    // QChars each, but fold to plain ab, so pairs must be read whole.
    QTest::newRow("astral") << "a😀b 𝐀𝐁" << "a b ab";
    QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + QStringLiteral("x") << "x";
}

void TestIndexText::sameWordsAsTheProgram()
{
    QFETCH(QString, stored);
    QFETCH(QString, words);
    QCOMPARE(Fast(stored), kb::SearchText::FoldStored(stored));
    // The comparison with FoldStored alone would pass if both were wrong in the same way; the
    // words written out in the row rule that out.
    QCOMPARE(Fast(stored), words);
}

void TestIndexText::sameWordsForEveryNamedReference()
{
    const char *const names[] = {"quot", "amp", "apos", "lt", "gt", "nbsp", "Agrave", "szlig", "yuml", "OElig", "fnof",
                                 "Omega", "sigmaf", "thetasym", "ensp", "euro", "trade", "alefsym", "hArr", "forall",
                                 "there4", "sub", "lceil", "loz", "diams", "rsaquo", "Yuml", "circ", "Eacute", "eacutex"};
    for (const char *name : names) {
        // Each name is tried with and without its semicolon, right against other letters, so a gap
        // or a join in the wrong place changes the words. For szlig, x&szlig;y must stay one word.
        const QString stored = QStringLiteral("x&%1;y &%1 z").arg(QLatin1String(name));
        QCOMPARE(Fast(stored), kb::SearchText::FoldStored(stored));
    }
}

void TestIndexText::sameWordsForPiecesInAnyOrder()
{
    // Whole and broken pieces are mixed so that joining them makes new cases: "<a href=" followed
    // by a quote and ">" gives a greater-than sign inside a value that may never end.
    const QStringList pieces = {
        "<", ">", "<b>", "</B>", "<td>", "</td>", "<!--", "-->", "<a href=", "\"", "'", "=", " ", "\r\n", "&", ";",
        "&amp;", "&eacute;", "&#233;", "&#x1F600;", "&#150;", "&#xD800;", "&#;", "&#x;", "&bogus;", "&Auml", "é", "É",
        "ß", "ﬁ", "½", "😀", QString(QChar(0xD83D)), QString(QChar(0xDE00)), "İ", "ǅ", "Ω", "ς", "a", "Z", "9", "x",
        "<?x", "<!DOCTYPE", "<1", "</", "<span>", "<font size=2>", "&#99999999;", "&#x10FFFF;", "Ł", "æ", "\t",
    };
    // The fixed seed gives the same 3000 texts on each run, so a failure can be repeated.
    QRandomGenerator random(4711);
    for (int round = 0; round < 3000; ++round) {
        QString stored;
        // The upper bound is not included: 1 to 23 pieces.
        const int length = int(random.bounded(1, 24));
        for (int i = 0; i < length; ++i)
            stored += pieces.at(int(random.bounded(int(pieces.size()))));
        QCOMPARE(Fast(stored), kb::SearchText::FoldStored(stored));
    }
}

void TestIndexText::postingsRoundTrip_data()
{
    QTest::addColumn<QVector<int>>("ids");
    QTest::newRow("none") << QVector<int>{};
    QTest::newRow("one") << QVector<int>{32767};
    QTest::newRow("sparse, gaps beyond one group") << QVector<int>{1, 33, 1100, 1101, 32000};
    QVector<int> dense;
    for (int i = 1; i <= 30000; ++i)
        dense << i;
    QTest::newRow("dense, as a bitmap") << dense;
}

void TestIndexText::postingsRoundTrip()
{
    QFETCH(QVector<int>, ids);
    const QByteArray encoded = SearchIndexParts::EncodePostings(ids);
    QCOMPARE(SearchIndexParts::DecodePostings(encoded), ids);
    // Only the dense row is this long. One bit for each of 30000 ids is 3750 bytes, so 6000 leaves
    // room for writing it as text, while a single byte per id would already be too much.
    if (ids.size() > 10000)
        QVERIFY(encoded.startsWith('b') && encoded.size() < 6000);
}

QTEST_GUILESS_MAIN(TestIndexText)
#include "tst_indextext.moc"
