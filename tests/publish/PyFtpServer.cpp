/*
 * Runs an FTP server as a child process from a Python script kept here as text, and steers it from
 * the test. Start writes the script into the temporary directory, passes the options as arguments
 * and waits for the port number that the script prints. From then on the two sides share files in
 * that directory: the script appends commands to the transcript, and reads refused.txt at a STOR
 * and dropped.txt at an MLSD. RefuseStoresOf and DropListings therefore work on a running server,
 * without a restart.
 */
#include "tests/publish/PyFtpServer.h"

#include <QDir>
#include <QFile>

namespace {

// The settings are read by position, so a new one needs the same place here and in the list in
// Start: argv[9] is the read limit, argv[18] the stalling sessions, argv[20] the path of
// dropped.txt. Order matters for MLSD: the function that counts listings wraps whichever ftp_MLSD
// is installed by then, so the 500 refusal has to be set before it. Port 0 lets the system choose
// a free port; it is printed with a flush because output to a pipe would otherwise wait in
// Python's buffer.
const char kScript[] = R"PY(
import logging, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password, transcript, certificate, required, masquerade, refuse_active = sys.argv[1:9]
logging.basicConfig(level=logging.ERROR)

Base = FTPHandler
if certificate:
    from pyftpdlib.handlers import TLS_FTPHandler
    Base = TLS_FTPHandler

class Handler(Base):
    auth_failed_timeout = 0
    def pre_process_command(self, line, cmd, arg):
        with open(transcript, 'a') as f:
            f.write(('PASS ***' if cmd == 'PASS' else line) + '\n')
        super().pre_process_command(line, cmd, arg)
    if len(sys.argv) > 11 and sys.argv[11] == '1':
        def ftp_PROT(self, line):
            self.respond('534 PROT P is not available here.')
    if refuse_active == '1':
        def ftp_PORT(self, line):
            self.respond('500 Active mode is not available here.')
        def ftp_EPRT(self, line):
            self.respond('500 Active mode is not available here.')

if sys.argv[13] == '1':
    def ftp_SIZE(self, path):
        self.respond('550 Could not get file size.')
    Handler.ftp_SIZE = ftp_SIZE
if sys.argv[17] == '1':
    def ftp_MLSD(self, path):
        self.respond('500 Command "MLSD" not understood.')
    Handler.ftp_MLSD = ftp_MLSD
if certificate and sys.argv[12] == '1':
    from pyftpdlib.handlers import TLS_DTPHandler
    class CutDTP(TLS_DTPHandler):
        def close(self):
            self._ssl_established = False  # no close_notify: the socket just closes
            super().close()
    Handler.dtp_handler = CutDTP
refusing = int(sys.argv[15])
stalling = [int(n) for n in sys.argv[18].split(',') if n]
refused_names = sys.argv[19]  # a file: the start of the names refused now, if any
def refused_name():
    try:
        with open(refused_names) as f:
            return f.read().strip()
    except OSError:
        return ''
# Each session knows the number of its log-on (1 for the first).
logons = [0]
def on_login(self, username):
    logons[0] += 1
    self.logon = logons[0]
def ftp_STOR(self, file, mode='w'):
    if getattr(self, 'logon', 0) == refusing:
        self.respond('550 Not allowed on this connection.')
        return
    refused = refused_name()
    if refused and os.path.basename(file).startswith(refused):
        self.respond('553 Not allowed: this name.')
        return
    self.stores = getattr(self, 'stores', 0) + 1
    return Base.ftp_STOR(self, file, mode)
def ftp_EPSV(self, line):
    if getattr(self, 'logon', 0) in stalling and getattr(self, 'stores', 0) > 0:
        return  # no answer, ever
    return Base.ftp_EPSV(self, line)
Handler.on_login = on_login
Handler.ftp_STOR = ftp_STOR
Handler.ftp_EPSV = ftp_EPSV
# The MLSD commands whose numbers a file names (1 for the first, counted over all sessions)
# lose their session's connection, as when a server drops it.
dropped_listings = sys.argv[20]
listings = [0]
listed = Handler.ftp_MLSD
def ftp_MLSD(self, path):
    listings[0] += 1
    try:
        with open(dropped_listings) as f:
            rules = [n.strip() for n in f.read().split(',') if n.strip()]
    except OSError:
        rules = []
    if str(listings[0]) in rules:
        self.close()
        return
    if 'r%d' % listings[0] in rules:  # refused, the session stays
        self.respond('550 No such directory.')
        return
    return listed(self, path)
Handler.ftp_MLSD = ftp_MLSD
delay = int(sys.argv[14]) / 1000.0
if delay > 0 and sys.argv[16] == '1' and not certificate:
    # Each reply, and the close after the last, leaves delay after it was made, in order,
    # from a thread of the session's own; the session reads and stores meanwhile.
    import collections, socket, threading, time
    def later(self, item):
        if 'on_their_way' not in self.__dict__:
            self.on_their_way = (collections.deque(), threading.Condition())
            threading.Thread(target=self.deliver, daemon=True).start()
        waiting, changed = self.on_their_way
        with changed:
            waiting.append((time.monotonic() + delay, item))
            changed.notify()
    def deliver(self):
        waiting, changed = self.on_their_way
        while True:
            with changed:
                changed.wait_for(lambda: waiting)
                due, item = waiting.popleft()
            time.sleep(max(0.0, due - time.monotonic()))
            try:
                if item is None:
                    self.socket.shutdown(socket.SHUT_RDWR)
                    return
                self.socket.sendall(item.encode('utf8'))
            except OSError:
                return
    Handler.later = later
    Handler.deliver = deliver
    Handler.push = lambda self, s: self.later(s)
    Handler.close_when_done = lambda self: self.later(None)
elif delay > 0:
    import time
    def respond(self, resp, logfun=logging.debug):
        time.sleep(delay)
        Base.respond(self, resp, logfun)
    Handler.respond = respond
if certificate:
    Handler.certfile = certificate
    Handler.keyfile = certificate
    Handler.tls_control_required = required == '1'
    Handler.tls_data_required = required == '1'
if masquerade:
    Handler.masquerade_address = masquerade

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm=sys.argv[10])
Handler.authorizer = authorizer
limit = int(sys.argv[9]) if len(sys.argv) > 9 else 0
if limit > 0:
    from pyftpdlib.handlers import ThrottledDTPHandler
    class SlowDTP(ThrottledDTPHandler):
        read_limit = limit
        ac_in_buffer_size = 2048  # the limit is checked after each read
    Handler.dtp_handler = SlowDTP
if delay > 0:
    from pyftpdlib.servers import ThreadedFTPServer as FTPServer
server = FTPServer(('127.0.0.1', 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)PY";

}  // namespace

PyFtpServer::PyFtpServer(const QString &user, const QString &password, const PyFtpOptions &options)
    : user_(user), password_(password), options_(options)
{
    // pyftpdlib refuses a user whose home directory does not exist, so root is made before the
    // script runs. It also lets a test place files there before Start.
    QDir(dir_.path()).mkpath(QStringLiteral("root"));
}

PyFtpServer::~PyFtpServer()
{
    // Ends the server while its directory still exists: dir_ is a member and is removed only after
    // this body.
    Stop();
}

QString PyFtpServer::Root() const
{
    return dir_.filePath(QStringLiteral("root"));
}

QString PyFtpServer::HostSetting() const
{
    // The port is 0 until Start has read the real one, so this is of use only after Start has
    // succeeded.
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

bool PyFtpServer::Start(QString *error)
{
    const QString script = dir_.filePath(QStringLiteral("server.py"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(kScript) < 0) {
        *error = QStringLiteral("cannot write %1").arg(script);
        return false;
    }
    // Python opens the script by name, so the text must have left the file's buffer by now.
    file.close();
    // Sessions 2 and 4 become "2,4". An empty list gives an empty argument, from which the script
    // makes an empty list again.
    QStringList stallingSessions;
    for (int n : options_.stallingSessions)
        stallingSessions << QString::number(n);
    const QString stalling = stallingSessions.join(QLatin1Char(','));
    // Python's error messages appear in the test's own output, while standard output stays
    // separate for the port number.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // An empty certificate or masquerade address is still passed as an argument of its own. It
    // keeps the later ones in their places, and Python takes the empty string as false.
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {script, Root(), user_, password_, dir_.filePath(QStringLiteral("transcript.txt")),
                    options_.certificateFile, options_.tlsRequired ? QStringLiteral("1") : QStringLiteral("0"),
                    options_.masqueradeAddress, options_.refuseActive ? QStringLiteral("1") : QStringLiteral("0"),
                    QString::number(readLimit_), options_.permissions,
                    options_.refuseProtP ? QStringLiteral("1") : QStringLiteral("0"),
                    options_.dataCutWithoutTlsClose ? QStringLiteral("1") : QStringLiteral("0"),
                    options_.refuseSize ? QStringLiteral("1") : QStringLiteral("0"),
                    QString::number(options_.replyDelayMs), QString::number(options_.refusingSession),
                    options_.repliesOnTheirWay ? QStringLiteral("1") : QStringLiteral("0"),
                    options_.refuseMlsd ? QStringLiteral("1") : QStringLiteral("0"),
                    stalling, dir_.filePath(QStringLiteral("refused.txt")),
                    dir_.filePath(QStringLiteral("dropped.txt"))});
    // This tells only that the interpreter was launched; whether the server listens shows when the
    // port arrives.
    if (!process_.waitForStarted(10000)) {
        *error = QStringLiteral("/usr/bin/python3 did not start: %1").arg(process_.errorString());
        return false;
    }
    // The line may come in pieces, hence the loop; the 15 seconds count anew for each piece. When
    // the script ends early, for instance on a failed import, the wait returns false and Start
    // fails then.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(15000)) {
            *error = QStringLiteral("pyftpdlib did not report its port (is python3-pyftpdlib installed?)");
            Stop();
            return false;
        }
    }
    // The server's socket is bound and listening before the script prints, so a client may connect
    // as soon as this is read. "40123" and its line end give 40123; text that is not a number
    // gives 0 and is refused below.
    port_ = static_cast<quint16>(process_.readLine().trimmed().toUInt());
    if (port_ == 0) {
        *error = QStringLiteral("pyftpdlib reported no port");
        Stop();
        return false;
    }
    return true;
}

void PyFtpServer::Stop()
{
    // Makes a second call harmless, such as the destructor's after a test has stopped the server
    // itself.
    if (process_.state() == QProcess::NotRunning)
        return;
    // The server gets five seconds to end on the polite signal before it is killed. The wait after
    // kill lets QProcess note the end of the process.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QStringList PyFtpServer::Transcript() const
{
    QFile file(dir_.filePath(QStringLiteral("transcript.txt")));
    // The script creates the file at the first command, so a missing file means an empty
    // conversation and no error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The text ends in a line end; skipping empty parts keeps that from adding an empty last
    // entry.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void PyFtpServer::ClearTranscript()
{
    // This works while the server runs: the script opens the file for appending at each command,
    // so the next one creates it again.
    QFile::remove(dir_.filePath(QStringLiteral("transcript.txt")));
}

// The script compares the start of the bare file name, without its folder: "qen1" refuses
// qen1.html and also qen12.html. It strips blanks around the text, and an empty text matches
// nothing.
void PyFtpServer::RefuseStoresOf(const QString &start)
{
    QFile file(dir_.filePath(QStringLiteral("refused.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(start.toUtf8());
}

// The numbers 2 and 5 are written as "2,5", or as "r2,r5" with refuse. Each call replaces the list
// of the one before, so an empty list lifts the rule. The count runs from the server's start, so
// listings made before this call are included in it.
void PyFtpServer::DropListings(const QList<int> &numbers, bool refuse)
{
    QStringList text;
    for (int n : numbers)
        text << (refuse ? QStringLiteral("r") : QString()) + QString::number(n);
    QFile file(dir_.filePath(QStringLiteral("dropped.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.join(QLatin1Char(',')).toUtf8());
}
