/*
 * Names the page files of problems and applications, tells which names may be removed, and keeps
 * the removed ones in a table until they are forgotten.
 */
#include "kb/RemovalRecord.h"

#include "kb/ImageData.h"

#include <QRegularExpression>

namespace kb {

QString ProblemPageName(int problemId)
{
    return QStringLiteral("qen%1.html").arg(problemId);
}

QString ApplicationPageName(int applicationId)
{
    return QStringLiteral("appl%1.html").arg(applicationId);
}

bool IsRemovablePageName(const QString &name)
{
    // The anchored pattern has to match the whole name: qen12.html passes, but qen0.html,
    // qen012.html and x/qen12.html do not. Five digits are enough for ids up to 32767.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(qen|appl)[1-9][0-9]{0,4}\\.html")));
    return pattern.match(name).hasMatch() || IsImageFileName(name);
}

void RecordRemovedPage(dao::Database &db, const QString &pageName, const QDate &date)
{
    // Deleting first leaves one row, with the newest date, when a page is recorded again.
    ForgetRemovedPage(db, pageName);
    db.Execute(QStringLiteral("INSERT INTO Verwijderd (Pagina, Datum) VALUES (?, ?)"),
               {pageName, date.toString(Qt::ISODate)});
}

void ForgetRemovedPage(dao::Database &db, const QString &pageName)
{
    db.Execute(QStringLiteral("DELETE FROM Verwijderd WHERE Pagina = ?"), {pageName});
}

QStringList RemovedPages(dao::Database &db)
{
    QStringList names;
    if (!db.Table(QStringLiteral("Verwijderd")))
        return names;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT Pagina FROM Verwijderd ORDER BY Pagina"));
    for (; !rs->Eof(); rs->MoveNext())
        names << rs->Value(0).toString();
    rs->Close();
    return names;
}

}  // namespace kb
