#pragma once
// The search index of a site with search, kept up to date by every run.
//
// The index covers every problem that has a page. A run learns the words of the problems
// whose pages it writes; those of the others come from the knowledge base's record of the
// index (kb/SiteSearchRecord), or, for a problem the record lacks, from its texts. The word
// parts are rebuilt only when the problems whose words changed since the last rebuild grow
// past a fiftieth of all (or when the parts are not in place); until then the changes go in
// small change parts. So a run that changed a few problems reads and writes the record's
// rows of those problems and a handful of index files, not all.
//
// A file is written, and listed for publishing as "zoekindex/<name>", only when its
// content differs from what is in place: on the disk, or with ftp on, on the server as far
// as the last published run put it there and this run's listing shows. While a run has written files that the record
// does not know yet, zoekindex/.bezig says so: a run that finds it trusts no file in place.
// Without the record (a knowledge base that may not get its tables) the index is built
// whole every run.
#include "kb/SiteSearchRecord.h"
#include "site/ListedProblems.h"
#include "site/RunObserver.h"
#include "site/SearchIndexParts.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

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

    // The folder of the index in the site, the file that earlier versions kept its state in,
    // and the mark of files written that the record does not know yet.
    static QString Folder() { return QStringLiteral("zoekindex/"); }
    static QString StateFileName() { return QStringLiteral(".stand"); }
    static QString BusyFileName() { return QStringLiteral(".bezig"); }

private:
    using Rows = std::map<int, std::optional<kb::SiteSearchProblem>>;

    void LoadState(SiteRun &run);
    bool IsListed(int id) const;
    // The digest of a listed problem's words now; none for a problem not listed.
    std::optional<quint64> Now(int id) const;
    IndexedProblem WordsNow(int id) const;
    // The words of every problem of present, read where this run did not learn them.
    IndexedProblems WordsOf(SiteRun &run, const QVector<int> &present);
    void FetchMissingWords(SiteRun &run, const QVector<int> &ids);
    Rows FinalRows() const;
    IndexFiles TitleFiles(SiteRun &run, const QVector<int> &present);
    // Whether the title file of present[start, end) (block number) is the one in place,
    // known without its titles: none of its problems is on a page this run made, and the
    // block holds the problems the index held.
    bool KeptTitleBlock(int number, const QVector<int> &present, qsizetype start, qsizetype end) const;
    bool InPlace(const QString &name) const;
    void WriteFiles(SiteRun &run, const IndexFiles &files);

    QString htmlDir_;
    QString target_;
    QString doel_;  // target as the record names it
    dao::Database *db_ = nullptr;
    bool recordUsable_ = false;
    bool takenOver_ = false;    // from .stand: every row is written at the commit
    bool headerKnown_ = false;  // the record is of this target
    bool replaceFiles_ = false;
    bool trusted_ = true;       // no run stopped between its writes and its commit
    QSet<QString> onDisk_;      // in zoekindex/ when the run began
    std::optional<QSet<QString>> onServer_;  // with ftp: in zoekindex/ there, when this run listed it
    kb::SiteSearchHeader header_;
    QMap<QString, kb::SiteSearchFile> placed_;
    kb::SiteSearchProblems rows_;  // the record's rows that were read
    IndexedProblems learnt_;       // words of the problems this run wrote, or read from their texts
    ListedProblems listed_;
    QVector<int> candidates_;      // the problems whose rows this run may change
    QByteArray presentBitmap_;
    QMap<QString, quint64> titleSources_;
    Rows final_;                   // rows to write at the commit
    QMap<QString, kb::SiteSearchFile> pending_;
    QSet<QString> files_;
    int filesWritten_ = 0;
    qint64 bytesWritten_ = 0;
    qint64 indexBytes_ = 0;
    bool rebuilt_ = false;
    bool busyMarked_ = false;
};
