// The control connection: log-on, commands and the reaction to the server's replies.
#include "publish/modFTP.h"

#include "platform/dssocket/DsSocket.h"
#include "publish/frmFTP.h"
#include "publish/modDSSock.h"
#include "util/ClassAlgemeenCore.h"
#include "util/EventWait.h"
#include "util/Feedback.h"

#include <QRegularExpression>
#include <algorithm>

using dssocket::DsSocket;
using dssocket::DsSocketError;
using FtpText::Seconds;

namespace {

// "host" or "host:port"; without a valid port the whole text is the host.
std::pair<QString, quint16> SplitHostPort(const QString &host)
{
    static const QRegularExpression withPort(QStringLiteral("^(.+):([0-9]{1,5})$"));
    const QRegularExpressionMatch m = withPort.match(host.trimmed());
    if (m.hasMatch()) {
        const int port = m.captured(2).toInt();
        if (port >= 1 && port <= 65535 && !m.captured(1).contains(QLatin1Char(':')))
            return {m.captured(1), static_cast<quint16>(port)};
    }
    return {host, modFTP::kControlPort};
}

bool IsTransferWord(const QString &word)
{
    static const QStringList words = {QStringLiteral("RETR"), QStringLiteral("APPE"), QStringLiteral("LIST"),
                                      QStringLiteral("NLST"), QStringLiteral("STOR"), QStringLiteral("STOU"),
                                      QStringLiteral("MLSD")};
    return words.contains(word);
}

const int kTicketWaitMs = 3000;
const int kDeliveryLookMs = 200;

}  // namespace

modFTP::modFTP(modDSSock &dssock, ClassAlgemeenCore &objAlgemeen)
    : dssock_(dssock), objAlgemeen_(objAlgemeen), data_(*this, dssock, objAlgemeen)
{
    lastProgress_.start();
}

modFTP::~modFTP() = default;

frmFTP &modFTP::Form()
{
    if (!form_) {
        form_ = std::make_unique<frmFTP>(*this, data_, dssock_);
        data_.Attach(*form_);
    }
    return *form_;
}

bool modFTP::IsControlConnected() const
{
    return form_ && form_->dsSocket1.IsConnected();
}

// ---- The operations, built up front ----

std::deque<modFTP::Line> modFTP::LogOnLines() const
{
    std::deque<Line> lines;
    const bool secure = connection_.security == ConnectionSettings::Security::Ftps;
    if (secure)
        lines.push_back({Control::AuthTls, QStringLiteral("AUTH TLS")});
    lines.push_back({Control::User, QStringLiteral("USER ") + strLoginUser});
    lines.push_back({Control::Pass, QStringLiteral("PASS ") + strLoginPassword});
    if (secure) {
        lines.push_back({Control::Pbsz, QStringLiteral("PBSZ 0")});
        lines.push_back({Control::Prot, QStringLiteral("PROT P")});
    }
    lines.push_back({Control::Feat, QStringLiteral("FEAT")});
    return lines;
}

std::deque<modFTP::Line> modFTP::CommandLines(const QString &strCommand, bool blnMode) const
{
    std::deque<Line> lines;
    const QString word = strCommand.left(4).toUpper();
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

// ---- Log-on and commands ----

bool modFTP::LogOnServer(const QString &strHost, const QString &strUser, const QString &strPassword, int timeoutMs,
                         Feedback &feedback)
{
    feedback.SetBusy(true);
    DsSocket &control = Form().dsSocket1;
    control.SetLineMode(true);
    control.SetEndOfLineChar(10);
    strLoginUser = strUser;
    strLoginPassword = strPassword;
    blnLoggedIn = false;
    features_.clear();
    epsvRefused_ = false;
    sizeRefused_ = false;
    ticketWaited_ = false;
    peerFingerprint_.clear();
    logOnError_.clear();
    data_.Reset();
    strPendingCommand.clear();
    replies_.Reset();

    const auto [host, port] = SplitHostPort(strHost);
    host_ = host.trimmed();
    outcome_ = Outcome::Pending;
    outcomeText_.clear();
    replyCode_ = 0;
    failedAt_ = Control::Closed;
    lines_.clear();
    SetControl(Control::Closed);
    const qint16 result = dssock_.ConnectSocket(control, port, host, timeoutMs);
    if (result == modDSSock::kTimedOut)
        Fail(QStringLiteral("geen verbinding met %1 poort %2 binnen %3 seconden").arg(host).arg(port).arg(Seconds(timeoutMs)));
    else if (result != modDSSock::kConnected)
        Fail(QStringLiteral("verbinding met %1 poort %2 mislukt: %3")
                 .arg(host)
                 .arg(port)
                 .arg(control.LastError().isEmpty() ? QStringLiteral("geweigerd") : control.LastError()));
    else {
        Begin(LogOnLines(), timeoutMs,
              QStringLiteral("%1 meldde zich niet aan binnen %2 seconden").arg(host).arg(Seconds(timeoutMs)));
        SetControl(Control::Greeting);
        WaitForOutcome();
    }
    const bool loggedOn = outcome_ == Outcome::Succeeded;
    if (!loggedOn) {
        logOnError_ = outcomeText_;
        dssock_.CloseSocket(control);
        SetControl(Control::Closed);
    }
    blnLoggedIn = loggedOn;
    feedback.SetBusy(false);
    return loggedOn;
}

bool modFTP::SendCommand(const QString &strCommand, bool blnMode, const QString &strFile)
{
    outcome_ = Outcome::Pending;
    outcomeText_.clear();
    replyCode_ = 0;
    failedAt_ = Control::Closed;
    answered_ = Control::Idle;
    if (!IsControlConnected()) {
        Fail(QStringLiteral("geen verbinding met de server"));
        return false;
    }
    if (control_ == Control::Abandoned
        && !EventWait::WaitFor([this] { return control_ != Control::Abandoned; }, timeouts.fileMs)) {
        TimeOut(QStringLiteral("geen antwoord van de server binnen %1 seconden").arg(Seconds(timeouts.fileMs)));
        return false;
    }
    if (control_ != Control::Idle) {
        Fail(control_ == Control::Closed ? QStringLiteral("geen verbinding met de server")
                                         : QStringLiteral("de server heeft de vorige opdracht nog niet beantwoord"));
        return false;
    }
    const QString word = strCommand.left(4).toUpper();
    strLocalFile = strFile;
    blnImageMode = blnMode;
    if (IsTransferWord(word)) {
        if (connection_.security == ConnectionSettings::Security::Ftps)
            WaitForSessionTicket();
        QString error;
        if (!data_.Prepare({strCommand, strFile, intBlockSize, timeouts.acceptMs}, &error)) {
            Fail(error);
            return false;
        }
    }
    strPendingCommand = strCommand;
    Begin(CommandLines(strCommand, blnMode), timeouts.commandMs,
          QStringLiteral("de opdracht duurde langer dan %1 seconden").arg(Seconds(timeouts.commandMs)));
    Next();
    return outcome_ != Outcome::Failed;
}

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
    SendLine(line.text);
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

void modFTP::OnSizeReply(const FtpText::Reply &reply, const QString &text)
{
    const std::optional<qint64> size = FtpText::ReadSizeReply(reply);
    if (reply.code >= 500 && reply.code < 600) {
        // An upload-only folder: the data connection has proven the page already.
        sizeRefused_ = true;
        objAlgemeen_.WriteLogFile(QStringLiteral("SIZE %1 geweigerd (%2): de overdracht zelf is bewezen; %3 wordt "
                                                 "in deze sessie niet meer om groottes gevraagd")
                                      .arg(data_.Name(), text, host_));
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

void modFTP::dsSocket1_Close(int ErrorCode, const QString &ErrorDesc)
{
    if (ErrorCode == dssocket::kErrTls) {
        peerFingerprint_ = Form().dsSocket1.PeerCertificateFingerprint();
        ControlLost(CertificateRefusal(ErrorDesc));
        return;
    }
    ControlLost(QStringLiteral("de verbinding met de server is verbroken (%1)").arg(ErrorDesc));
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

// ---- TLS on the control connection ----

dssocket::TlsSettings modFTP::Tls() const
{
    dssocket::TlsSettings tls;
    tls.verifyName = host_;
    tls.caFile = qEnvironmentVariable("SSL_CERT_FILE");
    tls.pinnedFingerprint = connection_.fingerprint;
    return tls;
}

void modFTP::SecureControl()
{
    SetControl(Control::Securing);
    try {
        Form().dsSocket1.StartClientEncryption(Tls());
    } catch (const DsSocketError &error) {
        Fail(QStringLiteral("versleutelen van de verbinding mislukt: %1").arg(error.Description()));
    }
}

void modFTP::dsSocket1_Encrypted()
{
    peerFingerprint_ = Form().dsSocket1.PeerCertificateFingerprint();
    if (control_ == Control::Securing)
        Next();
}

QString modFTP::CertificateRefusal(const QString &reason) const
{
    if (peerFingerprint_.isEmpty())
        return QStringLiteral("versleutelde verbinding met %1 mislukt: %2").arg(host_, reason);
    return QStringLiteral("het certificaat van %1 is geweigerd: %2; vingerafdruk (SHA-256) %3")
        .arg(host_, reason, peerFingerprint_);
}

void modFTP::WaitForSessionTicket()
{
    // With TLS 1.3 the session to resume comes after the handshake; a data connection that
    // does not resume it is refused by servers that require so.
    // A server that sends none is waited for once per log-on, briefly.
    DsSocket &control = Form().dsSocket1;
    if (ticketWaited_ || !control.IsEncrypted() || !control.IsTls13() || !control.SessionTicket().isEmpty())
        return;
    ticketWaited_ = true;
    if (!EventWait::WaitFor([&] { return !control.SessionTicket().isEmpty() || !control.IsConnected(); },
                            std::min(timeouts.acceptMs, kTicketWaitMs)))
        objAlgemeen_.WriteLogFile(QStringLiteral("Geen TLS-sessie van %1 om te hervatten").arg(host_));
}

// ---- The data connection ----

void modFTP::ConnectPassive(quint16 port)
{
    SetControl(Control::DataConnect);
    data_.ConnectPassive(port);
}

std::optional<dssocket::TlsSettings> modFTP::DataTls() const
{
    if (connection_.security != ConnectionSettings::Security::Ftps)
        return std::nullopt;
    // The data connection must show the very certificate the control connection's check
    // accepted; comparing it is as strict as checking it again, and cheaper.
    dssocket::TlsSettings tls = Tls();
    tls.caFile.clear();
    tls.pinnedFingerprint = peerFingerprint_;
    tls.sessionTicket = form_->dsSocket1.SessionTicket();
    return tls;
}

void modFTP::FinishTransfer(const QString &text)
{
    // The server's word and the data connection's proof arrive in either order.
    if (data_.AwaitsProof()) {
        finalText_ = text;
        SetControl(Control::Delivering);
        return;
    }
    const QString shortfall = data_.Shortfall(text);
    if (!shortfall.isEmpty()) {
        Fail(shortfall);
        return;
    }
    CloseDataConnection();
    Next();  // SIZE, or done
}
