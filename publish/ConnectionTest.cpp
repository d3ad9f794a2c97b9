#include "publish/ConnectionTest.h"

#include "publish/ServerCheck.h"
#include "publish/frmFTP.h"
#include "publish/modDSSock.h"
#include "publish/modHelpQEN.h"
#include "site/SiteSettings.h"
#include "util/ClassAlgemeenCore.h"
#include "util/EventWait.h"
#include "util/Feedback.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using Mode = ConnectionSettings::Mode;
using Security = ConnectionSettings::Security;

const QByteArray kProbeContent = "Verbindingstest van Electronische vraagbak QEN. Dit bestand mag weg.\r\n";

// The test asks nobody and shows nothing while it runs; its answer is the report.
class QuietFeedback : public Feedback {
public:
    void ShowStatus(const QString &) override {}
    void ShowWarning(const QString &, const QString &) override {}
    void SetBusy(bool) override {}
    std::optional<QString> AskPassword(const QString &) override { return std::nullopt; }
};

// How far one try got, and the reply where it stopped.
struct Attempt {
    enum class Step { Reach, Secure, LogOn, Directory, Store, Delete, Done };
    ConnectionSettings settings;
    Step failedAt = Step::Done;
    QString reply;
    ServerCheckResult server;
    bool Works() const { return failedAt == Step::Done; }
};

QString Quoted(const QString &word)
{
    return QStringLiteral("\"%1\"").arg(word);
}

QString ModeWord(Mode mode)
{
    return Quoted(ConnectionSettings::ModeText(mode));
}

QString SecurityWord(Security security)
{
    return Quoted(ConnectionSettings::SecurityText(security));
}

Mode Other(Mode mode)
{
    return mode == Mode::Actief ? Mode::Passief : Mode::Actief;
}

// The directory as publishing sends it with CWD.
QString RemoteDirectory(const ConnectionProbeInput &input)
{
    QString directory = FtpDirectory(input.ftpDirectory);
    return modHelpQEN::ConvertSlashes(directory);
}

class Prober {
public:
    Prober(const ConnectionProbeInput &input, ClassAlgemeenCore &objAlgemeen, const FtpTimeouts &timeouts)
        : input_(input), objAlgemeen_(objAlgemeen), timeouts_(timeouts)
    {
    }

    Attempt Run(const ConnectionSettings &settings);
    // Only reaching the server and, with "ftps", its certificate; no log-on.
    ServerCheckResult CheckOnly(const ConnectionSettings &settings) const
    {
        return CheckServer(input_.host, settings.security == Security::Ftps, settings.fingerprint, timeouts_.logOnMs);
    }
    QString Masked(const QString &text) const;

private:
    QString Directory() const { return RemoteDirectory(input_); }
    bool Step(modFTP &ftp, const QString &command, bool image, const QString &file, Attempt &attempt,
              Attempt::Step step);

    const ConnectionProbeInput &input_;
    ClassAlgemeenCore &objAlgemeen_;
    FtpTimeouts timeouts_;
};

QString Prober::Masked(const QString &text) const
{
    QString masked = text;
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
    const bool secure = settings.security == Security::Ftps;
    attempt.server = CheckServer(input_.host, secure, settings.fingerprint, timeouts_.logOnMs);
    attempt.reply = Masked(attempt.server.reply);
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
        attempt.failedAt = Attempt::Step::LogOn;
        attempt.reply = Masked(ftp.LastLogOnError());
        return attempt;
    }

    QTemporaryDir local;
    const QString name = ConnectionProbeFileName();
    const QString path = local.filePath(name);
    QFile probe(path);
    if (!local.isValid() || !probe.open(QIODevice::WriteOnly) || probe.write(kProbeContent) < 0) {
        attempt.failedAt = Attempt::Step::Store;
        attempt.reply = QStringLiteral("het proefbestand kan hier niet worden gemaakt (%1)").arg(path);
    } else {
        probe.close();
        if (Step(ftp, QStringLiteral("CWD ") + Directory(), false, QString(), attempt, Attempt::Step::Directory)
            && Step(ftp, QStringLiteral("STOR ") + name, true, path, attempt, Attempt::Step::Store)) {
            Step(ftp, QStringLiteral("DELE ") + name, false, QString(), attempt, Attempt::Step::Delete);
        } else if (attempt.failedAt == Attempt::Step::Store && ftp.IsControlConnected()) {
            // A transfer that broke off may still have left part of the file.
            ftp.SendCommand(QStringLiteral("DELE ") + name, false);
            ftp.WaitForOutcome();
        }
    }
    if (ftp.IsControlConnected() && ftp.SendCommand(QStringLiteral("QUIT"), ftp.blnImageMode))
        EventWait::WaitFor([&ftp] { return ftp.CommandOutcome() != modFTP::Outcome::Pending
                                           || !ftp.IsControlConnected(); },
                           std::min(timeouts_.fileMs, 5000));
    dssock.CloseSocket(ftp.Form().dsSocket1);
    return attempt;
}

// Words of a reply that say the server wants encryption before the log-on.
bool AsksForEncryption(const QString &reply)
{
    static const QStringList words = {QStringLiteral("encrypt"), QStringLiteral("ssl"), QStringLiteral("tls"),
                                      QStringLiteral("secure"), QStringLiteral("versleutel")};
    const QString lower = reply.toLower();
    return std::any_of(words.cbegin(), words.cend(), [&lower](const QString &w) { return lower.contains(w); });
}

class Reporter {
public:
    Reporter(const ConnectionProbeInput &input, Prober &prober) : input_(input), prober_(prober) {}
    ConnectionProbeReport Report();

private:
    void Say(const QString &line) { report_.findings << line; }
    void SayWorks(const Attempt &attempt);
    void SayReached(const Attempt &attempt);
    void SayCertificate(const Attempt &attempt);
    void SayStoreFailed(const Attempt &chosen);
    void SayFailure(const Attempt &attempt);
    void SayEncryptionOffered();
    QString Server() const { return HostPart(input_.host); }
    QString Directory() const { return RemoteDirectory(input_); }

    const ConnectionProbeInput &input_;
    Prober &prober_;
    ConnectionProbeReport report_;
};

void Reporter::SayReached(const Attempt &attempt)
{
    if (attempt.settings.security == Security::Ftps)
        Say(QStringLiteral("De server %1 is bereikt en de verbinding is versleuteld (FTPS).").arg(Server()));
    else
        Say(QStringLiteral("De server %1 is bereikt.").arg(Server()));
}

void Reporter::SayWorks(const Attempt &attempt)
{
    Say(QStringLiteral("Het aanmelden als %1 lukt.").arg(input_.user));
    Say(QStringLiteral("In de directory %1 is in modus %2 een proefbestand opgeslagen en weer verwijderd.")
            .arg(Directory(), ModeWord(attempt.settings.mode)));
}

void Reporter::SayCertificate(const Attempt &attempt)
{
    const ServerCheckResult &server = attempt.server;
    if (!attempt.settings.fingerprint.isEmpty()) {
        Say(QStringLiteral("Het certificaat van de server is niet het certificaat met de vingerafdruk die is "
                           "ingesteld (%1); de server toont een ander certificaat, met vingerafdruk (SHA-256) %2.")
                .arg(ConnectionSettings::NormalFingerprint(attempt.settings.fingerprint), server.fingerprint));
        Say(QStringLiteral("Is de server van certificaat gewisseld en vertrouwt u het nieuwe, neem dan deze "
                           "vingerafdruk over in het veld vingerafdruk; anders niet verbinden."));
        return;
    }
    Say(QStringLiteral("Het certificaat van de server wordt niet vertrouwd: %1.")
            .arg(server.reasons.join(QStringLiteral("; "))));
    Say(QStringLiteral("Vingerafdruk (SHA-256) van het certificaat: %1").arg(server.fingerprint));
    Say(QStringLiteral("Vertrouwt u deze server (vraag de beheerder of de vingerafdruk klopt), neem dan deze "
                       "vingerafdruk over in het veld vingerafdruk: dan wordt precies dit certificaat aanvaard."));
}

void Reporter::SayFailure(const Attempt &attempt)
{
    switch (attempt.failedAt) {
    case Attempt::Step::Reach:
        Say(QStringLiteral("De server %1 is niet bereikt: %2.").arg(input_.host, attempt.reply));
        Say(QStringLiteral("Controleer host (naam of adres, eventueel met \":poort\") en de netwerkverbinding."));
        break;
    case Attempt::Step::Secure:
        if (attempt.server.stage == ServerCheckResult::Stage::TlsRefused) {
            Say(QStringLiteral("De server %1 is bereikt, maar biedt geen versleutelde verbinding (AUTH TLS: %2).")
                    .arg(Server(), attempt.reply));
            Say(QStringLiteral("Vraag de beheerder van de server om FTPS; met beveiliging \"geen\" gaat het "
                               "wachtwoord leesbaar over het netwerk."));
        } else if (attempt.server.stage == ServerCheckResult::Stage::Untrusted) {
            Say(QStringLiteral("De server %1 is bereikt.").arg(Server()));
            SayCertificate(attempt);
        } else {
            Say(QStringLiteral("De server %1 is bereikt, maar de versleutelde verbinding komt niet tot stand: %2.")
                    .arg(Server(), attempt.reply));
        }
        break;
    case Attempt::Step::LogOn:
        SayReached(attempt);
        Say(QStringLiteral("Het aanmelden als %1 wordt geweigerd: %2.").arg(input_.user, attempt.reply));
        Say(QStringLiteral("Controleer usernaam en wachtwoord."));
        break;
    case Attempt::Step::Directory:
        SayReached(attempt);
        Say(QStringLiteral("Het aanmelden als %1 lukt.").arg(input_.user));
        Say(QStringLiteral("De directory %1 is er niet of mag niet worden gebruikt: %2.").arg(Directory(), attempt.reply));
        Say(QStringLiteral("Controleer ftpdirectory."));
        break;
    case Attempt::Step::Store:
        SayReached(attempt);
        Say(QStringLiteral("Het aanmelden als %1 lukt.").arg(input_.user));
        // What to make of it follows once the other mode is tried (SayStoreFailed).
        break;
    case Attempt::Step::Delete:
        SayReached(attempt);
        Say(QStringLiteral("Het aanmelden als %1 lukt.").arg(input_.user));
        Say(QStringLiteral("In de directory %1 is in modus %2 een proefbestand opgeslagen.")
                .arg(Directory(), ModeWord(attempt.settings.mode)));
        break;
    case Attempt::Step::Done:
        break;
    }
}

// Working without encryption, the password crosses the network readable; a server that
// offers TLS should be used with it.
void Reporter::SayEncryptionOffered()
{
    Attempt secured;
    secured.settings = input_.connection;
    secured.settings.security = Security::Ftps;
    secured.server = prober_.CheckOnly(secured.settings);
    if (secured.server.stage == ServerCheckResult::Stage::Secured) {
        Say(QStringLiteral("De server biedt ook een versleutelde verbinding: kies \"ftps\" bij beveiliging, dan gaat "
                           "het wachtwoord niet leesbaar over het netwerk."));
    } else if (secured.server.stage == ServerCheckResult::Stage::Untrusted) {
        Say(QStringLiteral("De server biedt ook een versleutelde verbinding (\"ftps\"), dan gaat het wachtwoord niet "
                           "leesbaar over het netwerk."));
        SayCertificate(secured);
    }
}

void Reporter::SayStoreFailed(const Attempt &chosen)
{
    ConnectionSettings other = chosen.settings;
    other.mode = Other(chosen.settings.mode);
    const Attempt second = prober_.Run(other);
    if (second.Works()) {
        if (chosen.settings.mode == Mode::Actief)
            Say(QStringLiteral("Modus \"actief\" werkt niet: de server kan deze computer niet bereiken voor de "
                               "dataverbinding (%1).")
                    .arg(chosen.reply));
        else
            Say(QStringLiteral("Modus \"passief\" werkt niet: deze computer kan de server niet bereiken voor de "
                               "dataverbinding (%1).")
                    .arg(chosen.reply));
        Say(QStringLiteral("In modus %1 lukt het wel: kies %1 bij modus.").arg(ModeWord(other.mode)));
        return;
    }
    Say(QStringLiteral("In modus %1 kan in de directory %2 geen bestand worden opgeslagen: %3.")
            .arg(ModeWord(chosen.settings.mode), Directory(), chosen.reply));
    Say(QStringLiteral("Ook in modus %1 lukt het opslaan niet (%2).").arg(ModeWord(other.mode), second.reply));
    Say(QStringLiteral("Controleer ftpdirectory en of %1 daar bestanden mag opslaan.").arg(input_.user));
}

ConnectionProbeReport Reporter::Report()
{
    const Attempt chosen = prober_.Run(input_.connection);
    if (chosen.Works()) {
        SayReached(chosen);
        SayWorks(chosen);
        Say(QStringLiteral("De instellingen werken zoals ze zijn (modus %1, beveiliging %2).")
                .arg(ModeWord(chosen.settings.mode), SecurityWord(chosen.settings.security)));
        report_.settingsWork = true;
        if (chosen.settings.security == Security::Geen)
            SayEncryptionOffered();
        return report_;
    }
    SayFailure(chosen);
    switch (chosen.failedAt) {
    case Attempt::Step::Secure:
        // Nothing more is tried: the user name and password go only to a server whose
        // certificate passed, never to one that may be another than the one meant.
        break;
    case Attempt::Step::LogOn:
        if (chosen.settings.security == Security::Geen) {
            ConnectionSettings secured = chosen.settings;
            secured.security = Security::Ftps;
            const Attempt second = prober_.Run(secured);
            const bool loggedOn = second.failedAt != Attempt::Step::Reach && second.failedAt != Attempt::Step::Secure
                                  && second.failedAt != Attempt::Step::LogOn;
            const bool certificateOnly = second.failedAt == Attempt::Step::Secure
                                         && second.server.stage == ServerCheckResult::Stage::Untrusted;
            if (loggedOn || (certificateOnly && AsksForEncryption(chosen.reply))) {
                report_.findings.removeLast();  // not the user name or password, then
                Say(QStringLiteral("De server vraagt om een versleutelde verbinding: kies \"ftps\" bij beveiliging."));
                if (second.Works())
                    Say(QStringLiteral("Met \"ftps\" lukt alles: aanmelden, opslaan en verwijderen in %1.")
                            .arg(Directory()));
                else if (certificateOnly)
                    SayCertificate(second);
                else
                    SayFailure(second);
            }
        }
        break;
    case Attempt::Step::Store:
        SayStoreFailed(chosen);
        break;
    case Attempt::Step::Delete:
        Say(QStringLiteral("Het proefbestand %1 kon niet worden verwijderd: %2. Verwijder het zelf uit %3 op de server.")
                .arg(ConnectionProbeFileName(), chosen.reply, Directory()));
        break;
    case Attempt::Step::Reach:
    case Attempt::Step::Directory:
    case Attempt::Step::Done:
        break;
    }
    return report_;
}

}  // namespace

QString ConnectionProbeFileName()
{
    // One name per program run, so a failed DELE can name the file that stayed.
    static const QString name = QStringLiteral("helpqen-verbindingstest-%1.tmp")
                                    .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    return name;
}

ConnectionProbeReport TestConnection(const ConnectionProbeInput &input, ClassAlgemeenCore &objAlgemeen)
{
    FtpTimeouts timeouts;
    // A test gives up sooner than a publishing run; a server that takes this long is a finding.
    timeouts.fileMs = 15000;
    timeouts.acceptMs = 10000;
    return TestConnection(input, objAlgemeen, timeouts);
}

ConnectionProbeReport TestConnection(const ConnectionProbeInput &input, ClassAlgemeenCore &objAlgemeen,
                                     const FtpTimeouts &timeouts)
{
    Prober prober(input, objAlgemeen, timeouts);
    Reporter reporter(input, prober);
    return reporter.Report();
}
