#include "settings/WebsiteSettings.h"

#include "kb/Schema.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/ValueConversion.h"

#include <QVariant>

namespace {

const QString kTable = QStringLiteral("Website");

// A yes/no value as the engine stores it (0/1) or as another program may have typed it;
// read as text so that a stored word reaches the check unconverted.
Result<bool> YesNo(dao::Database &db, const QString &field, const QVariant &value)
{
    if (value.isNull())
        return false;
    bool ok = false;
    const bool yes = dao::ParseStoredYesNo(value.toString(), &ok);
    if (!ok)
        return Failure{QStringLiteral("De tabel %1 in %2: het veld %3 heeft de waarde \"%4\", die geen ja/nee-waarde is.")
                           .arg(kTable, db.Path(), field, value.toString())};
    return yes;
}

}  // namespace

Result<WebsiteSettings> ReadWebsiteSettings(dao::Database &db)
{
    if (!db.Table(kTable))
        return WebsiteSettings{};
    try {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT CAST(zoeken AS TEXT), CAST(controle AS TEXT) FROM Website"));
        if (rs->Eof())
            return WebsiteSettings{};
        const Result<bool> zoeken = YesNo(db, QStringLiteral("zoeken"), rs->Fields(0).Value());
        const Result<bool> controle = YesNo(db, QStringLiteral("controle"), rs->Fields(1).Value());
        rs->Close();
        if (!zoeken)
            return Failure{zoeken.message()};
        if (!controle)
            return Failure{controle.message()};
        return WebsiteSettings{*zoeken, *controle};
    } catch (const dao::DaoError &error) {
        return Failure{error.Message()};
    }
}

Status StoreWebsiteSettings(dao::Database &db, const WebsiteSettings &settings)
{
    const bool ownTransaction = !db.InTransaction();
    try {
        if (ownTransaction)
            db.BeginTrans();
        kb::EnsureAddition(db, kb::Addition::Website);
        db.Execute(QStringLiteral("DELETE FROM Website"));
        db.Execute(QStringLiteral("INSERT INTO Website (zoeken, controle) VALUES (?, ?)"),
                   {QVariant(settings.zoeken), QVariant(settings.controle)});
        if (ownTransaction)
            db.CommitTrans();
    } catch (const dao::DaoError &error) {
        if (ownTransaction && db.InTransaction())
            db.Rollback();
        return Failure{QStringLiteral("De instellingen zijn niet bewaard.\n") + error.Message()};
    }
    return {};
}
