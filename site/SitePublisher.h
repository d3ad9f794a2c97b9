#pragma once
// What a generation run calls, when the ftp setting is yes, to publish the pages it wrote.
#include "site/RunValues.h"

#include <QSet>
#include <QString>
#include <optional>

class Feedback;
namespace dao {
class Database;
}

class SitePublisher {
public:
    virtual ~SitePublisher() = default;
    // Publishes runValues.astrUploadFiles from strHtmlDir to the server. Returns true only
    // when every page was published, so that the run may move its cut-off date forward.
    virtual bool PublishSite(RunValues &runValues, Feedback &feedback) = 0;
    // The run's knowledge base, handed over just before PublishSite, for a publisher that
    // keeps settings of its own there.
    virtual void UseKnowledgeBase(dao::Database &) {}
    // The program is ending during PublishSite (called from inside its waits): the
    // transfer in progress fails, the rest is not tried, and PublishSite returns false soon.
    virtual void StopPublishing() {}
    // Before the pages are made: the names of the files in the remote directory, so that the
    // run also makes the problem pages the server lacks, and those of the folders an earlier
    // run sent files to (afb/, zoekindex/) as "folder/name". std::nullopt when not known.
    virtual std::optional<QSet<QString>> PagesOnServer(RunValues &, Feedback &) { return std::nullopt; }
    // After PagesOnServer: the files an earlier run put in that directory, as far as the
    // publisher keeps a record of them. A run deletes those it no longer makes, and no other.
    virtual QSet<QString> RecordedFiles() const { return {}; }
    // After a PublishSite that returned false: why, on one line (empty when unknown).
    virtual QString LastMessage() const { return QString(); }
};
