/*
 * Turns the event-driven sockets into calls that return a result. A call starts an action, then
 * lets EventWait run until a flag set by the form's handlers, the socket's own state or a time-out
 * ends the wait. Because sockets share these flags, each is cleared before it is waited on, and
 * the socket itself is asked as well before a result is believed.
 */
#include "publish/modDSSock.h"

#include "platform/dssocket/DsSocket.h"
#include "util/ClassAlgemeenCore.h"
#include "util/EventWait.h"

#include <QRegularExpression>

using dssocket::DsSocket;
using dssocket::DsSocketError;

modDSSock::modDSSock(ClassAlgemeenCore &objAlgemeen) : objAlgemeen_(objAlgemeen) {}

bool modDSSock::SendData(DsSocket &socket, const QByteArray &data)
{
    // Cleared before the first try, so a SendReady left from earlier traffic cannot end the wait
    // below at once.
    blnSendReady = false;
    for (;;) {
        try {
            socket.Send(data);
            return true;
        } catch (const DsSocketError &error) {
            // Only a full control is worth another try; any other error ends the send.
            if (error.Code() != dssocket::kErrWouldBlock) {
                objAlgemeen_.WriteLogFile(QStringLiteral("SendData Error: ") + error.Description());
                return false;
            }
        }
        // Full: wait until the control can take it, the connection ends, or time runs out.
        const bool ready = EventWait::WaitFor([&] { return blnSendReady || !socket.IsConnected(); },
                                              intSendReadyTimeoutMs);
        // Asked before ready, because a lost connection ends the wait too and would otherwise lead
        // to another Send.
        if (!socket.IsConnected()) {
            objAlgemeen_.WriteLogFile(QStringLiteral("SendData Error: de verbinding is verbroken"));
            return false;
        }
        if (!ready) {
            objAlgemeen_.WriteLogFile(QStringLiteral("SendData Error: de verbinding neemt al %1 seconden niets meer aan")
                                          .arg(intSendReadyTimeoutMs / 1000.0));
            return false;
        }
        // Lowered again before the retry. If the control is still full, the next wait starts with
        // a fresh time-out, so the whole call can last longer than one time-out.
        blnSendReady = false;
    }
}

namespace {

// A part that reads back unchanged in plain decimal and lies within 0..255. Only the part
// after the third dot can hold a fraction (it is read as one number).
bool IsValidNumberPart(const QString &part)
{
    static const QRegularExpression plain(QStringLiteral("^(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?$"));
    if (!plain.match(part).hasMatch())
        return false;
    bool ok = false;
    const double value = part.toDouble(&ok);
    return ok && value >= 0.0 && value <= 255.0;
}

}  // namespace

bool modDSSock::IsDottedAddress(const QString &host)
{
    QString rest = host.trimmed();
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return false;
        const QString part = rest.left(dot);
        if (part.isEmpty() || part.contains(QLatin1Char('.')) || !IsValidNumberPart(part))
            return false;
        rest = rest.mid(dot + 1);
    }
    return !rest.isEmpty() && IsValidNumberPart(rest);
}

qint16 modDSSock::ConnectSocket(DsSocket &socket, qint32 lngPort, const QString &strHost, int timeoutMs)
{
    // An earlier connection on this socket is ended first; an error from closing does not stop the
    // new attempt.
    try {
        socket.SetAction(DsSocket::ActionClose);
    } catch (const DsSocketError &) {
    }
    socket.SetRemotePort(lngPort);
    if (IsDottedAddress(strHost))
        socket.SetRemoteDotAddr(strHost);
    else
        socket.SetRemoteHost(strHost);
    // Must come after the close and before the connect: a flag still up from another connection
    // would end the wait at once.
    blnConnected = false;
    try {
        socket.SetAction(DsSocket::ActionConnect);
    } catch (const DsSocketError &) {
        return kConnectFailed;
    }
    EventWait::WaitFor([&] { return blnConnected || !socket.IsConnecting(); }, timeoutMs);
    // The flag alone is not enough, since another socket may have set it or this one may have
    // closed again.
    if (blnConnected && socket.IsConnected())
        return kConnected;
    if (!socket.IsConnecting())
        return kConnectFailed;
    // The attempt is still running here and is not stopped; LogOnServer closes the socket after
    // any failure.
    return kTimedOut;
}

void modDSSock::CloseSocket(DsSocket &socket)
{
    try {
        socket.SetAction(DsSocket::ActionClose);
    } catch (const DsSocketError &) {
    }
    blnConnected = false;
}
