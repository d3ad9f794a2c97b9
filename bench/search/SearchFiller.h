#pragma once
// Fills a knowledge base for timing search: a vocabulary of thousands of words whose use
// falls off as in real texts (a few very common, most rare), with markup, references and
// text outside ASCII; the same texts for the same seed.
#include "platform/dao/Database.h"

#include <QString>
#include <QStringList>

struct SearchFill {
    int problems = 0;
    qint64 textBytes = 0;
    QString bigApplication;   // the application with bigCount problems
    int bigCount = 0;
    QStringList vocabulary;   // most used first
};

// nProblems problems of 0.5-5 KB over nApplications applications, of which one holds
// bigCount problems and the others share the rest.
SearchFill FillForSearch(dao::Database &db, int nApplications, int nProblems, int bigCount, unsigned seed);
