// The data connection of modFTP: listening, PORT, taking over the server's connection,
// sending the local file and closing.
#include "platform/dssocket/DsSocket.h"
#include "publish/FtpText.h"
#include "publish/frmFTP.h"
#include "publish/modDSSock.h"
#include "publish/modFTP.h"
#include "util/ClassAlgemeenCore.h"

using dssocket::DsSocket;
using dssocket::DsSocketError;

bool modFTP::PrepareTransfer(const QString &strCommand, bool blnMode)
{
    blnImageMode = blnMode;
    CloseDataConnection();
    strPendingCommand = strCommand;
    transfer_ = Transfer();
    transfer_.active = true;
    const QString word = strCommand.left(4).toUpper();
    transfer_.store = word == QLatin1String("STOR") || word == QLatin1String("STOU");

    if (transfer_.store) {
        // Opened before anything goes out: a file that cannot be read never reaches the server.
        localFile_.setFileName(strLocalFile);
        if (!localFile_.open(QIODevice::ReadOnly)) {
            FailTransfer(QStringLiteral("%1 kan niet worden geopend: %2").arg(strLocalFile, localFile_.errorString()));
            return false;
        }
        intFileNo = 1;
        transfer_.fileSize = localFile_.size();
    }

    frmFTP &form = Form();
    DsSocket &listener = form.dsSocket2[0];
    try {
        listener.SetAction(DsSocket::ActionClose);
    } catch (const DsSocketError &) {
    }
    QString address;
    quint16 port = 0;
    try {
        // Only on the address the server already talks to, so PORT names a reachable one.
        listener.SetLocalPort(0);
        listener.SetLocalDotAddr(form.dsSocket1.LocalDotAddr());
        listener.SetAction(DsSocket::ActionListen);
        address = listener.LocalDotAddr();
        port = listener.LocalPort();
    } catch (const DsSocketError &error) {
        FailTransfer(QStringLiteral("kan niet luisteren voor de dataverbinding: %1").arg(error.Description()));
        return false;
    }
    const std::optional<QString> portCommand = FtpText::BuildPortCommand(address, port);
    if (!portCommand) {
        FailTransfer(QStringLiteral("geen IPv4-adres voor de dataverbinding (%1)").arg(address));
        return false;
    }
    transfer_.acceptDeadline = QDeadlineTimer(timeouts.acceptMs);
    strCommandWord = QStringLiteral("PORT");
    return SendLine(*portCommand, Awaiting::Port);
}

void modFTP::CloseLocalFile()
{
    if (localFile_.isOpen())
        localFile_.close();
    intFileNo = 0;
}

void modFTP::CloseDataConnection()
{
    CloseLocalFile();
    if (!form_)
        return;
    dssock_.CloseSocket(form_->dsSocket2[1]);
    try {
        form_->dsSocket2[0].SetAction(DsSocket::ActionClose);
    } catch (const DsSocketError &) {
    }
}

void modFTP::FailTransfer(const QString &reason)
{
    transfer_.active = false;
    transfer_.sending = false;
    strPendingCommand.clear();
    CloseDataConnection();
    Fail(reason);
}

void modFTP::dsSocket2_Accept(int Index, int SocketID)
{
    if (Index != 0 || !form_ || !transfer_.active || transfer_.accepted)
        return;  // not taken: the platform closes it
    DsSocket &data = form_->dsSocket2[1];
    try {
        data.SetLineMode(!blnImageMode);
        data.SetEndOfLineChar(10);
        data.SetSocketHandle(SocketID);
    } catch (const DsSocketError &) {
        return;
    }
    const QString peer = data.RemoteDotAddr();
    const QString server = form_->dsSocket1.RemoteDotAddr();
    if (peer != server) {
        objAlgemeen_.WriteLogFile(
            QStringLiteral("Dataverbinding van %1 geweigerd: de server is %2").arg(peer, server));
        FailTransfer(QStringLiteral("dataverbinding van een onbekend adres (%1) geweigerd").arg(peer));
        return;
    }
    transfer_.accepted = true;
    // One data connection per transfer.
    try {
        form_->dsSocket2[0].SetAction(DsSocket::ActionClose);
    } catch (const DsSocketError &) {
    }
    Progress();
    MaybeStartSending();
}

void modFTP::dsSocket2_SendReady(int Index)
{
    if (Index != 1 || !transfer_.sending)
        return;
    Progress();
    PumpFile();
}

void modFTP::dsSocket2_Close(int Index, int, const QString &ErrorDesc)
{
    if (Index != 1)
        return;
    CloseLocalFile();
    if (transfer_.active && transfer_.store && transfer_.accepted && !transfer_.allSent)
        FailTransfer(QStringLiteral("de dataverbinding is verbroken (%1)").arg(ErrorDesc));
}

void modFTP::MaybeStartSending()
{
    // Only on the accepted connection, and only once the server has said it has begun.
    if (!transfer_.active || !transfer_.store || !transfer_.accepted || !transfer_.begun || transfer_.sending)
        return;
    transfer_.sending = true;
    PumpFile();
}

bool modFTP::ReadNextBlock()
{
    const int size = intBlockSize > 0 ? intBlockSize : 32000;
    while (transfer_.block.isEmpty() && !transfer_.eof) {
        const QByteArray raw = localFile_.read(size);
        if (raw.isEmpty() && localFile_.error() != QFileDevice::NoError) {
            objAlgemeen_.WriteLogFile(QStringLiteral("Lezen van %1 mislukt: %2").arg(strLocalFile, localFile_.errorString()));
            FailTransfer(QStringLiteral("%1 kan niet worden gelezen: %2").arg(strLocalFile, localFile_.errorString()));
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
    while (transfer_.active && transfer_.sending && !transfer_.allSent) {
        if (transfer_.block.isEmpty()) {
            if (!ReadNextBlock())
                return;
            if (transfer_.block.isEmpty()) {
                // Everything is queued: the graceful close marks the end of the file.
                transfer_.allSent = true;
                transfer_.sending = false;
                CloseDataConnection();
                return;
            }
        }
        try {
            data.Send(transfer_.block);
        } catch (const DsSocketError &error) {
            if (error.Code() == dssocket::kErrWouldBlock)
                return;  // goes on at SendReady
            objAlgemeen_.WriteLogFile(QStringLiteral("SendData Error: ") + error.Description());
            FailTransfer(QStringLiteral("verzenden van %1 mislukt: %2").arg(strLocalFile, error.Description()));
            return;
        }
        transfer_.bytesHanded += transfer_.block.size();
        transfer_.block.clear();
        Progress();
    }
}

void modFTP::FinishTransfer(const QString &text)
{
    if (!transfer_.active)
        return;
    if (transfer_.store) {
        const DsSocket &data = Form().dsSocket2[1];
        if (!transfer_.allSent) {
            FailTransfer(QStringLiteral("de server bevestigde voordat het bestand verzonden was: %1").arg(text));
            return;
        }
        const bool wholeFile = transfer_.bytesRead == transfer_.fileSize
                               && (!blnImageMode || transfer_.bytesHanded == transfer_.fileSize);
        if (!wholeFile || data.BytesToWrite() > 0 || data.BytesWritten() != transfer_.bytesHanded) {
            FailTransfer(QStringLiteral("slechts %1 van %2 bytes verzonden: %3")
                             .arg(data.BytesWritten())
                             .arg(transfer_.fileSize)
                             .arg(text));
            return;
        }
    }
    transfer_.active = false;
    strPendingCommand.clear();
    CloseDataConnection();
    Succeed(text);
}
