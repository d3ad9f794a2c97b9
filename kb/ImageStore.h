#pragma once
// The images of the knowledge base, in the table Afbeelding (an addition, kb::Addition::
// Afbeelding): one row per distinct image, its bytes in Gegevens. The rows are never
// changed; the same bytes are one row, found by Sha256.
#include "kb/ImageData.h"
#include "platform/dao/Database.h"

#include <QDate>
#include <QSet>
#include <optional>

namespace kb {

// True when the knowledge base has the table (something stored an image once).
bool HasImageTable(dao::Database &db);
// Makes the tables when they are missing. Throws dao::DaoError.
void EnsureImageTables(dao::Database &db);

// The id of the row holding these bytes, when one does.
std::optional<int> FindImage(dao::Database &db, const QString &sha256);
// Stores the image under wantedId when that id is free, otherwise one past every stored id
// and past above, and returns the id. Call inside a transaction. Throws dao::DaoError.
int StoreImage(dao::Database &db, const ImageData &image, int wantedId, int above = 0,
               const QDate &today = QDate::currentDate());
// The highest id stored, 0 for none (or no table).
int HighestImageId(dao::Database &db);

struct StoredImage {
    int id = 0;
    ImageKind kind = ImageKind::Png;
    QString sha256;
    QByteArray bytes;  // empty when read without them
};
// One image, with its bytes or without; std::nullopt when there is no such row or its
// Soort is none of png, jpeg, gif. Throws dao::DaoError.
std::optional<StoredImage> ReadImage(dao::Database &db, int id, bool withBytes = true);
// Every stored id. Empty without the table.
QSet<int> StoredImageIds(dao::Database &db);
void DeleteImage(dao::Database &db, int id);

// The images the current problems show (title, elaboration or solution).
QSet<int> ImagesInProblems(dao::Database &db);
// The images the kept versions of problems show (table ProbleemVersie, when there is one):
// restoring such a version brings its images back, so their rows must stay.
QSet<int> ImagesInVersions(dao::Database &db);

}  // namespace kb
