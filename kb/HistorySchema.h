#pragma once
// The objects that keep every problem's earlier states (kb/History.h): the table of
// versions, the mark a change of the program leaves for its own transaction, and the
// triggers that write a version before every change of Probleem, whoever makes it.
//
// The triggers write the only version of a change. A change of the program first puts
// who makes it and what it does in VersieBezig, inside its own transaction, and takes it
// out before the commit: no other connection ever sees that row (SQLite has one writer at
// a time, and PostgreSQL shows no uncommitted row), so a change by anyone else is kept with
// Door empty, and the program's own is kept once, with its name.
#include <QString>

namespace kb::HistorySchema {

struct Object {
    enum Kind { Table, Index, Trigger } kind;
    const char *table;
    const char *name;
    const char *statement;        // SQLite, and PostgreSQL through the engine's translation
    const char *serverStatement;  // PostgreSQL as it stands; nullptr: statement translated
};

extern const Object kObjects[];
extern const int kObjectCount;

}  // namespace kb::HistorySchema
