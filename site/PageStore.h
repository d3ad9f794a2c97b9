#pragma once
// Puts whole pages on disk. A page on disk is always the old one or the new one, whatever
// stops the run (a kill, a full disk): a new page gets its name only once it is whole, and
// an old page is replaced by renaming a whole temporary file over it. An old page that
// differs from the new one only in the credit footer's time is left as it is: writing it
// would change nothing but that time.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>
#include <sys/types.h>

class PageStore {
public:
    // Puts page at path. mayExist false: the caller knows of no file there (it may still
    // have come meanwhile). Throws SiteError naming the path and the system's reason in
    // Dutch; the old page then stays as it was. One store is used by one thread at a time.
    void Store(const QString &path, const QByteArray &page, bool mayExist = true);

    // Removes from directory the temporary files of pages that a run of this program, no
    // longer running, left unfinished (it was killed while writing them), and gives the
    // names of the other entries there. False when the directory cannot be read.
    static bool TidyFolder(const QString &directory, QSet<QString> *names);
    // Whether name is that of a page's temporary file, of any writer.
    static bool IsTemporaryName(const QString &name);

private:
    enum class OldPage { None, Same, Different };
    OldPage LookAtOldPage(const QByteArray &finalName, const QByteArray &page);
    enum class Unnamed { Linked, NameTaken, NotHere };
    // NotHere when the system cannot make a file without a name here; throws when the
    // bytes cannot be written.
    Unnamed WriteUnnamed(const QString &path, const QByteArray &finalName, const QByteArray &page);
    void ReplaceThroughTemporary(const QString &path, const QByteArray &finalName, const QByteArray &page);

    QByteArray old_;              // the page on disk, read to compare; its memory is reused
    std::optional<mode_t> mode_;  // of the page being replaced
};
