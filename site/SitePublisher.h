#pragma once
// What a generation run calls, when the ftp setting is yes, to publish the pages it wrote.
#include "site/RunValues.h"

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
};
