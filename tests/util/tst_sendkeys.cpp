/*
 * Feeds key notation to SendKeys::Parse and compares the strokes it returns, field by field, and
 * its success flag. The rows cover plain characters, named keys in braces, modifier prefixes and
 * input that has to be refused.
 */
#include "util/SendKeys.h"

#include <QtTest>

// Test columns store their values as QVariant, so this list type must be known to the meta-type
// system before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(QList<SendKeys::KeyStroke>)

// The send-keys notation that one copy of the program types into another.
class TestSendKeys : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

namespace {

SendKeys::KeyStroke Key(int key, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return SendKeys::KeyStroke{key, text, modifiers};
}

}  // namespace

void TestSendKeys::parse_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<SendKeys::KeyStroke>>("strokes");
    using L = QList<SendKeys::KeyStroke>;
    QTest::newRow("percent sign and Enter") << "{%}{ENTER}" << true
                                            << L{Key(Qt::Key_Percent, "%"), Key(Qt::Key_Return, "\r")};
    // The capital B carries its case in the text alone; no Shift modifier is reported.
    QTest::newRow("plain text") << "aB1" << true << L{Key(Qt::Key_A, "a"), Key(Qt::Key_B, "B"), Key(Qt::Key_1, "1")};
    QTest::newRow("tilde is Enter") << "~" << true << L{Key(Qt::Key_Return, "\r")};
    // A brace is literal inside braces: the text splits into {{} and {}}. The first } after an
    // opening brace can thus be the key itself, while {} alone is refused below.
    QTest::newRow("braces themselves") << "{{}{}}" << true
                                       << L{Key(Qt::Key_BraceLeft, "{"), Key(Qt::Key_BraceRight, "}")};
    // With a modifier held, the stroke has a key but an empty text.
    QTest::newRow("Alt+K, not a percent sign") << "%k" << true << L{Key(Qt::Key_K, "", Qt::AltModifier)};
    QTest::newRow("Ctrl+Shift+F2") << "^+{F2}" << true
                                   << L{Key(Qt::Key_F2, "", Qt::ControlModifier | Qt::ShiftModifier)};
    QTest::newRow("named keys in any case") << "{tab}{Esc}" << true
                                            << L{Key(Qt::Key_Tab, "\t"), Key(Qt::Key_Escape, "\x1b")};
    QTest::newRow("unknown name") << "{BOEM}" << false << L{};
    QTest::newRow("unclosed brace") << "{ENTER" << false << L{};
    QTest::newRow("empty braces") << "{}" << false << L{};
    QTest::newRow("modifier with nothing after it") << "a%" << false << L{};
    QTest::newRow("groups are not spoken") << "+(ab)" << false << L{};
    // Empty input succeeds with no strokes, whereas refused input gives no strokes and false.
    QTest::newRow("nothing") << "" << true << L{};
}

void TestSendKeys::parse()
{
    QFETCH(QString, keys);
    QFETCH(bool, ok);
    QFETCH(QList<SendKeys::KeyStroke>, strokes);
    // Starts as the opposite of the expected value, so the test fails if Parse leaves the flag
    // unset.
    bool parsed = !ok;
    const QList<SendKeys::KeyStroke> got = SendKeys::Parse(keys, &parsed);
    QCOMPARE(parsed, ok);
    // The sizes must match before the loop, which indexes both lists by the size of one.
    QCOMPARE(got.size(), strokes.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].key, strokes[i].key);
        QCOMPARE(got[i].text, strokes[i].text);
        QCOMPARE(got[i].modifiers, strokes[i].modifiers);
    }
}

QTEST_GUILESS_MAIN(TestSendKeys)
#include "tst_sendkeys.moc"
