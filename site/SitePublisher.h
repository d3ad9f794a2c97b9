#pragma once
// What a generation run calls, when the ftp setting is yes, to publish the pages it wrote.
#include "site/RunValues.h"

class Feedback;

class SitePublisher {
public:
    virtual ~SitePublisher() = default;
    // Publishes runValues.astrUploadFiles from strHtmlDir to the server. Returns true only
    // when every page was published, so that the run may move its cut-off date forward.
    virtual bool PublishSite(RunValues &runValues, Feedback &feedback) = 0;
    // The program is ending during PublishSite (called from inside its waits): the
    // transfer in progress fails, the rest is not tried, and PublishSite returns false soon.
    virtual void StopPublishing() {}
};
