#pragma once
// Publishing a generation run's pages: log on, change to the remote directory, store
// every listed page, delete the local copies the server confirmed, log off.
#include "publish/modDSSock.h"
#include "publish/ServerListing.h"
#include "publish/modFTP.h"
#include "site/SitePublisher.h"

#include <QString>
#include <QStringList>
#include <QSet>
#include <memory>
#include <optional>

class ClassAlgemeenCore;
class PageUpload;
class PublishedRecord;

class modHelpQEN : public SitePublisher {
public:
    explicit modHelpQEN(ClassAlgemeenCore &objAlgemeen);
    ~modHelpQEN() override;

    // True only when every listed page was stored and confirmed. Otherwise LastMessage()
    // says why; pages that did not reach the server stay in strHtmlDir.
    // With a knowledge base handed over, the record of what the server holds (Gepubliceerd)
    // leaves out the pages it has with the same bytes; their local copies go as after an upload.
    bool PublishSite(RunValues &runValues, Feedback &feedback) override;
    // Logs on and lists the remote directory before the pages are made; the session stays
    // open for the PublishSite that follows. std::nullopt when that failed (PublishSite
    // then says why). The files of every folder the record holds files in are among the
    // names as "folder/name".
    std::optional<QSet<QString>> PagesOnServer(RunValues &runValues, Feedback &feedback) override;
    // After a PagesOnServer that listed the directory: the files the record says this
    // program put on that host and directory.
    QSet<QString> RecordedFiles() const override { return recorded_; }
    // The connection settings (mode, security, pinned certificate) of the next PublishSite
    // come from this knowledge base's Verbinding table; without one handed over, the FTP
    // client keeps what was set on it (active and plain unless set).
    void UseKnowledgeBase(dao::Database &dbHelp) override { dbHelp_ = &dbHelp; }
    // Ends the control connection, so the transfer in progress fails and the files still
    // to go are not tried; pages the server did not confirm stay in strHtmlDir.
    void StopPublishing() override;
    // Stores every listed page (making its folder first where it has one), then asks the
    // server to delete runValues.astrDeleteFiles; those it confirmed (250, or 550 when the
    // server shows the file is gone) go into astrDeletedFiles. Unconfirmed deletions are
    // logged and make the run fail, with their count in the status line. A page that links
    // to a page the server lacks after a failure waits for the next run (LinkGuard), and
    // a run in which a page failed deletes nothing.
    bool UploadFiles(RunValues &runValues, Feedback &feedback);
    // QUIT, the control connection closed, and strStatus in the status line.
    void LogOffServer(Feedback &feedback, const QString &strStatus);
    // Every "\" becomes "/", in the variable passed as well.
    static QString ConvertSlashes(QString &strPath);

    // Shorter waits for tests; the log-on time-out is what PublishSite passes to LogOnServer.
    void SetTimeouts(const FtpTimeouts &timeouts);
    // Empty after a run that published everything.
    QString LastMessage() const override { return strLastMessage_; }

    modFTP &FTP() { return ftp_; }
    modDSSock &DSSock() { return dssock_; }

private:
    enum class Session { None, Open, Failed };

    bool Publish(RunValues &runValues, Feedback &feedback);
    // LogOffServer in two halves, so that local work can be done while the server answers
    // QUIT: whether QUIT went out, then the wait for the 221, the close and the status.
    bool BeginLogOff();
    void EndLogOff(Feedback &feedback, const QString &strStatus, bool quitSent);
    // Checks the settings, logs on and changes to the remote directory.
    // keepListing: what this run listed stays known (a new log-on in the middle of a run).
    bool OpenSession(RunValues &runValues, Feedback &feedback, bool keepListing = false);
    // The record for this host and directory; none without a knowledge base or when it
    // cannot be read (logged: every page is then sent).
    std::unique_ptr<PublishedRecord> OpenRecord(const RunValues &runValues);
    void WriteRecord(PublishedRecord *record);
    bool Refuse(Feedback &feedback, const QString &message);
    // The names of a listed folder ("" for the directory itself) whose copy is the one the
    // record holds, as far as the listing's sizes tell.
    QSet<QString> ListedWhole(const QString &folder, const FtpListing::Files &files, const PublishedRecord *record);
    void ListFoldersOfRecord(QSet<QString> &names, const PublishedRecord *record);
    // After the run's own session was lost: a new log-on in its place, said in the log.
    bool LogOnAgain(RunValues &runValues, Feedback &feedback, bool keepListing = true);
    void DeleteLeftovers(const PageUpload &upload, const QStringList &names);
    int DeleteFiles(RunValues &runValues, PublishedRecord *record);
    // After a run in which a page failed: nothing deleted, every name stays for the next.
    void HoldDeletions(RunValues &runValues);

    ClassAlgemeenCore &objAlgemeen_;
    modDSSock dssock_;
    modFTP ftp_;
    ServerListing listing_;
    Session session_ = Session::None;
    QString strLastMessage_;
    bool blnPublishing_ = false;
    dao::Database *dbHelp_ = nullptr;
    QSet<QString> recorded_;
    // The listing at the start of the run was lost with the connection, also on a second
    // log-on: the pages go all the same, and the run fails, so that the next one lists.
    bool listingLost_ = false;
};
