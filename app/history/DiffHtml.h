#pragma once
// A word difference (kb/WordDiff.h) as the history window shows it: the older text with
// the words that went struck through in red, the newer with the words that came in green.
#include "kb/WordDiff.h"

#include <QString>

namespace DiffHtml {

// The side before the change: what stayed and what went.
QString Before(const QVector<kb::DiffPiece> &pieces);
// The side after the change: what stayed and what came.
QString After(const QVector<kb::DiffPiece> &pieces);

}  // namespace DiffHtml
