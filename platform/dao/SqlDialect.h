#pragma once
// Statements arrive as the program writes them (Jet style: #mm/dd/yyyy# date literals, an
// optional closing ";"); this turns them into what SQLite speaks.
#include <QString>

namespace dao {

// Throws DaoError for a date literal that names no real day.
QString TranslateStatement(const QString &statement);

// A table or column name as an SQL identifier, quoted.
QString QuoteIdentifier(const QString &name);

}  // namespace dao
