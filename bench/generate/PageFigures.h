#pragma once
// Full generation runs beside `cp -r` of the same pages, alternated round by round so that
// a busy machine disturbs both alike: into an empty folder, over an existing site with the
// same pages, and over an existing site whose every page changed. Prints medians.
#include "platform/dao/Database.h"

#include <QString>
#include <vector>

int MeasurePages(const QString &programDir, int rounds);

// The next run makes every application page: a full run, not one of the changed pages.
void ForgetPageRecord(dao::Database &db);

// The middle value (the mean of the middle two for an even count).
double Median(std::vector<double> values);
