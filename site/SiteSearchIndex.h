#pragma once
// The search index of a site with search, kept up to date by every run.
//
// The index covers every problem that has a page. A run learns the words of the problems
// whose pages it writes; those of the others come from the run before, kept beside the
// index in zoekindex/.stand (not published), or, when that is missing, from the knowledge
// base. The word parts are rebuilt only when the problems whose words changed since the
// last rebuild grow past a fiftieth of all (or when the parts are not in place); until
// then the changes go in small change parts. So a run that changed a few problems
// rewrites a handful of index files, not all.
//
// A file is written, and listed for publishing as "zoekindex/<name>", only when its
// content differs from what is in place: on the disk, or with ftp on, on the server as far
// as the last published run put it there.
#include "site/RunObserver.h"
#include "site/SearchIndexParts.h"

#include <QMap>
#include <QSet>
#include <QString>

class SiteRun;

class SiteSearchIndex : public RunObserver {
public:
    // htmlDir ends in a separator; target names where the files go ("" for the disk only, or
    // the server and directory they are published to).
    SiteSearchIndex(const QString &htmlDir, const QString &target);

    void ProblemPageWritten(int ProbleemID, int ApplicatieID, const QString &title, const QString &uitwerking,
                            const QString &oplossing) override;
    void ProblemListed(int ApplicatieID, const QString &applicatieNaam, int ProbleemID, const QString &title) override;

    // After the application pages: writes the index files that changed and lists them.
    // Throws SiteError when a file cannot be written.
    void WriteIndex(SiteRun &run);
    // After a run that succeeded (and published, with ftp on): remembers what is in place now.
    void Commit();
    // After WriteIndex: every file the index consists of now, as "zoekindex/<name>", whether
    // this run wrote it or found it in place. Parts of an older index are not among them.
    const QSet<QString> &Files() const { return files_; }

    // What the last WriteIndex did, for the benchmark.
    int FilesWritten() const { return filesWritten_; }
    qint64 BytesWritten() const { return bytesWritten_; }
    qint64 IndexBytes() const { return indexBytes_; }
    bool Rebuilt() const { return rebuilt_; }

    // The folder of the index in the site, and the file that keeps its state.
    static QString Folder() { return QStringLiteral("zoekindex/"); }
    static QString StateFileName() { return QStringLiteral(".stand"); }

private:
    struct Placed {
        quint64 digest = 0;
        qint64 size = 0;
    };
    struct State {
        QString target;
        QStringList keys;              // of the word parts
        QMap<int, quint64> base;       // the problems the word parts hold, with their digests
        QMap<QString, Placed> placed;  // files in place
        IndexedProblems problems;      // words of every problem after the last run
    };
    bool LoadState();
    void SaveState() const;
    void FetchMissingWords(SiteRun &run, const QVector<int> &missing);
    bool InPlace(const QString &name, quint64 digest, qint64 size) const;

    QString htmlDir_;
    QString target_;
    State state_;
    IndexedProblems current_;
    QMap<int, QString> applications_;
    QSet<int> written_;  // problems whose words this run read
    QMap<QString, Placed> pending_;
    QSet<QString> files_;
    int filesWritten_ = 0;
    qint64 bytesWritten_ = 0;
    qint64 indexBytes_ = 0;
    bool rebuilt_ = false;
};
