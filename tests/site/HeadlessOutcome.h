#pragma once
// One headless run of helpqen inside the test process: its exit status and the lines it
// wrote to standard output and standard error.
#include "app/headless/HeadlessRun.h"

#include <QStringList>

struct HeadlessOutcome {
    int status = -1;
    QStringList out;
    QStringList err;
};

HeadlessOutcome RunHeadlessOutcome(const QString &programDir, const QStringList &arguments,
                                   const PublisherFactory &factory = {});
