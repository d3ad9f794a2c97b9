/*
 * Turns the arguments into one CommandLine that names a single mode and its values, or
 * Mode::Misuse with a Dutch sentence on what was wrong. The arguments are first cut at --search,
 * because the words after it may look like options. QCommandLineParser reads what is left; then at
 * most one mode may be set, and leftover arguments are checked against that mode. Errors travel as
 * return values; nothing is printed here.
 */
#include "app/cli/CommandLine.h"

#include "kb/SearchText.h"

#include <QCommandLineParser>

namespace {

const char kUsage[] =
    "Gebruik: helpqen [--database URL] [OPTIE]\n"
    "Zonder optie opent het hoofdvenster. Elke optie hieronder werkt zonder venster:\n"
    "  --generate               maakt de web site en publiceert hem als de instelling ftp aan staat\n"
    "  --search WOORDEN         zoekt problemen die alle woorden bevatten, beste eerst; alles na --search\n"
    "                           is zoektekst, ook wat met '-' begint (een '--' direct erna wordt overgeslagen)\n"
    "  --test-connection        test de FTP-verbinding met de bewaarde instellingen\n"
    "  --check                  controleert de HTML van alle problemen zonder pagina's te schrijven\n"
    "  --copy-database VAN NAAR kopieert een kennisbank (bestand of URL) naar een lege kennisbank\n"
    "  --history ID             toont de versies van probleem ID, nieuwste eerst\n"
    "  --restore VERSIEID       zet een versie terug als de huidige tekst (ook van een verwijderd probleem)\n"
    "  --database URL           werkt met een PostgreSQL-database in plaats van dezizor.mdb\n"
    "  --help                   toont deze tekst\n"
    "Resultaten gaan naar standaarduitvoer, fouten naar standaardfout; de afsluitstatus is 0 alleen als alles gelukt is,\n"
    "2 bij verkeerd gebruik.\n";

// Starts from a fresh CommandLine, so a database URL read before the error is dropped and only the
// mode and the reason are set.
CommandLine Misuse(const QString &what)
{
    CommandLine line;
    line.mode = CommandLine::Mode::Misuse;
    line.misuse = what;
    return line;
}

// The options that take no value: "--search=word" is a misuse of one of them.
const QStringList kFlagOptions = {QStringLiteral("generate"), QStringLiteral("search"), QStringLiteral("test-connection"),
                                  QStringLiteral("check"), QStringLiteral("copy-database"), QStringLiteral("help")};

// The option's name without its dashes, or empty when argument is no option.
QString OptionName(const QString &argument)
{
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-") || argument == QLatin1String("--"))
        return {};
    // "--search=word" loses two dashes and everything from the first "=", giving "search";
    // "-check" loses one dash and gives "check".
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.section(QLatin1Char('='), 0, 0);
}

// Where "--search" stands among the options (a --database URL skipped), or -1.
int SearchPosition(const QStringList &arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            return -1;
        // The next argument is the URL even if it reads "--search"; "--database=URL" is one
        // argument and needs no skip.
        if (argument == QLatin1String("--database") || argument == QLatin1String("-database"))
            ++i;
        else if (argument == QLatin1String("--search") || argument == QLatin1String("-search"))
            return i;
    }
    return -1;
}

// A query must hold a word that search matches; "" or "?!" would only ever find nothing.
QString QueryMisuse(const QStringList &words)
{
    const QString typed = words.join(QLatin1Char(' '));
    if (!kb::SearchText::QueryWords(typed).isEmpty())
        return {};
    // Blank input and input of signs alone get different texts: " " stops here, "?!" reaches the
    // line below and is quoted back.
    if (typed.trimmed().isEmpty())
        return QStringLiteral("geef na --search een of meer woorden; een lege tekst is geen zoekwoord.");
    return QStringLiteral("'%1' bevat geen woord om te zoeken: er wordt gezocht op letters en cijfers.").arg(typed);
}

}  // namespace

QString UsageText()
{
    return QString::fromUtf8(kUsage);
}

CommandLine ParseCommandLine(const QStringList &allArguments)
{
    // Everything after --search is what to look for, "-x" included, so the parser never sees it.
    QStringList arguments = allArguments;
    QStringList searchWords;
    if (const int at = SearchPosition(allArguments); at >= 0) {
        // "--database u --search -x y" has at = 2: the parser gets the first three arguments,
        // --search included so that it still counts as set, and searchWords becomes "-x", "y".
        arguments = allArguments.mid(0, at + 1);
        searchWords = allArguments.mid(at + 1);
        if (!searchWords.isEmpty() && searchWords.first() == QLatin1String("--"))
            searchWords.removeFirst();
    }
    // Done before parsing, since the parser would refuse such a value with its own general error.
    // Options that take a value, such as --history=3, are not in kFlagOptions and pass.
    for (const QString &argument : arguments) {
        const QString name = OptionName(argument);
        if (argument.contains(QLatin1Char('=')) && kFlagOptions.contains(name))
            return Misuse(name == QLatin1String("search")
                              ? QStringLiteral("--search neemt geen waarde met '=' ('%1'); zet de woorden er met een "
                                               "spatie achter: helpqen --search WOORDEN.")
                                    .arg(argument)
                              : QStringLiteral("--%1 neemt geen waarde ('%2').").arg(name, argument));
    }

    // Used through parse(), which returns on an error where process() would print it and end the
    // program.
    QCommandLineParser parser;
    // Without this, "-search" would be read as the separate letters s, e, a and so on;
    // SearchPosition accepts the single dash too, and the two must agree.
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
            // The parser gives the bare name; the loop finds it as it was typed, dashes included:
            // "foo" from "--foo=1" becomes "--foo".
            QString typed = unknown.first();
            for (const QString &argument : arguments)
                if (argument.startsWith(QLatin1Char('-')) && argument.section(QLatin1Char('='), 0, 0).endsWith(typed))
                    typed = argument.section(QLatin1Char('='), 0, 0);
            return Misuse(QStringLiteral("onbekende optie '%1'.").arg(typed));
        }
        // An option can lack its value only as the last argument, so looking at that one is
        // enough. An empty list parses without error and never gets here.
        if (OptionName(arguments.last()) == QLatin1String("database"))
            return Misuse(QStringLiteral("geef na --database een URL."));
        return Misuse(QStringLiteral("de opties zijn niet te lezen (%1).").arg(parser.errorText()));
    }

    CommandLine line;
    if (parser.isSet(database)) {
        const QStringList urls = parser.values(database);
        // values() holds an entry per occurrence, so a repeated --database is refused, as is the
        // empty text of "--database=".
        if (urls.size() != 1 || urls.first().isEmpty())
            return Misuse(QStringLiteral("geef --database precies één keer, met een URL."));
        line.databaseUrl = urls.first();
    }
    // --database is not counted, as it may accompany a mode; none set leaves Mode::Window. A mode
    // option given twice counts once.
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
        // The words after --search were cut off above, so what is left here stood before it, like
        // "foo" in "foo --search bar".
        if (!rest.isEmpty())
            return Misuse(QStringLiteral("onbekend argument '%1'; zet de zoekwoorden na --search.").arg(rest.first()));
        if (searchWords.isEmpty())
            return Misuse(QStringLiteral("geef na --search een of meer woorden."));
        if (const QString misuse = QueryMisuse(searchWords); !misuse.isEmpty())
            return Misuse(misuse);
        line.mode = CommandLine::Mode::Search;
        line.searchWords = searchWords;
        return line;
    } else if (parser.isSet(copyDatabase)) {
        if (rest.size() != 2)
            return Misuse(QStringLiteral("geef na --copy-database twee kennisbanken: VAN en NAAR."));
        line.mode = CommandLine::Mode::CopyDatabase;
        line.copyFrom = rest.at(0);
        line.copyTo = rest.at(1);
        // Returns here because the check at the end would refuse the two positional arguments that
        // this mode needs.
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
        // "abc" and "" fail the conversion, 0 and -3 the range, and "--history 3 --history 4" the
        // count, since value() alone would quietly take the last, 4.
        if (!number || line.historyId < 1 || parser.values(option).size() != 1)
            return Misuse(QStringLiteral("geef na --%1 één nummer.").arg(option.names().first()));
        line.mode = parser.isSet(history) ? CommandLine::Mode::History : CommandLine::Mode::Restore;
    }
    // Reached by the modes that take no positional arguments, the plain window start included, so
    // a stray word is refused instead of ignored.
    if (!rest.isEmpty())
        return Misuse(QStringLiteral("onbekend argument '%1'.").arg(rest.first()));
    return line;
}
