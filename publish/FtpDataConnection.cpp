/*
 * Carries one FTP transfer over its data connection as a state machine driven by socket events.
 * Prepare sets up the transfer; then OpenListener or ConnectPassive brings the connection up,
 * StartSendingWhenReady secures it where asked and starts a store, and PumpFile sends the file
 * block by block. Each event handler first checks socket index and state, so late or stray events
 * fall away; that is why the state is set before the socket call that may raise the event. Results
 * go to the owner through DataProven or DataFailed, and Shortfall afterwards compares the byte
 * counts.
 */
#include "publish/FtpDataConnection.h"

#include "publish/FtpText.h"
#include "publish/frmFTP.h"
#include "publish/modDSSock.h"
#include "util/ClassAlgemeenCore.h"

using dssocket::DsSocket;
using dssocket::DsSocketError;
using FtpText::Seconds;

FtpDataConnection::FtpDataConnection(Owner &owner, modDSSock &dssock, ClassAlgemeenCore &objAlgemeen)
    : owner_(owner), dssock_(dssock), objAlgemeen_(objAlgemeen)
{
}

// The three states that wait for the other side each start the full wait afresh: with acceptMs at
// 20000 the server has 20 seconds to connect and then another 20 for the TLS handshake. The other
// states leave the deadline as it was, which is why Due must be asked before it is used.
void FtpDataConnection::SetState(State next)
{
    state_ = next;
    if (next == State::Listening || next == State::Connecting || next == State::Securing)
        deadline_ = QDeadlineTimer(transfer_.acceptMs);
}

void FtpDataConnection::Reset()
{
    Close();
    transfer_ = Transfer();
}

bool FtpDataConnection::Prepare(const Job &job, QString *error)
{
    Reset();
    // "STOR qen1.html" gives the word STOR and the name qen1.html; a bare "NLST" gives an empty
    // name. Any word other than STOR and STOU is treated as a listing.
    const QString word = job.command.left(4).toUpper();
    transfer_.store = word == QLatin1String("STOR") || word == QLatin1String("STOU");
    transfer_.name = job.command.mid(5);
    transfer_.localFile = job.localFile;
    transfer_.blockSize = job.blockSize;
    transfer_.acceptMs = job.acceptMs;
    // Reset leaves the listing alone, so it can still be read after Close; it goes only when the
    // next transfer is prepared.
    listing_.clear();
    if (!transfer_.store)
        return true;
    // Opened before anything goes out: a file that cannot be read never reaches the server.
    localFile_.setFileName(job.localFile);
    if (!localFile_.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 kan niet worden geopend: %2").arg(job.localFile, localFile_.errorString());
        return false;
    }
    // The size at this moment is what Shortfall holds the transfer to, so a file that grows or
    // shrinks while it is sent is reported.
    transfer_.fileSize = localFile_.size();
    return true;
}

// Listening on the address the server already talks to makes PORT name a reachable one.
QString FtpDataConnection::OpenListener()
{
    DsSocket &listener = form_->dsSocket2[0];
    QString address;
    quint16 port = 0;
    try {
        listener.SetAction(DsSocket::ActionClose);
        // Port 0 lets the system pick a free port; the real number exists only after the listen,
        // so it is read back below for the PORT line.
        listener.SetLocalPort(0);
        listener.SetLocalDotAddr(form_->dsSocket1.LocalDotAddr());
        listener.SetAction(DsSocket::ActionListen);
        address = listener.LocalDotAddr();
        port = listener.LocalPort();
    } catch (const DsSocketError &error) {
        owner_.DataFailed(QStringLiteral("kan niet luisteren voor de dataverbinding: %1").arg(error.Description()));
        return QString();
    }
    const std::optional<QString> portCommand = FtpText::BuildPortCommand(address, port);
    if (!portCommand) {
        owner_.DataFailed(QStringLiteral("geen IPv4-adres voor de dataverbinding (%1)").arg(address));
        return QString();
    }
    SetState(State::Listening);
    return *portCommand;
}

void FtpDataConnection::ConnectPassive(quint16 port)
{
    DsSocket &data = form_->dsSocket2[1];
    // Kept for the failure messages, which may be made long after this call.
    transfer_.passivePort = port;
    SetState(State::Connecting);
    try {
        data.SetAction(DsSocket::ActionClose);
        data.SetRemotePort(port);
        data.SetRemoteDotAddr(form_->dsSocket1.RemoteDotAddr());
        data.SetAction(DsSocket::ActionConnect);
    } catch (const DsSocketError &error) {
        owner_.DataFailed(QStringLiteral("dataverbinding met %1 poort %2 mislukt: %3")
                              .arg(form_->dsSocket1.RemoteDotAddr())
                              .arg(port)
                              .arg(error.Description()));
    }
}

// Unlike an accepted connection, this one does not start the transfer itself: it reports
// DataConnected, and the file goes out once StartSendingWhenReady is called.
void FtpDataConnection::dsSocket2_Connect(int Index)
{
    if (Index != 1 || state_ != State::Connecting)
        return;
    SetState(State::Connected);
    owner_.DataConnected();
}

void FtpDataConnection::dsSocket2_Accept(int Index, int SocketID)
{
    if (Index != 0 || !form_ || state_ != State::Listening)
        return;  // not taken: the platform closes it
    DsSocket &data = form_->dsSocket2[1];
    try {
        data.SetLineMode(!owner_.ImageMode() && transfer_.store);
        data.SetEndOfLineChar(10);
        data.SetSocketHandle(SocketID);
    } catch (const DsSocketError &) {
        // The state is still Listening, so another connection can be taken until the deadline
        // passes.
        return;
    }
    // Anyone who reaches the listening port first is accepted, so the peer must have the same
    // address as the server on the control connection before any file data goes out.
    const QString peer = data.RemoteDotAddr();
    const QString server = form_->dsSocket1.RemoteDotAddr();
    if (peer != server) {
        objAlgemeen_.WriteLogFile(QStringLiteral("Dataverbinding van %1 geweigerd: de server is %2").arg(peer, server));
        owner_.DataFailed(QStringLiteral("dataverbinding van een onbekend adres (%1) geweigerd").arg(peer));
        return;
    }
    // One data connection per transfer.
    try {
        // A failure to close does no harm to this transfer: from Connected on, dsSocket2_Accept
        // takes no further connection.
        form_->dsSocket2[0].SetAction(DsSocket::ActionClose);
    } catch (const DsSocketError &) {
    }
    SetState(State::Connected);
    StartSendingWhenReady();
}

void FtpDataConnection::dsSocket2_Encrypted(int Index)
{
    if (Index != 1 || state_ != State::Securing)
        return;
    SetState(State::Open);
    StartSendingWhenReady();
}

// May be called at any moment and more than once. It moves on only from Connected or Open, so a
// second call during the handshake or while sending does nothing, and the file is not started
// twice. A listing stops at Open, where it just receives.
void FtpDataConnection::StartSendingWhenReady()
{
    // Only on the carried connection, and only once the owner says the transfer may start.
    if (!owner_.TransferMayStart())
        return;
    if (state_ == State::Connected) {
        const std::optional<dssocket::TlsSettings> tls = owner_.DataTls();
        if (!tls) {
            SetState(State::Open);
        } else {
            SetState(State::Securing);
            try {
                form_->dsSocket2[1].StartClientEncryption(*tls);
            } catch (const DsSocketError &error) {
                owner_.DataFailed(QStringLiteral("versleutelen van de dataverbinding mislukt: %1").arg(error.Description()));
            }
            // The handshake is still running; dsSocket2_Encrypted sets Open and calls this method
            // again to go on with the file.
            return;
        }
    }
    if (state_ != State::Open || !transfer_.store)
        return;
    SetState(State::Sending);
    PumpFile();
}

void FtpDataConnection::dsSocket2_SendReady(int Index)
{
    if (Index != 1 || state_ != State::Sending)
        return;
    owner_.DataProgress();
    PumpFile();
}

// In Sent the result comes from dsSocket2_Delivered or dsSocket2_NotDelivered, so the close itself
// says nothing there. A store that is closed earlier fails even with ErrorCode 0, because the file
// has not gone out whole.
void FtpDataConnection::dsSocket2_Close(int Index, int ErrorCode, const QString &ErrorDesc)
{
    if (Index != 1)
        return;
    if (state_ == State::None || state_ == State::Sent || state_ == State::Done || state_ == State::Listening)
        return;
    if (!transfer_.store && ErrorCode == 0) {
        // A listing ends when the server closes; our side closes too, for a server that
        // waits for it (under TLS it would wait for our close_notify).
        SetState(State::Done);
        dssock_.CloseSocket(form_->dsSocket2[1]);
        owner_.DataProven();
        return;
    }
    if (ErrorCode == dssocket::kErrTls)
        owner_.DataFailed(QStringLiteral("TLS op de dataverbinding mislukt: %1").arg(ErrorDesc));
    else if (state_ == State::Connecting)
        owner_.DataFailed(QStringLiteral("geen dataverbinding met %1 poort %2: %3")
                              .arg(form_->dsSocket1.RemoteDotAddr())
                              .arg(transfer_.passivePort)
                              .arg(ErrorDesc));
    else
        owner_.DataFailed(QStringLiteral("de dataverbinding is verbroken (%1)").arg(ErrorDesc));
}

void FtpDataConnection::dsSocket2_Receive(int Index, const QByteArray &ReceiveData)
{
    if (Index != 1 || transfer_.store || owner_.ControlIdle())
        return;
    owner_.DataProgress();
    listing_ += ReceiveData;
}

void FtpDataConnection::dsSocket2_Delivered(int Index)
{
    if (Index != 1 || state_ != State::Sent)
        return;
    owner_.DataProgress();
    // Done must be set before the owner hears of it: Shortfall reports a store in any other state
    // as confirmed too early.
    SetState(State::Done);
    owner_.DataProven();
}

void FtpDataConnection::dsSocket2_NotDelivered(int Index, const QString &reason)
{
    if (Index != 1 || state_ != State::Sent)
        return;
    owner_.DataFailed(reason);
}

void FtpDataConnection::CloseLocalFile()
{
    if (localFile_.isOpen())
        localFile_.close();
}

void FtpDataConnection::Close()
{
    CloseLocalFile();
    // With the state at None first, events that closing the sockets may raise are ignored and not
    // reported as a failed transfer.
    SetState(State::None);
    if (!form_)
        return;
    dssock_.CloseSocket(form_->dsSocket2[1]);
    try {
        form_->dsSocket2[0].SetAction(DsSocket::ActionClose);
    } catch (const DsSocketError &) {
    }
}

// Fills transfer_.block with the next bytes to send; an empty block together with true means the
// end of the file. Text is converted across block borders by two flags. With blocks of 2, the four
// bytes a CR LF b are read as "a CR" and "LF b": the first goes out as a CR LF, the second drops
// its LF and gives b, and the end adds CR LF, six bytes in all.
bool FtpDataConnection::ReadNextBlock()
{
    const bool image = owner_.ImageMode();
    const int size = transfer_.blockSize > 0 ? transfer_.blockSize : 32000;
    // A text block may convert to nothing, such as a single LF after a CR that ended the block
    // before. The loop then reads on, since PumpFile would take the empty block for the end of the
    // file.
    while (transfer_.block.isEmpty() && !transfer_.eof) {
        const QByteArray raw = localFile_.read(size);
        // An empty read means either the end or an error; without this test a read error would
        // pass for a complete file.
        if (raw.isEmpty() && localFile_.error() != QFileDevice::NoError) {
            objAlgemeen_.WriteLogFile(
                QStringLiteral("Lezen van %1 mislukt: %2").arg(transfer_.localFile, localFile_.errorString()));
            owner_.DataFailed(
                QStringLiteral("%1 kan niet worden gelezen: %2").arg(transfer_.localFile, localFile_.errorString()));
            return false;
        }
        if (raw.isEmpty()) {
            transfer_.eof = true;
            // A last line without its line end still ends with CR LF.
            if (!image && transfer_.asciiLineOpen)
                transfer_.block = QByteArrayLiteral("\r\n");
            break;
        }
        // Counts the bytes as they are in the file, before conversion, so the sum can be compared
        // with fileSize in text mode too.
        transfer_.bytesRead += raw.size();
        if (image) {
            transfer_.block = raw;
            break;
        }
        // Text: a line ends at CR or CR LF and goes out with CR LF; a lone LF stays in it.
        QByteArray out;
        out.reserve(raw.size() + raw.size() / 16 + 2);
        for (const char c : raw) {
            if (transfer_.asciiSkipLf) {
                transfer_.asciiSkipLf = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r') {
                out += "\r\n";
                transfer_.asciiSkipLf = true;
                transfer_.asciiLineOpen = false;
            } else {
                out += c;
                transfer_.asciiLineOpen = true;
            }
        }
        transfer_.block = out;
    }
    return true;
}

// Sends until the socket takes no more, then returns; dsSocket2_SendReady calls it again. All
// progress is kept in transfer_, so it continues where it stopped.
void FtpDataConnection::PumpFile()
{
    if (!form_)
        return;
    DsSocket &data = form_->dsSocket2[1];
    // Tested again each round, so a Close during one of the calls below ends the loop.
    while (state_ == State::Sending) {
        if (transfer_.block.isEmpty()) {
            if (!ReadNextBlock())
                return;
            if (transfer_.block.isEmpty()) {
                // Everything is queued: the half-close (with TLS its close_notify) marks
                // the end of the file, and the server's orderly close proves it arrived.
                CloseLocalFile();
                // Set before the half-close, because dsSocket2_Delivered and
                // dsSocket2_NotDelivered count only in Sent.
                SetState(State::Sent);
                try {
                    data.FinishSending();
                } catch (const DsSocketError &error) {
                    owner_.DataFailed(QStringLiteral("de dataverbinding is verbroken (%1)").arg(error.Description()));
                }
                return;
            }
        }
        try {
            data.Send(transfer_.block);
        } catch (const DsSocketError &error) {
            // The block is not cleared and not counted here, so the next call offers the same
            // bytes again.
            if (error.Code() == dssocket::kErrWouldBlock)
                return;  // goes on at SendReady
            objAlgemeen_.WriteLogFile(QStringLiteral("SendData Error: ") + error.Description());
            owner_.DataFailed(QStringLiteral("verzenden van %1 mislukt: %2").arg(transfer_.localFile, error.Description()));
            return;
        }
        transfer_.bytesHanded += transfer_.block.size();
        transfer_.block.clear();
    }
}

bool FtpDataConnection::AwaitsProof() const
{
    return transfer_.store ? state_ == State::Sent
                           : state_ == State::Connected || state_ == State::Securing || state_ == State::Open;
}

QString FtpDataConnection::Shortfall(const QString &serverText) const
{
    if (!transfer_.store)
        return QString();
    if (state_ != State::Done)
        return QStringLiteral("de server bevestigde voordat het bestand verzonden was: %1").arg(serverText);
    // An image file of 4711 bytes must be read and handed over as 4711. Text is held only to the
    // bytes read, since line ends may add or drop some: the 4 bytes in the example at
    // ReadNextBlock go out as 6.
    const bool wholeFile = transfer_.bytesRead == transfer_.fileSize
                           && (!owner_.ImageMode() || transfer_.bytesHanded == transfer_.fileSize);
    if (wholeFile)
        return QString();
    return QStringLiteral("slechts %1 van %2 bytes verzonden: %3")
        .arg(transfer_.bytesHanded)
        .arg(transfer_.fileSize)
        .arg(serverText);
}

bool FtpDataConnection::Due() const
{
    return state_ == State::Listening || state_ == State::Connecting || state_ == State::Securing;
}

QString FtpDataConnection::DueFailure() const
{
    if (state_ == State::Listening)
        return QStringLiteral("de server maakte binnen %1 seconden geen dataverbinding").arg(Seconds(transfer_.acceptMs));
    return QStringLiteral("de dataverbinding met %1 poort %2 kwam niet tot stand binnen %3 seconden")
        .arg(form_->dsSocket1.RemoteDotAddr())
        .arg(transfer_.passivePort)
        .arg(Seconds(transfer_.acceptMs));
}

// The system's buffers take a large part of a page at once, which then leaves long after
// the last write: the server taking it is progress too.
bool FtpDataConnection::ServerTookBytes()
{
    if (state_ != State::Sending && state_ != State::Sent)
        return false;
    const qint64 undelivered = form_->dsSocket2[1].Undelivered();
    const bool took = transfer_.undelivered >= 0 && undelivered < transfer_.undelivered;
    transfer_.undelivered = undelivered;
    return took;
}
