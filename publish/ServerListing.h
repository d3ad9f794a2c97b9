#pragma once
// What the server holds, asked on a logged-on session: one listing per folder and run
// (MLSD where the server offers it, else NLST), a file's size (SIZE), and, after a refused
// DELE, whether the file is still there.
#include "publish/FtpListing.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class modFTP;

class ServerListing {
public:
    explicit ServerListing(modFTP &ftp) : ftp_(ftp) {}

    // The files of a folder of the current directory ("" for the directory itself), listed
    // once and then remembered; a folder the server does not have holds nothing.
    // std::nullopt when the listing failed.
    std::optional<FtpListing::Files> Folder(const QString &folder);
    // The size of a file as the server tells it now; std::nullopt when it does not.
    std::optional<qint64> Size(const QString &name);
    // Asked afresh, with the first of MLST, SIZE, MDTM or a listing the server offers;
    // std::nullopt when it cannot be told.
    std::optional<bool> StillThere(const QString &name);
    // True when this run's listing of the file's folder was made and lacks it.
    bool KnownAbsent(const QString &name) const;
    // True when this run's listing of the file's folder was made and shows it.
    bool KnownPresent(const QString &name) const;
    // Whether its session can still ask the server.
    bool Connected() const;
    // The files of a folder listed afresh. When that fails, what the last listing showed
    // stays known: a page the server held is not taken for new.
    std::optional<FtpListing::Files> Relist(const QString &folder);
    // The sizes the server lists now for these names ("folder/name"), each folder listed
    // afresh once; -1 where the listing tells no size, no entry where it lacks the name. A
    // folder whose listing fails is asked SIZE for each of its names instead.
    //
    // A server without MLSD lists its folder by LIST instead. Its lines are only read in
    // the ls -l form (FtpListing::ReadList), and only a line that shows exactly the size
    // expected (the bytes sent under that name) counts: a name whose line is missing, reads
    // otherwise or shows another size is asked SIZE, which decides as it would after the
    // store.
    QHash<QString, qint64> ListedSizes(const QStringList &names, const QHash<QString, qint64> &expected);
    // Whether one listing after these pages' stores costs less than a SIZE for each: not
    // for fewer pages than the listing's own round trips, nor for a handful of pages in a
    // folder of thousands, whose listing sends every name; by LIST not after a LIST of this
    // run proved none.
    bool WorthListing(const QStringList &names) const;
    // Whether the server can be listed with sizes at all (MLSD, or LIST with SIZE behind it).
    bool ListsSizes() const;
    // Empty when listed shows remote (the name a page went up under) with the bytes sent;
    // else why the page counts as not stored.
    static QString Shortfall(const QHash<QString, qint64> &listed, const QString &remote, const QString &name,
                             qint64 sent);
    // Forgets what was listed: the next Folder lists again.
    void Clear()
    {
        folders_.clear();
        listProvesNothing_ = false;
    }

private:
    // refusedIsEmpty: a 550 or 450 means a folder that is empty or not there.
    std::optional<FtpListing::Files> List(const QString &folder, bool refusedIsEmpty = true);
    std::optional<FtpListing::Files> ListLong(const QString &folder);
    // Sends a listing command for folder (none: the current one); true once it succeeded.
    bool Ask(const QString &word, const QString &folder);
    bool Machine() const;
    void SizeEach(const QStringList &names, QHash<QString, qint64> *listed);
    void ProveByList(const QString &folder, const QStringList &names, const QHash<QString, qint64> &expected,
                     QHash<QString, qint64> *listed);

    modFTP &ftp_;
    QHash<QString, FtpListing::Files> folders_;
    bool listProvesNothing_ = false;  // a LIST of this run proved none of its pages
    bool mlsdRefused_ = false;        // the server names MLST among its features, yet refuses MLSD
    bool mlstRefused_ = false;        // ... or MLST
};
