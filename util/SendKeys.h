#pragma once
// Keystrokes written in the send-keys notation: plain characters stand for themselves,
// "~" and "{ENTER}" for Enter, "{x}" for the character x itself (so "{%}" is a percent
// sign, not Alt), named keys in braces ("{TAB}", "{ESC}", "{F1}"...), and "+", "^", "%"
// for Shift, Ctrl and Alt on the key that follows.
#include <QList>
#include <QString>
#include <Qt>

namespace SendKeys {

struct KeyStroke {
    int key = 0;  // a Qt::Key
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool operator==(const KeyStroke &o) const { return key == o.key && text == o.text && modifiers == o.modifiers; }
};

// The keystrokes of a text; *ok false (and an empty list) for an unknown key name, an
// unclosed brace, a modifier with no key after it, or a group in parentheses.
QList<KeyStroke> Parse(const QString &keys, bool *ok);

}  // namespace SendKeys
