/*
 * Passes every call on unchanged to KbRows and hands back its result, so that tests reach the
 * shared row-writing code under this namespace and its default arguments, without a second set of
 * statements.
 */
#include "tests/kb/KbFixture.h"

#include "tests/support/KbRows.h"

namespace KbFixture {

QVariant Scalar(dao::Database &db, const QString &statement, const QVariantList &parameters)
{
    return KbRows::Scalar(db, statement, parameters);
}

int AddApplication(dao::Database &db, const QString &name, const QDate &date)
{
    return KbRows::AddApplication(db, name, date);
}

int AddProblem(dao::Database &db, int applicationId, const QString &title, const QVariant &elaboration,
               const QVariant &solution, const QDate &date)
{
    return KbRows::AddProblem(db, applicationId, title, elaboration, solution, date);
}

}  // namespace KbFixture
