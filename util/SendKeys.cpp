/*
 * Turns a send-keys text into keystrokes in one pass from left to right. Modifier signs collect in
 * a pending set until the next key takes them; a name in braces is looked up among the named keys,
 * and a plain character becomes a stroke of its own. A malformed piece discards the strokes
 * gathered so far, so the caller gets the whole text or an empty list.
 */
#include "util/SendKeys.h"

#include <QHash>

namespace SendKeys {
namespace {

KeyStroke Character(QChar c)
{
    KeyStroke stroke;
    stroke.text = QString(c);
    // For printable ASCII the key code is the character's (upper-case) code.
    const ushort u = c.toUpper().unicode();
    // A letter gets its upper-case code, so "a" has key 0x41 and text "a". When the upper-case
    // code lies outside 0x20 to 0x7e, only the text tells which character it is.
    stroke.key = (u >= 0x20 && u < 0x7f) ? int(u) : int(Qt::Key_unknown);
    return stroke;
}

// Names match in upper or lower case; an unknown name leaves stroke untouched.
bool NamedKey(const QString &name, KeyStroke *stroke)
{
    static const QHash<QString, int> keys = {
        {QStringLiteral("ENTER"), Qt::Key_Return},  {QStringLiteral("TAB"), Qt::Key_Tab},
        {QStringLiteral("ESC"), Qt::Key_Escape},    {QStringLiteral("ESCAPE"), Qt::Key_Escape},
        {QStringLiteral("BS"), Qt::Key_Backspace},  {QStringLiteral("BKSP"), Qt::Key_Backspace},
        {QStringLiteral("BACKSPACE"), Qt::Key_Backspace},
        {QStringLiteral("DEL"), Qt::Key_Delete},    {QStringLiteral("DELETE"), Qt::Key_Delete},
        {QStringLiteral("INS"), Qt::Key_Insert},    {QStringLiteral("INSERT"), Qt::Key_Insert},
        {QStringLiteral("HOME"), Qt::Key_Home},     {QStringLiteral("END"), Qt::Key_End},
        {QStringLiteral("PGUP"), Qt::Key_PageUp},   {QStringLiteral("PGDN"), Qt::Key_PageDown},
        {QStringLiteral("LEFT"), Qt::Key_Left},     {QStringLiteral("RIGHT"), Qt::Key_Right},
        {QStringLiteral("UP"), Qt::Key_Up},         {QStringLiteral("DOWN"), Qt::Key_Down},
    };
    const QString upper = name.toUpper();
    if (const auto it = keys.constFind(upper); it != keys.constEnd()) {
        stroke->key = it.value();
        stroke->text = it.value() == Qt::Key_Return ? QStringLiteral("\r")
                       : it.value() == Qt::Key_Tab  ? QStringLiteral("\t")
                       : it.value() == Qt::Key_Escape ? QString(QChar(0x1b))
                                                      : QString();
        return true;
    }
    // The length limit admits one or two digits: "F12" gives Key_F1 + 11, while "F17" is unknown.
    if (upper.size() >= 2 && upper.size() <= 3 && upper.startsWith(QLatin1Char('F'))) {
        bool numeric = false;
        const int n = upper.mid(1).toInt(&numeric);
        if (numeric && n >= 1 && n <= 16) {
            stroke->key = Qt::Key_F1 + (n - 1);
            stroke->text.clear();
            return true;
        }
    }
    return false;
}

}  // namespace

QList<KeyStroke> Parse(const QString &keys, bool *ok)
{
    QList<KeyStroke> strokes;
    Qt::KeyboardModifiers pending = Qt::NoModifier;
    auto fail = [&]() {
        *ok = false;
        return QList<KeyStroke>();
    };
    for (int i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        KeyStroke stroke;
        if (c == QLatin1Char('+')) {
            pending |= Qt::ShiftModifier;
            continue;
        }
        if (c == QLatin1Char('^')) {
            pending |= Qt::ControlModifier;
            continue;
        }
        if (c == QLatin1Char('%')) {
            pending |= Qt::AltModifier;
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('}'))
            return fail();
        if (c == QLatin1Char('~')) {
            NamedKey(QStringLiteral("ENTER"), &stroke);
        } else if (c == QLatin1Char('{')) {
            // "{}}" is a closing brace; otherwise the name runs to the first "}".
            int close = keys.indexOf(QLatin1Char('}'), i + 2);
            // With "{TAB}" at i = 0 the search from 1 finds close = 4, and the name is the 3
            // characters from 1. For "{}}" it has to start at 2, or the name would be empty.
            if (i + 2 < keys.size() && keys.at(i + 1) != QLatin1Char('}'))
                close = keys.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                return fail();
            const QString name = keys.mid(i + 1, close - i - 1);
            if (name.size() == 1)
                stroke = Character(name.at(0));
            else if (!NamedKey(name, &stroke))
                return fail();
            // The loop's own ++i then steps past the closing brace.
            i = close;
        } else {
            stroke = Character(c);
        }
        stroke.modifiers = pending;
        if (pending != Qt::NoModifier)
            stroke.text.clear();  // a combination types no character
        // A modifier holds for one key: "^ab" is Ctrl+A followed by a plain "b".
        pending = Qt::NoModifier;
        strokes << stroke;
    }
    if (pending != Qt::NoModifier)
        return fail();
    *ok = true;
    return strokes;
}

}  // namespace SendKeys
