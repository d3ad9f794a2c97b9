#pragma once
// One generation run ("&HTML"): a page for every problem saved after the cut-off date
// Verwerking, a page for every application that has problems, index.html; then, when the
// ftp setting is yes, publishing; then Verwerking becomes yesterday.
#include "platform/dao/Database.h"
#include "site/RunValues.h"
#include "site/SitePublisher.h"
#include "util/Feedback.h"

// The title of the run's warning box.
extern const QString kSiteWarningTitle;

// Runs on the calling (user-interface) thread and returns when the run, publishing
// included, is over. Reports through feedback: the busy pointer (on, and off again in
// every case), the status texts of the three phases, and on failure one warning that says
// what failed and where. Returns true only when the whole run succeeded: pages written,
// published when ftp is yes (publisher->PublishSite returned true) and Verwerking stored.
// On failure the pages finished so far stay, the ApplicatieDatum stamps made so far stay,
// nothing is published and Verwerking keeps its value.
//
// While a run is going (publishing handles events, so a second click can arrive),
// runValues.blnGenerating is true and a further call returns false at once, touching
// nothing and showing nothing.
bool GenerateWebSite(dao::Database &dbHelp, RunValues &runValues, Feedback &feedback, SitePublisher *publisher);
