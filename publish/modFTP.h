#pragma once
// A small FTP client on one control connection with active data connections: log-on,
// commands, the reaction to each reply, and storing local files. Everything runs on the
// one thread; the replies arrive as socket events inside the waits.
#include "publish/FtpText.h"
#include "settings/ConnectionSettings.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <memory>

class ClassAlgemeenCore;
class Feedback;
class frmFTP;
class modDSSock;

struct FtpTimeouts {
    int logOnMs = 15000;      // connecting, and again logging on once connected
    int fileMs = 30000;       // a command or transfer that makes no progress this long fails
    int acceptMs = 30000;     // the server's data connection must come within this
    int sendReadyMs = 30000;  // one wait for a full control to take data again
};

class modFTP {
public:
    static constexpr quint16 kControlPort = 21;

    enum class Outcome { None, Pending, Succeeded, Failed };

    modFTP(modDSSock &dssock, ClassAlgemeenCore &objAlgemeen);
    ~modFTP();
    modFTP(const modFTP &) = delete;
    modFTP &operator=(const modFTP &) = delete;

    // Connects to the host (port 21, or the port after a trailing ":") and logs on. False
    // at once on a greeting other than 220 or a refused USER or PASS; LastLogOnError()
    // then says why (never with the password).
    bool LogOnServer(const QString &strHost, const QString &strUser, const QString &strPassword, int timeoutMs,
                     Feedback &feedback);
    // Gives a command (a TYPE first when the mode differs; PORT and a data connection first
    // for a transfer command). False when it could not even go out; otherwise its outcome
    // follows, see WaitForOutcome.
    bool SendCommand(const QString &strCommand, bool blnMode, const QString &strFile = QString());
    void CloseDataConnection();

    // Waits until the outcome of the last SendCommand is known: the server's final reply
    // to it (for STOR only after every byte went out on a cleanly closed data connection),
    // a lost connection, or a time-out.
    Outcome WaitForOutcome();
    Outcome CommandOutcome() const { return outcome_; }
    // The server's reply or the reason of the failure, on one line.
    QString OutcomeText() const { return outcomeText_; }
    QString LastLogOnError() const { return logOnError_; }
    bool IsControlConnected() const;

    // How the next LogOnServer reaches the server: the data connection's mode, the
    // security, a pinned certificate. Active and plain until set.
    void SetConnectionSettings(const ConnectionSettings &settings) { connection_ = settings; }
    const ConnectionSettings &Connection() const { return connection_; }
    // The SHA-256 fingerprint ("AB:CD:...") of the certificate the server showed in the
    // last TLS handshake, accepted or refused; empty when there was none.
    QString PeerCertificateFingerprint() const { return peerFingerprint_; }

    // The hidden form with the sockets; made at first use, kept to the end.
    frmFTP &Form();

    // Event handlers of the form's sockets.
    void dsSocket1_Receive(const QByteArray &ReceiveData);
    void dsSocket1_Close(int ErrorCode, const QString &ErrorDesc);
    void dsSocket2_Accept(int Index, int SocketID);
    void dsSocket2_SendReady(int Index);
    void dsSocket2_Close(int Index, int ErrorCode, const QString &ErrorDesc);

    FtpTimeouts timeouts;

    QString strLoginUser;
    QString strLoginPassword;
    bool blnLoggedIn = false;
    QString strCommandWord;
    QString strPendingCommand;
    QString strLocalFile;
    bool blnImageMode = false;
    bool blnTypeImage = false;
    qint16 intFileNo = 0;  // 1 while the local file of a transfer is open
    qint16 intBlockSize = 0;

private:
    // What the next final reply answers.
    enum class Awaiting { Nothing, Greeting, User, Pass, Type, Port, Transfer, Quit, Other };
    enum class LogOn { Idle, InProgress, Done, Failed };

    struct Transfer {
        bool active = false;
        bool store = false;     // STOR or STOU: a local file goes out
        bool accepted = false;  // the server's data connection is carried by dsSocket2(1)
        bool begun = false;     // 125 or 150 came
        bool sending = false;
        bool allSent = false;
        bool eof = false;
        bool asciiSkipLf = false;
        bool asciiLineOpen = false;
        qint64 fileSize = 0;
        qint64 bytesRead = 0;
        qint64 bytesHanded = 0;
        QByteArray block;
        QDeadlineTimer acceptDeadline;
    };

    bool IssueCommand(const QString &strCommand, bool blnMode, const QString &strFile);
    bool SendLine(const QString &text, Awaiting awaiting);
    bool PrepareTransfer(const QString &strCommand, bool blnMode);
    void HandleReply(const FtpText::Reply &reply);
    void HandleTypeReply(int code, const QString &text);
    void FinishTransfer(const QString &text);
    void FailTransfer(const QString &reason);
    void Succeed(const QString &text);
    void Fail(const QString &reason);
    void LogOnFailed(const QString &reason);
    void ControlLost(const QString &reason);
    void MaybeStartSending();
    void PumpFile();
    bool ReadNextBlock();
    void CloseLocalFile();
    void Progress() { lastProgress_.start(); }

    modDSSock &dssock_;
    ClassAlgemeenCore &objAlgemeen_;
    std::unique_ptr<frmFTP> form_;

    FtpText::ReplyAssembler replies_;
    int intRepliesOwed_ = 0;
    Awaiting awaiting_ = Awaiting::Nothing;
    LogOn logOn_ = LogOn::Idle;
    QString logOnError_;
    bool blnTypeAsked_ = false;
    bool blnTypeBefore_ = false;
    Outcome outcome_ = Outcome::None;
    QString outcomeText_;
    Transfer transfer_;
    QFile localFile_;
    QElapsedTimer lastProgress_;
    ConnectionSettings connection_;
    QString peerFingerprint_;
};
