/*
 * Takes one set of connection settings through a short publishing session and records in an
 * Attempt how far it came. Run first has CheckServer judge the connection and its security; then a
 * modFTP of its own logs on, and Step sends CWD, STOR and DELE one at a time, each waiting for the
 * success of the one before. failedAt starts as Done and is written only on failure, so an Attempt
 * that nothing marks counts as working. Server text goes through Masked before it lands in the
 * Attempt's reply.
 */
#include "publish/ConnectionTestProber.h"

#include "publish/ConnectionTest.h"
#include "publish/frmFTP.h"
#include "publish/modDSSock.h"
#include "publish/modHelpQEN.h"
#include "site/SiteSettings.h"
#include "util/EventWait.h"
#include "util/Feedback.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace connectiontest {
namespace {

const QByteArray kProbeContent = "Verbindingstest van Electronische vraagbak QEN. Dit bestand mag weg.\r\n";

// The test asks nobody and shows nothing while it runs; its answer is the report.
class QuietFeedback : public Feedback {
public:
    void ShowStatus(const QString &) override {}
    void ShowWarning(const QString &, const QString &) override {}
    void SetBusy(bool) override {}
    std::optional<QString> AskPassword(const QString &) override { return std::nullopt; }
};

}  // namespace

// The directory as publishing sends it with CWD.
QString RemoteDirectory(const ConnectionProbeInput &input)
{
    QString directory = FtpDirectory(input.ftpDirectory);
    return modHelpQEN::ConvertSlashes(directory);
}

QString Prober::Masked(const QString &text) const
{
    // Masking comes before the white space is collapsed: a password with two spaces in a row would
    // no longer be found afterwards.
    QString masked = text;
    // Replacing an empty text would put *** around every character.
    if (!input_.password.isEmpty())
        masked.replace(input_.password, QStringLiteral("***"));
    masked = masked.simplified();
    // The findings end their own sentences.
    while (masked.endsWith(QLatin1Char('.')))
        masked.chop(1);
    return masked;
}

bool Prober::Step(modFTP &ftp, const QString &command, bool image, const QString &file, Attempt &attempt,
                  Attempt::Step step)
{
    if (ftp.SendCommand(command, image, file) && ftp.WaitForOutcome() == modFTP::Outcome::Succeeded)
        return true;
    attempt.failedAt = step;
    attempt.reply = Masked(ftp.OutcomeText());
    return false;
}

Attempt Prober::Run(const ConnectionSettings &settings)
{
    Attempt attempt;
    attempt.settings = settings;
    const bool secure = settings.security == ConnectionSettings::Security::Ftps;
    attempt.server = CheckServer(input_.host, secure, settings.fingerprint, timeouts_.logOnMs);
    attempt.reply = Masked(attempt.server.reply);
    // CheckServer is not given the password, and each return in this switch comes before
    // LogOnServer, so a server that fails the check is never sent it.
    switch (attempt.server.stage) {
    case ServerCheckResult::Stage::NotReached:
        attempt.failedAt = Attempt::Step::Reach;
        return attempt;
    case ServerCheckResult::Stage::TlsRefused:
    case ServerCheckResult::Stage::TlsFailed:
    case ServerCheckResult::Stage::Untrusted:
        attempt.failedAt = Attempt::Step::Secure;
        return attempt;
    case ServerCheckResult::Stage::Reached:
    case ServerCheckResult::Stage::Secured:
        break;
    }

    modDSSock dssock(objAlgemeen_);
    dssock.intSendReadyTimeoutMs = timeouts_.sendReadyMs;
    modFTP ftp(dssock, objAlgemeen_);
    ftp.timeouts = timeouts_;
    ftp.SetConnectionSettings(settings);
    QuietFeedback quiet;
    if (!ftp.LogOnServer(input_.host, input_.user, input_.password, timeouts_.logOnMs, quiet)) {
        // PBSZ and PROT come after a PASS that was taken: the user name and password are fine.
        const modFTP::Control at = ftp.FailedAt();
        attempt.failedAt = at == modFTP::Control::Pbsz || at == modFTP::Control::Prot ? Attempt::Step::Protect
                                                                                       : Attempt::Step::LogOn;
        attempt.reply = Masked(ftp.LastLogOnError());
        return attempt;
    }

    // Removes the folder and the local probe file by itself when Run returns.
    QTemporaryDir local;
    const QString name = ConnectionProbeFileName();
    const QString path = local.filePath(name);
    QFile probe(path);
    if (!local.isValid() || !probe.open(QIODevice::WriteOnly) || probe.write(kProbeContent) < 0) {
        attempt.failedAt = Attempt::Step::Store;
        attempt.reply = QStringLiteral("het proefbestand kan hier niet worden gemaakt (%1)").arg(path);
    } else {
        // Closing flushes the buffered content; STOR opens the file again by its path and could
        // otherwise find it empty.
        probe.close();
        // The chain stops at the first failure: when CWD is refused, failedAt is Directory, and
        // neither STOR nor DELE is sent.
        if (Step(ftp, QStringLiteral("CWD ") + Directory(), false, QString(), attempt, Attempt::Step::Directory)
            && Step(ftp, QStringLiteral("STOR ") + name, true, path, attempt, Attempt::Step::Store)) {
            Step(ftp, QStringLiteral("DELE ") + name, false, QString(), attempt, Attempt::Step::Delete);
        } else if (attempt.failedAt == Attempt::Step::Store && ftp.IsControlConnected()) {
            // A transfer that broke off may still have left part of the file.
            ftp.SendCommand(QStringLiteral("DELE ") + name, false);
            // The outcome is waited for but not used, so the Attempt keeps Store and the reply
            // that explains it.
            ftp.WaitForOutcome();
        }
    }
    // The verdict is already fixed here, so the goodbye gets little time: with fileMs at 60000 it
    // waits at most 5000 ms, with 2000 only 2000.
    if (ftp.IsControlConnected() && ftp.SendCommand(QStringLiteral("QUIT"), ftp.blnImageMode))
        EventWait::WaitFor([&ftp] { return ftp.CommandOutcome() != modFTP::Outcome::Pending
                                           || !ftp.IsControlConnected(); },
                           std::min(timeouts_.fileMs, 5000));
    dssock.CloseSocket(ftp.Form().dsSocket1);
    return attempt;
}

}  // namespace connectiontest
