#pragma once
// Rows written straight into a knowledge base, so a test starts from a known state. Every
// test folder writes its rows through here. Values are stored as given, the way any other
// program could write them: a date as its ISO text, a yes/no as the engine's own, a text
// unchecked; a QVariant() leaves the field without a value.
#include "platform/dao/Database.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace KbRows {

// Returns the new ApplicatieID.
int AddApplication(dao::Database &db, const QString &name, const QVariant &date = QDate(2001, 1, 1));
// Returns the new ProbleemID. A QVariant() title leaves the row without one.
int AddProblem(dao::Database &db, int applicationId, const QVariant &title, const QVariant &elaboration = QString(),
               const QVariant &solution = QString(), const QVariant &date = QDate(2001, 1, 1));
// A settings row by field name; fields not named have no value.
void AddSettings(dao::Database &db, const QVariantMap &fields);
// A settings row by position, in the table's column order (a yes/no may be given as 1 or 0).
void AddSettingsRow(dao::Database &db, const QVariantList &values);
// A single value of a statement's first row, as stored (dates as their ISO text).
QVariant Scalar(dao::Database &db, const QString &statement, const QVariantList &parameters = {});

}  // namespace KbRows
