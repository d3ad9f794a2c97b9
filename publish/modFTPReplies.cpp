// The control conversation's engine: sending an operation's lines one by one, reading
// the replies, and the reaction of each control state to its final reply (the table in
// modFTP.h); how an operation ends, and the waits on it.
#include "publish/modFTP.h"

#include "platform/dssocket/DsSocket.h"
#include "publish/frmFTP.h"
#include "publish/modDSSock.h"
#include "util/EventWait.h"

#include <algorithm>

using FtpText::Seconds;

namespace {
const int kDeliveryLookMs = 200;

}  // namespace

void modFTP::Begin(std::deque<Line> lines, int deadlineMs, const QString &deadlineText)
{
    answered_ = Control::Idle;
    failedAt_ = Control::Closed;
    lines_ = std::move(lines);
    operationDeadline_ = QDeadlineTimer(deadlineMs);
    deadlineText_ = deadlineText;
    Progress();
}

// Sends the operation's next line, or ends the operation when none is left.
void modFTP::Next()
{
    if (outcome_ != Outcome::Pending)
        return;
    if (lines_.empty()) {
        Succeed(outcomeText_);
        return;
    }
    Line line = lines_.front();
    lines_.pop_front();
    if (line.awaits == Control::Size && !blnImageMode) {
        Next();  // the server switched to text: its size would not be the bytes sent
        return;
    }
    if (line.awaits == Control::Port) {
        line.text = data_.OpenListener();
        if (line.text.isEmpty())
            return;
    }
    current_ = line;
    SetControl(line.awaits);
    if (SendLine(line.text) && line.awaits == Control::Transfer)
        data_.StartSendingWhenReady();  // in the clear the file follows its command at once
}

void modFTP::SetControl(Control next)
{
    control_ = next;
}

bool modFTP::SendLine(const QString &text)
{
    // The one gate to the wire: a line break would end the command early and start
    // another one at the server.
    if (FtpText::BreaksCommand(text)) {
        Fail(QStringLiteral("%1 geweigerd: de tekst bevat een regeleinde").arg(text.left(4).toUpper()));
        return false;
    }
    if (!dssock_.SendData(Form().dsSocket1, text.toUtf8() + "\r\n")) {
        Fail(QStringLiteral("%1 kon niet worden verzonden").arg(text.left(4).toUpper()));
        return false;
    }
    return true;
}

// ---- Replies ----

void modFTP::dsSocket1_Receive(const QByteArray &ReceiveData)
{
    QString line = QString::fromUtf8(ReceiveData);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    const std::optional<FtpText::Reply> reply = replies_.Add(line);
    if (replies_.Overflowed()) {
        dssock_.CloseSocket(Form().dsSocket1);
        ControlLost(QStringLiteral("antwoord van de server langer dan %1 regels of %2 bytes")
                        .arg(FtpText::kMaxReplyLines)
                        .arg(FtpText::kMaxReplyChars));
        return;
    }
    if (reply)
        OnReply(*reply);
}

QString modFTP::ServerText(const FtpText::Reply &reply) const
{
    return FtpText::ForLog(reply.lines.join(QLatin1Char(' ')), strLoginPassword);
}

void modFTP::OnReply(const FtpText::Reply &reply)
{
    const int code = reply.code;
    if (code <= 0)
        return;
    const QString text = ServerText(reply);
    if (code < 200) {
        if ((code == 125 || code == 150) && control_ == Control::Transfer) {
            SetControl(Control::Transferring);
            data_.StartSendingWhenReady();
        }
        return;
    }
    if (code == 421) {
        dssock_.CloseSocket(Form().dsSocket1);
        ControlLost(text);
        return;
    }
    if (control_ == Control::Abandoned) {
        SetControl(Control::Idle);  // the answer to what failed here
        return;
    }
    if (!AwaitsReply())
        return;  // nothing asked: not an answer
    Progress();
    replyCode_ = code;
    outcomeText_ = text;
    const bool positive = code >= 200 && code < 300;
    const Control answered = control_;
    answered_ = answered;
    SetControl(Control::Idle);  // the reply is taken; what follows sets the next state
    switch (answered) {
    case Control::Greeting:
        code == 220 ? Next() : Fail(text);
        return;
    case Control::AuthTls:
        if (code == 234)
            SecureControl();
        else
            Fail(QStringLiteral("de server weigert een versleutelde verbinding (AUTH TLS): %1").arg(text));
        return;
    case Control::User:
        if (code == 230 && !lines_.empty() && lines_.front().awaits == Control::Pass)
            lines_.pop_front();
        if (code == 230 || code == 331) {
            blnLoggedIn = code == 230;
            Next();
        } else {
            Fail(text);
        }
        return;
    case Control::Pass:
        if (code == 230 || code == 202) {
            blnLoggedIn = true;
            Next();
        } else {
            Fail(text);
        }
        return;
    case Control::Pbsz:
    case Control::Prot:
        positive ? Next() : Fail(text);
        return;
    case Control::Port:
        // Mostly a server (or a firewall before it) that cannot connect back to this computer.
        positive ? Next()
                 : Fail(text + QStringLiteral(" (de server neemt de actieve modus niet aan; kies bij Instellingen "
                                              "modus \"passief\")"));
        return;
    case Control::Feat:
        features_ = FtpText::ReadFeatures(reply);
        Next();
        return;
    case Control::Type:
        OnTypeReply(current_, code, text);
        return;
    case Control::Epsv: {
        const std::optional<quint16> port = FtpText::ReadEpsvPort(text);
        if (code == 229 && port) {
            ConnectPassive(*port);
        } else if (code == 500 || code == 501 || code == 502) {
            epsvRefused_ = true;
            lines_.push_front({Control::Pasv, QStringLiteral("PASV")});
            Next();
        } else {
            Fail(text);
        }
        return;
    }
    case Control::Pasv: {
        // The address in the reply is ignored: behind NAT it is the server's private one.
        const std::optional<quint16> port = FtpText::ReadPasvPort(text);
        if (code == 227 && port)
            ConnectPassive(*port);
        else
            Fail(text);
        return;
    }
    case Control::Transfer:
    case Control::Transferring:
        positive ? FinishTransfer(text) : Fail(text);
        return;
    case Control::Size:
        OnSizeReply(reply, text);
        return;
    case Control::Command: {
        // RNFR is answered 350: the name to rename to is awaited.
        const bool asked = positive || (code == 350 && current_.text.startsWith(QLatin1String("RNFR ")));
        if (code == 202 || code == 250 || !positive)
            CloseDataConnection();
        asked ? Next() : Fail(text);
        return;
    }
    case Control::Quit:
        if (code == 221)
            dssock_.CloseSocket(Form().dsSocket1);
        Next();
        return;
    case Control::Closed:
    case Control::Idle:
    case Control::Securing:
    case Control::DataConnect:
    case Control::Delivering:
    case Control::Abandoned:
        return;
    }
}

bool modFTP::AwaitsReply() const
{
    switch (control_) {
    case Control::Closed:
    case Control::Idle:
    case Control::Securing:
    case Control::DataConnect:
    case Control::Delivering:
    case Control::Abandoned:
        return false;
    default:
        return true;
    }
}

void modFTP::OnTypeReply(const Line &asked, int code, const QString &text)
{
    if (code < 200 || code >= 300) {
        // The server keeps the type it had; the command behind the TYPE is not given.
        Fail(text);
        return;
    }
    // The type asked for, unless the reply names the other one.
    const QString upper = text.toUpper();
    bool image = asked.text == QLatin1String("TYPE I");
    if (upper.contains(QLatin1String("SET TO A")))
        image = false;
    else if (upper.contains(QLatin1String("SET TO I")))
        image = true;
    blnImageMode = image;
    blnTypeImage = image;
    Next();
}

void modFTP::Succeed(const QString &text)
{
    if (outcome_ != Outcome::Pending)
        return;
    lines_.clear();
    strPendingCommand.clear();
    if (control_ != Control::Closed)
        SetControl(IsControlConnected() ? Control::Idle : Control::Closed);
    outcome_ = Outcome::Succeeded;
    outcomeText_ = text;
}

void modFTP::Fail(const QString &reason)
{
    if (outcome_ == Outcome::Pending && control_ != Control::Closed)
        failedAt_ = control_ == Control::Idle ? answered_ : control_;
    CloseDataConnection();
    lines_.clear();
    strPendingCommand.clear();
    if (!IsControlConnected())
        SetControl(Control::Closed);
    else if (AwaitsReply())
        SetControl(Control::Abandoned);
    else if (control_ != Control::Abandoned)
        SetControl(Control::Idle);
    if (outcome_ != Outcome::Pending)
        return;
    outcome_ = Outcome::Failed;
    outcomeText_ = reason;
}

void modFTP::ControlLost(const QString &reason)
{
    if (outcome_ == Outcome::Pending && control_ != Control::Closed)
        failedAt_ = control_ == Control::Idle ? answered_ : control_;
    replies_.Reset();
    SetControl(Control::Closed);
    Fail(reason);
}

void modFTP::TimeOut(const QString &reason)
{
    // After a time-out later replies can no longer be matched to their commands: the
    // conversation ends here, and the files still to go fail at once.
    dssock_.CloseSocket(Form().dsSocket1);
    ControlLost(reason);
}

modFTP::Outcome modFTP::WaitForOutcome()
{
    while (outcome_ == Outcome::Pending) {
        const int left = Look();
        if (outcome_ != Outcome::Pending)
            break;
        EventWait::WaitFor([this] { return outcome_ != Outcome::Pending; }, left);
    }
    return outcome_;
}

int modFTP::Look()
{
    if (outcome_ != Outcome::Pending)
        return 0;
    if (!IsControlConnected()) {
        ControlLost(QStringLiteral("geen verbinding met de server"));
        return 0;
    }
    const bool dataDue = data_.Due();
    if (data_.ServerTookBytes())
        Progress();
    qint64 left = std::min<qint64>(timeouts.fileMs - lastProgress_.elapsed(), operationDeadline_.remainingTime());
    if (dataDue)
        left = std::min(left, data_.DueRemaining());
    if (left <= 0) {
        QString reason = QStringLiteral("geen antwoord van de server binnen %1 seconden").arg(Seconds(timeouts.fileMs));
        if (operationDeadline_.hasExpired())
            reason = deadlineText_;
        else if (dataDue && data_.DueExpired())
            reason = data_.DueFailure();
        TimeOut(reason);
        return 0;
    }
    if (data_.IsStore())
        left = std::min<qint64>(left, kDeliveryLookMs);
    return static_cast<int>(std::max<qint64>(left, 1));
}
