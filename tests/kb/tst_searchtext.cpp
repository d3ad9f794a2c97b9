// The words search sees in a stored text and in a query.
#include "kb/SearchText.h"

#include <QtTest>

using namespace kb::SearchText;

// Checks how stored texts and typed queries are cut into folded words, so that letter case,
// accents and markup do not keep a query from matching. Qt Test calls each function ending in
// _data first to fill a table, then runs its partner once per row. StoredWords is expected to
// interpret tags and character references, QueryWords to take the same characters as plain typing.
// The last tests compare the two sides with each other and look at the joined forms.
class TestSearchText : public QObject {
    Q_OBJECT
private slots:
    void storedWords_data();
    void storedWords();
    void queryWords_data();
    void queryWords();
    void storedAndTypedFoldAlike_data();
    void storedAndTypedFoldAlike();
    void foldedTextIsTheWordsJoined();
};

void TestSearchText::storedWords_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("words");  // joined by one space

    QTest::newRow("plain") << "Printer geeft foutcode 42" << "printer geeft foutcode 42";
    QTest::newRow("case") << "EMAIL Email eMail" << "email email email";
    QTest::newRow("accents") << "Café crème naïve Ångström" << "cafe creme naive angstrom";
    // The bytes CC 81 are U+0301, a combining acute after a plain e. It must vanish without ending
    // the word, or this spelling would not match the composed é of the row above.
    QTest::newRow("decomposed accent") << QString::fromUtf8("Cafe\xCC\x81") << "cafe";
    QTest::newRow("sharp s and ligatures") << QString::fromUtf8("Straße ẞ Æsop œuvre ﬁle") << "strasse ss aesop oeuvre file";
    // The letters ø, ł and þ have no Unicode decomposition into a base letter and a mark, so
    // stripping marks alone would leave them as they are; þ even becomes two letters.
    QTest::newRow("letters without decomposition") << QString::fromUtf8("Søren Łódź Þór") << "soren lodz thor";
    QTest::newRow("dotted capital I") << QString::fromUtf8("İstanbul") << "istanbul";
    QTest::newRow("greek and cyrillic") << QString::fromUtf8("ΣΟΦΙΑ Москва") << QString::fromUtf8("σοφια москва");
    // The four bytes are U+1D400, which a QString holds as two code units, so folding one unit at
    // a time would miss it. The literal is split because b is a hexadecimal digit and would
    // otherwise join the \x80 escape.
    QTest::newRow("letters beyond 16 bits") << QString::fromUtf8("a\xF0\x9D\x90\x80" "b") << "aab";  // math bold A
    QTest::newRow("digits of other scripts and superscripts") << QString::fromUtf8("m² x³") << "m2 x3";
    QTest::newRow("punctuation separates") << "e-mail, O'Neill (x86_64) a.b/c" << "e mail o neill x86 64 a b c";
    QTest::newRow("line breaks") << "regel een\r\nregel twee" << "regel een regel twee";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only markup") << "<BR><HR>" << "";

    // Markup is not text.
    QTest::newRow("tag words left out") << "<FONT COLOR=red>Rood</FONT>" << "rood";
    QTest::newRow("attribute value with >") << "<A HREF=\"x>font\">link</A> tekst" << "link tekst";
    QTest::newRow("single-quoted attribute") << "<A HREF='a>b'>x</A>" << "x";
    QTest::newRow("comment") << "voor<!-- font <b> geheim -->na" << "voor na";
    QTest::newRow("comment without end is text") << "a <!-- b" << "a b";
    QTest::newRow("block tags separate") << "regel<BR>volgende<P>alinea</P>einde" << "regel volgende alinea einde";
    QTest::newRow("inline tags join") << "Pr<B>int</B>er en <I>C</I>af<STRONG>é</STRONG>" << "printer en cafe";
    QTest::newRow("closing inline tag joins too") << "ab</font>cd" << "abcd";
    QTest::newRow("less-than in text") << "als a < b en 3<4 of x <= y" << "als a b en 3 4 of x y";
    QTest::newRow("unterminated tag is text") << "type <Enter om" << "type enter om";
    QTest::newRow("declaration and processing") << "<!DOCTYPE html><?xml version?>x" << "x";
    QTest::newRow("markup buttons") << "<UL>\r\n<LI>een<LI>twee</UL><PRE>code</PRE>" << "een twee code";

    // References count as their characters.
    QTest::newRow("named") << "Caf&eacute; &Eacute;&eacute;n" << "cafe een";
    QTest::newRow("named is case-sensitive") << "&Eacute;&EACUTE;" << "e eacute";
    QTest::newRow("named needs semicolon") << "Caf&eacute x" << "caf eacute x";
    QTest::newRow("unknown name is text") << "&foo; bar" << "foo bar";
    QTest::newRow("amp and nbsp separate") << "Tom&amp;Jerry&nbsp;show" << "tom jerry show";
    QTest::newRow("decimal") << "Caf&#233; Caf&#233" << "cafe cafe";
    QTest::newRow("hexadecimal") << "Caf&#xE9; Caf&#XE9; &#x1D400;" << "cafe cafe a";
    // In Unicode these numbers are control characters; here they are read as windows-1252. 138
    // gives Š, 156 gives œ, and 146 gives a closing apostrophe, which separates the s.
    QTest::newRow("windows-1252 numbers") << "&#138;koda &#156;uvre &#146;s" << "skoda oeuvre s";
    // Zero, a lone surrogate and a number past U+10FFFF each separate words instead of giving a
    // character. The last also exceeds 32 bits and must not wrap round to a valid value.
    QTest::newRow("no character") << "a&#0;b&#xD800;c&#99999999999;d" << "a b c d";
    QTest::newRow("escaped markup is text") << "&lt;font&gt; kleur" << "font kleur";
    // Tags have to be recognised before references are decoded. In the other order the decoded
    // brackets would form a tag and the word b would be lost.
    QTest::newRow("reference makes no tag") << "&lt;b&gt;vet" << "b vet";
    QTest::newRow("ampersand alone") << "A & B &#; &#x;" << "a b x";
    QTest::newRow("sharp s by name") << "Stra&szlig;e" << "strasse";
}

void TestSearchText::storedWords()
{
    QFETCH(QString, stored);
    QFETCH(QString, words);
    QCOMPARE(StoredWords(stored).join(QLatin1Char(' ')), words);
}

void TestSearchText::queryWords_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("one word") << "Printer" << QStringList{"printer"};
    QTest::newRow("accents and case") << QString::fromUtf8("CAFÉ") << QStringList{"cafe"};
    QTest::newRow("spaces around") << "  twee   woorden " << QStringList{"twee", "woorden"};
    QTest::newRow("double quotes") << "\"exact phrase\"" << QStringList{"exact", "phrase"};
    QTest::newRow("unbalanced quote") << "say \"hi" << QStringList{"say", "hi"};
    QTest::newRow("apostrophe") << "O'Neill's" << QStringList{"o", "neill", "s"};
    QTest::newRow("star") << "print*" << QStringList{"print"};
    QTest::newRow("minus") << "-word not-this" << QStringList{"word", "not", "this"};
    QTest::newRow("parentheses and colon") << "(a OR b) titel:x ^y" << QStringList{"a", "or", "b", "titel", "x", "y"};
    QTest::newRow("operators are words") << "NEAR AND OR NOT" << QStringList{"near", "and", "or", "not"};
    // In a stored text the same characters would be a tag and give no word.
    QTest::newRow("markup typed is text") << "<font>" << QStringList{"font"};
    QTest::newRow("reference typed is text") << "&eacute;" << QStringList{"eacute"};
    QTest::newRow("only punctuation") << "\"*-()';:" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestSearchText::queryWords()
{
    QFETCH(QString, query);
    QFETCH(QStringList, words);
    QCOMPARE(QueryWords(query), words);
}

void TestSearchText::storedAndTypedFoldAlike_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("composed and decomposed") << QString::fromUtf8("caf\xC3\xA9") << QString::fromUtf8("Cafe\xCC\x81");
    QTest::newRow("reference and letter") << QString::fromUtf8("Ĳssel") << "&#306;ssel";
    QTest::newRow("fullwidth") << QString::fromUtf8("ＷＯＲＤ") << "word";
}

void TestSearchText::storedAndTypedFoldAlike()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Compares the two functions with each other and not with a fixed word, so a change of folding
    // has to be made on both sides.
    QCOMPARE(QueryWords(typed), StoredWords(stored));
}

void TestSearchText::foldedTextIsTheWordsJoined()
{
    // One space remains between words: the comma and two spaces shrink to one, and so do the line
    // break, the ampersand and the space after it.
    const QString stored = QStringLiteral("<P>Caf&eacute;,  <B>koffie</B>\r\n&amp; THEE</P>");
    QCOMPARE(FoldStored(stored), QStringLiteral("cafe koffie thee"));
    // FoldPlain folds the letters but keeps the comma, the space and the exclamation mark.
    QCOMPARE(FoldPlain(QStringLiteral("Ça, Va!")), QStringLiteral("ca, va!"));
}

QTEST_GUILESS_MAIN(TestSearchText)
#include "tst_searchtext.moc"
