#pragma once
// Character references in typed HTML: "&eacute;", "&#233;" and "&#xE9;" as the characters
// a browser shows for them.
#include <QString>
#include <QStringView>

// The code point of a named reference (without "&" and ";"), or 0 when it has no name known
// to HTML 4.
char32_t NamedEntityCodePoint(QStringView name);

// text with every complete reference (ended by ";") replaced by its character; anything
// else, an unknown name included, stays as it stands.
QString DecodeCharacterReferences(QStringView text);
