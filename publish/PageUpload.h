#pragma once
// Storing pages on one logged-on session. Without the new connection settings a page goes
// up as STOR under its own name, as always. With them (a Verbinding row) a page the server
// already holds goes up under a temporary name in the same folder and is renamed over the
// old one (RNFR, RNTO) once proven, so the server never holds half a page under the page's
// name; a server that refuses the rename gets the direct store from then on, said once in
// the log.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class ClassAlgemeenCore;
class ServerListing;
class modFTP;

class PageUpload {
public:
    PageUpload(modFTP &ftp, ClassAlgemeenCore &objAlgemeen, bool temporaryNames, const ServerListing &listing)
        : ftp_(ftp), objAlgemeen_(objAlgemeen), temporaryNames_(temporaryNames), listing_(listing)
    {
    }

    struct Hooks {
        std::function<void(const QString &)> starting;  // before a page goes out
        std::function<void(const QString &)> proven;    // the server holds it under its name
        std::function<void(const QString &, const QString &)> failed;  // with why
    };
    // Stores the pages of one phase, one after the other. With proof (a server whose
    // listing tells sizes, where listing costs less than a SIZE a page) the stores go
    // without SIZE, and one listing after them proves every page against sizes (the local
    // files' bytes) before any is renamed or counted.
    void StorePhase(const QStringList &names, const QString &htmlDir, ServerListing *proof,
                    const QHash<QString, qint64> &sizes, const Hooks &hooks);

    // Makes the page's folder first where it has one (once a run). True once the server
    // holds the page under its name; otherwise *why says why.
    bool Store(const QString &name, const QString &path, QString *why);

    // The folders of these pages, each made once a run (before they are shared out).
    void MakeFolders(const QStringList &names)
    {
        for (const QString &name : names)
            MakeFolderFor(name);
    }

    // The name a page goes up under (see the .cpp for when it is its own).
    static QString RemoteName(const QString &name, bool temporaryNames, const ServerListing &listing);
    // The temporary name of a page, and whether a name is one (left by a stopped run).
    static QString TemporaryName(const QString &name);
    static bool IsTemporaryName(const QString &name);

private:
    enum class Renamed { Yes, Failed, Refused };
    bool Send(const QString &remote, const QString &path, QString *why);
    Renamed Rename(const QString &remote, const QString &name, QString *why);
    void MakeFolderFor(const QString &name);
    bool Command(const QString &line);

    modFTP &ftp_;
    ClassAlgemeenCore &objAlgemeen_;
    bool temporaryNames_;
    const ServerListing &listing_;
    QStringList folders_;  // made (or found) on the server in this run
};
