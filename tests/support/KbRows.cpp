/*
 * Writes test rows with INSERT statements whose values are bound as parameters, and reads single
 * values back. Dates and yes/no values are converted before binding; the settings functions look
 * up the table's columns for that, while the other two convert only the date. A missing table or
 * an unknown settings field ends in a DaoError, whereas a failed read gives an invalid QVariant.
 */
#include "tests/support/KbRows.h"

#include "platform/dao/DaoError.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace KbRows {
namespace {

// Serves the column lookup and the error text only. The INSERT statements spell the table name
// themselves, so a rename has to reach both.
const QString kSettingsTable = QStringLiteral("Instellingen");

// A value as the row stores it: a date as its ISO text, a yes/no given as a number as the
// engine's yes/no (a server refuses a number there); anything else as it is.
QVariant Stored(const dao::ColumnInfo *column, const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    // Only an int is converted, and any number but 0 becomes true; a bool passes through as it is.
    // Without a column only dates are converted.
    if (column && column->kind == dao::ColumnKind::YesNo && value.typeId() == QMetaType::Int)
        return value.toInt() != 0;
    return value;
}

const dao::TableInfo &Table(dao::Database &db, const QString &name)
{
    const dao::TableInfo *table = db.Table(name);
    if (!table)
        throw dao::DaoError(QStringLiteral("test rows: no table %1").arg(name));
    return *table;
}

}  // namespace

QVariant Scalar(dao::Database &db, const QString &statement, const QVariantList &parameters)
{
    QSqlQuery query(db.Connection());
    query.prepare(db.Translate(statement));
    for (int i = 0; i < parameters.size(); ++i)
        query.bindValue(i, parameters.at(i));
    // A failed statement and a result without rows look the same to the caller; toInt() on either
    // gives 0.
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

int AddApplication(dao::Database &db, const QString &name, const QVariant &date)
{
    db.Execute(QStringLiteral("INSERT INTO Applicatie (ApplicatieNaam, ApplicatieDatum) VALUES (?, ?)"),
               {name, Stored(nullptr, date)});
    // The highest ID is the new row's only while IDs rise and no one else inserts between the two
    // statements.
    return Scalar(db, QStringLiteral("SELECT max(ApplicatieID) FROM Applicatie")).toInt();
}

int AddProblem(dao::Database &db, int applicationId, const QVariant &title, const QVariant &elaboration,
               const QVariant &solution, const QVariant &date)
{
    // The three texts are bound without conversion, so an invalid QVariant reaches the database as
    // a missing value.
    db.Execute(QStringLiteral("INSERT INTO Probleem (ApplicatieID, Probleem, Uitwerking, Oplossing, Datum) "
                              "VALUES (?, ?, ?, ?, ?)"),
               {applicationId, title, elaboration, solution, Stored(nullptr, date)});
    return Scalar(db, QStringLiteral("SELECT max(ProbleemID) FROM Probleem")).toInt();
}

void AddSettings(dao::Database &db, const QVariantMap &fields)
{
    // The column names come from the table itself; a name that is not a column stops the test
    // (a field given QVariant() is left out, whatever its name).
    const dao::TableInfo &table = Table(db, kSettingsTable);
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Names, marks and values grow together, one entry per field kept, so the n-th mark belongs to
    // the n-th name and value.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!it.value().isValid())
            continue;
        const auto column = std::find_if(table.columns.begin(), table.columns.end(), [&](const dao::ColumnInfo &c) {
            return c.name.compare(it.key(), Qt::CaseInsensitive) == 0;
        });
        if (column == table.columns.end())
            throw dao::DaoError(QStringLiteral("test rows: %1 is not a column of %2").arg(it.key(), kSettingsTable));
        // A column name cannot be a bound parameter and becomes part of the statement text, so the
        // table's own spelling goes in, not the caller's.
        names << column->name;
        marks << QStringLiteral("?");
        values << Stored(&*column, it.value());
    }
    // With no field left, the general form would have empty parentheses, which is not valid SQL.
    // Two fields give two names and "?, ?".
    if (names.isEmpty()) {
        db.Execute(QStringLiteral("INSERT INTO Instellingen DEFAULT VALUES"));
        return;
    }
    db.Execute(QStringLiteral("INSERT INTO Instellingen (%1) VALUES (%2)").arg(names.join(QLatin1String(", ")),
                                                                                marks.join(QLatin1String(", "))),
               values);
}

void AddSettingsRow(dao::Database &db, const QVariantList &values)
{
    const dao::TableInfo &table = Table(db, kSettingsTable);
    QVariantList bound;
    // A value beyond the last known column is still bound, with only the date conversion applied.
    for (int i = 0; i < values.size(); ++i)
        bound << Stored(i < table.columns.size() ? &table.columns[i] : nullptr, values[i]);
    // There are eleven marks, so values must hold eleven entries and the table eleven columns; a
    // change to the table's columns has to be followed here.
    db.Execute(QStringLiteral("INSERT INTO Instellingen VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), bound);
}

}  // namespace KbRows
