#pragma once
// One page file of a run. Its items gather in memory and reach the disk in one write when
// the page is closed, whole (PageStore): by this thread, or handed to the run's writers.
#include "site/PageStore.h"
#include "site/PageWriter.h"

#include <QByteArray>
#include <QString>

class PageWrites;

class PageFile {
public:
    // writes: the writers that take the page at Close; without them Close writes it itself.
    explicit PageFile(PageWrites *writes = nullptr) : writer_(bytes_), writes_(writes) {}
    PageFile(const PageFile &) = delete;
    PageFile &operator=(const PageFile &) = delete;

    // Starts the page that will replace whatever lies at path. mayExist false: no file is
    // known to lie there.
    void Create(const QString &path, bool mayExist = true);
    PageWriter &Writer() { return writer_; }
    // Writes the page to its file, or hands it to the writers. Throws SiteError naming the
    // path and the system's reason in Dutch (with writers: of an earlier page that failed);
    // the old page then stays as it was.
    void Close();
    // Drops an unfinished page without touching the disk.
    void Abandon();

private:
    QString path_;
    QByteArray bytes_;
    PageWriter writer_;
    PageWrites *writes_;
    PageStore store_;
    bool mayExist_ = true;
    bool open_ = false;
};
