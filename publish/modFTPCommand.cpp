// Commands and stores: the lines an operation sends, giving a command, the proof of a
// store's size, and what the control connection does for its data connection.
#include "publish/modFTP.h"

#include "platform/dssocket/DsSocket.h"
#include "publish/frmFTP.h"
#include "util/ClassAlgemeenCore.h"
#include "util/EventWait.h"

using FtpText::Seconds;

namespace {

// CommandLines and SendCommand both use this, so a command that gets a PASV, EPSV or PORT line
// also gets data_ prepared. The word must already be in upper case, because the match is exact.
bool IsTransferWord(const QString &word)
{
    static const QStringList words = {QStringLiteral("RETR"), QStringLiteral("APPE"), QStringLiteral("LIST"),
                                      QStringLiteral("NLST"), QStringLiteral("STOR"), QStringLiteral("STOU"),
                                      QStringLiteral("MLSD")};
    return words.contains(word);
}


}  // namespace

// Returns the lines in sending order. With the server in text type, passive mode, EPSV not refused
// and SIZE usable, a binary "STOR a.txt" gives TYPE I, EPSV, STOR a.txt, SIZE a.txt. A PORT line
// starts empty, as Next fills in its text from OpenListener.
std::deque<modFTP::Line> modFTP::CommandLines(const QString &strCommand, bool blnMode) const
{
    std::deque<Line> lines;
    const QString word = strCommand.left(4).toUpper();
    // blnTypeImage follows the server's replies to TYPE (see OnTypeReply), so the line is left out
    // when the type already fits.
    if (blnMode != blnTypeImage)
        lines.push_back({Control::Type, blnMode ? QStringLiteral("TYPE I") : QStringLiteral("TYPE A")});
    if (!IsTransferWord(word)) {
        lines.push_back({word == QLatin1String("QUIT") ? Control::Quit : Control::Command, strCommand});
        return lines;
    }
    if (connection_.mode == ConnectionSettings::Mode::Passief)
        lines.push_back(epsvRefused_ ? Line{Control::Pasv, QStringLiteral("PASV")}
                                     : Line{Control::Epsv, QStringLiteral("EPSV")});
    else
        lines.push_back({Control::Port, QString()});
    lines.push_back({Control::Transfer, strCommand});
    // Only in binary is the size the server tells the number of bytes that went out.
    if (word == QLatin1String("STOR") && blnMode && OffersSize() && sizeAfterStore_)
        lines.push_back({Control::Size, QStringLiteral("SIZE ") + strCommand.mid(5)});
    return lines;
}

// True means only that nothing has failed yet: the operation is usually still pending and
// WaitForOutcome gives its end.
bool modFTP::SendCommand(const QString &strCommand, bool blnMode, const QString &strFile)
{
    // Must come before the checks below: Fail records its reason only while the outcome is
    // Pending.
    outcome_ = Outcome::Pending;
    outcomeText_.clear();
    replyCode_ = 0;
    failedAt_ = Control::Closed;
    answered_ = Control::Idle;
    if (!IsControlConnected()) {
        Fail(QStringLiteral("geen verbinding met de server"));
        return false;
    }
    // A failed operation still has a reply due. Sending now would let that late reply pass for the
    // answer to this command, so its arrival is awaited first.
    if (control_ == Control::Abandoned
        && !EventWait::WaitFor([this] { return control_ != Control::Abandoned; }, timeouts.fileMs)) {
        TimeOut(QStringLiteral("geen antwoord van de server binnen %1 seconden").arg(Seconds(timeouts.fileMs)));
        return false;
    }
    // The wait above also ends when the connection is lost, so Closed is told apart here.
    if (control_ != Control::Idle) {
        Fail(control_ == Control::Closed ? QStringLiteral("geen verbinding met de server")
                                         : QStringLiteral("de server heeft de vorige opdracht nog niet beantwoord"));
        return false;
    }
    const QString word = strCommand.left(4).toUpper();
    strLocalFile = strFile;
    // OnTypeReply may change this to the type the server names; Next then drops a SIZE line if
    // that is text.
    blnImageMode = blnMode;
    if (IsTransferWord(word)) {
        if (connection_.security == ConnectionSettings::Security::Ftps)
            WaitForSessionTicket();
        QString error;
        // Done before any line is sent: a failure here leaves the control connection Idle, ready
        // for the next command.
        if (!data_.Prepare({strCommand, strFile, intBlockSize, timeouts.acceptMs}, &error)) {
            Fail(error);
            return false;
        }
    }
    strPendingCommand = strCommand;
    // The operation's deadline starts here, so the waits above do not count towards it.
    Begin(CommandLines(strCommand, blnMode), timeouts.commandMs,
          QStringLiteral("de opdracht duurde langer dan %1 seconden").arg(Seconds(timeouts.commandMs)));
    Next();
    return outcome_ != Outcome::Failed;
}

// Can still fail a store the server has confirmed: a reported size of 1000 against 1024 bytes
// handed over ends in Fail.
void modFTP::OnSizeReply(const FtpText::Reply &reply, const QString &text)
{
    const std::optional<qint64> size = FtpText::ReadSizeReply(reply);
    if (reply.code >= 500 && reply.code < 600) {
        // An upload-only folder: the data connection has proven the page already.
        sizeRefused_ = true;
        objAlgemeen_.WriteLogFile(QStringLiteral("SIZE %1 geweigerd (%2): de overdracht zelf is bewezen; %3 wordt "
                                                 "in deze sessie niet meer om groottes gevraagd")
                                      .arg(data_.Name(), text, host_));
        // SIZE is the last line, so this ends the operation as succeeded, with the refusal left as
        // its outcome text.
        Next();
        return;
    }
    if (!size) {
        Fail(QStringLiteral("de server noemt de grootte van %1 niet: %2").arg(data_.Name(), text));
        return;
    }
    if (*size != data_.BytesHanded()) {
        Fail(QStringLiteral("de server heeft %1 bytes van %2, %3 verzonden").arg(*size).arg(data_.Name()).arg(data_.BytesHanded()));
        return;
    }
    Next();
}

// ---- The data connection ----

void modFTP::ConnectPassive(quint16 port)
{
    // OnReply has just set Idle. In DataConnect a reply other than 421 is not taken as an answer,
    // and the transfer command stays queued.
    SetControl(Control::DataConnect);
    data_.ConnectPassive(port);
}

// No value means that the data connection stays in the clear.
std::optional<dssocket::TlsSettings> modFTP::DataTls() const
{
    if (connection_.security != ConnectionSettings::Security::Ftps)
        return std::nullopt;
    // The data connection must show the very certificate the control connection's check
    // accepted; comparing it is as strict as checking it again, and cheaper.
    dssocket::TlsSettings tls = Tls();
    tls.caFile.clear();
    tls.pinnedFingerprint = peerFingerprint_;
    // Lets the data connection resume the control connection's TLS session, which some servers
    // require.
    tls.sessionTicket = form_->dsSocket1.SessionTicket();
    return tls;
}

void modFTP::FinishTransfer(const QString &text)
{
    // The server's word and the data connection's proof arrive in either order.
    if (data_.AwaitsProof()) {
        // Kept for the second call, made once the proof is in.
        finalText_ = text;
        SetControl(Control::Delivering);
        return;
    }
    // Empty text means nothing is missing; anything else fails the transfer despite the server's
    // positive reply.
    const QString shortfall = data_.Shortfall(text);
    if (!shortfall.isEmpty()) {
        Fail(shortfall);
        return;
    }
    CloseDataConnection();
    Next();  // SIZE, or done
}
