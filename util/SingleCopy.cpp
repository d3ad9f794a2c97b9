/*
 * Lets a later copy of the program find the running one over a local socket and hand it a request.
 * Both sides derive the same socket name from the executable and the user, so the later copy needs
 * no other information. Requests and answers are single text lines: ACTIVATE with a title gets OK
 * or NOTFOUND, then KEYS with keystrokes gets DONE or REFUSED. The listening side remembers per
 * connection which window ACTIVATE found, so KEYS has to follow it on the same socket.
 */
#include "util/SingleCopy.h"

#include "util/AlgemeenError.h"
#include "util/EventWait.h"
#include "util/MsgBox.h"
#include "util/SendKeys.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// A request line is short: a command, a window title, a few keys.
constexpr qint64 kMaxLine = 4096;

QString UserTag()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return QString::fromLocal8Bit(qgetenv("USERNAME"));
#endif
}

// Only a process of the same user may talk to us, and we only to one of the same user.
bool PeerIsSameUser(const QLocalSocket &socket)
{
#ifdef Q_OS_LINUX
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel supplies these credentials, not the peer; when they cannot be read, the peer
    // counts as another user.
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

// Waits for a whole line or the end of the connection. A line that came in just before the other
// side hung up still counts.
bool ReadLine(QLocalSocket &socket, int timeoutMs, QByteArray *line)
{
    const bool ready = EventWait::WaitFor(
        [&socket] { return socket.canReadLine() || socket.state() != QLocalSocket::ConnectedState; }, timeoutMs);
    if (!ready || !socket.canReadLine())
        return false;
    *line = socket.readLine(kMaxLine).trimmed();
    return true;
}

bool Send(QLocalSocket &socket, const QByteArray &line)
{
    socket.write(line + '\n');
    // flush() also returns false when there was nothing left to write, which is no failure; hence
    // the second test.
    return socket.flush() || socket.bytesToWrite() == 0;
}

}  // namespace

QString SingleCopy::ServerName()
{
    // The canonical path resolves symbolic links, so a copy started through a link meets one
    // started directly.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QByteArray key = (executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable).toUtf8()
                           + '\n' + UserTag().toUtf8();
    // A hash keeps the name equally short for a path of any length; the system allows a Unix
    // socket path only about a hundred bytes.
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    // The runtime directory is the user's own (mode 0700), so no other user can take the name.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return QStringLiteral("helpqen-") + tag;
    return QDir(dir).filePath(QStringLiteral("helpqen-") + tag + QStringLiteral(".sock"));
}

std::unique_ptr<QLocalSocket> SingleCopy::ConnectToOther(int timeoutMs)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(ServerName());
    // The connection may still be in progress after connectToServer; the wait ends on success,
    // refusal or timeout, and the state below tells success from the rest.
    EventWait::WaitFor([&] { return socket->state() != QLocalSocket::ConnectingState; }, timeoutMs);
    if (socket->state() != QLocalSocket::ConnectedState || !PeerIsSameUser(*socket))
        return nullptr;
    return socket;
}

// KEYS goes out only after OK, because the other copy types into the window that ACTIVATE found.
// timeoutMs applies to each answer separately, so the call can wait about twice as long.
void SingleCopy::ActivateOther(QLocalSocket &other, const QString &title, const QString &keys, int timeoutMs)
{
    QByteArray reply;
    if (!Send(other, "ACTIVATE " + title.toUtf8()) || !ReadLine(other, timeoutMs, &reply))
        throw AlgemeenError(AlgemeenError::NoObject, QStringLiteral("Het andere exemplaar van het programma antwoordt niet."));
    if (reply != "OK")
        throw AlgemeenError(AlgemeenError::InvalidCall,
                            QStringLiteral("Er is geen venster met de titel '%1'.").arg(title));
    if (!Send(other, "KEYS " + keys.toUtf8()) || !ReadLine(other, timeoutMs, &reply))
        throw AlgemeenError(AlgemeenError::NoObject, QStringLiteral("Het andere exemplaar van het programma antwoordt niet."));
    if (reply != "DONE")
        throw AlgemeenError(AlgemeenError::InvalidCall, QStringLiteral("De toetsen '%1' zijn niet bekend.").arg(keys));
}

SingleCopy::SingleCopy() = default;

SingleCopy::~SingleCopy()
{
    // The server takes its connections with it; they must not call back into this object.
    if (server_) {
        // Closing a connected socket emits disconnected, whose handler uses targets_. Members are
        // destroyed in reverse order, so without this step targets_ would be gone before server_.
        for (QLocalSocket *socket : server_->findChildren<QLocalSocket *>())
            socket->disconnect(this);
        server_.reset();
    }
}

bool SingleCopy::IsListening() const
{
    return server_ && server_->isListening();
}

// True means that this copy should go on, not that its socket is open; IsListening() tells that.
// *other is set only when the result is false.
bool SingleCopy::Listen(int timeoutMs, std::unique_ptr<QLocalSocket> *other)
{
    if (IsListening())
        return true;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleCopy::OnNewConnection);
    const QString name = ServerName();
    if (server_->listen(name))
        return true;
    if (server_->serverError() == QAbstractSocket::AddressInUseError) {
        // Either a copy started just now, or a copy that ended abruptly left its socket behind.
        if (auto found = ConnectToOther(timeoutMs)) {
            *other = std::move(found);
            server_.reset();
            return false;
        }
        // No usable copy answered within timeoutMs, so the name is taken for a leftover: it is
        // removed and listening is tried once more.
        QLocalServer::removeServer(name);
        if (server_->listen(name))
            return true;
    }
    // Nowhere to listen: this copy runs on alone.
    server_.reset();
    return true;
}

QWidget *SingleCopy::WindowByTitle(const QString &title)
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->windowFlags().testFlag(Qt::Popup) && !w->windowFlags().testFlag(Qt::ToolTip))
            windows << w;
    for (QWidget *w : windows)
        if (w->windowTitle() == title)
            return w;
    // Every title starts with the empty string, so without this test an empty title would pick the
    // first window.
    if (!title.isEmpty())
        for (QWidget *w : windows)
            if (w->windowTitle().startsWith(title))
                return w;
    if (title == MsgBox::ProgramTitle()) {
        if (QWidget *active = QApplication::activeWindow())
            return active;
        if (!windows.isEmpty())
            return windows.first();
    }
    return nullptr;
}

void SingleCopy::OnNewConnection()
{
    // Several connections may be waiting by the time this runs, so the loop takes them until none
    // is left.
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // targets_ is keyed by the socket's address, which a later connection may get again,
            // so the entry must go along with the socket.
            targets_.remove(socket);
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    }
}

void SingleCopy::OnReadyRead(QLocalSocket *socket)
{
    // One signal may bring several lines or part of one; an unfinished line stays in the buffer
    // until more arrives.
    while (socket->canReadLine())
        Answer(socket, socket->readLine(kMaxLine).trimmed());
    // More than 4096 bytes without a line end is not a request; dropping the connection keeps the
    // buffer from growing on.
    if (socket->bytesAvailable() > kMaxLine)
        socket->abort();
}

void SingleCopy::Answer(QLocalSocket *socket, const QByteArray &line)
{
    if (line.startsWith("ACTIVATE ") || line == "ACTIVATE") {
        // mid(9) skips the word and its space. An empty title arrives as the bare word, since
        // trimming took the space, and gives an empty string here.
        QWidget *window = WindowByTitle(QString::fromUtf8(line.mid(9)));
        // A failed search is stored too, as null, so that a later KEYS cannot reach the window of
        // an earlier ACTIVATE.
        targets_.insert(socket, window);
        if (!window) {
            Send(*socket, "NOTFOUND");
            return;
        }
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
        Send(*socket, "OK");
        return;
    }
    if (line.startsWith("KEYS ")) {
        // Null when no ACTIVATE came before, when it found no window, or when that window has been
        // destroyed since.
        const QPointer<QWidget> window = targets_.value(socket);
        bool ok = false;
        const QList<SendKeys::KeyStroke> strokes = SendKeys::Parse(QString::fromUtf8(line.mid(5)), &ok);
        if (!window || !ok) {
            Send(*socket, "REFUSED");
            return;
        }
        QWidget *target = window->focusWidget() ? window->focusWidget() : window.data();
        for (const SendKeys::KeyStroke &k : strokes) {
            // postEvent takes ownership of the event, so each one is a separate heap object.
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, k.key, k.modifiers, k.text));
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, k.key, k.modifiers, k.text));
        }
        // Queued behind the keys, so the answer goes out once they have been handled.
        const QPointer<QLocalSocket> guard(socket);
        QMetaObject::invokeMethod(
            this, [guard] { if (guard) Send(*guard, "DONE"); }, Qt::QueuedConnection);
        return;
    }
    Send(*socket, "REFUSED");
}
