#pragma once
// A real FTP server for tests and benchmarks: pyftpdlib under /usr/bin/python3 on
// 127.0.0.1 with a free port, a temporary root, one user. It records every command it
// receives (the password masked) so that a test can compare the conversation.
#include <QProcess>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct PyFtpOptions {
    // A PEM file holding the certificate and its key: the server then offers AUTH TLS.
    QString certificateFile;
    // With a certificate: log-on and data connections refused without TLS.
    bool tlsRequired = false;
    // The address the server names in its PASV reply instead of its own (as behind NAT).
    QString masqueradeAddress;
    // PORT and EPRT refused, as from a server that cannot reach the client.
    bool refuseActive = false;
    // The user's rights in pyftpdlib's letters; without "d" the server refuses DELE.
    QString permissions = QStringLiteral("elradfmwMT");
    // With a certificate: PROT P refused, as from a server that secures only the control connection.
    bool refuseProtP = false;
    // With a certificate: every data connection ends without the server's TLS close (its
    // close_notify), as when a connection is cut; the server still answers 226.
    bool dataCutWithoutTlsClose = false;
    // SIZE refused (550), as in an upload-only folder.
    bool refuseSize = false;
    // Every control reply leaves this many milliseconds after it was made; each session in
    // a thread of its own, so that sessions do not wait for each other.
    int replyDelayMs = 0;
    // With replyDelayMs: the session goes on working while its replies are on their way (a
    // distant link); otherwise it waits for each reply to leave (a slow server).
    bool repliesOnTheirWay = false;
    // MLSD answered 500 though FEAT names MLST, as by a server that lists what it lacks.
    bool refuseMlsd = false;
    // The log-on with this number (1 for the first) gets 550 to every STOR; 0: none.
    int refusingSession = 0;
    // The log-ons with these numbers (1 for the first), once they have stored a file, never
    // answer an EPSV again, as sessions that hang.
    QList<int> stallingSessions;

};

class PyFtpServer {
public:
    PyFtpServer(const QString &user, const QString &password, const PyFtpOptions &options = PyFtpOptions());
    ~PyFtpServer();
    PyFtpServer(const PyFtpServer &) = delete;
    PyFtpServer &operator=(const PyFtpServer &) = delete;

    // Before Start: the server takes at most this many bytes a second on each data
    // connection, so that a transfer lasts long enough to be interrupted. 0: no limit.
    void SetReadLimit(int bytesPerSecond) { readLimit_ = bytesPerSecond; }
    // Starts the server and waits until it listens; false with a reason when it cannot.
    bool Start(QString *error);
    void Stop();

    quint16 Port() const { return port_; }
    // "127.0.0.1:<port>", as the host setting reaches it.
    QString HostSetting() const;
    // The user's home directory on the server.
    QString Root() const;
    // Commands received so far, "PASS ***" for the password.
    QStringList Transcript() const;
    // From now on a STOR of a file whose name starts with start gets 553, on every session;
    // an empty start lifts it.
    void RefuseStoresOf(const QString &start);
    // From now on the MLSD commands with these numbers (1 for the first since the start,
    // counted over all sessions) lose their session's connection; with refuse, they get 550
    // and the session stays.
    void DropListings(const QList<int> &numbers, bool refuse = false);
    void ClearTranscript();

private:
    QTemporaryDir dir_;
    QString user_;
    QString password_;
    PyFtpOptions options_;
    QProcess process_;
    quint16 port_ = 0;
    int readLimit_ = 0;
};
