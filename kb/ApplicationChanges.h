#pragma once
// The applications whose page may have changed since the last run that made the site. The
// triggers on Probleem and Applicatie write a row for every application a change touches,
// whoever makes it (the program, the sqlite3 shell, psql), so that a run need make only
// those applications' pages. PaginaStand holds a digest of everything else the pages are
// made from as the last completed run had it; without it, or when it differs, every page
// is made again. A run forgets the rows it read only after its pages are written (and,
// with ftp, published): a run that stops leaves them for the next one.
#include "kb/HistorySchema.h"
#include "platform/dao/Database.h"

#include <QSet>
#include <QString>

namespace kb::ApplicationChanges {

// The table of changes, the digest's table and the triggers, as kb/Schema.cpp adds them.
extern const HistorySchema::Object kObjects[];
extern const int kObjectCount;

struct Record {
    bool kept = false;    // the tables are there and a completed run left its digest
    QString digest;       // that run's digest of what the pages are made from
    QSet<int> changed;    // ApplicatieID of every application touched since
    qint64 upTo = 0;      // the last row read: what a completed run may forget
    // Which tables and triggers keep the record, as the catalogue names them: a table or
    // trigger made anew (in the sqlite3 shell, say) missed the changes between. Empty
    // when a trigger is missing: then nothing is recorded.
    QString keepers;
};

// The record as it stands. Throws dao::DaoError.
Record Read(dao::Database &db);
// After a completed run: forgets the rows up to record.upTo (rows written during the run
// stay for the next) and keeps digest as the pages' digest. Nothing without the tables.
// Throws dao::DaoError.
void Forget(dao::Database &db, const Record &record, const QString &digest);

}  // namespace kb::ApplicationChanges
