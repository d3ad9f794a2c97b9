#pragma once
// The state of the site's search index as earlier versions kept it beside the index, in
// zoekindex/.stand. A run that finds one takes it over into the knowledge base once (so
// that the index goes on from the files in place, not rebuilt) and removes it.
#include "kb/SiteSearchRecord.h"

#include <QMap>
#include <QString>
#include <optional>

struct StandFileState {
    QString target;  // "" for the disk alone, else "<host> <ftpdirectory>"
    QStringList keys;
    QMap<QString, kb::SiteSearchFile> placed;
    kb::SiteSearchProblems problems;  // every problem of the index, and those the word parts still hold
};

// std::nullopt when the file is missing or not one this program wrote.
std::optional<StandFileState> ReadStandFile(const QString &path);
