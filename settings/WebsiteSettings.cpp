/*
 * Reads the Website row into WebsiteSettings and writes it back, coping with a table that is
 * missing, empty or without the form's columns. Reading changes nothing in the database and falls
 * back to defaults; storing first sees to the table and columns, then updates the row or inserts
 * one. Stored values are checked on reading, and one that cannot be understood becomes a Failure
 * instead of a default. The store joins a transaction that is already open and otherwise runs its
 * own.
 */
#include "settings/WebsiteSettings.h"

#include "kb/Schema.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/ValueConversion.h"

#include <QVariant>

namespace {

// Used for looking up the table and in the messages; the SQL below spells the name out, so a
// rename must change both.
const QString kTable = QStringLiteral("Website");

// A yes/no value as the engine stores it (0/1) or as another program may have typed it;
// read as text so that a stored word reaches the check unconverted.
Result<bool> YesNo(dao::Database &db, const QString &field, const QVariant &value)
{
    if (value.isNull())
        return false;
    // The text "1" gives true and "0" false; a word such as "misschien" leaves ok false and is
    // quoted in the failure.
    bool ok = false;
    const bool yes = dao::ParseStoredYesNo(value.toString(), &ok);
    if (!ok)
        return Failure{QStringLiteral("De tabel %1 in %2: het veld %3 heeft de waarde \"%4\", die geen ja/nee-waarde is.")
                           .arg(kTable, db.Path(), field, value.toString())};
    return yes;
}

// No value, or one typed with other letter case or spaces around it, is still a form.
Result<PageForm> Form(dao::Database &db, const QVariant &value)
{
    // " Modern " becomes "Modern" here and matches below without regard to case; the failure
    // quotes the value untrimmed, as it is stored.
    const QString text = value.toString().trimmed();
    if (value.isNull() || text.isEmpty() || text.compare(PageFormText(PageForm::Klassiek), Qt::CaseInsensitive) == 0)
        return PageForm::Klassiek;
    if (text.compare(PageFormText(PageForm::Modern), Qt::CaseInsensitive) == 0)
        return PageForm::Modern;
    return Failure{QStringLiteral("De tabel %1 in %2: het veld vorm heeft de waarde \"%3\"; kies \"klassiek\" of \"modern\".")
                       .arg(kTable, db.Path(), value.toString())};
}

// A knowledge base an earlier version filled has the table without the form's columns.
bool HasFormColumns(const dao::Database &db)
{
    // Looks for vorm alone and takes titel, kop and voet to be there with it.
    const dao::TableInfo *table = db.Table(kTable);
    if (!table)
        return false;
    for (const dao::ColumnInfo &column : table->columns)
        if (column.name.compare(QLatin1String("vorm"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

// These texts are stored, compared on reading and shown in the window's list, so changing one
// makes rows already stored with it unreadable.
QString PageFormText(PageForm form)
{
    return form == PageForm::Modern ? QStringLiteral("modern") : QStringLiteral("klassiek");
}

Result<WebsiteSettings> ReadWebsiteSettings(dao::Database &db)
{
    if (!db.Table(kTable))
        return WebsiteSettings{};
    try {
        const bool withForm = HasFormColumns(db);
        // Naming a column that does not exist would make the whole query fail, hence two forms.
        // The fields are read by position below, so the order of this list matters.
        auto rs = db.OpenRecordset(withForm ? QStringLiteral("SELECT CAST(zoeken AS TEXT), CAST(controle AS TEXT),"
                                                             " vorm, titel, kop, voet FROM Website")
                                            : QStringLiteral("SELECT CAST(zoeken AS TEXT), CAST(controle AS TEXT) FROM Website"));
        if (rs->Eof())
            return WebsiteSettings{};
        const Result<bool> zoeken = YesNo(db, QStringLiteral("zoeken"), rs->Fields(0).Value());
        const Result<bool> controle = YesNo(db, QStringLiteral("controle"), rs->Fields(1).Value());
        if (!zoeken)
            return Failure{zoeken.message()};
        if (!controle)
            return Failure{controle.message()};
        WebsiteSettings settings{*zoeken, *controle};
        if (withForm) {
            const Result<PageForm> vorm = Form(db, rs->Fields(2).Value());
            if (!vorm)
                return Failure{vorm.message()};
            settings.vorm = *vorm;
            // Null becomes the empty text here and in the two lines below.
            settings.titel = rs->Fields(3).Value().toString();
            settings.kop = rs->Fields(4).Value().toString();
            settings.voet = rs->Fields(5).Value().toString();
        }
        rs->Close();
        return settings;
    } catch (const dao::DaoError &error) {
        return Failure{error.Message()};
    }
}

Status StoreWebsiteSettings(dao::Database &db, const WebsiteSettings &settings)
{
    // With a caller's transaction open, commit and rollback stay with the caller, who must roll
    // back on a Failure to undo what was already done here.
    const bool ownTransaction = !db.InTransaction();
    try {
        if (ownTransaction)
            db.BeginTrans();
        // The table comes first, since the form's columns are added to it.
        kb::EnsureAddition(db, kb::Addition::Website);
        kb::EnsureAddition(db, kb::Addition::WebsiteVorm);
        // The count chooses between UPDATE and INSERT. The UPDATE has no WHERE, as the table is
        // meant to hold one row.
        auto rows = db.OpenRecordset(QStringLiteral("SELECT count(*) FROM Website"));
        const bool hasRow = !rows->Eof() && rows->Value(0).toInt() > 0;
        rows->Close();
        // The order must match the placeholders of both statements.
        const QVariantList values{QVariant(settings.zoeken), QVariant(settings.controle),
                                  PageFormText(settings.vorm), settings.titel, settings.kop, settings.voet};
        // An update keeps what the run stores in the row beside the settings.
        db.Execute(hasRow ? QStringLiteral("UPDATE Website SET zoeken = ?, controle = ?, vorm = ?, titel = ?, kop = ?, voet = ?")
                          : QStringLiteral("INSERT INTO Website (zoeken, controle, vorm, titel, kop, voet)"
                                           " VALUES (?, ?, ?, ?, ?, ?)"),
                   values);
        if (ownTransaction)
            db.CommitTrans();
    } catch (const dao::DaoError &error) {
        // BeginTrans itself may have failed, and then there is nothing to roll back.
        if (ownTransaction && db.InTransaction())
            db.Rollback();
        return Failure{QStringLiteral("De instellingen zijn niet bewaard.\n") + error.Message()};
    }
    return {};
}
