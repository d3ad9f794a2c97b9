#pragma once
// What a publishing run sends, and in which order. A page the server lists, and whose
// bytes (without the credit time line) are what the record says it holds, is not sent
// again. The rest goes up so that a reader who follows a new link finds its page there
// already: images, then problem pages in the order their application pages list them,
// then application pages, the other files, and index.html last.
#include "site/UploadFileList.h"

#include <QHash>
#include <QString>
#include <QStringList>

class PublishedRecord;
class ServerListing;

struct SendPlan {
    struct Page {
        qint64 size = 0;
        QString sha256;  // PageDigest::Sha256Hex of the local file
    };
    QStringList send;
    QStringList unchanged;
    QHash<QString, Page> pages;  // by name, for every local file that could be read

    // send cut where the kind of page changes (images, problem pages, application pages,
    // the rest, index.html): each phase ends before the next begins.
    QList<QStringList> Phases() const;
};

// Reads the local files in htmlDir. With a record (and the server's listing) the unchanged
// pages are left out; without one every page is sent.
SendPlan PlanSending(const UploadFileList &files, const QString &htmlDir, const PublishedRecord *record,
                     ServerListing &listing);
