#include "app/cli/CommandLine.h"

#include <QCommandLineParser>

namespace {

const char kUsage[] =
    "Gebruik: helpqen [--database URL] [OPTIE]\n"
    "Zonder optie opent het hoofdvenster. Elke optie hieronder werkt zonder venster:\n"
    "  --generate               maakt de web site en publiceert hem als de instelling ftp aan staat\n"
    "  --search WOORDEN         zoekt problemen die alle woorden bevatten, beste eerst\n"
    "  --test-connection        test de FTP-verbinding met de bewaarde instellingen\n"
    "  --check                  controleert de HTML van alle problemen zonder pagina's te schrijven\n"
    "  --copy-database VAN NAAR kopieert een kennisbank (bestand of URL) naar een lege kennisbank\n"
    "  --history ID             toont de versies van probleem ID, nieuwste eerst\n"
    "  --restore VERSIEID       zet een versie terug als de huidige tekst (ook van een verwijderd probleem)\n"
    "  --database URL           werkt met een PostgreSQL-database in plaats van dezizor.mdb\n"
    "  --help                   toont deze tekst\n"
    "Resultaten gaan naar standaarduitvoer, fouten naar standaardfout; de afsluitstatus is 0 alleen als alles gelukt is,\n"
    "2 bij verkeerd gebruik.\n";

CommandLine Misuse(const QString &what)
{
    CommandLine line;
    line.mode = CommandLine::Mode::Misuse;
    line.misuse = what;
    return line;
}

}  // namespace

QString UsageText()
{
    return QString::fromUtf8(kUsage);
}

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption generate(QStringLiteral("generate"));
    const QCommandLineOption search(QStringLiteral("search"));
    const QCommandLineOption testConnection(QStringLiteral("test-connection"));
    const QCommandLineOption check(QStringLiteral("check"));
    const QCommandLineOption copyDatabase(QStringLiteral("copy-database"));
    const QCommandLineOption database(QStringLiteral("database"), QString(), QStringLiteral("URL"));
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption history(QStringLiteral("history"), QString(), QStringLiteral("ID"));
    const QCommandLineOption restore(QStringLiteral("restore"), QString(), QStringLiteral("VERSIEID"));
    parser.addOptions({generate, search, testConnection, check, copyDatabase, database, help, history, restore});
    // The program name first, as QCommandLineParser expects.
    if (!parser.parse(QStringList{QStringLiteral("helpqen")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            QString typed = unknown.first();
            for (const QString &argument : arguments)
                if (argument.startsWith(QLatin1Char('-')) && argument.section(QLatin1Char('='), 0, 0).endsWith(typed))
                    typed = argument.section(QLatin1Char('='), 0, 0);
            return Misuse(QStringLiteral("onbekende optie '%1'.").arg(typed));
        }
        return Misuse(QStringLiteral("geef na --database een URL."));
    }

    CommandLine line;
    if (parser.isSet(database)) {
        const QStringList urls = parser.values(database);
        if (urls.size() != 1 || urls.first().isEmpty())
            return Misuse(QStringLiteral("geef --database precies één keer, met een URL."));
        line.databaseUrl = urls.first();
    }
    int modes = 0;
    for (const QCommandLineOption *option :
         {&generate, &search, &testConnection, &check, &copyDatabase, &help, &history, &restore})
        if (parser.isSet(*option))
            ++modes;
    if (modes > 1)
        return Misuse(QStringLiteral("geef één van --generate, --search, --test-connection, --check, --copy-database, "
                                     "--history, --restore of --help."));

    const QStringList rest = parser.positionalArguments();
    if (parser.isSet(help)) {
        line.mode = CommandLine::Mode::Help;
    } else if (parser.isSet(search)) {
        if (rest.isEmpty())
            return Misuse(QStringLiteral("geef na --search een of meer woorden."));
        line.mode = CommandLine::Mode::Search;
        line.searchWords = rest;
        return line;
    } else if (parser.isSet(copyDatabase)) {
        if (rest.size() != 2)
            return Misuse(QStringLiteral("geef na --copy-database twee kennisbanken: VAN en NAAR."));
        line.mode = CommandLine::Mode::CopyDatabase;
        line.copyFrom = rest.at(0);
        line.copyTo = rest.at(1);
        return line;
    } else if (parser.isSet(generate)) {
        line.mode = CommandLine::Mode::Generate;
    } else if (parser.isSet(testConnection)) {
        line.mode = CommandLine::Mode::TestConnection;
    } else if (parser.isSet(check)) {
        line.mode = CommandLine::Mode::Check;
    } else if (parser.isSet(history) || parser.isSet(restore)) {
        const QCommandLineOption &option = parser.isSet(history) ? history : restore;
        bool number = false;
        line.historyId = parser.value(option).toLongLong(&number);
        if (!number || line.historyId < 1 || parser.values(option).size() != 1)
            return Misuse(QStringLiteral("geef na --%1 één nummer.").arg(option.names().first()));
        line.mode = parser.isSet(history) ? CommandLine::Mode::History : CommandLine::Mode::Restore;
    }
    if (!rest.isEmpty())
        return Misuse(QStringLiteral("onbekend argument '%1'.").arg(rest.first()));
    return line;
}
