#pragma once
// Work that must be one transaction: it joins the one already open, or runs in one of its
// own that a failure rolls back.
#include "platform/dao/Database.h"

namespace dao {

template <typename Step>
void InTransaction(Database &db, Step step)
{
    if (db.InTransaction()) {
        step();
        return;
    }
    db.BeginTrans();
    try {
        step();
        db.CommitTrans();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

}  // namespace dao
