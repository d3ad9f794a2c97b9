#pragma once
// The settings one generation run works with, taken from the settings row.
#include "settings/SettingsRow.h"
#include "site/RunValues.h"

#include <QDate>
#include <QString>

struct SiteSettings {
    QDate Verwerking;  // the cut-off date
    bool ftp = false;
    QString paginaheader;
    QString paginafooter;
    QString indexheader;
    QString indexfooter;
};

// Fills settings and the run values from the row: strHtmlDir and strFtpDir always, the
// three FTP values only when ftp is yes. Throws SiteError naming the setting that has no
// value where the run needs one, or that cannot be used.
SiteSettings LoadSiteSettings(const SettingsRow &row, RunValues &runValues);

// htmldirectory as a directory ending in the native separator "/": a trailing "\" counts
// as a separator too and becomes "/".
QString HtmlDirectory(const QString &htmldirectory);
// ftpdirectory ending in "\" (publishing turns the backslashes into forward slashes); a
// trailing "/" counts as a separator too and becomes "\".
QString FtpDirectory(const QString &ftpdirectory);
