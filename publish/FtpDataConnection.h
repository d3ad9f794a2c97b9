#pragma once
// The data connection of one FTP transfer: listening (active) or connecting (passive),
// securing, sending the local file or taking a listing, and proving the end. The control
// connection owns it and drives it; it answers through Owner, which it only asks about
// the conversation and tells what happened.
#include "platform/dssocket/DsSocket.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <optional>

class ClassAlgemeenCore;
class frmFTP;
class modDSSock;

class FtpDataConnection {
public:
    class Owner {
    public:
        // Whether the carried connection may start its transfer. In the clear that is
        // as soon as the transfer command is out: the server reads the file off its socket
        // once it takes the command, and waiting for its 1xx first would cost a round trip
        // a file. Under TLS only after the 1xx: servers take the handshake only from then on.
        virtual bool TransferMayStart() const = 0;
        virtual bool ControlIdle() const = 0;
        // The type the transfer goes in now: a TYPE reply may change it after Prepare.
        virtual bool ImageMode() const = 0;
        // How to secure the data connection at the moment it is secured; none: in the clear.
        virtual std::optional<dssocket::TlsSettings> DataTls() const = 0;

        virtual void DataProgress() = 0;
        virtual void DataConnected() = 0;  // passive: the server's port took the connection
        virtual void DataProven() = 0;     // a store delivered; a listing closed by the server
        virtual void DataFailed(const QString &reason) = 0;

    protected:
        ~Owner() = default;
    };

    // What one transfer needs to know from the start.
    struct Job {
        QString command;    // the transfer command with its argument
        QString localFile;  // read for a store
        int blockSize = 0;  // bytes read at a time; 0: the default
        int acceptMs = 0;   // the connection must be up (and secured) within this
    };

    FtpDataConnection(Owner &owner, modDSSock &dssock, ClassAlgemeenCore &objAlgemeen);
    FtpDataConnection(const FtpDataConnection &) = delete;
    FtpDataConnection &operator=(const FtpDataConnection &) = delete;

    // The form with the sockets, once it is made.
    void Attach(frmFTP &form) { form_ = &form; }

    // Closes what was open and forgets the last transfer.
    void Reset();
    // Readies a transfer; a store opens its file before anything goes out. The reason
    // when it cannot be read.
    bool Prepare(const Job &job, QString *error);
    // Active mode: listens on the address the control connection uses. The PORT line, or
    // empty text when the owner was told of the failure.
    QString OpenListener();
    // Passive mode: to the control peer's address, whatever the server named.
    void ConnectPassive(quint16 port);
    void StartSendingWhenReady();
    void Close();

    // The server's word may come before the data connection's proof.
    bool AwaitsProof() const;
    // Empty when the transfer went whole; else why not, with the server's text.
    QString Shortfall(const QString &serverText) const;

    // For the owner's look at the clock: whether the connection is still coming up (its
    // own deadline then counts), and whether the server took bytes since the last look.
    bool Due() const;
    qint64 DueRemaining() const { return deadline_.remainingTime(); }
    bool DueExpired() const { return deadline_.hasExpired(); }
    QString DueFailure() const;
    bool ServerTookBytes();

    bool IsStore() const { return transfer_.store; }
    QString Name() const { return transfer_.name; }
    qint64 BytesHanded() const { return transfer_.bytesHanded; }
    bool IsFileOpen() const { return localFile_.isOpen(); }
    QByteArray Listing() const { return listing_; }

    // Event handlers of the form's data sockets: 0 listens, 1 carries.
    void dsSocket2_Accept(int Index, int SocketID);
    void dsSocket2_Connect(int Index);
    void dsSocket2_Encrypted(int Index);
    void dsSocket2_SendReady(int Index);
    void dsSocket2_Close(int Index, int ErrorCode, const QString &ErrorDesc);
    void dsSocket2_Receive(int Index, const QByteArray &ReceiveData);
    void dsSocket2_Delivered(int Index);
    void dsSocket2_NotDelivered(int Index, const QString &reason);

private:
    enum class State {
        None,        // no data connection
        Listening,   // active: the server's connection awaited
        Connecting,  // passive: connecting to the port the server named
        Connected,   // carried; the server's 1xx awaited (TLS begins only after it)
        Securing,    // the TLS handshake of the data connection
        Open,        // carried (and secured), ready for the file
        Sending,     // the file goes out
        Sent,        // every byte queued, half-closed; the server's orderly close awaited
        Done         // a store: proven delivered; a listing: the server closed
    };
    struct Transfer {
        bool store = false;  // STOR or STOU: a local file goes out
        QString name;        // the command's argument, for SIZE
        QString localFile;
        int blockSize = 0;
        int acceptMs = 0;
        qint64 fileSize = 0;
        qint64 bytesRead = 0;
        qint64 bytesHanded = 0;
        QByteArray block;
        bool eof = false;
        bool asciiSkipLf = false;
        bool asciiLineOpen = false;
        quint16 passivePort = 0;
        qint64 undelivered = -1;  // as last seen, -1 before
    };

    void SetState(State next);
    void PumpFile();
    bool ReadNextBlock();
    void CloseLocalFile();

    Owner &owner_;
    modDSSock &dssock_;
    ClassAlgemeenCore &objAlgemeen_;
    frmFTP *form_ = nullptr;

    State state_ = State::None;
    Transfer transfer_;
    QFile localFile_;
    QByteArray listing_;
    QDeadlineTimer deadline_;
};
