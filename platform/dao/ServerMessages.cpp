/*
 * Translates PostgreSQL errors into a small set of faults and Dutch messages, and sends the raw
 * text to a replaceable log sink. ClassifyServerError picks the fault, IsConnectionFault tells
 * whether the connection is concerned, and ServerFaultText words it for the user. ServerReason
 * tidies the server's own text. Once QuietDriverMessages has run, the warnings of Qt's SQL classes
 * go to the same sink instead of the normal message output.
 */
#include "platform/dao/ServerMessages.h"

#include <QMutex>
#include <QStringList>

namespace dao {
namespace {

// A static inside a function is created on first use, so logging works however early it is called.
// Callers hold SinkMutex while they use the reference.
std::function<void(const QString &)> &Sink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}

// Recursive because LogServerText calls the sink with the lock held: a sink that itself causes a
// SQL warning comes back here on the same thread and would block forever on a plain mutex.
QRecursiveMutex &SinkMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

// True when at least one mark occurs, in any letter case.
bool Mentions(const QString &text, std::initializer_list<const char *> marks)
{
    for (const char *mark : marks)
        if (text.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    return false;
}

QtMessageHandler previousHandler = nullptr;

// Diverts only warnings that start with one of these prefixes. Other messages go to the handler
// that was installed before, or to Qt's default output when there was none.
void DriverMessageFilter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("QPSQLDriver::")) || message.startsWith(QLatin1String("QPSQLResult::"))
            || message.startsWith(QLatin1String("Unable to free statement"))
            || message.startsWith(QLatin1String("QSqlQuery::")) || message.startsWith(QLatin1String("QSqlDatabase")))) {
        LogServerText(QStringLiteral("Qt SQL"), message);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

}  // namespace

// The SQLSTATE code decides when there is one, as it does not depend on the server's language.
// Only without a code is the text searched, and then the order of the tests matters.
ServerFault ClassifyServerError(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("28P01"))
        return ServerFault::Password;
    if (code == QLatin1String("28000"))
        return ServerFault::NoEntry;
    if (code == QLatin1String("3D000"))
        return ServerFault::NoDatabase;
    // Must come before the test for the whole class 08, which would report a failed first
    // connection as a lost one.
    if (code == QLatin1String("08001"))
        return ServerFault::Unreachable;
    if (code.startsWith(QLatin1String("08")))
        return ServerFault::Lost;
    if (code == QLatin1String("57P01") || code == QLatin1String("57P02") || code == QLatin1String("57P03"))
        return ServerFault::Restarting;
    if (code == QLatin1String("42501"))
        return ServerFault::NotAllowed;
    if (code == QLatin1String("53300"))
        return ServerFault::TooMany;
    // A code outside the list means that the server answered and refused the statement itself; its
    // text must not be searched, since it could contain one of the marks by chance.
    if (!code.isEmpty())
        return ServerFault::None;
    // No state: a log-on refused, or a connection libpq found broken.
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    if (Mentions(text, {"password authentication failed", "no password supplied", "wachtwoord"}))
        return ServerFault::Password;
    // Both marks are needed: a missing role also "does not exist", but belongs to NoEntry below.
    if (Mentions(text, {"database \""}) && Mentions(text, {"does not exist", "bestaat niet"}))
        return ServerFault::NoDatabase;
    if (Mentions(text, {"too many clients", "too many connections", "remaining connection slots"}))
        return ServerFault::TooMany;
    // A message that names a role and also says "permission denied" is about rights, and falls
    // through to NotAllowed.
    if (Mentions(text, {"pg_hba.conf", "role \""}) && !Mentions(text, {"permission denied"}))
        return ServerFault::NoEntry;
    if (Mentions(text, {"terminating connection", "starting up", "shutting down", "in recovery"}))
        return ServerFault::Restarting;
    if (Mentions(text, {"permission denied"}))
        return ServerFault::NotAllowed;
    if (Mentions(text, {"server closed the connection", "no connection to the server", "could not send data",
                        "could not receive data", "connection not open", "database not open", "SSL SYSCALL",
                        "SSL connection has been closed", "connection pointer is NULL"}))
        return ServerFault::Lost;
    // Last because "connection to server" also opens messages with a more exact cause: 'connection
    // to server at "db" failed: FATAL: password authentication failed' has already been classed as
    // Password above.
    if (Mentions(text, {"could not connect", "connection refused", "could not translate host name", "timeout expired",
                        "no route to host", "network is unreachable", "Unable to connect", "connection to server"}))
        return ServerFault::Unreachable;
    return ServerFault::None;
}

// These are the faults after which a new connection may help. TooMany is not among them; Reconnect
// tests for it separately.
bool IsConnectionFault(ServerFault fault)
{
    return fault == ServerFault::Unreachable || fault == ServerFault::Lost || fault == ServerFault::Restarting;
}

QString ServerFaultText(ServerFault fault, const ServerAddress &address)
{
    const QString where = address.Display();
    const QString user = address.user.isEmpty() ? QStringLiteral("de gebruiker") : QStringLiteral("de gebruiker %1").arg(address.user);
    switch (fault) {
    case ServerFault::Password:
        return QStringLiteral("De databaseserver %1 weigert de aanmelding van %2: het wachtwoord klopt niet. Zet het "
                              "juiste wachtwoord in ~/.pgpass of in PGPASSWORD.").arg(where, user);
    case ServerFault::NoEntry:
        return QStringLiteral("De databaseserver %1 weigert de aanmelding van %2: pg_hba.conf heeft geen regel die "
                              "deze computer en gebruiker toelaat, of de gebruiker bestaat niet. Vraag de beheerder van "
                              "de server om toegang.").arg(where, user);
    case ServerFault::NoDatabase: {
        // A copy without the database name, so that Display gives only the server: "db:5432"
        // rather than "db:5432/kb".
        ServerAddress server = address;
        server.database.clear();
        return QStringLiteral("De database %1 bestaat niet op de databaseserver %2. Controleer de naam achter "
                              "--database, of vraag de beheerder de database te maken.")
            .arg(address.database, server.Display());
    }
    case ServerFault::Unreachable:
        return QStringLiteral("De databaseserver %1 is niet bereikbaar. Controleer de naam en de poort, en of de "
                              "server draait.").arg(where);
    case ServerFault::Lost:
        return QStringLiteral("De verbinding met de databaseserver %1 is verbroken, en de server is niet bereikbaar. "
                              "Probeer het opnieuw als de server weer draait.").arg(where);
    case ServerFault::Restarting:
        return QStringLiteral("De databaseserver %1 wordt opnieuw gestart of gestopt. Probeer het over een ogenblik "
                              "opnieuw.").arg(where);
    case ServerFault::NotAllowed:
        return QStringLiteral("De databaseserver %1 staat %2 dit niet toe. Vraag de eigenaar van de kennisbank om "
                              "de rechten die daarvoor nodig zijn.").arg(where, user);
    case ServerFault::TooMany:
        return QStringLiteral("De databaseserver %1 neemt geen verbindingen meer aan: het maximum (max_connections) "
                              "is bereikt. Probeer het later opnieuw, of vraag de beheerder om meer verbindingen.")
            .arg(where);
    case ServerFault::None:
        break;
    }
    // Reached for None, where no specific advice can be given.
    return QStringLiteral("De databaseserver %1 meldt een fout; de melding staat in het logbestand.").arg(where);
}

// Makes one line of the server's text and drops libpq's hint: "could not connect\n\tIs the server
// running on that host?" becomes "could not connect". Error uses the result in messages, so it can
// be empty.
QString ServerReason(const QSqlError &error)
{
    QString reason = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    reason.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QStringList lines = reason.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString &line : lines)
        if (!line.trimmed().startsWith(QLatin1String("Is the server running")))
            kept << line.trimmed();
    reason = kept.join(QLatin1Char(' '));
    reason.remove(QStringLiteral("QPSQL: Unable to connect"));
    return reason.trimmed();
}

// Returns the sink that was in place, so a caller can put it back later. An empty function turns
// logging off.
std::function<void(const QString &)> SetServerLog(std::function<void(const QString &)> sink)
{
    QMutexLocker lock(&SinkMutex());
    std::swap(Sink(), sink);
    return sink;
}

// Without a sink the text is dropped. Line breaks and runs of spaces become single spaces, so a
// message takes one line in the log.
void LogServerText(const QString &where, const QString &text)
{
    QMutexLocker lock(&SinkMutex());
    if (Sink())
        Sink()(QStringLiteral("%1: %2").arg(where, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified()));
}

// Installs the filter once per process. A second installation would make the filter its own
// previous handler, and a message it passes on would then call it without end.
void QuietDriverMessages()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(DriverMessageFilter);
}

}  // namespace dao
