/*
 * Turns the row a recordset stands on into typed settings and adds the connection and website
 * settings that their own readers fetch from the same database. ReadSettings opens Instellingen,
 * refuses an empty table and passes its first row to ReadSettingsRow. A dao::DaoError raised while
 * the row's fields are read comes back as a Failure with the engine's message.
 */
#include "settings/SettingsRow.h"

#include "platform/dao/DaoError.h"
#include "settings/PasswordVault.h"

#include <QVariant>

namespace {

// IsNull is asked before Text, so that a Null field stays apart from a stored empty text.
std::optional<QString> OptionalText(dao::Recordset &rs, const QString &field)
{
    if (rs.Fields(field).IsNull())
        return std::nullopt;
    return rs.Fields(field).Text();
}

}  // namespace

Result<SettingsRow> ReadSettingsRow(dao::Recordset &rs, dao::Database &db)
{
    SettingsRow row;
    try {
        const QVariant cutOff = rs.Fields(QStringLiteral("Verwerking")).Value();
        if (!cutOff.isNull()) {
            // A stored word such as "morgen" has another type than QDate and is refused here; Null
            // skips the check and leaves verwerking without a value.
            if (cutOff.typeId() != QMetaType::QDate || !cutOff.toDate().isValid())
                return Failure{QStringLiteral("De instelling 'Verwerking' bevat geen datum: \"%1\".").arg(cutOff.toString())};
            row.verwerking = cutOff.toDate();
        }
        // The engine reads the yes/no forms another program may have stored; what is left
        // as stored is none of them, and must not quietly mean "no publishing".
        const QVariant ftp = rs.Fields(QStringLiteral("ftp")).Value();
        if (!ftp.isNull() && ftp.typeId() != QMetaType::Bool)
            return Failure{QStringLiteral("De instelling 'ftp' heeft de waarde \"%1\", die geen ja/nee-waarde is. "
                                          "Vul True of False in bij Instellingen.")
                               .arg(ftp.toString())};
        // Null passes the check above, and toBool turns it into false.
        row.ftp = ftp.toBool();

        row.htmlDirectory = OptionalText(rs, QStringLiteral("htmldirectory"));
        row.ftpDirectory = OptionalText(rs, QStringLiteral("ftpdirectory"));
        row.host = OptionalText(rs, QStringLiteral("host"));
        row.user = OptionalText(rs, QStringLiteral("usernaam"));
        // A password that cannot be opened stays a failure inside the row, so the other settings
        // remain usable.
        row.password = PasswordVault::Open(rs.Fields(QStringLiteral("wachtwoord")).Text());
        row.paginaHeader = rs.Fields(QStringLiteral("paginaheader")).Text();
        row.paginaFooter = rs.Fields(QStringLiteral("paginafooter")).Text();
        row.indexHeader = rs.Fields(QStringLiteral("indexheader")).Text();
        row.indexFooter = rs.Fields(QStringLiteral("indexfooter")).Text();
    } catch (const dao::DaoError &error) {
        return Failure{error.Message()};
    }
    row.connection = ReadConnectionSettings(db);
    row.website = ReadWebsiteSettings(db);
    return row;
}

Result<SettingsRow> ReadSettings(dao::Database &db)
{
    try {
        auto rsInstellingen = db.OpenRecordset(QStringLiteral("Instellingen"));
        // Both ends at once means that the recordset has no rows.
        if (rsInstellingen->Eof() && rsInstellingen->Bof())
            return Failure{QStringLiteral("De tabel Instellingen heeft geen rij. Vul eerst de instellingen in.")};
        Result<SettingsRow> row = ReadSettingsRow(*rsInstellingen, db);
        rsInstellingen->Close();
        return row;
    } catch (const dao::DaoError &error) {
        return Failure{error.Message()};
    }
}
