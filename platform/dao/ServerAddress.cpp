/*
 * Turns a connection URI into a ServerAddress and back into a short text for messages.
 * ParseServerUrl checks the scheme, refuses a password, then reads the main parts and lets query
 * parameters override them.
 */
#include "platform/dao/ServerAddress.h"

#include <QUrl>
#include <QUrlQuery>

namespace dao {

// Host "db", port 5432 and database "kb" give "db:5432/kb". An empty host shows as localhost, and
// port 0 is left out. User and options do not appear.
QString ServerAddress::Display() const
{
    QString text = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (port > 0)
        text += QLatin1Char(':') + QString::number(port);
    if (!database.isEmpty())
        text += QLatin1Char('/') + database;
    return text;
}

bool IsServerUrl(const QString &text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

Result<ServerAddress> ParseServerUrl(const QString &text)
{
    if (!IsServerUrl(text))
        return Failure{QStringLiteral("'%1' is geen adres van een databaseserver (postgresql://gebruiker@server:poort/database).")
                           .arg(text)};
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QUrlQuery query(url);
    const QString refusal = QStringLiteral(
        "Het adres van de databaseserver bevat een wachtwoord; dat hoort daar niet. Haal het uit het adres "
        "en zet het in het wachtwoordbestand van PostgreSQL (~/.pgpass) of in de omgevingsvariabele PGPASSWORD, "
        "of laat de server u herkennen zonder wachtwoord (peer- of certificaatauthenticatie).");
    if (!url.password().isEmpty() || query.hasQueryItem(QStringLiteral("password")))
        return Failure{refusal};
    if (!url.isValid())
        return Failure{QStringLiteral("Het adres van de databaseserver is ongeldig: %1").arg(url.errorString())};
    ServerAddress address;
    address.host = url.host();
    // Without a port in the URI this is 0, which stands for the default.
    address.port = url.port(0);
    address.user = url.userName();
    // Drops the leading slash: "/vraagbak" becomes "vraagbak".
    address.database = url.path().mid(1);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        const QString key = item.first.toLower();
        if (key == QLatin1String("host"))
            address.host = item.second;
        else if (key == QLatin1String("port"))
            address.port = item.second.toInt();
        else if (key == QLatin1String("user"))
            address.user = item.second;
        else if (key == QLatin1String("dbname"))
            address.database = item.second;
        else
            address.options << item.first + QLatin1Char('=') + item.second;
    }
    // Checked last, since dbname may have supplied the name.
    if (address.database.isEmpty())
        return Failure{QStringLiteral("Het adres van de databaseserver noemt geen database (postgresql://gebruiker@server:poort/database).")};
    return address;
}

}  // namespace dao
