#pragma once
// Publishing a generation run's pages: log on, change to the remote directory, store
// every listed page, delete the local copies the server confirmed, log off.
#include "publish/modDSSock.h"
#include "publish/modFTP.h"
#include "site/SitePublisher.h"

#include <QString>
#include <QStringList>
#include <optional>

class ClassAlgemeenCore;

class modHelpQEN : public SitePublisher {
public:
    explicit modHelpQEN(ClassAlgemeenCore &objAlgemeen);
    ~modHelpQEN() override;

    // True only when every listed page was stored and confirmed. Otherwise LastMessage()
    // says why; pages that did not reach the server stay in strHtmlDir.
    bool PublishSite(RunValues &runValues, Feedback &feedback) override;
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
    // logged and make the run fail, with their count in the status line.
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
    bool Publish(RunValues &runValues, Feedback &feedback);
    bool Refuse(Feedback &feedback, const QString &message);
    void MakeFolderFor(const QString &name, QStringList &folders);
    int DeleteFiles(RunValues &runValues);
    // After a 550 to DELE: whether the server still has the file, by MLST, SIZE, MDTM or a
    // listing, whichever it offers first; std::nullopt when it cannot be told.
    std::optional<bool> StillOnServer(const QString &name);
    // NLST of the folder ("" for the current one); std::nullopt when it failed.
    std::optional<QStringList> ListNames(const QString &folder);

    ClassAlgemeenCore &objAlgemeen_;
    modDSSock dssock_;
    modFTP ftp_;
    QString strLastMessage_;
    bool blnPublishing_ = false;
    dao::Database *dbHelp_ = nullptr;
};
