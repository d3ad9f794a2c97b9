#pragma once
// Fills a knowledge base with applications and problems of realistic length: the same
// texts for the same seed, with markup, CR LF line breaks and text outside ASCII.
#include "platform/dao/Database.h"

#include <QString>

struct FillFigures {
    int applications = 0;
    int problems = 0;
    qint64 textCharacters = 0;
};

// The settings row (html directory htmlDir, ftp no, a cut-off long ago) and nApplications
// applications with nProblems problems each.
FillFigures FillKnowledgeBase(dao::Database &db, const QString &htmlDir, int nApplications, int nProblems,
                              unsigned seed);
