/*
 * Tells whether the pages on disk still have the form the settings ask for, by comparing the key
 * stored in Website with the one FormKey computes. Once RememberForm has stored the new key,
 * FormChanged no longer reports the change, so ask first and remember after. The other two
 * functions read from the knowledge base which problems changed and when.
 */
#include "site/modern/FormRecord.h"

#include "kb/Schema.h"
#include "kb/Statements.h"

#include <QCryptographicHash>

namespace modern {
namespace {

// The stored key; the classic one when the table, its column or its row is missing.
QString StoredKey(dao::Database &db)
{
    const QString classic = PageFormText(PageForm::Klassiek);
    const dao::TableInfo *table = db.Table(QStringLiteral("Website"));
    if (!table)
        return classic;
    bool hasColumn = false;
    // The query below would fail on a table without this column, so the schema is looked at first.
    for (const dao::ColumnInfo &column : table->columns)
        hasColumn = hasColumn || column.name.compare(QLatin1String("geschreven"), Qt::CaseInsensitive) == 0;
    if (!hasColumn)
        return classic;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT geschreven FROM Website"));
    const QString stored = rs->Eof() ? QString() : rs->Value(0).toString();
    rs->Close();
    // A null or empty value counts as the classic form too.
    return stored.isEmpty() ? classic : stored;
}

}  // namespace

QString FormKey(const WebsiteSettings &website)
{
    if (website.vorm == PageForm::Klassiek)
        return PageFormText(PageForm::Klassiek);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &part : {website.titel, website.kop, website.voet}) {
        const QByteArray bytes = part.toUtf8();
        // The length in front keeps the parts apart: "ab" and "c" give "2:ab1:c", "a" and "bc"
        // give "1:a2:bc". Without it, text moved from one field to the next would leave the digest
        // the same.
        hash.addData(QByteArray::number(bytes.size()) + ':' + bytes);
    }
    hash.addData(website.zoeken ? QByteArrayView("zoeken") : QByteArrayView("-"));
    return PageFormText(PageForm::Modern) + QLatin1Char(' ') + QString::fromLatin1(hash.result().toHex());
}

bool FormChanged(dao::Database &db, const WebsiteSettings &website)
{
    return StoredKey(db) != FormKey(website);
}

void RememberForm(dao::Database &db, const WebsiteSettings &website)
{
    // A classic site without a record stops here, so the table and column are not added for it.
    if (!FormChanged(db, website))
        return;
    kb::EnsureAddition(db, kb::Addition::Website);
    kb::EnsureAddition(db, kb::Addition::WebsiteVorm);
    auto rs = db.OpenRecordset(QStringLiteral("SELECT count(*) FROM Website"));
    // An UPDATE on an empty table would change no row and leave the key unrecorded.
    const bool hasRow = !rs->Eof() && rs->Value(0).toInt() > 0;
    rs->Close();
    db.Execute(hasRow ? QStringLiteral("UPDATE Website SET geschreven = ?")
                      : QStringLiteral("INSERT INTO Website (geschreven) VALUES (?)"),
               {FormKey(website)});
}

QSet<int> ProblemsChangedSince(dao::Database &db, const QDate &cutOff)
{
    QSet<int> changed;
    auto rs = db.OpenRecordset(kb::SqlProblemsChangedSince(cutOff));
    const int idPos = rs->FieldPosition(QStringLiteral("ProbleemID"));
    for (; !rs->Eof(); rs->MoveNext())
        changed.insert(rs->Value(idPos).toInt());
    rs->Close();
    return changed;
}

QHash<int, QDate> ProblemDates(dao::Database &db)
{
    QHash<int, QDate> dates;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT ProbleemID, Datum FROM Probleem"));
    // A row whose Datum is not a date is left out, so looking it up with value() gives an invalid
    // date.
    for (; !rs->Eof(); rs->MoveNext())
        if (rs->Value(1).typeId() == QMetaType::QDate)
            dates.insert(rs->Value(0).toInt(), rs->Value(1).toDate());
    rs->Close();
    return dates;
}

}  // namespace modern
