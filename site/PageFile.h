#pragma once
// One page file of a run. Its items gather in memory and reach the disk in one write when
// the page is closed, so a run costs one open, one write and one close per page and a
// page that fails half-way leaves any earlier file of that name as it was.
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
    bool IsOpen() const { return open_; }
    PageWriter &Writer() { return writer_; }
    // Writes the page to its file. Throws SiteError naming the path and the system's reason.
    void Close();
    // Drops an unfinished page without touching the disk.
    void Abandon();

private:
    QString path_;
    QByteArray bytes_;
    PageWriter writer_;
    bool open_ = false;
};
