#pragma once
// The difference between two texts word by word: what stayed, what went and what came,
// in the order of the texts. Words are runs of letters and digits; every other character
// (spaces, line breaks, tags' brackets) is a word of its own, so that the pieces joined
// give back both texts exactly.
#include <QString>
#include <QVector>

namespace kb {

struct DiffPiece {
    enum Kind { Same, Removed, Added };
    Kind kind = Same;
    QString text;
};

// The pieces turning before into after: Same and Removed pieces joined give before, Same
// and Added pieces give after. Neighbouring pieces of one kind are joined.
QVector<DiffPiece> WordDiff(const QString &before, const QString &after);

// The pieces as plain text, removals as [-...-] and additions as {+...+}.
QString DiffAsText(const QVector<DiffPiece> &pieces);

}  // namespace kb
