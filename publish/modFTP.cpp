// The control connection's log-on: connecting, the conversation up to FEAT, and securing
// the control connection with TLS.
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
    // At most five digits are taken, so toInt cannot overflow; the range is checked after that.
    static const QRegularExpression withPort(QStringLiteral("^(.+):([0-9]{1,5})$"));
    const QRegularExpressionMatch m = withPort.match(host.trimmed());
    if (m.hasMatch()) {
        const int port = m.captured(2).toInt();
        // "example.org:2121" gives port 2121, while ":0" and ":70000" fall outside the range. A
        // colon left in the host part, as in "fe80::1", means an IPv6 address, so its last group
        // is not taken for a port.
        if (port >= 1 && port <= 65535 && !m.captured(1).contains(QLatin1Char(':')))
            return {m.captured(1), static_cast<quint16>(port)};
    }
    return {host, modFTP::kControlPort};
}

const int kTicketWaitMs = 3000;

}  // namespace

modFTP::modFTP(modDSSock &dssock, ClassAlgemeenCore &objAlgemeen)
    : dssock_(dssock), objAlgemeen_(objAlgemeen), data_(*this, dssock, objAlgemeen)
{
    // A QElapsedTimer is invalid until started, so the clock runs before the first operation reads
    // it.
    lastProgress_.start();
}

modFTP::~modFTP() = default;

frmFTP &modFTP::Form()
{
    // The form's constructor only stores the reference to data_; Attach then hands data_ the form
    // once its sockets exist.
    if (!form_) {
        form_ = std::make_unique<frmFTP>(*this, data_, dssock_);
        data_.Attach(*form_);
    }
    return *form_;
}

bool modFTP::IsControlConnected() const
{
    // Looks at form_ directly, so that merely asking does not create the form and its sockets.
    return form_ && form_->dsSocket1.IsConnected();
}

std::deque<modFTP::Line> modFTP::LogOnLines() const
{
    std::deque<Line> lines;
    const bool secure = connection_.security == ConnectionSettings::Security::Ftps;
    // AUTH TLS goes first so that the name and password travel encrypted.
    if (secure)
        lines.push_back({Control::AuthTls, QStringLiteral("AUTH TLS")});
    lines.push_back({Control::User, QStringLiteral("USER ") + strLoginUser});
    lines.push_back({Control::Pass, QStringLiteral("PASS ") + strLoginPassword});
    // PBSZ has to precede PROT; together they have the data connections protected as well.
    if (secure) {
        lines.push_back({Control::Pbsz, QStringLiteral("PBSZ 0")});
        lines.push_back({Control::Prot, QStringLiteral("PROT P")});
    }
    lines.push_back({Control::Feat, QStringLiteral("FEAT")});
    return lines;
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
    // What an earlier session taught about the server, and any half-received reply, must not carry
    // over: this log-on may reach another server or the same one with other features.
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
    // The time-out counts twice, once for connecting and once for the conversation: with 15000 ms
    // a log-on can take about 30 seconds before it fails.
    const qint16 result = dssock_.ConnectSocket(control, port, host, timeoutMs);
    if (result == modDSSock::kTimedOut)
        Fail(QStringLiteral("geen verbinding met %1 poort %2 binnen %3 seconden").arg(host).arg(port).arg(Seconds(timeoutMs)));
    else if (result != modDSSock::kConnected)
        Fail(QStringLiteral("verbinding met %1 poort %2 mislukt: %3")
                 .arg(host)
                 .arg(port)
                 .arg(control.LastError().isEmpty() ? QStringLiteral("geweigerd") : control.LastError()));
    else {
        // The lines are only queued here; the first goes out once the greeting has been accepted.
        Begin(LogOnLines(), timeoutMs,
              QStringLiteral("%1 meldde zich niet aan binnen %2 seconden").arg(host).arg(Seconds(timeoutMs)));
        SetControl(Control::Greeting);
        WaitForOutcome();
    }
    const bool loggedOn = outcome_ == Outcome::Succeeded;
    if (!loggedOn) {
        // Copied because outcomeText_ is overwritten by the next operation, while LastLogOnError
        // must keep the reason.
        logOnError_ = outcomeText_;
        dssock_.CloseSocket(control);
        SetControl(Control::Closed);
    }
    blnLoggedIn = loggedOn;
    feedback.SetBusy(false);
    return loggedOn;
}

void modFTP::dsSocket1_Close(int ErrorCode, const QString &ErrorDesc)
{
    // A refused certificate arrives as a close, not through dsSocket1_Encrypted. The fingerprint
    // is therefore read here, and before CertificateRefusal, which chooses its text by it.
    if (ErrorCode == dssocket::kErrTls) {
        peerFingerprint_ = Form().dsSocket1.PeerCertificateFingerprint();
        ControlLost(CertificateRefusal(ErrorDesc));
        return;
    }
    ControlLost(QStringLiteral("de verbinding met de server is verbroken (%1)").arg(ErrorDesc));
}

// ---- TLS on the control connection ----

dssocket::TlsSettings modFTP::Tls() const
{
    dssocket::TlsSettings tls;
    // The name without its port, as a certificate names the host only.
    tls.verifyName = host_;
    tls.caFile = qEnvironmentVariable("SSL_CERT_FILE");
    tls.pinnedFingerprint = connection_.fingerprint;
    return tls;
}

void modFTP::SecureControl()
{
    // Set before the handshake starts, because dsSocket1_Encrypted goes on only in this state.
    // This method does not wait: success comes through that event and a later failure through
    // dsSocket1_Close.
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
    // If the operation has failed in the meantime, the state is no longer Securing and no further
    // log-on line goes out.
    if (control_ == Control::Securing)
        Next();
}

QString modFTP::CertificateRefusal(const QString &reason) const
{
    // Without a fingerprint no certificate was seen, so the handshake itself is reported.
    // Otherwise the text carries the fingerprint, which can be compared with the one pinned in the
    // settings.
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
    // Nothing to wait for on a plain connection, before TLS 1.3, or when the ticket is already
    // there.
    if (ticketWaited_ || !control.IsEncrypted() || !control.IsTls13() || !control.SessionTicket().isEmpty())
        return;
    // Set whatever the wait brings, so later calls in this session return at once; LogOnServer
    // clears it.
    ticketWaited_ = true;
    // With the default acceptMs of 30000 the wait is 3000 ms; a smaller acceptMs shortens it. A
    // lost connection also ends it as met, so only a real time-out is logged, and the caller goes
    // on in either case.
    if (!EventWait::WaitFor([&] { return !control.SessionTicket().isEmpty() || !control.IsConnected(); },
                            std::min(timeouts.acceptMs, kTicketWaitMs)))
        objAlgemeen_.WriteLogFile(QStringLiteral("Geen TLS-sessie van %1 om te hervatten").arg(host_));
}
