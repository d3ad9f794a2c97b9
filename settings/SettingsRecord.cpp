#include "settings/SettingsRecord.h"

#include "platform/clock/DateForms.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/ValueConversion.h"
#include "settings/PasswordVault.h"

#include <QDate>
#include <QDir>
#include <QVariant>
#include <QVector>
#include <optional>
#include <stdexcept>

const QString SettingsRecord::kTableName = QStringLiteral("Instellingen");
const QString SettingsRecord::kDefaultHeader = QStringLiteral("<HTML><HEADER><TITLE>Q.E.N.</TITLE></HEADER><BODY>");
const QString SettingsRecord::kDefaultFooter = QStringLiteral("</BODY></HTML>");

namespace {

// Windows reads environment variables in any letter case; here "temp" and "TEMP" differ.
// Windows always sets it; this system seldom does, and an empty box would stop the first run
// with "heeft geen waarde" though the user never publishes: the system's temporary folder
// (TMPDIR, else /tmp) is what the variable names there.
QString TempVariable()
{
    QString value = qEnvironmentVariable("temp");
    if (value.isEmpty())
        value = qEnvironmentVariable("TEMP");
    if (value.isEmpty())
        value = QDir::tempPath();
    return value;
}

const QString kNotSaved = QStringLiteral("De instellingen zijn niet bewaard.\n");

// The longest password, in UTF-8 bytes, whose protected form fits a column of maxLength.
int LongestPassword(int maxLength)
{
    // "enc1:" + base64(24-byte nonce + 16-byte tag + the password).
    const int base64Chars = (maxLength - 5) / 4 * 4;
    return base64Chars / 4 * 3 - 40;
}

}  // namespace

SettingsRecord::SettingsRecord(dao::Database &dbHelp) : dbHelp_(dbHelp)
{
    const dao::TableInfo *table = dbHelp_.Table(kTableName);
    if (!table)
        throw dao::DaoError(QStringLiteral("De tabel %1 ontbreekt in %2.").arg(kTableName, dbHelp_.Path()));
    if (table->columns.size() != kFieldCount)
        throw dao::DaoError(QStringLiteral("De tabel %1 in %2 heeft %3 velden in plaats van %4.")
                                .arg(kTableName, dbHelp_.Path())
                                .arg(table->columns.size())
                                .arg(kFieldCount));
    rsInstellingen = dbHelp_.OpenRecordset(kTableName);
}

SettingsRecord::~SettingsRecord()
{
    if (rsInstellingen)
        rsInstellingen->Close();
}

QStringList SettingsRecord::FieldNames() const
{
    QStringList names;
    for (int i = 0; i < rsInstellingen->FieldCount(); ++i)
        names << rsInstellingen->FieldName(i);
    return names;
}

bool SettingsRecord::HasRow()
{
    rsInstellingen->MoveFirst();
    return !(rsInstellingen->Bof() && rsInstellingen->Eof());
}

QStringList SettingsRecord::DefaultTexts(const QString &programDir)
{
    QStringList texts;
    for (int i = 0; i < kFieldCount; ++i)
        texts << QString();
    texts[kHtmlDirectory] = programDir;
    texts[kFtpDirectory] = TempVariable();
    // Without a value here the first save would be refused.
    texts[kFtp] = QStringLiteral("False");
    texts[kPaginaHeader] = kDefaultHeader;
    texts[kIndexHeader] = kDefaultHeader;
    texts[kPaginaFooter] = kDefaultFooter;
    texts[kIndexFooter] = kDefaultFooter;
    texts[kVerwerking] = DateForms::ShortDate(QDate::currentDate());
    return texts;
}

QDate SettingsRecord::FirstCutOff()
{
    // No run can have happened before the record existed: the first one makes every page,
    // those of problems typed today too (a problem is taken when it is newer than the cut-off).
    auto oldest = dbHelp_.OpenRecordset(QStringLiteral("SELECT MIN(Datum) FROM Probleem"));
    const QDate first = oldest->Eof() ? QDate() : oldest->Value(0).toDate();
    oldest->Close();
    const QDate today = QDate::currentDate();
    return (first.isValid() && first < today ? first : today).addDays(-1);
}

QStringList SettingsRecord::Texts(const QString &programDir)
{
    if (!HasRow()) {
        QStringList texts = DefaultTexts(programDir);
        texts[kVerwerking] = DateForms::ShortDate(FirstCutOff());
        return texts;
    }
    QStringList texts;
    for (int i = 0; i < kFieldCount; ++i)
        texts << rsInstellingen->Fields(i).Text();
    // A value that no longer decrypts counts as no password.
    texts[kWachtwoord] = PasswordVault::Reveal(texts[kWachtwoord]).value_or(QString());
    return texts;
}

QString SettingsRecord::PasswordProblem()
{
    if (!HasRow())
        return QString();
    return PasswordVault::Open(rsInstellingen->Fields(kWachtwoord).Text()).message();
}

Result<SettingsRecord::Additions> SettingsRecord::ReadAdditions()
{
    const Result<ConnectionSettings> connection = ReadConnectionSettings(dbHelp_);
    if (!connection)
        return Failure{connection.message()};
    const Result<WebsiteSettings> website = ReadWebsiteSettings(dbHelp_);
    if (!website)
        return Failure{website.message()};
    return Additions{*connection, *website, std::nullopt};
}

Result<QVector<std::optional<QVariant>>> SettingsRecord::StoredValues(const QStringList &texts)
{
    if (texts.size() != kFieldCount)
        return Failure{kNotSaved + QStringLiteral("Er zijn %1 waarden in plaats van %2.").arg(texts.size()).arg(kFieldCount)};
    const dao::TableInfo *table = dbHelp_.Table(kTableName);
    if (!table)
        return Failure{kNotSaved + QStringLiteral("De tabel %1 ontbreekt.").arg(kTableName)};

    QVector<std::optional<QVariant>> values(kFieldCount);
    try {
        const bool hasRow = HasRow();
        for (int i = 0; i < kFieldCount; ++i) {
            const dao::ColumnInfo &column = table->columns.at(i);
            const QString &text = texts.at(i);
            if (i == kFtp) {
                bool ok = false;
                const bool yes = dao::ParseStoredYesNo(text, &ok);
                if (!ok && text.trimmed().isEmpty())
                    return Failure{kNotSaved + QStringLiteral("Het veld %1 is leeg; vul True of False in.").arg(column.name)};
                if (!ok)
                    return Failure{kNotSaved
                                   + QStringLiteral("Het veld %1: \"%2\" is geen ja/nee-waarde; vul True of False in.")
                                         .arg(column.name, text)};
                values[i] = QVariant(yes);
            } else if (i == kWachtwoord) {
                if (text.isEmpty()) {
                    // An unreadable stored password already counts as none; keep it rather
                    // than destroy what a restored key might open again.
                    const QString stored = hasRow ? rsInstellingen->Fields(i).Text() : QString();
                    if (PasswordVault::IsProtected(stored) && !PasswordVault::Reveal(stored))
                        continue;
                    // The empty text, not a missing value: the engine binds a null QString as Null.
                    values[i] = QVariant(QStringLiteral(""));
                    continue;
                }
                const QString protectedForm = PasswordVault::Protect(text);
                if (column.maxLength > 0 && protectedForm.size() > column.maxLength)
                    return Failure{kNotSaved
                                   + QStringLiteral("Het veld %1: het wachtwoord is te lang om beveiligd te bewaren "
                                                    "(ten hoogste %2 tekens zonder accenten).")
                                         .arg(column.name)
                                         .arg(LongestPassword(column.maxLength))};
                values[i] = QVariant(protectedForm);
            } else if (!text.isEmpty()) {
                dao::ToStored(column, QVariant(text));  // throws naming the field
                values[i] = QVariant(text);
            }
        }
    } catch (const dao::DaoError &error) {
        return Failure{kNotSaved + error.Message()};
    } catch (const std::runtime_error &error) {
        return Failure{kNotSaved + QString::fromStdString(error.what())};
    }
    return values;
}

Status SettingsRecord::Store(const QStringList &texts, const std::optional<Additions> &additions)
{
    // First every value in its stored form, so that nothing is written unless all are right.
    const Result<QVector<std::optional<QVariant>>> values = StoredValues(texts);
    if (!values)
        return Failure{values.message()};

    const bool ownTransaction = !dbHelp_.InTransaction();
    const auto undo = [&] {
        rsInstellingen->CancelUpdate();
        if (ownTransaction)
            dbHelp_.Rollback();
    };
    try {
        if (ownTransaction)
            dbHelp_.BeginTrans();
        if (HasRow())
            rsInstellingen->Edit();
        else
            rsInstellingen->AddNew();
        for (int i = 0; i < kFieldCount; ++i)
            if ((*values)[i])
                rsInstellingen->Fields(i).SetValue(*(*values)[i]);
        rsInstellingen->Update();
        if (additions) {
            const Status connection = StoreConnectionSettings(dbHelp_, additions->connection, additions->verbindingen);
            if (!connection) {
                undo();
                return connection;
            }
            const Status website = StoreWebsiteSettings(dbHelp_, additions->website);
            if (!website) {
                undo();
                return website;
            }
        }
        if (ownTransaction)
            dbHelp_.CommitTrans();
    } catch (const dao::DaoError &error) {
        undo();
        return Failure{kNotSaved + error.Message()};
    }
    return {};
}
