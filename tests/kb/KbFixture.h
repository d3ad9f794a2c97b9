#pragma once
// Rows put straight into a knowledge base, so a test starts from a known state; the rows
// are written by tests/support/KbRows.
#include "platform/dao/Database.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace KbFixture {

// Returns the new ApplicatieID.
int AddApplication(dao::Database &db, const QString &name, const QDate &date = QDate(2001, 1, 1));
// Returns the new ProbleemID. A null elaboration or solution stays Null.
int AddProblem(dao::Database &db, int applicationId, const QString &title, const QVariant &elaboration = QString(),
               const QVariant &solution = QString(), const QDate &date = QDate(2001, 1, 1));
// A single value of a statement's first row, as stored (dates as their ISO text).
QVariant Scalar(dao::Database &db, const QString &statement, const QVariantList &parameters = {});

}  // namespace KbFixture
