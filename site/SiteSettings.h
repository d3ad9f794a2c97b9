#pragma once
// The settings one generation run works with, read from the first row of Instellingen.
#include "site/RunValues.h"

#include <QDate>
#include <QString>

namespace dao {
class Recordset;
}

struct SiteSettings {
    QDate Verwerking;  // the cut-off date
    bool ftp = false;
    QString paginaheader;
    QString paginafooter;
    QString indexheader;
    QString indexfooter;
};

// Reads the row rsInstellingen is on and fills settings and the run values: strHtmlDir and
// strFtpDir always, the three FTP values only when ftp is yes. Throws SiteError naming
// the setting that has no value where the run needs one.
SiteSettings LoadSiteSettings(dao::Recordset &rsInstellingen, RunValues &runValues);

// htmldirectory as a directory ending in the native separator "/": a trailing "\" counts
// as a separator too and becomes "/".
QString HtmlDirectory(const QString &htmldirectory);
// ftpdirectory ending in "\" (publishing turns the backslashes into forward slashes); a
// trailing "/" counts as a separator too and becomes "\".
QString FtpDirectory(const QString &ftpdirectory);
