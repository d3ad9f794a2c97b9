/*
 * Keeps images as rows of one table and gathers the ids of the images that texts refer to.
 * StoreImage makes the table when it is missing, while the lookups treat a missing table as one
 * without images. ImagesInProblems and ImagesInVersions share one path: a statement that picks the
 * rows mentioning the folder, whose texts ImageRefs then parses. An image is in use when either of
 * the two sets holds its id, so both must be asked before a row is deleted.
 */
#include "kb/ImageStore.h"

#include "kb/Schema.h"

namespace kb {
namespace {

const QString kTable = QStringLiteral("Afbeelding");

// The images shown by the rows of a statement whose columns are texts.
void CollectRefs(dao::Database &db, const QString &statement, QSet<int> &ids)
{
    // A NULL text reads as an empty string and gives no ids.
    auto rs = db.OpenRecordset(statement);
    const int columns = rs->FieldCount();
    for (; !rs->Eof(); rs->MoveNext())
        for (int i = 0; i < columns; ++i)
            for (int id : ImageRefs(rs->Value(i).toString()))
                ids.insert(id);
    rs->Close();
}

// Only rows that mention the folder are read and parsed: a large knowledge base with a few
// images costs one scan by the engine.
QString TextsMentioningImages(dao::Database &db, const QString &table, const QStringList &columns)
{
    // SQLite's LIKE ignores the case of ASCII letters; PostgreSQL's does not, and takes no
    // nondeterministic collation (the problem texts' nocase).
    const QString condition = db.EngineKind() == dao::Engine::Postgres ? QStringLiteral("lower(%1) COLLATE \"C\" LIKE '%afb/%'")
                                                                        : QStringLiteral("%1 LIKE '%afb/%'");
    // One matching column brings in the whole row, also when the others are NULL. The condition is
    // wider than ImageRefs, which has the last word: a text that merely mentions afb/ is read but
    // gives no id.
    QStringList conditions;
    for (const QString &column : columns)
        conditions << condition.arg(column);
    // One arg call fills all three places, so the percent signs of the LIKE patterns are not taken
    // for places to fill.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
        .arg(columns.join(QLatin1String(", ")), table, conditions.join(QLatin1String(" OR ")));
}

}  // namespace

bool HasImageTable(dao::Database &db)
{
    return db.Table(kTable) != nullptr;
}

void EnsureImageTables(dao::Database &db)
{
    EnsureAddition(db, Addition::Afbeelding);
    // Another copy of the program may have made them since this connection read the catalogue.
    if (!HasImageTable(db))
        db.ReloadCatalogue();
}

std::optional<int> FindImage(dao::Database &db, const QString &sha256)
{
    if (!HasImageTable(db))
        return std::nullopt;
    // Should several rows hold the same hash, the lowest id is the answer, whatever order the
    // engine reads them in.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT AfbeeldingID FROM Afbeelding WHERE Sha256 = ? ORDER BY AfbeeldingID"),
                               {sha256});
    std::optional<int> id;
    if (!rs->Eof())
        id = rs->Value(0).toInt();
    rs->Close();
    return id;
}

int HighestImageId(dao::Database &db)
{
    if (!HasImageTable(db))
        return 0;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT max(AfbeeldingID) FROM Afbeelding"));
    // On an empty table max still gives one row, holding NULL, which toInt turns into 0.
    const int highest = rs->Eof() ? 0 : rs->Value(0).toInt();
    rs->Close();
    return highest;
}

int StoreImage(dao::Database &db, const ImageData &image, int wantedId, int above, const QDate &today)
{
    EnsureImageTables(db);
    // The id is always given: a tag already carries it, and both engines then agree on it.
    const auto taken = [&db](int candidate) {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT 1 FROM Afbeelding WHERE AfbeeldingID = ?"), {candidate});
        const bool found = !rs->Eof();
        rs->Close();
        return found;
    };
    // With 15 as the highest id stored, a free wantedId of 12 is used as it is; when 12 is taken,
    // above = 20 gives 21 and above = 0 gives 16. The transaction has to span this choice and the
    // INSERT. The hash is not looked up here: a caller that wants one row per image asks FindImage
    // first.
    const int id = wantedId >= 1 && !taken(wantedId) ? wantedId : std::max(HighestImageId(db), above) + 1;
    db.Execute(QStringLiteral("INSERT INTO Afbeelding (AfbeeldingID, Soort, Breedte, Hoogte, Gegevens, Sha256, Datum)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {id, KindName(image.kind), image.width, image.height, image.bytes, image.sha256,
                today.toString(Qt::ISODate)});
    return id;
}

std::optional<StoredImage> ReadImage(dao::Database &db, int id, bool withBytes)
{
    if (!HasImageTable(db))
        return std::nullopt;
    // Without bytes the column Gegevens is left out of the statement, so a caller that needs only
    // the kind or the hash does not fetch the image itself.
    auto rs = db.OpenRecordset(withBytes ? QStringLiteral("SELECT Soort, Sha256, Gegevens FROM Afbeelding WHERE AfbeeldingID = ?")
                                         : QStringLiteral("SELECT Soort, Sha256 FROM Afbeelding WHERE AfbeeldingID = ?"),
                               {id});
    std::optional<StoredImage> image;
    StoredImage row;
    // The result is set only once Soort is recognised; until then row is a draft, so an unknown
    // kind gives std::nullopt and not a half-filled image. Spaces and capitals around the stored
    // word are forgiven, as KindFromName compares exactly.
    if (!rs->Eof() && KindFromName(rs->Value(0).toString().trimmed().toLower(), &row.kind)) {
        row.id = id;
        row.sha256 = rs->Value(1).toString();
        if (withBytes)
            row.bytes = rs->Value(2).toByteArray();
        image = row;
    }
    rs->Close();
    return image;
}

QSet<int> StoredImageIds(dao::Database &db)
{
    QSet<int> ids;
    if (!HasImageTable(db))
        return ids;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT AfbeeldingID FROM Afbeelding"));
    for (; !rs->Eof(); rs->MoveNext())
        ids.insert(rs->Value(0).toInt());
    rs->Close();
    return ids;
}

void DeleteImage(dao::Database &db, int id)
{
    db.Execute(QStringLiteral("DELETE FROM Afbeelding WHERE AfbeeldingID = ?"), {id});
}

QSet<int> ImagesInProblems(dao::Database &db)
{
    QSet<int> ids;
    CollectRefs(db,
                TextsMentioningImages(db, QStringLiteral("Probleem"),
                                      {QStringLiteral("Probleem"), QStringLiteral("Uitwerking"), QStringLiteral("Oplossing")}),
                ids);
    return ids;
}

QSet<int> ImagesInVersions(dao::Database &db)
{
    QSet<int> ids;
    const dao::TableInfo *versions = db.Table(QStringLiteral("ProbleemVersie"));
    if (!versions)
        return ids;
    // Only columns the table really has are asked for, in the catalogue's spelling, since a name
    // it lacks would make the statement fail. With none of them there is nothing to select.
    QStringList columns;
    for (const dao::ColumnInfo &column : versions->columns)
        for (const char *text : {"Probleem", "Uitwerking", "Oplossing"})
            if (column.name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
                columns << column.name;
    if (!columns.isEmpty())
        CollectRefs(db, TextsMentioningImages(db, versions->name, columns), ids);
    return ids;
}

}  // namespace kb
