#pragma once
// The socket routines: send with a wait when the control is full, the dotted-address
// test, connect with a time-out, close. The two flags are shared by all sockets of the
// FTP form; their events set them.
#include <QByteArray>
#include <QString>

class ClassAlgemeenCore;
namespace dssocket {
class DsSocket;
}

class modDSSock {
public:
    // Results of ConnectSocket.
    static constexpr qint16 kConnected = 0;
    static constexpr qint16 kTimedOut = 2;
    static constexpr qint16 kConnectFailed = 4;

    explicit modDSSock(ClassAlgemeenCore &objAlgemeen);

    // Sends the bytes. On a full control it waits for SendReady and tries again, as long
    // as the connection lasts and no longer than intSendReadyTimeoutMs per wait. Any
    // other refusal leaves a "SendData Error: " line in the log. True when sent.
    bool SendData(dssocket::DsSocket &socket, const QByteArray &data);

    // Four parts of 0 to 255 in plain decimal, separated by dots, blanks around allowed.
    static bool IsDottedAddress(const QString &host);

    // kConnected, kTimedOut, or kConnectFailed when the connect was refused (at once or
    // later: a refused or unreachable host does not wait out the time-out).
    qint16 ConnectSocket(dssocket::DsSocket &socket, qint32 lngPort, const QString &strHost, int timeoutMs);

    void CloseSocket(dssocket::DsSocket &socket);

    bool blnConnected = false;
    bool blnSendReady = false;
    int intSendReadyTimeoutMs = 30000;

private:
    ClassAlgemeenCore &objAlgemeen_;
};
