#pragma once
// One page file of a run. Its items gather in memory and reach the disk in one write when
// the page is closed, into a temporary file that replaces the old page only when it is
// complete: a page on disk is always the old one or the new one, whatever stops the run.
#include "site/PageWriter.h"

#include <QByteArray>
#include <QString>

class PageFile {
public:
    PageFile() : writer_(bytes_) {}
    PageFile(const PageFile &) = delete;
    PageFile &operator=(const PageFile &) = delete;

    // Starts the page that will replace whatever lies at path.
    void Create(const QString &path);
    PageWriter &Writer() { return writer_; }
    // Writes the page to its file. Throws SiteError naming the path and the system's reason
    // in Dutch; the old page then stays as it was.
    void Close();
    // Drops an unfinished page without touching the disk.
    void Abandon();
    // Removes from directory the temporary files of pages that a run of this program, no
    // longer running, left unfinished (it was killed while writing them).
    static void RemoveUnfinished(const QString &directory);

private:
    QString path_;
    QByteArray bytes_;
    PageWriter writer_;
    bool open_ = false;
};
