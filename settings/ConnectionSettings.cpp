/*
 * Turns the Verbinding row and the texts of the settings window into a checked ConnectionSettings,
 * and writes one back. Both sources pass through FromTexts, so a row is held to the same rules as
 * typed text. ModeText and SecurityText write words that the two parsers accept again. Storing
 * reads what it must keep from the old row before deleting it, and joins a transaction that is
 * already open.
 */
#include "settings/ConnectionSettings.h"

#include <algorithm>
#include <optional>

#include "kb/Schema.h"
#include "platform/dao/DaoError.h"

#include <QRegularExpression>
#include <QVariant>

namespace {

const QString kTable = QStringLiteral("Verbinding");
const QString kNotSaved = QStringLiteral("De instellingen zijn niet bewaard.\n");

Result<ConnectionSettings::Mode> ParseMode(const QString &text)
{
    // Surrounding spaces and letter case don't matter, and an empty text means Actief, the
    // struct's default. The failure quotes the text as given, untrimmed.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("actief"), Qt::CaseInsensitive) == 0)
        return ConnectionSettings::Mode::Actief;
    if (t.compare(QLatin1String("passief"), Qt::CaseInsensitive) == 0)
        return ConnectionSettings::Mode::Passief;
    return Failure{QStringLiteral("Het veld modus: \"%1\" is geen modus; vul actief of passief in.").arg(text)};
}

Result<ConnectionSettings::Security> ParseSecurity(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("geen"), Qt::CaseInsensitive) == 0)
        return ConnectionSettings::Security::Geen;
    if (t.compare(QLatin1String("ftps"), Qt::CaseInsensitive) == 0)
        return ConnectionSettings::Security::Ftps;
    return Failure{QStringLiteral("Het veld beveiliging: \"%1\" is geen beveiliging; vul geen of ftps in.").arg(text)};
}

}  // namespace

// A mode added to the enum needs a branch here and in ParseMode; without one it would be stored as
// "actief".
QString ConnectionSettings::ModeText(Mode mode)
{
    return mode == Mode::Passief ? QStringLiteral("passief") : QStringLiteral("actief");
}

QString ConnectionSettings::SecurityText(Security security)
{
    return security == Security::Ftps ? QStringLiteral("ftps") : QStringLiteral("geen");
}

QString ConnectionSettings::NormalFingerprint(const QString &text)
{
    // One pair and 31 more with a colon before them: 95 characters. Lower case need not match,
    // since the text is upper-cased first.
    static const QRegularExpression pairs(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){31}$"));
    // Pasted as `openssl x509 -noout -fingerprint -sha256` prints it: "sha256 Fingerprint=AB:..."
    // (older versions "SHA256 Fingerprint=").
    static const QRegularExpression opensslLabel(QStringLiteral("^SHA256 FINGERPRINT\\s*=\\s*"));
    // The order matters: trimming puts the label at the start, where the anchored pattern looks,
    // and upper-casing lets one pattern match both spellings of it.
    const QString t = text.trimmed().toUpper().remove(opensslLabel);
    return pairs.match(t).hasMatch() ? t : QString();
}

bool ConnectionSettings::SameFingerprint(const QString &a, const QString &b)
{
    const QString left = NormalFingerprint(a);
    // Without the isEmpty test two unusable texts would both normalise to empty and count as the
    // same certificate.
    return !left.isEmpty() && left == NormalFingerprint(b);
}

Result<ConnectionSettings> ConnectionSettings::FromTexts(const QString &modus, const QString &beveiliging,
                                                         const QString &vingerafdruk)
{
    // The fields are checked in turn and the first wrong one ends the call, so a failure speaks of
    // one field.
    const Result<Mode> mode = ParseMode(modus);
    if (!mode)
        return Failure{mode.message()};
    const Result<Security> security = ParseSecurity(beveiliging);
    if (!security)
        return Failure{security.message()};
    ConnectionSettings settings;
    settings.mode = *mode;
    settings.security = *security;
    // A blank text is allowed and leaves the fingerprint null; an empty result for other text
    // means it was malformed.
    if (!vingerafdruk.trimmed().isEmpty()) {
        settings.fingerprint = NormalFingerprint(vingerafdruk);
        if (settings.fingerprint.isEmpty())
            return Failure{QStringLiteral("Het veld vingerafdruk: \"%1\" is geen SHA-256-vingerafdruk; vul 32 paren "
                                          "hexadecimale cijfers met dubbele punten in (AB:CD:...), of laat het leeg.")
                               .arg(vingerafdruk.trimmed())};
    }
    return settings;
}

namespace {

// The verbindingen of the row, when the table has the column and the row a value.
std::optional<int> StoredConnections(dao::Database &db)
{
    const dao::TableInfo *table = db.Table(QStringLiteral("Verbinding"));
    if (!table)
        return std::nullopt;
    bool hasColumn = false;
    // The column may be absent from an existing table, so the schema is consulted before a query
    // names it.
    for (const dao::ColumnInfo &column : table->columns)
        hasColumn = hasColumn || column.name.compare(QLatin1String("verbindingen"), Qt::CaseInsensitive) == 0;
    if (!hasColumn)
        return std::nullopt;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT verbindingen FROM Verbinding"));
    // A missing row gives an invalid QVariant, which is also null, so it ends like an empty value.
    const QVariant value = rs->Eof() ? QVariant() : rs->Value(0);
    rs->Close();
    if (value.isNull())
        return std::nullopt;
    // A stored 0 becomes 1 and 12 becomes 8; a value that doesn't convert gives 0 and so also 1.
    return std::clamp(value.toInt(), 1, 8);
}

}  // namespace

Result<ConnectionSettings> ReadConnectionSettings(dao::Database &db)
{
    if (!db.Table(kTable))
        return ConnectionSettings{};
    try {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT modus, beveiliging, vingerafdruk FROM Verbinding"));
        if (rs->Eof())
            return ConnectionSettings{};
        const Result<ConnectionSettings> settings =
            ConnectionSettings::FromTexts(rs->Fields(0).Text(), rs->Fields(1).Text(), rs->Fields(2).Text());
        rs->Close();
        // The table and the database path are added because the wrong text comes from the file,
        // not from the window.
        if (!settings)
            return Failure{QStringLiteral("De tabel %1 in %2: %3").arg(kTable, db.Path(), settings.message())};
        ConnectionSettings chosen = *settings;
        // FromTexts leaves stored false and verbindingen at 1; both are filled in here, once the
        // row has proved valid. Neither takes part in operator==.
        chosen.stored = true;
        chosen.verbindingen = StoredConnections(db).value_or(1);
        return chosen;
    } catch (const dao::DaoError &error) {
        return Failure{error.Message()};
    }
}

Status StoreConnectionSettings(dao::Database &db, const ConnectionSettings &settings, std::optional<int> verbindingen)
{
    // Within a caller's transaction, as in SettingsRecord::Store, committing and rolling back are
    // left to that caller.
    const bool ownTransaction = !db.InTransaction();
    try {
        if (ownTransaction)
            db.BeginTrans();
        // Settled before the DELETE, after which an old row could no longer be told from none.
        // Without a table the query is skipped.
        const bool hadRow = db.Table(kTable) && [&] {
            auto rs = db.OpenRecordset(QStringLiteral("SELECT modus FROM Verbinding"));
            const bool row = !rs->Eof();
            rs->Close();
            return row;
        }();
        kb::EnsureAddition(db, kb::Addition::Verbinding);
        // The row's number of sessions stays what it was (empty: one); a new row gets several.
        const QVariant connections = verbindingen ? QVariant(std::clamp(*verbindingen, 1, 8))
                                     : hadRow     ? QVariant(StoredConnections(db).value_or(1))
                                                  : QVariant(ConnectionSettings::kNewRowConnections);
        db.Execute(QStringLiteral("DELETE FROM Verbinding"));
        // A null fingerprint is replaced by the empty text, because a null QString would be bound
        // as Null.
        db.Execute(QStringLiteral("INSERT INTO Verbinding (modus, beveiliging, vingerafdruk, verbindingen) "
                                  "VALUES (?, ?, ?, ?)"),
                   {ConnectionSettings::ModeText(settings.mode), ConnectionSettings::SecurityText(settings.security),
                    QVariant(settings.fingerprint.isNull() ? QStringLiteral("") : settings.fingerprint), connections});
        if (ownTransaction)
            db.CommitTrans();
    } catch (const dao::DaoError &error) {
        // BeginTrans itself may have thrown, and then there is nothing to roll back.
        if (ownTransaction && db.InTransaction())
            db.Rollback();
        return Failure{kNotSaved + error.Message()};
    }
    return {};
}
