#pragma once
// The values a generation run hands to publishing. They live as long as the program and
// keep their values between runs.
#include "site/UploadFileList.h"

#include <QString>
#include <QStringList>

struct RunValues {
    QString strHtmlDir;      // htmldirectory, always ending in a separator
    QString strFtpDir;       // ftpdirectory, always ending in "\"
    QString strFtpHost;      // host (only loaded when ftp is yes)
    QString strFtpUser;      // usernaam (only loaded when ftp is yes)
    QString strFtpPassword;  // wachtwoord in the clear, or empty (only loaded when ftp is yes)
    UploadFileList astrUploadFiles;  // bare names of the pages of the last run, in the order written
    // Page names ("qen12.html") that the site no longer has and the server must lose (DELE),
    // and those of them the server confirmed (250, or 550 for a file already gone).
    QStringList astrDeleteFiles;
    QStringList astrDeletedFiles;
    bool blnGenerating = false;   // a generation run (publishing included) is going
};
