#include "kb/PendingImages.h"

#include "kb/ImageStore.h"

namespace kb {

int PendingImages::Add(dao::Database &db, const ImageData &image)
{
    // A stored row wins over a waiting number: that number may since be another image's.
    // Kept here as well: a run may retire the row, no text showing it, before the save.
    if (const std::optional<int> stored = FindImage(db, image.sha256)) {
        images_.insert(*stored, image);
        return *stored;
    }
    for (auto it = images_.cbegin(); it != images_.cend(); ++it)
        if (it->sha256 == image.sha256)
            return it.key();
    const int waiting = images_.isEmpty() ? 0 : images_.lastKey();
    const int id = std::max(HighestImageId(db), waiting) + 1;
    images_.insert(id, image);
    return id;
}

const ImageData *PendingImages::Find(int id) const
{
    const auto it = images_.constFind(id);
    return it == images_.cend() ? nullptr : &*it;
}

void PendingImages::StoreShown(dao::Database &db, QString &elaboration, QString &solution, const QDate &today)
{
    if (images_.isEmpty())
        return;
    EnsureImageTables(db);
    QVector<int> shown = ImageRefs(elaboration);
    for (int id : ImageRefs(solution))
        if (!shown.contains(id))
            shown << id;
    for (int id : shown) {
        if (!images_.contains(id))
            continue;
        const ImageData image = images_.value(id);
        const std::optional<StoredImage> stored = ReadImage(db, id, false);
        if (stored && stored->sha256 == image.sha256)
            continue;
        int storedAs = FindImage(db, image.sha256).value_or(0);
        // A new number lies past every waiting one, so no other tag of these texts has it.
        if (!storedAs)
            storedAs = StoreImage(db, image, id, images_.lastKey(), today);
        if (storedAs != id) {
            elaboration = RenumberImage(elaboration, id, storedAs);
            solution = RenumberImage(solution, id, storedAs);
            images_.insert(storedAs, image);
        }
    }
}

}  // namespace kb
