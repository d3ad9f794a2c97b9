/*
 * Tries the FTP settings against the server and turns the outcome into Dutch findings for the
 * user. TestConnection builds a Prober, which makes the attempts, and a Reporter, which reads the
 * Attempt that comes back. The settings are run as entered first; the step where that attempt
 * stopped decides what is said and whether a second probe, with only the mode or the security
 * changed, can tell more. One report therefore costs at most two calls on the Prober. Findings are
 * appended in reading order, so the order of the Say calls matters.
 */
#include "publish/ConnectionTest.h"

#include "publish/ConnectionTestProber.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

using connectiontest::Attempt;
using connectiontest::Prober;
using connectiontest::RemoteDirectory;
using Mode = ConnectionSettings::Mode;
using Security = ConnectionSettings::Security;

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

// Gives the mode for the second try after a failed store; the rest of the settings stay as they
// were.
Mode Other(Mode mode)
{
    return mode == Mode::Actief ? Mode::Passief : Mode::Actief;
}

// Words of a reply that say the server wants encryption before the log-on.
bool AsksForEncryption(const QString &reply)
{
    // Matched as parts of words against the lowered reply, so "encrypt" also finds "encryption"
    // and "versleutel" finds "versleutelde". A reply such as "530 SSL required" becomes "530 ssl
    // required" and matches on "ssl".
    static const QStringList words = {QStringLiteral("encrypt"), QStringLiteral("ssl"), QStringLiteral("tls"),
                                      QStringLiteral("secure"), QStringLiteral("versleutel")};
    const QString lower = reply.toLower();
    return std::any_of(words.cbegin(), words.cend(), [&lower](const QString &w) { return lower.contains(w); });
}

// Collects the findings of one test. Report appends to report_ and never empties it, so an
// instance serves for a single report; a second call would add its lines to those of the first.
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

    // Both are references that the Reporter does not own: the input and the Prober must live until
    // Report has returned.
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

// Explains a refused certificate and puts its fingerprint in the report as not yet checked, so the
// caller has the value as well as the text. It is also used for a server that was probed only as
// an alternative, so a fingerprint can be present while settingsWork is true.
void Reporter::SayCertificate(const Attempt &attempt)
{
    const ServerCheckResult &server = attempt.server;
    report_.uncheckedFingerprint = server.fingerprint;
    // With a fingerprint set, the refusal means that another certificate was shown, so both values
    // are given for comparison. Without one, the reasons of the trust check are listed instead.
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

// Describes one failed attempt, naming the steps that did succeed before the one that failed. It
// makes no probe itself, so it can describe the first attempt as well as a second one. Report
// relies on the last line of the LogOn case being the advice about user name and password, because
// it may take that line back.
void Reporter::SayFailure(const Attempt &attempt)
{
    switch (attempt.failedAt) {
    case Attempt::Step::Reach:
        Say(QStringLiteral("De server %1 is niet bereikt: %2.").arg(input_.host, attempt.reply));
        Say(QStringLiteral("Controleer host (naam of adres, eventueel met \":poort\") en de netwerkverbinding."));
        break;
    case Attempt::Step::Secure:
        if (attempt.server.stage == ServerCheckResult::Stage::TlsRefused) {
            // Both values go into one arg call, which fills the markers in a single pass: a "%1"
            // or "%2" inside the server's reply stays plain text. Two chained calls could replace
            // it.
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
    case Attempt::Step::Protect:
        SayReached(attempt);
        Say(QStringLiteral("Het aanmelden als %1 lukt, maar de server weigert de dataverbindingen te versleutelen "
                           "(PROT P): %2.")
                .arg(input_.user, attempt.reply));
        Say(QStringLiteral("Zonder versleutelde dataverbindingen gaan de pagina's leesbaar over het netwerk; vraag de "
                           "beheerder van de server om PROT P toe te staan. Usernaam en wachtwoord zijn in orde."));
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
    // The check uses a copy of the entered settings with only the security changed, so a
    // fingerprint that was entered still counts. Outcomes other than Secured and Untrusted add no
    // finding, since the entered settings already work.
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

// Finds out whether the mode or the directory is to blame by repeating the attempt in the other
// mode. If active fails and passive works, the directory and the rights are in order and only the
// data connection was the trouble, so the advice is to change the mode. Otherwise the replies of
// both attempts are shown.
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
        // The marker %1 occurs twice and one arg call fills both, so the mode that works is named
        // in both places.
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
        // Set only here, after the whole attempt worked; advice about encryption that follows does
        // not change it.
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
            // Getting past the log-on with the same user name and password shows that they are
            // right and that the missing encryption was the cause. An attempt that stops later,
            // for instance at Directory, counts as logged on too.
            const bool loggedOn = second.failedAt != Attempt::Step::Reach && second.failedAt != Attempt::Step::Secure
                                  && second.failedAt != Attempt::Step::LogOn;
            // Here the second attempt stopped at the certificate, before any log-on, so it says
            // nothing about the password. The wording of the first reply must then show that
            // encryption was the reason; without such a word the advice about user name and
            // password stays.
            const bool certificateOnly = second.failedAt == Attempt::Step::Secure
                                         && second.server.stage == ServerCheckResult::Stage::Untrusted;
            if (loggedOn || (certificateOnly && AsksForEncryption(chosen.reply))) {
                // Takes back the last line SayFailure added for LogOn. The refusal itself stays in
                // the findings, because it did happen, and the advice to choose "ftps" takes the
                // place of the removed line.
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
    // SayFailure has already said that the file was stored. This adds its name and directory,
    // because the user has to remove it by hand.
    case Attempt::Step::Delete:
        Say(QStringLiteral("Het proefbestand %1 kon niet worden verwijderd: %2. Verwijder het zelf uit %3 op de server.")
                .arg(ConnectionProbeFileName(), chosen.reply, Directory()));
        break;
    case Attempt::Step::Reach:
    case Attempt::Step::Protect:
    case Attempt::Step::Directory:
    case Attempt::Step::Done:
        break;
    }
    return report_;
}

}  // namespace

// The 64-bit random number is written as 16 hexadecimal digits, padded with zeros: 255 would give
// "00000000000000ff". The static is filled at the first call, and every later call returns the
// same name.
QString ConnectionProbeFileName()
{
    // One name per program run, so a failed DELE can name the file that stayed.
    static const QString name = QStringLiteral("helpqen-verbindingstest-%1.tmp")
                                    .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    return name;
}

// Changes two limits, to 15 and 10 seconds, and leaves the others at their defaults; callers that
// need different limits use the overload below.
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
    // The Prober is declared before the Reporter that refers to it, so it is also destroyed after
    // it.
    Prober prober(input, objAlgemeen, timeouts);
    Reporter reporter(input, prober);
    return reporter.Report();
}
