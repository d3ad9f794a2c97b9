#pragma once
// Storing one page on a logged-on session. Without the new connection settings a page goes
// up as STOR under its own name, as always. With them (a Verbinding row) it goes up under a
// temporary name in the same folder and is renamed over the old one (RNFR, RNTO) once
// proven, so the server never holds half a page under the page's name; a server that
// refuses the rename gets the direct store from then on, said once in the log.
#include <QString>
#include <QStringList>

class ClassAlgemeenCore;
class modFTP;

class PageUpload {
public:
    PageUpload(modFTP &ftp, ClassAlgemeenCore &objAlgemeen, bool temporaryNames)
        : ftp_(ftp), objAlgemeen_(objAlgemeen), temporaryNames_(temporaryNames)
    {
    }

    // Makes the page's folder first where it has one (once a run). True once the server
    // holds the page under its name; otherwise *why says why.
    bool Store(const QString &name, const QString &path, QString *why);

    // The folders of these pages, each made once a run (before they are shared out).
    void MakeFolders(const QStringList &names)
    {
        for (const QString &name : names)
            MakeFolderFor(name);
    }

    // The temporary name of a page, and whether a name is one (left by a stopped run).
    static QString TemporaryName(const QString &name);
    static bool IsTemporaryName(const QString &name);

private:
    void MakeFolderFor(const QString &name);
    bool Command(const QString &line);

    modFTP &ftp_;
    ClassAlgemeenCore &objAlgemeen_;
    bool temporaryNames_;
    QStringList folders_;  // made (or found) on the server in this run
};
