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
                                      QStringLiteral("NLST"), QStringLiteral("STOR"), QStringLiteral("STOU")};
    return words.contains(word);
}

QString OneLine(const QString &text)
{
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

modFTP::modFTP(modDSSock &dssock, ClassAlgemeenCore &objAlgemeen) : dssock_(dssock), objAlgemeen_(objAlgemeen)
{
    lastProgress_.start();
}

modFTP::~modFTP() = default;

frmFTP &modFTP::Form()
{
    if (!form_)
        form_ = std::make_unique<frmFTP>(*this, dssock_);
    return *form_;
}

bool modFTP::IsControlConnected() const
{
    return form_ && form_->dsSocket1.IsConnected();
}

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

    CloseDataConnection();
    transfer_ = Transfer();
    strPendingCommand.clear();
    replies_.Reset();
    intRepliesOwed_ = 1;  // the greeting
    awaiting_ = Awaiting::Greeting;
    logOn_ = LogOn::InProgress;
    logOnError_.clear();
    outcome_ = Outcome::None;

    const auto [host, port] = SplitHostPort(strHost);
    if (FtpText::BreaksCommand(strUser) || FtpText::BreaksCommand(strPassword)) {
        LogOnFailed(QStringLiteral("gebruikersnaam of wachtwoord bevat een regeleinde"));
    } else {
        const qint16 result = dssock_.ConnectSocket(control, port, host, timeoutMs);
        if (result == modDSSock::kTimedOut)
            LogOnFailed(QStringLiteral("geen verbinding met %1 poort %2 binnen %3 seconden")
                            .arg(host)
                            .arg(port)
                            .arg(timeoutMs / 1000.0));
        else if (result != modDSSock::kConnected)
            LogOnFailed(QStringLiteral("verbinding met %1 poort %2 mislukt: %3")
                            .arg(host)
                            .arg(port)
                            .arg(control.LastError().isEmpty() ? QStringLiteral("geweigerd") : control.LastError()));
    }
    if (logOn_ == LogOn::InProgress) {
        Progress();
        EventWait::WaitFor([this] { return blnLoggedIn || logOn_ != LogOn::InProgress; }, timeoutMs);
        if (!blnLoggedIn && logOn_ == LogOn::InProgress)
            LogOnFailed(QStringLiteral("%1 meldde zich niet aan binnen %2 seconden").arg(host).arg(timeoutMs / 1000.0));
    }
    if (!blnLoggedIn) {
        dssock_.CloseSocket(control);
        intRepliesOwed_ = 0;
        awaiting_ = Awaiting::Nothing;
    }
    feedback.SetBusy(false);
    return blnLoggedIn;
}

bool modFTP::SendCommand(const QString &strCommand, bool blnMode, const QString &strFile)
{
    outcome_ = Outcome::Pending;
    outcomeText_.clear();
    Progress();
    if (FtpText::BreaksCommand(strCommand) || FtpText::BreaksCommand(strFile)) {
        Fail(QStringLiteral("opdracht geweigerd: de tekst bevat een regeleinde"));
        return false;
    }
    if (!IsControlConnected()) {
        Fail(QStringLiteral("geen verbinding met de server"));
        return false;
    }
    return IssueCommand(strCommand, blnMode, strFile);
}

bool modFTP::IssueCommand(const QString &strCommand, bool blnMode, const QString &strFile)
{
    const QString word = strCommand.left(4).toUpper();
    strCommandWord = word;
    if (word != QLatin1String("TYPE") && blnMode != blnTypeImage) {
        // The command waits until the server has confirmed the type.
        blnTypeBefore_ = blnTypeImage;
        blnTypeImage = blnMode;
        blnTypeAsked_ = blnMode;
        strPendingCommand = strCommand;
        strCommandWord = QStringLiteral("TYPE");
        strLocalFile = strFile;
        return SendLine(blnMode ? QStringLiteral("TYPE I") : QStringLiteral("TYPE A"), Awaiting::Type);
    }
    strLocalFile = strFile;
    if (!IsTransferWord(word)) {
        if (strPendingCommand == strCommand)
            strPendingCommand.clear();
        const Awaiting awaiting = word == QLatin1String("QUIT") ? Awaiting::Quit : Awaiting::Other;
        return SendLine(strCommand, awaiting);
    }
    return PrepareTransfer(strCommand, blnMode);
}

bool modFTP::SendLine(const QString &text, Awaiting awaiting)
{
    awaiting_ = awaiting;
    ++intRepliesOwed_;
    if (!dssock_.SendData(Form().dsSocket1, text.toUtf8() + "\r\n")) {
        --intRepliesOwed_;
        awaiting_ = Awaiting::Nothing;
        const QString word = text.left(4).toUpper();
        if (logOn_ == LogOn::InProgress)
            LogOnFailed(QStringLiteral("%1 kon niet worden verzonden").arg(word));
        FailTransfer(QStringLiteral("%1 kon niet worden verzonden").arg(word));
        return false;
    }
    return true;
}

void modFTP::dsSocket1_Receive(const QByteArray &ReceiveData)
{
    QString line = QString::fromUtf8(ReceiveData);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    Progress();
    const std::optional<FtpText::Reply> reply = replies_.Add(line);
    if (reply)
        HandleReply(*reply);
}

void modFTP::HandleReply(const FtpText::Reply &reply)
{
    const int code = reply.code;
    if (code <= 0)
        return;
    const QString text = OneLine(reply.Text());
    if (code < 200) {
        // Preliminary: the transfer has begun, if it is the current one that was answered.
        if ((code == 125 || code == 150) && transfer_.active && transfer_.store && intRepliesOwed_ == 1
            && awaiting_ == Awaiting::Transfer) {
            transfer_.begun = true;
            MaybeStartSending();
        }
        return;
    }
    if (code == 421) {
        dssock_.CloseSocket(Form().dsSocket1);
        ControlLost(text);
        return;
    }
    if (intRepliesOwed_ <= 0)
        return;  // nothing was asked
    if (--intRepliesOwed_ > 0)
        return;  // the answer to a command that was already given up
    const bool positive = code >= 200 && code < 300;
    const Awaiting awaiting = awaiting_;
    awaiting_ = Awaiting::Nothing;
    switch (awaiting) {
    case Awaiting::Greeting:
        if (code == 220)
            SendLine(QStringLiteral("USER ") + strLoginUser, Awaiting::User);
        else
            LogOnFailed(text);
        return;
    case Awaiting::User:
        if (code == 230) {
            blnLoggedIn = true;
            logOn_ = LogOn::Done;
        } else if (code == 331) {
            SendLine(QStringLiteral("PASS ") + strLoginPassword, Awaiting::Pass);
        } else {
            LogOnFailed(text);
        }
        return;
    case Awaiting::Pass:
        if (code == 230 || code == 202) {
            blnLoggedIn = true;
            logOn_ = LogOn::Done;
        } else {
            LogOnFailed(text);
        }
        return;
    case Awaiting::Type:
        HandleTypeReply(code, text);
        return;
    case Awaiting::Port:
        if (!positive) {
            FailTransfer(text);
        } else if (transfer_.active && !strPendingCommand.isEmpty()) {
            strCommandWord = strPendingCommand.left(4).toUpper();
            const QString command = strPendingCommand;
            SendLine(command, Awaiting::Transfer);
        }
        return;
    case Awaiting::Transfer:
        if (positive)
            FinishTransfer(text);
        else
            FailTransfer(text);
        return;
    case Awaiting::Quit:
        if (code == 221)
            dssock_.CloseSocket(Form().dsSocket1);
        Succeed(text);
        return;
    case Awaiting::Other:
        if (code == 202 || code == 250 || !positive)
            CloseDataConnection();
        if (positive)
            Succeed(text);
        else
            Fail(text);
        return;
    case Awaiting::Nothing:
        return;
    }
}

void modFTP::HandleTypeReply(int code, const QString &text)
{
    if (code < 200 || code >= 300) {
        // The server keeps the type it had; the command behind the TYPE is not given.
        blnTypeImage = blnTypeBefore_;
        strPendingCommand.clear();
        CloseDataConnection();
        Fail(text);
        return;
    }
    // The type asked for, unless the reply names the other one.
    const QString upper = text.toUpper();
    blnImageMode = blnTypeAsked_;
    if (upper.contains(QLatin1String("SET TO A")))
        blnImageMode = false;
    else if (upper.contains(QLatin1String("SET TO I")))
        blnImageMode = true;
    blnTypeImage = blnImageMode;
    if (strPendingCommand.isEmpty()) {
        Succeed(text);
        return;
    }
    const QString held = strPendingCommand;  // IssueCommand changes the member
    const QString file = strLocalFile;
    IssueCommand(held, blnImageMode, file);
}

void modFTP::Succeed(const QString &text)
{
    if (outcome_ != Outcome::Pending)
        return;
    outcome_ = Outcome::Succeeded;
    outcomeText_ = text;
}

void modFTP::Fail(const QString &reason)
{
    if (outcome_ != Outcome::Pending)
        return;
    outcome_ = Outcome::Failed;
    outcomeText_ = reason;
}

void modFTP::LogOnFailed(const QString &reason)
{
    if (logOn_ != LogOn::InProgress)
        return;
    logOn_ = LogOn::Failed;
    logOnError_ = reason;
}

void modFTP::ControlLost(const QString &reason)
{
    intRepliesOwed_ = 0;
    awaiting_ = Awaiting::Nothing;
    replies_.Reset();
    LogOnFailed(reason);
    FailTransfer(reason);
    Fail(reason);
}

void modFTP::dsSocket1_Close(int, const QString &ErrorDesc)
{
    ControlLost(QStringLiteral("de verbinding met de server is verbroken (%1)").arg(ErrorDesc));
}

modFTP::Outcome modFTP::WaitForOutcome()
{
    while (outcome_ == Outcome::Pending) {
        if (!IsControlConnected()) {
            ControlLost(QStringLiteral("geen verbinding met de server"));
            break;
        }
        const bool acceptDue = transfer_.active && !transfer_.accepted;
        qint64 left = timeouts.fileMs - lastProgress_.elapsed();
        if (acceptDue)
            left = std::min(left, transfer_.acceptDeadline.remainingTime());
        if (left <= 0) {
            // After a time-out later replies can no longer be matched to their commands:
            // the conversation ends here, and the files still to go fail at once.
            const QString reason =
                acceptDue && transfer_.acceptDeadline.hasExpired()
                    ? QStringLiteral("de server maakte binnen %1 seconden geen dataverbinding").arg(timeouts.acceptMs / 1000.0)
                    : QStringLiteral("geen antwoord van de server binnen %1 seconden").arg(timeouts.fileMs / 1000.0);
            dssock_.CloseSocket(Form().dsSocket1);
            ControlLost(reason);
            break;
        }
        EventWait::WaitFor([this] { return outcome_ != Outcome::Pending; }, static_cast<int>(left));
    }
    return outcome_;
}
