#pragma once
// The values a generation run hands to publishing. They live as long as the program and
// keep their values between runs.
#include "site/UploadFileList.h"

#include <QString>

struct RunValues {
    QString strHtmlDir;      // htmldirectory, always ending in a separator
    QString strFtpDir;       // ftpdirectory, always ending in "\"
    QString strFtpHost;      // host (only loaded when ftp is yes)
    QString strFtpUser;      // usernaam (only loaded when ftp is yes)
    QString strFtpPassword;  // wachtwoord in the clear, or empty (only loaded when ftp is yes)
    UploadFileList astrUploadFiles;  // bare names of the pages of the last run, in the order written
    bool blnGenerating = false;   // a generation run (publishing included) is going
};
