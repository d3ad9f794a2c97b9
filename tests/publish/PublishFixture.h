#pragma once
// One publishing set-up for a test: a program directory with its log, an html directory
// with pages, the driver and a recording status line.
#include "publish/modHelpQEN.h"
#include "site/RunValues.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeenCore.h"

#include <QMap>
#include <QSet>
#include <memory>

struct PublishFixture {
    PublishFixture();

    // Writes a page of the given size into the html directory and lists it.
    QByteArray AddPage(const QString &name, int size);
    QString HtmlPath(const QString &name) const { return runValues.strHtmlDir + name; }
    bool LocalExists(const QString &name) const;
    QString Log() const;

    TempProgramDir programDir{false};
    ClassAlgemeenCore objAlgemeen;
    modHelpQEN publisher;
    RecordingFeedback feedback;
    RunValues runValues;
    QMap<QString, QByteArray> pages;
};

// "PORT 127,0,0,1,p1,p2" becomes "PORT 127,0,0,1,*": the port is any free one.
QStringList WithoutPortNumbers(const QStringList &transcript);

// Links in the .html pages of dir to files that dir does not hold, as "page -> target":
// every href, src and form action (addresses with a scheme, and those from the server's root, left
// out), and, when the site has its search, every file of zoekindex/ that its script would
// load (the parts delen.js and wijzigingen.js name, the titles of every problem page).
QStringList DeadLinks(const QString &dir);
// The files of dir and its folders, as "name" or "folder/name".
QSet<QString> FilesIn(const QString &dir);
// The files of dir that a reader can reach from index.html through those same links.
QSet<QString> ReachedFiles(const QString &dir);
