/*
 * Keeps the rows of one target in memory: the constructor loads them, lookups answer from that
 * copy, and a change is made there at once and noted by file name. Flush carries the notes to the
 * database, so what changed since the last one is lost if the program ends first. The server is
 * not asked here; the caller tells what was stored or deleted.
 */
#include "publish/PublishedRecord.h"

#include "kb/Schema.h"
#include "platform/dao/Transaction.h"

#include <QDateTime>

PublishedRecord::PublishedRecord(dao::Database &db, const QString &target) : db_(db), target_(target)
{
    dao::InTransaction(db_, [&] {
        kb::EnsureAddition(db_, kb::Addition::Gepubliceerd);
        db_.Execute(QStringLiteral("DELETE FROM Gepubliceerd WHERE Doel <> ?"), {target_});
    });
    auto rs = db_.OpenRecordset(QStringLiteral("SELECT Bestand, Grootte, Sha256 FROM Gepubliceerd WHERE Doel = ?"),
                                {target_});
    while (!rs->Eof()) {
        entries_.insert(rs->Value(0).toString(), Entry{rs->Value(1).toLongLong(), rs->Value(2).toString()});
        rs->MoveNext();
    }
    rs->Close();
}

std::optional<PublishedRecord::Entry> PublishedRecord::Find(const QString &name) const
{
    const auto it = entries_.constFind(name);
    if (it == entries_.cend())
        return std::nullopt;
    return *it;
}

QSet<QString> PublishedRecord::Names() const
{
    return QSet<QString>(entries_.keyBegin(), entries_.keyEnd());
}

void PublishedRecord::Stored(const QString &name, qint64 size, const QString &sha256)
{
    entries_.insert(name, Entry{size, sha256});
    changed_.insert(name, Entry{size, sha256});
}

void PublishedRecord::Forget(const QString &name)
{
    if (!entries_.remove(name) && !changed_.contains(name))
        return;
    // Replaces a pending Stored of the same name, so that Flush sees only the latest state of each
    // file.
    changed_.insert(name, std::nullopt);
}

void PublishedRecord::Flush()
{
    if (changed_.isEmpty())
        return;
    dao::InTransaction(db_, [&] {
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        for (auto it = changed_.cbegin(); it != changed_.cend(); ++it) {
            // Deleting first serves new, changed and removed files alike: no second row for a
            // name, and a removal ends here.
            db_.Execute(QStringLiteral("DELETE FROM Gepubliceerd WHERE Doel = ? AND Bestand = ?"), {target_, it.key()});
            if (it.value())
                db_.Execute(QStringLiteral("INSERT INTO Gepubliceerd (Doel, Bestand, Grootte, Sha256, Tijd) "
                                           "VALUES (?, ?, ?, ?, ?)"),
                            {target_, it.key(), it.value()->size, it.value()->sha256, now});
        }
    });
    // Not reached when the transaction throws, so the notes stay for the next Flush.
    changed_.clear();
}
