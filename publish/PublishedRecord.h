#pragma once
// The record of what the server holds of the site (the table Gepubliceerd): for each file
// the server confirmed under its final name, its size and the digest of its bytes without
// the credit time line. It belongs to one host and ftpdirectory; another target starts
// over. A listing of the server decides what is there; the record adds whether the bytes
// are the same.
#include "platform/dao/Database.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

class PublishedRecord {
public:
    struct Entry {
        qint64 size = 0;
        QString sha256;
    };

    // Reads the rows of target ("host ftpdirectory"), making the table when it is missing,
    // and forgets those of any other target. Throws dao::DaoError.
    PublishedRecord(dao::Database &db, const QString &target);

    std::optional<Entry> Find(const QString &name) const;
    QSet<QString> Names() const;
    // A file proven under its final name; written at the next Flush.
    void Stored(const QString &name, qint64 size, const QString &sha256);
    // A file whose deletion the server confirmed (or that it no longer lists).
    void Forget(const QString &name);
    // Writes what changed since the last Flush in one transaction. Throws dao::DaoError.
    void Flush();

private:
    dao::Database &db_;
    QString target_;
    QHash<QString, Entry> entries_;
    QHash<QString, std::optional<Entry>> changed_;  // nullopt: removed
};
