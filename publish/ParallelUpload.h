#pragma once
// The pages of a publishing run shared by several logged-on sessions. Each free session
// takes the next page of the phase; a phase ends when every page of it is done, so that a
// reader never meets a link to a page still to come. Each page is proven on its own: its
// STOR (with its proof, and its size by SIZE or by a listing) and, for a page the server
// already holds, the rename from its temporary name (PageUpload::RemoteName). A session
// that fails fails its page and takes no more; the others go on with the rest.
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class ClassAlgemeenCore;
class Feedback;
class modDSSock;
class modFTP;
class ServerListing;
struct RunValues;

// Further sessions beside the run's own, logged on like it and in the same directory; at
// the end each says QUIT and is closed. One that cannot log on is left out, and logged.
class ExtraSessions {
public:
    explicit ExtraSessions(ClassAlgemeenCore &objAlgemeen);
    ~ExtraSessions();
    ExtraSessions(const ExtraSessions &) = delete;
    ExtraSessions &operator=(const ExtraSessions &) = delete;

    void Open(int count, const modFTP &like, const RunValues &runValues, const QString &dir, Feedback &feedback);
    std::vector<modFTP *> Sessions() const;

private:
    struct Session;
    ClassAlgemeenCore &objAlgemeen_;
    std::vector<std::unique_ptr<Session>> sessions_;
};

class ParallelUpload {
public:
    ParallelUpload(std::vector<modFTP *> sessions, bool temporaryNames, const ServerListing &listing,
                   ClassAlgemeenCore &objAlgemeen);

    // Sends the pages of one phase (every one proven, or failed, before it returns); stored
    // is told of every page proven under its name, as it happens.
    void RunPhase(const QStringList &phase, const QString &htmlDir, const std::function<void(const QString &)> &stored);
    // The sizes of a phase's pages proven by one listing on proof's session after their
    // stores, against localSizes, instead of a SIZE after each (where that costs less:
    // ServerListing::WorthListing); the renames follow for the pages that match.
    void ProveByListing(ServerListing &proof, QHash<QString, qint64> localSizes);
    // Called when no session is left for the pages still to go or for a proof: a new log-on
    // of the first session, true once it is there. At most a few times a run.
    void WhenAllLost(std::function<bool()> logOnAgain) { logOnAgain_ = std::move(logOnAgain); }
    // Pages not stored, with why.
    const QMap<QString, QString> &Failed() const { return failed_; }

private:
    enum class Step { Store, RenameFrom, RenameTo, DropTemporary };
    struct Job {
        bool busy = false;
        bool usable = true;
        QString name;
        QString remote;  // the name it goes up under
        Step step = Step::Store;
    };

    void Wave();
    void ProveWave();
    void Start(size_t session, const QString &name);
    void Advance(size_t session);
    bool AnyBusy() const;
    // Whether a session other than this one can still take pages.
    bool OtherUsable(size_t session) const;
    // The first session logged on anew (WhenAllLost); true once it can take pages again.
    bool CanLogOnAgain() const;
    bool LogOnAgain();

    std::vector<modFTP *> sessions_;
    std::vector<Job> jobs_;
    bool temporaryNames_;
    ClassAlgemeenCore &objAlgemeen_;
    QString htmlDir_;
    QStringList queue_;
    std::function<void(const QString &)> stored_;
    QMap<QString, QString> failed_;
    const ServerListing &listing_;
    ServerListing *proof_ = nullptr;
    bool byListing_ = false;  // this phase's sizes proven by a listing
    QHash<QString, qint64> localSizes_;
    bool renaming_ = false;   // the wave of renames after a phase's stores
    QStringList unproven_;    // stored, awaiting the listing
    QHash<QString, QString> remotes_;  // the name each page went up under
    std::function<bool()> logOnAgain_;
    int logOnsLeft_ = 3;
};
