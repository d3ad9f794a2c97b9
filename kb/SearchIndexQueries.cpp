/*
 * Runs the indexes' SQL directly on a Qt connection and turns a failed statement into a
 * dao::DaoError. Statements go through Run, with or without parameters, and Scalar reads a single
 * number by way of it. Their errors reach the file-local Fail, which tells a server's refusal from
 * other errors and hands the latter to the public Fail. FoldedTexts makes one searchable string of
 * a problem's two texts.
 */
#include "kb/SearchIndexQueries.h"

#include "kb/SearchText.h"
#include "platform/dao/DaoError.h"

#include <QSqlError>
#include <QVariant>

namespace kb::SearchIndexQueries {

void Fail(const QSqlQuery &query)
{
    throw dao::DaoError(QStringLiteral("De zoekindex kan niet worden gelezen of bijgewerkt: %1")
                            .arg(query.lastError().databaseText()),
                        false, dao::ClassifyServerError(query.lastError()));
}

namespace {

// On a server, a refusal reads as what it means, and the server's text goes to the log.
[[noreturn]] void Fail(const QSqlDatabase &connection, const QSqlQuery &query)
{
    const dao::ServerFault fault = dao::ClassifyServerError(query.lastError());
    if (fault == dao::ServerFault::None)
        SearchIndexQueries::Fail(query);
    dao::ServerAddress address;
    address.host = connection.hostName();
    address.port = connection.port() > 0 ? connection.port() : 0;
    address.user = connection.userName();
    address.database = connection.databaseName();
    dao::LogServerText(address.Display(), dao::ServerReason(query.lastError()));
    throw dao::DaoError(QStringLiteral("De zoekindex kan niet worden gelezen of bijgewerkt. %1")
                            .arg(dao::ServerFaultText(fault, address)),
                        false, fault);
}

}  // namespace

QSqlQuery Run(const QSqlDatabase &connection, const QString &sql, const QVariantList &parameters)
{
    QSqlQuery query(connection);
    // Must come before exec to take effect; the rows can then be read with next() alone, from
    // first to last.
    query.setForwardOnly(true);
    if (parameters.isEmpty()) {
        if (!query.exec(sql))
            Fail(connection, query);
        return query;
    }
    if (!query.prepare(sql))
        Fail(connection, query);
    // Bound by position, so the list must follow the order of the "?" marks.
    for (const QVariant &p : parameters)
        query.addBindValue(p);
    if (!query.exec())
        Fail(connection, query);
    return query;
}

qint64 Scalar(const QSqlDatabase &connection, const QString &sql)
{
    QSqlQuery query = Run(connection, sql);
    // An aggregate such as max() over an empty table still gives a row, holding NULL, which reads
    // as 0 and not as -1.
    return query.next() ? query.value(0).toLongLong() : -1;
}

QString FoldedTexts(const QString &elaboration, const QString &solution)
{
    const QString a = SearchText::FoldStored(elaboration);
    const QString b = SearchText::FoldStored(solution);
    // FoldStored leaves no space at the end, so without this one the last word of a and the first
    // of b would run together.
    return a.isEmpty() || b.isEmpty() ? a + b : a + QLatin1Char(' ') + b;
}

}  // namespace kb::SearchIndexQueries
