#pragma once
// A small FTP client on one control connection: log-on, commands, the reaction to each
// reply, and storing local files over active or passive data connections, in the clear
// or secured with explicit TLS. Everything runs on the one thread; the replies arrive as
// socket events inside the waits.
//
// An operation (the log-on, one command with the TYPE and data connection it needs) is
// built up front as its list of protocol lines. The control state names the reply the
// client awaits; the data connection (FtpDataConnection) keeps its own state.
//
//   control state  line sent          final reply          then
//   Greeting       (connected)        220                  next line; else log-on fails
//   AuthTls        AUTH TLS           234                  Securing; else fails, nothing in clear
//   Securing       (TLS handshake)    -                    next line once the certificate is accepted
//   User           USER name          331 / 230            PASS / PASS skipped; else fails
//   Pass           PASS word          230, 202             logged on, next line; else fails
//   Pbsz, Prot     PBSZ 0, PROT P     2xx                  next line; else fails
//   Feat           FEAT               any                  the features noted (SIZE), next line
//   Type           TYPE I / TYPE A    2xx                  the type its text names (or the one asked)
//   Port           PORT a,b,c,d,p,q   2xx                  next line (the transfer command)
//   Epsv           EPSV               229                  DataConnect; 500/501/502: PASV instead
//   Pasv           PASV               227                  DataConnect, to the control peer's address
//   DataConnect    (connecting)       -                    next line once connected
//   Transfer       STOR name          125/150 (1xx)        Transferring: the data connection is
//                                                          secured (FTPS), then the file goes out;
//                                                          in the clear it goes out at once
//   Transferring                      2xx                  Delivering until the data connection is
//                                                          proven (below), then stored
//   Delivering     (data connection)  -                    a store: the server closed in order after
//                                                          our half-close; a listing: it closed
//   Size           SIZE name          213 n                stored only when n is the bytes sent; a
//                                                          refusal after a proven transfer is noted
//                                                          once and SIZE is not asked again
//   Command        CWD, DELE, MKD...  2xx                  done (202, 250 and failures close the
//                                                          data connection)
//   Quit           QUIT               221                  the control connection closed
//   Abandoned      (failed here)      any                  Idle: the next command may go out
//
// Any other final reply in these states fails the operation with the server's text; 421
// or a lost control connection fails it and ends the conversation. Preliminary replies
// and the continuation lines of a reply are not progress: only final replies and bytes on
// the data connection restart the no-progress clock, and every operation also has an
// overall deadline.
//
// modFTP.cpp holds the log-on and the control connection's TLS, modFTPReplies.cpp the
// engine of this table (lines out, replies in, how an operation ends), modFTPCommand.cpp
// the commands, the stores and what the control connection does for the data connection.
#include "publish/FtpDataConnection.h"
#include "publish/FtpText.h"
#include "settings/ConnectionSettings.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

class ClassAlgemeenCore;
class Feedback;
class frmFTP;
class modDSSock;

struct FtpTimeouts {
    int logOnMs = 15000;       // connecting, and again logging on once connected
    int fileMs = 30000;        // a command or transfer that makes no progress this long fails
    int acceptMs = 30000;      // the data connection must be up (and secured) within this
    int sendReadyMs = 30000;   // one wait for a full control to take data again
    int commandMs = 600000;    // no command, transfer included, takes longer than this
};

class modFTP : private FtpDataConnection::Owner {
public:
    static constexpr quint16 kControlPort = 21;

    enum class Outcome { None, Pending, Succeeded, Failed };
    // The states of the control conversation (see the table above).
    enum class Control {
        Closed, Greeting, AuthTls, Securing, User, Pass, Pbsz, Prot, Feat, Idle,
        Type, Port, Epsv, Pasv, DataConnect, Transfer, Transferring, Delivering, Size, Command, Quit,
        Abandoned  // the operation failed here; the server still owes its final reply
    };

    modFTP(modDSSock &dssock, ClassAlgemeenCore &objAlgemeen);
    ~modFTP();
    modFTP(const modFTP &) = delete;
    modFTP &operator=(const modFTP &) = delete;

    // How the next LogOnServer reaches the server: the data connection's mode, the
    // security, a pinned certificate. Active and plain until set.
    void SetConnectionSettings(const ConnectionSettings &settings) { connection_ = settings; }
    const ConnectionSettings &Connection() const { return connection_; }

    // Connects to the host (port 21, or the port after a trailing ":"), secures the
    // connection when the settings ask for it, and logs on. False at once on a greeting
    // other than 220, a refused AUTH TLS, a refused certificate, or a refused USER or
    // PASS; LastLogOnError() then says why (never with the password).
    bool LogOnServer(const QString &strHost, const QString &strUser, const QString &strPassword, int timeoutMs,
                     Feedback &feedback);
    // Gives a command (a TYPE first when the mode differs; a data connection first for a
    // transfer command, and SIZE after a STOR when the server offers it). False when it
    // could not even go out; otherwise its outcome follows, see WaitForOutcome.
    bool SendCommand(const QString &strCommand, bool blnMode, const QString &strFile = QString());
    void CloseDataConnection() { data_.Close(); }

    // Waits until the outcome of the last SendCommand is known: the server's final reply
    // to it (for STOR only after every byte went out on a cleanly closed data connection
    // and, where the server tells sizes, it holds that many), a lost connection, or a
    // time-out.
    Outcome WaitForOutcome();
    // One look at the operation in progress without waiting: a lost connection or a
    // time-out ends it here. How long (ms) the caller may wait for events before the next
    // look; 0 once the outcome is known. For waiting on several sessions at once.
    int Look();
    Outcome CommandOutcome() const { return outcome_; }
    // The server's reply (password removed, control characters shown, shortened) or the
    // reason of the failure, on one line.
    QString OutcomeText() const { return outcomeText_; }
    // The code of the final reply that ended the last operation; 0 when none did.
    int ReplyCode() const { return replyCode_; }
    QString LastLogOnError() const { return logOnError_; }
    // Where the last failed operation stopped: the state whose line was refused or whose
    // wait ran out (Closed: no connection came about; Securing: the TLS handshake or the
    // certificate; Epsv, Pasv, DataConnect, Port, Transfer: the data connection).
    Control FailedAt() const { return failedAt_; }
    bool IsControlConnected() const;
    // The features the server listed in its answer to FEAT, upper-cased.
    QStringList Features() const { return features_; }
    // The SHA-256 fingerprint ("AB:CD:...") of the certificate the server showed in the
    // last TLS handshake of the control connection, accepted or refused; empty when none.
    QString PeerCertificateFingerprint() const { return peerFingerprint_; }
    bool IsLocalFileOpen() const { return data_.IsFileOpen(); }
    // What the last listing (MLSD, NLST, LIST) brought on its data connection.
    QByteArray ListingData() const { return data_.Listing(); }
    // Off: a STOR is not followed by SIZE (the run proves the sizes by a listing instead).
    void SetSizeAfterStore(bool on) { sizeAfterStore_ = on; }
    // False once the server refused SIZE after a proven store in this session.
    bool OffersSize() const { return features_.contains(QLatin1String("SIZE")) && !sizeRefused_; }

    // The hidden form with the sockets; made at first use, kept to the end.
    frmFTP &Form();

    // Event handlers of the form's control socket.
    void dsSocket1_Receive(const QByteArray &ReceiveData);
    void dsSocket1_Encrypted();
    void dsSocket1_Close(int ErrorCode, const QString &ErrorDesc);

    FtpTimeouts timeouts;

    QString strLoginUser;
    QString strLoginPassword;
    bool blnLoggedIn = false;
    QString strPendingCommand;  // the command of the operation in progress
    QString strLocalFile;
    bool blnImageMode = false;  // mode of the command in progress: true image, false ASCII
    bool blnTypeImage = false;  // the type the server last confirmed; kept across log-ons
    qint16 intBlockSize = 0;

private:
    struct Line {
        Control awaits;
        QString text;  // built when sent for PORT
    };
    // The operations, as lists of lines.
    std::deque<Line> LogOnLines() const;
    std::deque<Line> CommandLines(const QString &strCommand, bool blnMode) const;

    void Begin(std::deque<Line> lines, int deadlineMs, const QString &deadlineText);
    void Next();
    void SetControl(Control next);
    bool SendLine(const QString &text);
    bool AwaitsReply() const;
    void OnReply(const FtpText::Reply &reply);
    void OnTypeReply(const Line &asked, int code, const QString &text);
    void OnSizeReply(const FtpText::Reply &reply, const QString &text);
    QString ServerText(const FtpText::Reply &reply) const;
    void Succeed(const QString &text);
    void Fail(const QString &reason);
    void ControlLost(const QString &reason);
    void TimeOut(const QString &reason);
    void SecureControl();
    QString CertificateRefusal(const QString &reason) const;
    dssocket::TlsSettings Tls() const;

    void ConnectPassive(quint16 port);
    void FinishTransfer(const QString &text);
    void WaitForSessionTicket();
    void Progress() { lastProgress_.start(); }

    // What the data connection asks and tells.
    bool TransferMayStart() const override
    {
        return control_ == Control::Transferring
               || (control_ == Control::Transfer && connection_.security != ConnectionSettings::Security::Ftps);
    }
    bool ControlIdle() const override { return control_ == Control::Idle; }
    bool ImageMode() const override { return blnImageMode; }
    std::optional<dssocket::TlsSettings> DataTls() const override;
    void DataProgress() override { Progress(); }
    void DataConnected() override
    {
        if (control_ == Control::DataConnect)
            Next();  // the transfer command
    }
    void DataProven() override
    {
        if (control_ == Control::Delivering)
            FinishTransfer(finalText_);
    }
    void DataFailed(const QString &reason) override { Fail(reason); }

    modDSSock &dssock_;
    ClassAlgemeenCore &objAlgemeen_;
    FtpDataConnection data_;  // before the form: alive while the form's sockets close
    std::unique_ptr<frmFTP> form_;

    ConnectionSettings connection_;
    QString host_;  // the host of the last log-on, without its port
    Control control_ = Control::Closed;
    std::deque<Line> lines_;  // what the operation still has to send
    Line current_{Control::Closed, QString()};
    FtpText::ReplyAssembler replies_;

    Outcome outcome_ = Outcome::None;
    QString outcomeText_;
    int replyCode_ = 0;
    Control answered_ = Control::Closed;
    Control failedAt_ = Control::Closed;
    QString logOnError_;
    QStringList features_;
    bool epsvRefused_ = false;
    bool sizeRefused_ = false;
    bool sizeAfterStore_ = true;
    bool ticketWaited_ = false;
    QString peerFingerprint_;

    QString finalText_;  // the server's 2xx, kept while the data connection is proven
    QElapsedTimer lastProgress_;
    QDeadlineTimer operationDeadline_;
    QString deadlineText_;
};
