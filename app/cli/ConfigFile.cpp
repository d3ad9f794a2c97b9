/*
 * Finds the database URL for a run: the command line wins, then the first configuration file that
 * gives a non-empty one.
 */
#include "app/cli/ConfigFile.h"

#include <QFile>

ConfigFile ReadConfigFile(const QString &path)
{
    ConfigFile config;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return config;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Split at the first "=", so a URL may hold more of them.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        // A later database= line replaces an earlier one, even with an empty value.
        if (key == QLatin1String("database"))
            config.databaseUrl = line.mid(equals + 1).trimmed();
    }
    return config;
}

QString ChosenDatabaseUrl(const QStringList &configFiles, const CommandLine &line)
{
    if (!line.databaseUrl.isEmpty())
        return line.databaseUrl;
    for (const QString &path : configFiles)
        if (const ConfigFile config = ReadConfigFile(path); !config.databaseUrl.isEmpty())
            return config.databaseUrl;
    return QString();
}
