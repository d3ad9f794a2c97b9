#pragma once
// Images put into a text and not yet saved. A paste or a drop gives the tag its number at
// once, but the image reaches the knowledge base only with the save of the text that shows
// it, in the same transaction: an unsaved paste leaves no row behind.
#include "kb/ImageData.h"
#include "platform/dao/Database.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <optional>

namespace kb {

class PendingImages {
public:
    // The number for the image's tag: the stored row's when the same bytes are stored or
    // waiting already, otherwise a new number, one past every stored and waiting one. The
    // image is kept either way, so a save can store it again if its row went meanwhile.
    // Throws dao::DaoError.
    int Add(dao::Database &db, const ImageData &image);
    // The waiting image of that number, for a preview before the save.
    const ImageData *Find(int id) const;
    bool IsEmpty() const { return images_.isEmpty(); }

    // Inside a save's transaction, before its texts are written: stores every waiting image
    // that texts show and the knowledge base lacks. An image whose number another copy of
    // the program took meanwhile is stored under the next free one (or found, when that
    // copy stored the same bytes), and texts are changed to match. The images stay here,
    // so that a text put back (undo) after a later removal stores them again.
    // Throws dao::DaoError.
    void StoreShown(dao::Database &db, QString &elaboration, QString &solution,
                    const QDate &today = QDate::currentDate());

private:
    QMap<int, ImageData> images_;
};

}  // namespace kb
