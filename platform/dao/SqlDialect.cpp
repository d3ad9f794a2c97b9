/*
 * Chooses the dialect for an engine and holds two text helpers for building statements: one
 * rewrites date literals and trims the end, the other quotes names. The factories are declared
 * here instead of in the header, so callers see only the SqlDialect interface.
 */
#include "platform/dao/SqlDialect.h"

#include "platform/dao/DaoError.h"

#include <QDate>
#include <QRegularExpression>

namespace dao {

std::unique_ptr<SqlDialect> MakeSqliteDialect();
std::unique_ptr<SqlDialect> MakePostgresDialect();

std::unique_ptr<SqlDialect> SqlDialect::For(Engine engine)
{
    return engine == Engine::Postgres ? MakePostgresDialect() : MakeSqliteDialect();
}

QString TranslateStatement(const QString &statement)
{
    static const QRegularExpression literal(QStringLiteral("#(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})#"));
    QString out;
    qsizetype last = 0;
    auto it = literal.globalMatch(statement);
    while (it.hasNext()) {
        const auto m = it.next();
        int year = m.captured(3).toInt();
        // 29 becomes 2029 and 30 becomes 1930, so #12/22/26# ends up as '2026-12-22'.
        if (m.captured(3).size() == 2)
            year += year < 30 ? 2000 : 1900;  // the engine's two-digit year window
        const QDate date(year, m.captured(1).toInt(), m.captured(2).toInt());
        if (!date.isValid())
            throw DaoError(QStringLiteral("Ongeldige datum %1 in de opdracht.").arg(m.captured(0)));
        out += statement.mid(last, m.capturedStart() - last);
        out += QLatin1Char('\'') + date.toString(Qt::ISODate) + QLatin1Char('\'');
        last = m.capturedEnd();
    }
    out += statement.mid(last);
    out = out.trimmed();
    // A closing semicolon must go because callers add text after the statement or wrap it in
    // another one.
    while (out.endsWith(QLatin1Char(';')))
        out.chop(1);
    return out;
}

QString QuoteIdentifier(const QString &name)
{
    QString n = name;
    // A quote inside the name is doubled, so a"b becomes "a""b" and remains one identifier.
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

}  // namespace dao
