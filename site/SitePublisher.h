#pragma once
// What a generation run calls, when the ftp setting is yes, to publish the pages it wrote.
#include "site/RunValues.h"

#include <QString>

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
    // After a PublishSite that returned false: why, on one line (empty when unknown).
    virtual QString LastMessage() const { return QString(); }
};
