#pragma once
// The part of the utility class that needs no window: its public members, the log file
// and the pause. ClassAlgemeen (util_ui) adds the window operations.
#include <QFile>
#include <QString>
#include <functional>

class ClassAlgemeenCore {
public:
    // The log is programDir/<programFileName>.LOG, e.g. helpqen.LOG beside helpqen.
    ClassAlgemeenCore(const QString &programDir, const QString &programFileName);
    virtual ~ClassAlgemeenCore();
    ClassAlgemeenCore(const ClassAlgemeenCore &) = delete;
    ClassAlgemeenCore &operator=(const ClassAlgemeenCore &) = delete;

    bool blnCancelPrint = false;
    qint32 lngLogID = 0;
    QString NovellName;

    // Appends "<general date>\t<szData>\r\n". Never fails towards the caller; a log that
    // cannot be opened is not tried again in this run.
    void WriteLogFile(const QString &szData);
    // Waits nSecond seconds while events go on being handled; zero or less returns at once.
    void Pause(float nSecond);

    QString LogFilePath() const { return logPath_; }
    QString ProgramDir() const { return programDir_; }
    QString ProgramFileName() const { return programFileName_; }

private:
    QString programDir_;
    QString programFileName_;
    QString logPath_;
    QFile iLogFile_;
    std::function<void(const QString &)> previousServerLog_;
    bool logTried_ = false;
};
