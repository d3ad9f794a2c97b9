// The word difference the history shows: known cases as text, and over many small texts
// (fixed seed) that the pieces give back both texts and mark no more words than needed.
#include "kb/WordDiff.h"

#include <QRandomGenerator>
#include <QtTest>
#include <vector>

namespace {

// Checks WordDiff in two ways: known pairs written out by DiffAsText, and generated pairs judged
// by rules that hold for any correct difference. Joined drops one kind of piece, so leaving out
// Added must give back the text before, and leaving out Removed the text after. That alone would
// also accept a difference that marks everything, so for small texts FewestEdits works out the
// least possible number of marked words independently of WordDiff.
QString Joined(const QVector<kb::DiffPiece> &pieces, kb::DiffPiece::Kind left_out)
{
    QString text;
    for (const kb::DiffPiece &piece : pieces)
        if (piece.kind != left_out)
            text += piece.text;
    return text;
}

// The fewest words removed and added, by the longest common subsequence of the words.
int FewestEdits(const QStringList &a, const QStringList &b)
{
    // Cell [i][j] holds the length of the longest common subsequence of the first i words of a and
    // the first j of b. Row and column 0 stay zero and stand for an empty beginning, so the loops
    // can start at 1 and look back.
    std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (int i = 1; i <= a.size(); ++i)
        for (int j = 1; j <= b.size(); ++j)
            lcs[i][j] = a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
    // Common words stay; the others are removed or added. For a b c d against a d, with spaces
    // counted, that is 7 + 3 - 2 * 3 = 4: b, c and two spaces.
    return int(a.size() + b.size()) - 2 * lcs[a.size()][b.size()];
}

}  // namespace

class TestWordDiff : public QObject {
    Q_OBJECT
private slots:
    void knownCases_data();
    void knownCases();
    void smallTextsGiveBackBothAndAreMinimal();
    void largeTextsWhollyDifferent();
};

void TestWordDiff::knownCases_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");
    QTest::newRow("same") << "Herstart de printer" << "Herstart de printer" << "Herstart de printer";
    QTest::newRow("one word") << "Herstart de printer" << "Herstart de router" << "Herstart de [-printer-]{+router+}";
    QTest::newRow("added at the end") << "Kies Bestand" << "Kies Bestand, dan Openen"
                                      << "Kies Bestand{+, dan Openen+}";
    QTest::newRow("removed in the middle") << "a b c d" << "a d" << "a [-b c -]d";
    QTest::newRow("from nothing") << "" << "nieuw" << "{+nieuw+}";
    QTest::newRow("to nothing") << "oud" << "" << "[-oud-]";
    QTest::newRow("line breaks and tags") << "<B>Let op</B>\r\nregel" << "<B>Let wel</B>\r\nregel"
                                          << "<B>Let [-op-]{+wel+}</B>\r\nregel";
    QTest::newRow("letters outside ASCII") << "café één" << "café twee" << "café [-één-]{+twee+}";
}

void TestWordDiff::knownCases()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    QCOMPARE(kb::DiffAsText(kb::WordDiff(before, after)), shown);
}

void TestWordDiff::smallTextsGiveBackBothAndAreMinimal()
{
    static const char *const words[] = {"de", "printer", "kies", "a", "b"};
    QRandomGenerator random(20261226);
    for (int round = 0; round < 3000; ++round) {
        QStringList a;
        QStringList b;
        // Gives 0 to 8 words, so empty texts occur too. With five words to choose from, repeats
        // are frequent and the same texts can be matched in several ways.
        for (int i = random.bounded(9); i > 0; --i)
            a << QString::fromLatin1(words[random.bounded(5)]);
        for (int i = random.bounded(9); i > 0; --i)
            b << QString::fromLatin1(words[random.bounded(5)]);
        const QString before = a.join(QLatin1Char(' '));
        const QString after = b.join(QLatin1Char(' '));
        const QVector<kb::DiffPiece> pieces = kb::WordDiff(before, after);
        QCOMPARE(Joined(pieces, kb::DiffPiece::Added), before);
        QCOMPARE(Joined(pieces, kb::DiffPiece::Removed), after);
        // Words and spaces alike count as words of the difference.
        const QStringList aw = before.isEmpty() ? QStringList() : before.split(QRegularExpression(QStringLiteral("\\b")), Qt::SkipEmptyParts);
        const QStringList bw = after.isEmpty() ? QStringList() : after.split(QRegularExpression(QStringLiteral("\\b")), Qt::SkipEmptyParts);
        int marked = 0;
        // A piece can hold several words in a row, so it is split by the same rule as the texts;
        // counting pieces would give too low a number.
        for (const kb::DiffPiece &piece : pieces)
            if (piece.kind != kb::DiffPiece::Same)
                marked += int(piece.text.split(QRegularExpression(QStringLiteral("\\b")), Qt::SkipEmptyParts).size());
        QVERIFY2(marked == FewestEdits(aw, bw), qPrintable(before + QStringLiteral(" | ") + after));
    }
}

void TestWordDiff::largeTextsWhollyDifferent()
{
    // Beyond the bound of the search the difference is still whole and right, if coarse.
    QString before;
    QString after;
    // The two texts have only their spaces in common. Each has 12000 words and spaces, for which
    // FewestEdits would need a table of about 144 million cells, so only the rebuilding of both
    // texts is checked.
    for (int i = 0; i < 6000; ++i) {
        before += QStringLiteral("w%1 ").arg(i);
        after += QStringLiteral("v%1 ").arg(i);
    }
    const QVector<kb::DiffPiece> pieces = kb::WordDiff(before, after);
    QCOMPARE(Joined(pieces, kb::DiffPiece::Added), before);
    QCOMPARE(Joined(pieces, kb::DiffPiece::Removed), after);
}

QTEST_MAIN(TestWordDiff)
#include "tst_worddiff.moc"
