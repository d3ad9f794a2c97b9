#pragma once
#include <QString>

namespace kb {

// The file name of the knowledge base beside the program.
inline constexpr const char *kDatabaseFileName = "dezizor.mdb";

// Creates an empty knowledge base (the three tables with their indexes, no row) at path.
// Throws dao::DaoError when the file exists already or cannot be made.
void CreateEmptyKnowledgeBase(const QString &path);

}  // namespace kb
