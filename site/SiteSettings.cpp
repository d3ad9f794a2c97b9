/*
 * Turns a settings row into what a run works with: the cut-off date and page texts go into the
 * returned SiteSettings, the directories and FTP login into the caller's RunValues. The first
 * value that fails its check throws, so runValues can be partly filled by then.
 */
#include "site/SiteSettings.h"

#include "site/SiteError.h"

namespace {

[[noreturn]] void Missing(const QString &field)
{
    throw SiteError(QStringLiteral("De instelling '%1' heeft geen waarde. Vul haar in bij Instellingen.").arg(field));
}

// A text setting the run cannot do without.
QString RequiredText(const std::optional<QString> &value, const QString &field)
{
    // Only an absent value is refused; an empty text passes, so a caller that cannot use one tests
    // for it itself.
    if (!value)
        Missing(field);
    return *value;
}

}  // namespace

// Swaps or adds one separator: "site\" and "site" both become "site/", and "site/" stays as it is.
// An empty text would become "/".
QString HtmlDirectory(const QString &htmldirectory)
{
    QString directory = htmldirectory;
    if (directory.endsWith(QLatin1Char('\\')))
        directory.chop(1);
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory;
}

QString FtpDirectory(const QString &ftpdirectory)
{
    QString directory = ftpdirectory;
    if (directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    if (!directory.endsWith(QLatin1Char('\\')))
        directory += QLatin1Char('\\');
    return directory;
}

SiteSettings LoadSiteSettings(const SettingsRow &row, RunValues &runValues)
{
    SiteSettings settings;

    if (!row.verwerking)
        Missing(QStringLiteral("Verwerking"));
    settings.Verwerking = *row.verwerking;

    // An empty directory would put the pages in the root of the file system.
    const QString htmldirectory = RequiredText(row.htmlDirectory, QStringLiteral("htmldirectory"));
    if (htmldirectory.trimmed().isEmpty())
        Missing(QStringLiteral("htmldirectory"));
    runValues.strHtmlDir = HtmlDirectory(htmldirectory);
    // Needed without ftp too. An empty text is accepted here and becomes "\".
    runValues.strFtpDir = FtpDirectory(RequiredText(row.ftpDirectory, QStringLiteral("ftpdirectory")));

    settings.ftp = row.ftp;
    // Without ftp, a missing host, user or password stops nothing, and those run values stay as
    // the caller left them.
    if (settings.ftp) {
        const QString host = RequiredText(row.host, QStringLiteral("host"));
        if (host.trimmed().isEmpty())
            Missing(QStringLiteral("host"));
        runValues.strFtpHost = host;
        runValues.strFtpUser = RequiredText(row.user, QStringLiteral("usernaam"));
        // A stored password that cannot be opened is not "no password": the user is told why.
        if (!row.password)
            throw SiteError(row.password.message());
        runValues.strFtpPassword = *row.password;
    }

    settings.paginaheader = row.paginaHeader;
    settings.paginafooter = row.paginaFooter;
    settings.indexheader = row.indexHeader;
    settings.indexfooter = row.indexFooter;
    return settings;
}
