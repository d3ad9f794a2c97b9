#include "tests/kb/KbFixture.h"

#include <QSqlQuery>

namespace KbFixture {

QVariant Scalar(dao::Database &db, const QString &statement, const QVariantList &parameters)
{
    QSqlQuery query(db.Connection());
    query.prepare(db.Translate(statement));
    for (int i = 0; i < parameters.size(); ++i)
        query.bindValue(i, parameters.at(i));
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

int AddApplication(dao::Database &db, const QString &name, const QDate &date)
{
    db.Execute(QStringLiteral("INSERT INTO Applicatie (ApplicatieNaam, ApplicatieDatum) VALUES (?, ?)"),
               {name, date.toString(Qt::ISODate)});
    return Scalar(db, QStringLiteral("SELECT max(ApplicatieID) FROM Applicatie")).toInt();
}

int AddProblem(dao::Database &db, int applicationId, const QString &title, const QVariant &elaboration,
               const QVariant &solution, const QDate &date)
{
    db.Execute(QStringLiteral("INSERT INTO Probleem (ApplicatieID, Probleem, Uitwerking, Oplossing, Datum) "
                              "VALUES (?, ?, ?, ?, ?)"),
               {applicationId, title, elaboration, solution, date.toString(Qt::ISODate)});
    return Scalar(db, QStringLiteral("SELECT max(ProbleemID) FROM Probleem")).toInt();
}

}  // namespace KbFixture
