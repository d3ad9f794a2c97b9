#pragma once
// What the html directory holds, as a run needs to know it. Listing a folder of tens of
// thousands of pages costs more than a run that makes a few of them, so a large folder is
// listed only after a run that was cut short (its marker is still there): that listing is
// also what finds the temporary files such a run left. Otherwise each name is asked for
// when it matters.
#include <QByteArray>
#include <QSet>
#include <QString>

class LocalPages {
public:
    LocalPages() = default;
    LocalPages(const LocalPages &) = delete;
    LocalPages &operator=(const LocalPages &) = delete;
    ~LocalPages() { End(); }

    // Looks at directory (ending in '/') and sets the marker of a run under way.
    void Begin(const QString &directory);
    // The run's pages are all on disk (or abandoned whole): the marker goes, unless the
    // folder still holds another writer's temporary files.
    void End();

    // False when the folder could not be read: nothing is known of it.
    bool Readable() const { return readable_; }
    // Whether the folder lists fileName; unlisted, whether it is there now.
    bool Holds(const QString &fileName) const;
    // False only when fileName is known to be absent.
    bool MayHold(const QString &fileName) const;
    bool Listed() const { return listed_; }

    // Above this size (in bytes, as the system gives it for a directory) a folder is not
    // listed unless a cut-short run calls for it.
    static constexpr qint64 kListedUpTo = 128 * 1024;
    static const char kMarker[];

private:
    QString directory_;
    QSet<QString> names_;
    QByteArray marker_;
    bool readable_ = false;
    bool listed_ = false;
    bool keepMarker_ = false;  // temporaries of another writer are still there
};
