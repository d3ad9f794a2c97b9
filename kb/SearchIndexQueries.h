#pragma once
// What both engines' search indexes do alike: run their own statements on the connection
// (the engine layer's translation is for the program's statements, not the index's), fold a
// problem's texts, and join the open transaction or run in one of their own.
#include "platform/dao/Database.h"
#include "platform/dao/Transaction.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace kb::SearchIndexQueries {

// Between progress reports while rebuilding.
inline constexpr int kProgressStep = 1000;

// Throws dao::DaoError naming the index and the engine's reason.
[[noreturn]] void Fail(const QSqlQuery &query);
// A statement with "?" parameters, read forward; without parameters it is not prepared.
QSqlQuery Run(const QSqlDatabase &connection, const QString &sql, const QVariantList &parameters = {});
// The first column of the first row, or -1 when there is none.
qint64 Scalar(const QSqlDatabase &connection, const QString &sql);
// Elaboration and solution are one column of the index: a match in either counts alike.
QString FoldedTexts(const QString &elaboration, const QString &solution);

using dao::InTransaction;

}  // namespace kb::SearchIndexQueries
