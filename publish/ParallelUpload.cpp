/*
 * Spreads the pages of a phase over several sessions, with at most one command out on each. Wave
 * hands pages from queue_ to idle sessions, waits until a command settles and lets Advance take
 * that job a step further. When a listing is to prove the sizes, stored pages gather in unproven_,
 * and ProveWave checks them and runs a second Wave for the renames. A page ends in the stored_
 * callback or in failed_. ExtraSessions opens the additional sessions and has to outlive the
 * upload that uses their pointers.
 */
#include "publish/ParallelUpload.h"

#include "publish/PageUpload.h"
#include "publish/ServerListing.h"
#include "publish/modDSSock.h"
#include "publish/modFTP.h"
#include "publish/frmFTP.h"
#include "site/RunValues.h"
#include "util/ClassAlgemeenCore.h"
#include "util/EventWait.h"

#include <algorithm>
#include <climits>
#include <optional>

// jobs_ takes its size from the member, since the parameter is empty after the move; sessions_
// therefore has to be declared before jobs_. The two share their index from here on.
ParallelUpload::ParallelUpload(std::vector<modFTP *> sessions, bool temporaryNames, const ServerListing &listing,
                               ClassAlgemeenCore &objAlgemeen)
    : sessions_(std::move(sessions)),
      jobs_(sessions_.size()),
      temporaryNames_(temporaryNames),
      objAlgemeen_(objAlgemeen),
      listing_(listing)
{
}

bool ParallelUpload::AnyBusy() const
{
    return std::any_of(jobs_.cbegin(), jobs_.cend(), [](const Job &job) { return job.busy; });
}

// A busy session counts too, since it can take a page once its own is done.
bool ParallelUpload::OtherUsable(size_t session) const
{
    for (size_t s = 0; s < sessions_.size(); ++s)
        if (s != session && jobs_[s].usable && sessions_[s]->IsControlConnected())
            return true;
    return false;
}

bool ParallelUpload::CanLogOnAgain() const
{
    return logOnAgain_ && logOnsLeft_ > 0 && !EventWait::StopRequested();
}

bool ParallelUpload::LogOnAgain()
{
    if (!CanLogOnAgain())
        return false;
    // Counted before the attempt, so a failed log-on uses one up as well. This bounds the retries
    // in Wave and ProveWave.
    --logOnsLeft_;
    if (!logOnAgain_())
        return false;
    // The new log-on takes the first slot. A fresh Job clears the mark that took the lost session
    // out; without it Wave would pass the session by.
    jobs_[0] = Job{};
    return sessions_[0]->IsControlConnected();
}

void ParallelUpload::ProveByListing(ServerListing &proof, QHash<QString, qint64> localSizes)
{
    // Only the address is kept: proof has to live as long as phases are run.
    proof_ = &proof;
    localSizes_ = std::move(localSizes);
}

void ParallelUpload::RunPhase(const QStringList &phase, const QString &htmlDir,
                              const std::function<void(const QString &)> &stored)
{
    htmlDir_ = htmlDir;
    stored_ = stored;
    renaming_ = false;
    unproven_.clear();
    // Decided anew for each phase. When a listing will prove the pages, the SIZE after each store
    // is switched off for the phase and back on at its end.
    byListing_ = proof_ && proof_->WorthListing(phase);
    for (modFTP *session : sessions_)
        session->SetSizeAfterStore(!byListing_);
    queue_ = phase;
    Wave();
    // A rename refused during the renames sends the rest again under their own names:
    // those are proven by a further listing.
    while (byListing_ && !unproven_.isEmpty() && !EventWait::StopRequested())
        ProveWave();
    for (modFTP *session : sessions_)
        session->SetSizeAfterStore(true);
}

void ParallelUpload::ProveWave()
{
    // Taken over and cleared first, because the Wave below may fill unproven_ again with pages
    // whose rename was refused.
    const QStringList stored = unproven_;
    unproven_.clear();
    QStringList remote;
    QHash<QString, qint64> expected;
    for (const QString &name : stored) {
        remote << remotes_.value(name);
        expected.insert(remotes_.value(name), localSizes_.value(name));
    }
    // The session that lists may hang or be lost, before the listing or during it: another
    // lists in its place, while there is one.
    std::optional<ServerListing> standIn;
    ServerListing *proof = proof_;
    QHash<QString, qint64> listed;
    for (;;) {
        for (size_t s = 0; !proof->Connected() && s < sessions_.size(); ++s)
            if (jobs_[s].usable && sessions_[s]->IsControlConnected()) {
                proof = &standIn.emplace(*sessions_[s]);
                objAlgemeen_.WriteLogFile(QStringLiteral("Verbinding %1 van %2 gaat de grootten na")
                                              .arg(s + 1)
                                              .arg(sessions_.size()));
            }
        // A new log-on is tried only when no session is left to stand in. If proof_ is not
        // connected after that either, the loop ends and the pages are judged on what listed
        // holds.
        if (!proof->Connected() && LogOnAgain())
            proof = proof_;
        if (!proof->Connected())
            break;
        listed = proof->ListedSizes(remote, expected);
        // A connection lost during the listing may have left it incomplete, so it is asked for
        // again over another session, unless the program is stopping.
        if (proof->Connected() || EventWait::StopRequested())
            break;
        objAlgemeen_.WriteLogFile(QStringLiteral("De verbinding die de grootten naging viel weg"));
    }
    queue_.clear();
    // A page that falls short fails here, before any rename, so the old copy under its own name is
    // not replaced. A page stored under its own name is done; one under a temporary name is queued
    // for renaming.
    for (const QString &name : stored) {
        const QString why = ServerListing::Shortfall(listed, remotes_.value(name), name, localSizes_.value(name));
        if (!why.isEmpty())
            failed_.insert(name, why);
        else if (remotes_.value(name) == name)
            stored_(name);
        else
            queue_ << name;
    }
    // Tells Start that the temporary copies are proven, so that it sends RNFR instead of storing
    // the page again.
    renaming_ = true;
    Wave();
    renaming_ = false;
}

void ParallelUpload::Wave()
{
    while (!queue_.isEmpty() || AnyBusy()) {
        if (EventWait::StopRequested())
            break;  // the program is ending: nothing more is started or counted
        // A page leaves the queue only when a session can take it at once; the rest wait for the
        // next round.
        for (size_t s = 0; s < sessions_.size() && !queue_.isEmpty(); ++s)
            if (!jobs_[s].busy && jobs_[s].usable && sessions_[s]->IsControlConnected())
                Start(s, queue_.takeFirst());
        // Nothing is busy even after handing out, so no session could take a page. A successful
        // log-on starts the round again; otherwise the pages still queued fail below.
        if (!AnyBusy()) {
            if (!queue_.isEmpty() && LogOnAgain())
                continue;
            break;  // no session left
        }
        // The wait lasts no longer than the smallest value Look() gave for a busy session, so that
        // Look() is called again in time. The lower bound of 1 keeps zero or less from reaching
        // WaitFor.
        int left = INT_MAX;
        for (size_t s = 0; s < sessions_.size(); ++s)
            if (jobs_[s].busy)
                left = std::min(left, sessions_[s]->Look());
        const auto done = [this] {
            for (size_t s = 0; s < sessions_.size(); ++s)
                if (jobs_[s].busy && sessions_[s]->CommandOutcome() != modFTP::Outcome::Pending)
                    return true;
            return false;
        };
        // A command may have settled already, in which case there is nothing to wait for.
        if (!done())
            EventWait::WaitFor(done, std::max(left, 1));
        for (size_t s = 0; s < sessions_.size(); ++s)
            if (jobs_[s].busy && sessions_[s]->CommandOutcome() != modFTP::Outcome::Pending)
                Advance(s);
    }
    for (Job &job : jobs_)
        if (job.busy) {  // only when stopped: never proven, so it stays local
            job.busy = false;
            failed_.insert(job.name, QStringLiteral("het publiceren is gestopt"));
        }
    for (const QString &name : queue_)
        failed_.insert(name, QStringLiteral("geen verbinding meer met de server"));
    queue_.clear();
}

void ParallelUpload::Start(size_t session, const QString &name)
{
    Job &job = jobs_[session];
    modFTP &ftp = *sessions_[session];
    job = Job{true, true, name, QString(), Step::Store};
    // A page already up under its temporary name is renamed over the old one; once the
    // server refuses renaming, its temporary copy goes first and it goes up again under its
    // own name.
    const auto earlier = remotes_.constFind(name);
    // A temporary name in remotes_ does not prove a whole copy: the session may have been lost
    // halfway through the STOR. Outside the rename round, and while temporary names are in use,
    // such a page is therefore stored again from the start.
    if (earlier != remotes_.cend() && *earlier != name && (renaming_ || !temporaryNames_)) {
        job.remote = *earlier;
        job.step = temporaryNames_ ? Step::RenameFrom : Step::DropTemporary;
        ftp.SendCommand((temporaryNames_ ? QStringLiteral("RNFR ") : QStringLiteral("DELE ")) + job.remote,
                        ftp.blnTypeImage);
        return;
    }
    job.remote = PageUpload::RemoteName(name, temporaryNames_, listing_);
    // Recorded before the outcome is known; ProveWave looks up the name to list here, and Start
    // sees from it whether a temporary copy may exist.
    remotes_.insert(name, job.remote);
    ftp.SendCommand(QStringLiteral("STOR ") + job.remote, true, htmlDir_ + name);
}

void ParallelUpload::Advance(size_t session)
{
    modFTP &ftp = *sessions_[session];
    Job &job = jobs_[session];
    // A failed DELE is only logged, and the page goes on either way. Setting its remote name to
    // its own name keeps Start from choosing DELE again, so the next turn is a STOR.
    if (job.step == Step::DropTemporary) {
        job.busy = false;
        job.usable = ftp.IsControlConnected();
        if (ftp.CommandOutcome() == modFTP::Outcome::Failed)
            objAlgemeen_.WriteLogFile(
                QStringLiteral("Tijdelijke kopie %1 niet verwijderd: %2").arg(job.remote, ftp.OutcomeText()));
        remotes_.insert(job.name, job.name);
        queue_.prepend(job.name);
        return;
    }
    if (ftp.CommandOutcome() == modFTP::Outcome::Failed) {
        job.busy = false;
        job.usable = ftp.IsControlConnected();
        // Only a code of 500 or higher on a live connection counts as a refusal to rename. A 450
        // to RNFR, for example, falls through and fails this page alone.
        if (job.step != Step::Store && job.usable && ftp.ReplyCode() >= 500) {
            // Other sessions may have a rename out at this moment; when theirs are refused too,
            // the flag is already false and the message is not repeated.
            if (temporaryNames_)
                objAlgemeen_.WriteLogFile(QStringLiteral("De server weigert hernoemen (%1): de pagina's gaan voortaan "
                                                         "direct onder hun eigen naam")
                                              .arg(ftp.OutcomeText()));
            temporaryNames_ = false;
            queue_.prepend(job.name);  // its temporary copy goes first (Start)
            return;
        }
        // A session that went silent or lost its connection is taken out, and its page
        // goes to the others while there are others, or to a new log-on.
        if (!job.usable && (OtherUsable(session) || CanLogOnAgain())) {
            objAlgemeen_.WriteLogFile(QStringLiteral("Verbinding %1 van %2 verloren (%3): %4 gaat met een andere")
                                          .arg(session + 1)
                                          .arg(sessions_.size())
                                          .arg(ftp.OutcomeText(), job.name));
            queue_.prepend(job.name);
            return;
        }
        // A session the server refuses is taken out: the other sessions take the pages left.
        // The last one stays, since the refusal may be of that page alone.
        job.usable = job.usable && !OtherUsable(session);
        // Unlike a page whose session was lost, this one is not queued again in this run of the
        // phase.
        failed_.insert(job.name, ftp.OutcomeText());
        return;
    }
    // This also holds during the rename round: a page whose rename was refused is dropped, stored
    // under its own name and put back in unproven_, which makes RunPhase call ProveWave once more.
    if (job.step == Step::Store && byListing_) {
        job.busy = false;
        unproven_ << job.name;  // counted (and renamed) once the listing shows its size
        return;
    }
    // Without a listing the rename follows at once on the same session: STOR, RNFR, RNTO.
    if (job.step == Step::Store && job.remote != job.name) {
        job.step = Step::RenameFrom;
        ftp.SendCommand(QStringLiteral("RNFR ") + job.remote, ftp.blnTypeImage);
        return;
    }
    // RNTO belongs to the RNFR just before it on the same connection, so no other command may come
    // between them.
    if (job.step == Step::RenameFrom) {
        job.step = Step::RenameTo;
        ftp.SendCommand(QStringLiteral("RNTO ") + job.name, ftp.blnTypeImage);
        return;
    }
    // Reached after a successful RNTO, or after a store under the page's own name that needs no
    // listing.
    job.busy = false;
    stored_(job.name);
}

struct ExtraSessions::Session {
    explicit Session(ClassAlgemeenCore &objAlgemeen) : dssock(objAlgemeen), ftp(dssock, objAlgemeen) {}
    // Declared before ftp, which is handed it on construction; it is also destroyed after ftp.
    modDSSock dssock;
    modFTP ftp;
};

ExtraSessions::ExtraSessions(ClassAlgemeenCore &objAlgemeen) : objAlgemeen_(objAlgemeen) {}

ExtraSessions::~ExtraSessions()
{
    for (const auto &session : sessions_) {
        // QUIT is sent only over a live connection, but the socket is closed in either case.
        if (session->ftp.IsControlConnected() && session->ftp.SendCommand(QStringLiteral("QUIT"), session->ftp.blnTypeImage))
            session->ftp.WaitForOutcome();
        session->dssock.CloseSocket(session->ftp.Form().dsSocket1);
    }
}

void ExtraSessions::Open(int count, const modFTP &like, const RunValues &runValues, const QString &dir,
                         Feedback &feedback)
{
    // The numbers in the messages count the caller's own session as the first: with count 3, the
    // first one opened here is 2 of 4.
    for (int i = 0; i < count; ++i) {
        auto session = std::make_unique<Session>(objAlgemeen_);
        session->ftp.timeouts = like.timeouts;
        session->dssock.intSendReadyTimeoutMs = like.timeouts.sendReadyMs;
        session->ftp.SetConnectionSettings(like.Connection());
        if (!session->ftp.LogOnServer(runValues.strFtpHost, runValues.strFtpUser, runValues.strFtpPassword,
                                      like.timeouts.logOnMs, feedback)) {
            objAlgemeen_.WriteLogFile(QStringLiteral("Verbinding %1 van %2 niet tot stand gekomen: %3")
                                          .arg(i + 2)
                                          .arg(count + 1)
                                          .arg(session->ftp.LastLogOnError()));
            break;  // the server takes no more: the sessions there are share the pages
        }
        // Pages are sent under relative names, so a session that is not in this folder would store
        // them elsewhere.
        session->ftp.SendCommand(QStringLiteral("CWD ") + dir, false);
        if (session->ftp.WaitForOutcome() != modFTP::Outcome::Succeeded) {
            objAlgemeen_.WriteLogFile(QStringLiteral("Verbinding %1: CWD %2 geweigerd: %3")
                                          .arg(i + 2)
                                          .arg(dir, session->ftp.OutcomeText()));
            // This session never reaches sessions_, so the destructor would not close its socket.
            session->dssock.CloseSocket(session->ftp.Form().dsSocket1);
            break;
        }
        sessions_.push_back(std::move(session));
    }
}

// The pointers are borrowed: the sessions remain owned here and end with this object.
std::vector<modFTP *> ExtraSessions::Sessions() const
{
    std::vector<modFTP *> sessions;
    for (const auto &session : sessions_)
        sessions.push_back(&session->ftp);
    return sessions;
}
