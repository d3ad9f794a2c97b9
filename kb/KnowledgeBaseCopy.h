#pragma once
// Moving a knowledge base between the file and a database server (or file to file,
// server to server): every table the program knows, additions included, row by row with
// ids, dates and texts exactly as they are, and each counter where it stood, in one
// transaction on the target. The search index is not copied but built anew from the
// copied rows, in the target engine's own form.
#include "platform/Result.h"

#include <QString>

namespace kb {

// from and to are each a file path or a postgresql:// URL. The target must not hold a
// knowledge base yet: a missing file is made, an empty database gets the tables. On
// success, a line that says what was copied; on failure nothing is copied.
Result<QString> CopyKnowledgeBase(const QString &from, const QString &to);

}  // namespace kb
