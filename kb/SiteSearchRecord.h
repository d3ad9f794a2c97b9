#pragma once
// What the site's search index of the last finished run was made from (the tables ZoekSite,
// ZoekSiteProbleem and ZoekSiteBestand), so that a run reads the rows of the problems it
// wrote or that changed since the word parts were built, and writes only those that change.
#include "platform/dao/Database.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <map>
#include <optional>

namespace kb {

struct SiteSearchHeader {
    QString doel;         // where the index went: "ftp <host> <dir>" or "map <htmldirectory>"
    QStringList keys;     // of the word parts
    QByteArray problems;  // bitmap of the problems the index holds, bit n of byte n / 8
};

struct SiteSearchProblem {
    std::optional<quint64> stand;  // digest of the words now; none: the problem is gone
    std::optional<quint64> basis;  // digest the word parts hold; none: they do not hold it
    bool hasWords = false;         // words read (or set)
    QByteArray words;
    QByteArray titleWords;

    bool Changed() const { return stand != basis; }
};

struct SiteSearchFile {
    quint64 digest = 0;
    qint64 size = 0;
    quint64 source = 0;  // a digest of what the file was made from, where the index keeps one
};

using SiteSearchProblems = std::map<int, SiteSearchProblem>;

class SiteSearchRecord {
public:
    explicit SiteSearchRecord(dao::Database &db) : db_(db) {}

    // Makes the tables when missing. False when they cannot be made or read (an older file
    // opened by a role that may not change it): the index is then built whole every run.
    bool Prepare();

    std::optional<SiteSearchHeader> ReadHeader();
    QMap<QString, SiteSearchFile> ReadFiles();
    // The problems whose words the word parts have wrong, with their words.
    void ReadChanged(SiteSearchProblems &into);
    // The rows of ids not in into yet (or there without the words asked for); with their
    // words when words is true.
    void ReadProblems(const QVector<int> &ids, bool words, SiteSearchProblems &into);

    // Writes, in one transaction: the header, the rows of problems (none: the row goes), and
    // the files (none: the row goes). replaceProblems, replaceFiles: every row there was
    // goes first.
    void Write(const SiteSearchHeader &header, const std::map<int, std::optional<SiteSearchProblem>> &problems,
               const QMap<QString, std::optional<SiteSearchFile>> &files, bool replaceProblems, bool replaceFiles);

    static QByteArray DigestText(quint64 digest);
    static std::optional<quint64> DigestValue(const QVariant &text);

private:
    void Take(dao::Recordset &rs, bool words, SiteSearchProblems &into);
    dao::Database &db_;
};

}  // namespace kb
