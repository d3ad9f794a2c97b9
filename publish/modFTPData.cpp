// The data connection of modFTP: listening (active) or connecting (passive), securing,
// sending the local file and closing.
#include "platform/dssocket/DsSocket.h"
#include "publish/FtpText.h"
#include "publish/frmFTP.h"
#include "publish/modDSSock.h"
#include "publish/modFTP.h"
#include "util/ClassAlgemeenCore.h"

using dssocket::DsSocket;
using dssocket::DsSocketError;

void modFTP::SetData(Data next)
{
    data_ = next;
    if (next == Data::Listening || next == Data::Connecting || next == Data::Securing)
        dataDeadline_ = QDeadlineTimer(timeouts.acceptMs);
}

bool modFTP::PrepareTransfer(const QString &strCommand)
{
    CloseDataConnection();
    transfer_ = Transfer();
    const QString word = strCommand.left(4).toUpper();
    transfer_.store = word == QLatin1String("STOR") || word == QLatin1String("STOU");
    transfer_.name = strCommand.mid(5);
    listing_.clear();
    if (!transfer_.store)
        return true;
    // Opened before anything goes out: a file that cannot be read never reaches the server.
    localFile_.setFileName(strLocalFile);
    if (!localFile_.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("%1 kan niet worden geopend: %2").arg(strLocalFile, localFile_.errorString()));
        return false;
    }
    transfer_.fileSize = localFile_.size();
    return true;
}

// Active mode: listens on the address the server already talks to, so that PORT names a
// reachable one. The PORT line, or empty text when the operation failed.
QString modFTP::OpenListener()
{
    frmFTP &form = Form();
    DsSocket &listener = form.dsSocket2[0];
    QString address;
    quint16 port = 0;
    try {
        listener.SetAction(DsSocket::ActionClose);
        listener.SetLocalPort(0);
        listener.SetLocalDotAddr(form.dsSocket1.LocalDotAddr());
        listener.SetAction(DsSocket::ActionListen);
        address = listener.LocalDotAddr();
        port = listener.LocalPort();
    } catch (const DsSocketError &error) {
        Fail(QStringLiteral("kan niet luisteren voor de dataverbinding: %1").arg(error.Description()));
        return QString();
    }
    const std::optional<QString> portCommand = FtpText::BuildPortCommand(address, port);
    if (!portCommand) {
        Fail(QStringLiteral("geen IPv4-adres voor de dataverbinding (%1)").arg(address));
        return QString();
    }
    SetData(Data::Listening);
    return *portCommand;
}

// Passive mode: to the address of the control connection's peer, whatever the server named.
void modFTP::ConnectPassive(quint16 port)
{
    frmFTP &form = Form();
    DsSocket &data = form.dsSocket2[1];
    transfer_.passivePort = port;
    SetControl(Control::DataConnect);
    SetData(Data::Connecting);
    try {
        data.SetAction(DsSocket::ActionClose);
        data.SetRemotePort(port);
        data.SetRemoteDotAddr(form.dsSocket1.RemoteDotAddr());
        data.SetAction(DsSocket::ActionConnect);
    } catch (const DsSocketError &error) {
        Fail(QStringLiteral("dataverbinding met %1 poort %2 mislukt: %3")
                         .arg(form.dsSocket1.RemoteDotAddr())
                         .arg(port)
                         .arg(error.Description()));
    }
}

void modFTP::dsSocket2_Connect(int Index)
{
    if (Index != 1 || data_ != Data::Connecting)
        return;
    SetData(Data::Connected);
    if (control_ == Control::DataConnect)
        Next();  // the transfer command
}

void modFTP::dsSocket2_Accept(int Index, int SocketID)
{
    if (Index != 0 || !form_ || data_ != Data::Listening)
        return;  // not taken: the platform closes it
    DsSocket &data = form_->dsSocket2[1];
    try {
        data.SetLineMode(!blnImageMode && transfer_.store);
        data.SetEndOfLineChar(10);
        data.SetSocketHandle(SocketID);
    } catch (const DsSocketError &) {
        return;
    }
    const QString peer = data.RemoteDotAddr();
    const QString server = form_->dsSocket1.RemoteDotAddr();
    if (peer != server) {
        objAlgemeen_.WriteLogFile(QStringLiteral("Dataverbinding van %1 geweigerd: de server is %2").arg(peer, server));
        Fail(QStringLiteral("dataverbinding van een onbekend adres (%1) geweigerd").arg(peer));
        return;
    }
    // One data connection per transfer.
    try {
        form_->dsSocket2[0].SetAction(DsSocket::ActionClose);
    } catch (const DsSocketError &) {
    }
    SetData(Data::Connected);
    StartSendingWhenReady();
}

void modFTP::dsSocket2_Encrypted(int Index)
{
    if (Index != 1 || data_ != Data::Securing)
        return;
    SetData(Data::Open);
    StartSendingWhenReady();
}

void modFTP::StartSendingWhenReady()
{
    // Only on the carried connection, and only once the server has said that the transfer
    // has begun: servers take the TLS handshake of a data connection only from then on.
    if (control_ != Control::Transferring)
        return;
    if (data_ == Data::Connected) {
        if (connection_.security != ConnectionSettings::Security::Ftps) {
            SetData(Data::Open);
        } else {
            SetData(Data::Securing);
            // The data connection must show the very certificate the control connection's
            // check accepted; comparing it is as strict as checking it again, and cheaper.
            dssocket::TlsSettings tls = Tls();
            tls.caFile.clear();
            tls.pinnedFingerprint = peerFingerprint_;
            tls.sessionTicket = Form().dsSocket1.SessionTicket();
            try {
                Form().dsSocket2[1].StartClientEncryption(tls);
            } catch (const DsSocketError &error) {
                Fail(QStringLiteral("versleutelen van de dataverbinding mislukt: %1").arg(error.Description()));
            }
            return;
        }
    }
    if (data_ != Data::Open || !transfer_.store)
        return;
    SetData(Data::Sending);
    PumpFile();
}

void modFTP::dsSocket2_SendReady(int Index)
{
    if (Index != 1 || data_ != Data::Sending)
        return;
    Progress();
    PumpFile();
}

void modFTP::dsSocket2_Close(int Index, int ErrorCode, const QString &ErrorDesc)
{
    if (Index != 1)
        return;
    if (data_ == Data::None || data_ == Data::Sent || data_ == Data::Done || data_ == Data::Listening)
        return;
    if (!transfer_.store && ErrorCode == 0) {
        // A listing ends when the server closes; our side closes too, for a server that
        // waits for it (under TLS it would wait for our close_notify).
        SetData(Data::Done);
        dssock_.CloseSocket(Form().dsSocket2[1]);
        if (control_ == Control::Delivering)
            FinishTransfer(transfer_.finalText);
        return;
    }
    if (ErrorCode == dssocket::kErrTls)
        Fail(QStringLiteral("TLS op de dataverbinding mislukt: %1").arg(ErrorDesc));
    else if (data_ == Data::Connecting)
        Fail(QStringLiteral("geen dataverbinding met %1 poort %2: %3")
                 .arg(Form().dsSocket1.RemoteDotAddr())
                 .arg(transfer_.passivePort)
                 .arg(ErrorDesc));
    else
        Fail(QStringLiteral("de dataverbinding is verbroken (%1)").arg(ErrorDesc));
}

void modFTP::dsSocket2_Receive(int Index, const QByteArray &ReceiveData)
{
   
    if (Index != 1 || transfer_.store || control_ == Control::Idle)
        return;
    Progress();
    listing_ += ReceiveData;
}

void modFTP::dsSocket2_Delivered(int Index)
{
    if (Index != 1 || data_ != Data::Sent)
        return;
    Progress();
    SetData(Data::Done);
    if (control_ == Control::Delivering)
        FinishTransfer(transfer_.finalText);
}

void modFTP::dsSocket2_NotDelivered(int Index, const QString &reason)
{
    if (Index != 1 || data_ != Data::Sent)
        return;
    Fail(reason);
}

void modFTP::CloseLocalFile()
{
    if (localFile_.isOpen())
        localFile_.close();
}

void modFTP::CloseDataConnection()
{
    CloseLocalFile();
    SetData(Data::None);
    if (!form_)
        return;
    dssock_.CloseSocket(form_->dsSocket2[1]);
    try {
        form_->dsSocket2[0].SetAction(DsSocket::ActionClose);
    } catch (const DsSocketError &) {
    }
}

bool modFTP::ReadNextBlock()
{
    const int size = intBlockSize > 0 ? intBlockSize : 32000;
    while (transfer_.block.isEmpty() && !transfer_.eof) {
        const QByteArray raw = localFile_.read(size);
        if (raw.isEmpty() && localFile_.error() != QFileDevice::NoError) {
            objAlgemeen_.WriteLogFile(QStringLiteral("Lezen van %1 mislukt: %2").arg(strLocalFile, localFile_.errorString()));
            Fail(QStringLiteral("%1 kan niet worden gelezen: %2").arg(strLocalFile, localFile_.errorString()));
            return false;
        }
        if (raw.isEmpty()) {
            transfer_.eof = true;
            // A last line without its line end still ends with CR LF.
            if (!blnImageMode && transfer_.asciiLineOpen)
                transfer_.block = QByteArrayLiteral("\r\n");
            break;
        }
        transfer_.bytesRead += raw.size();
        if (blnImageMode) {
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

void modFTP::PumpFile()
{
    if (!form_)
        return;
    DsSocket &data = form_->dsSocket2[1];
    while (data_ == Data::Sending) {
        if (transfer_.block.isEmpty()) {
            if (!ReadNextBlock())
                return;
            if (transfer_.block.isEmpty()) {
                // Everything is queued: the half-close (with TLS its close_notify) marks
                // the end of the file, and the server's orderly close proves it arrived.
                CloseLocalFile();
                SetData(Data::Sent);
                try {
                    data.FinishSending();
                } catch (const DsSocketError &error) {
                    Fail(QStringLiteral("de dataverbinding is verbroken (%1)").arg(error.Description()));
                }
                return;
            }
        }
        try {
            data.Send(transfer_.block);
        } catch (const DsSocketError &error) {
            if (error.Code() == dssocket::kErrWouldBlock)
                return;  // goes on at SendReady
            objAlgemeen_.WriteLogFile(QStringLiteral("SendData Error: ") + error.Description());
            Fail(QStringLiteral("verzenden van %1 mislukt: %2").arg(strLocalFile, error.Description()));
            return;
        }
        transfer_.bytesHanded += transfer_.block.size();
        transfer_.block.clear();
    }
}

void modFTP::FinishTransfer(const QString &text)
{
    // The server's word and the data connection's proof arrive in either order.
    const bool awaitingData = transfer_.store ? data_ == Data::Sent
                                              : data_ == Data::Connected || data_ == Data::Securing || data_ == Data::Open;
    if (awaitingData) {
        transfer_.finalText = text;
        SetControl(Control::Delivering);
        return;
    }
    if (transfer_.store) {
        if (data_ != Data::Done) {
            Fail(QStringLiteral("de server bevestigde voordat het bestand verzonden was: %1").arg(text));
            return;
        }
        const bool wholeFile = transfer_.bytesRead == transfer_.fileSize
                               && (!blnImageMode || transfer_.bytesHanded == transfer_.fileSize);
        if (!wholeFile) {
            Fail(QStringLiteral("slechts %1 van %2 bytes verzonden: %3")
                             .arg(transfer_.bytesHanded)
                             .arg(transfer_.fileSize)
                             .arg(text));
            return;
        }
    }
    CloseDataConnection();
    Next();  // SIZE, or done
}
