#include "site/SiteSettings.h"

#include "platform/dao/Recordset.h"
#include "settings/PasswordVault.h"
#include "site/SiteError.h"

namespace {

[[noreturn]] void Missing(const QString &field)
{
    throw SiteError(QStringLiteral("De instelling '%1' heeft geen waarde. Vul haar in bij Instellingen.").arg(field));
}

// A text setting the run cannot do without.
QString RequiredText(dao::Recordset &rs, const QString &field)
{
    const QVariant value = rs.Fields(field).Value();
    if (value.isNull())
        Missing(field);
    return rs.Fields(field).Text();
}

// A page text: a setting without a value writes as empty text.
QString PageText(dao::Recordset &rs, const QString &field)
{
    return rs.Fields(field).Text();
}

}  // namespace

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

SiteSettings LoadSiteSettings(dao::Recordset &rs, RunValues &runValues)
{
    SiteSettings settings;

    const QVariant cutOff = rs.Fields(QStringLiteral("Verwerking")).Value();
    if (cutOff.isNull())
        Missing(QStringLiteral("Verwerking"));
    if (cutOff.typeId() != QMetaType::QDate || !cutOff.toDate().isValid())
        throw SiteError(QStringLiteral("De instelling 'Verwerking' bevat geen datum: \"%1\".").arg(cutOff.toString()));
    settings.Verwerking = cutOff.toDate();

    // An empty directory would put the pages in the root of the file system.
    const QString htmldirectory = RequiredText(rs, QStringLiteral("htmldirectory"));
    if (htmldirectory.trimmed().isEmpty())
        Missing(QStringLiteral("htmldirectory"));
    runValues.strHtmlDir = HtmlDirectory(htmldirectory);
    runValues.strFtpDir = FtpDirectory(RequiredText(rs, QStringLiteral("ftpdirectory")));

    // Another program may have stored the setting as text; a word that is no yes/no must not
    // quietly mean "no publishing".
    const QVariant ftp = rs.Fields(QStringLiteral("ftp")).Value();
    if (!ftp.isNull() && ftp.typeId() != QMetaType::Bool)
        throw SiteError(QStringLiteral("De instelling 'ftp' heeft de waarde \"%1\", die geen ja/nee-waarde is. "
                                       "Vul True of False in bij Instellingen.")
                            .arg(ftp.toString()));
    settings.ftp = ftp.toBool();
    if (settings.ftp) {
        const QString host = RequiredText(rs, QStringLiteral("host"));
        if (host.trimmed().isEmpty())
            Missing(QStringLiteral("host"));
        runValues.strFtpHost = host;
        runValues.strFtpUser = RequiredText(rs, QStringLiteral("usernaam"));
        // A stored password that cannot be opened is not "no password": the user is told why.
        const Result<QString> password = PasswordVault::Open(rs.Fields(QStringLiteral("wachtwoord")).Text());
        if (!password)
            throw SiteError(password.message());
        runValues.strFtpPassword = *password;
    }

    settings.paginaheader = PageText(rs, QStringLiteral("paginaheader"));
    settings.paginafooter = PageText(rs, QStringLiteral("paginafooter"));
    settings.indexheader = PageText(rs, QStringLiteral("indexheader"));
    settings.indexfooter = PageText(rs, QStringLiteral("indexfooter"));
    return settings;
}
