#include "util/ClassAlgemeenCore.h"

#include "platform/clock/DateForms.h"
#include "platform/dao/ServerMessages.h"
#include "util/EventWait.h"

#include <QDateTime>
#include <QDir>
#include <cmath>
#include <limits>

ClassAlgemeenCore::ClassAlgemeenCore(const QString &programDir, const QString &programFileName)
    : programDir_(programDir),
      programFileName_(programFileName),
      logPath_(QDir(programDir).filePath(programFileName + QStringLiteral(".LOG")))
{
    // What a database server said in its own words belongs here, not before the user.
    previousServerLog_ = dao::SetServerLog([this](const QString &text) { WriteLogFile(text); });
}

ClassAlgemeenCore::~ClassAlgemeenCore()
{
    dao::SetServerLog(std::move(previousServerLog_));
}

void ClassAlgemeenCore::WriteLogFile(const QString &szData)
{
    if (!logTried_) {
        logTried_ = true;
        iLogFile_.setFileName(logPath_);
        if (!iLogFile_.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    if (!iLogFile_.isOpen())
        return;
    const QString record = DateForms::GeneralDate(QDateTime::currentDateTime()) + QLatin1Char('\t') + szData
                           + QStringLiteral("\r\n");
    // One write per record; flushed so that a record survives an abrupt end of the program.
    iLogFile_.write(record.toLocal8Bit());
    iLogFile_.flush();
}

void ClassAlgemeenCore::Pause(float nSecond)
{
    // Zero, negative and not-a-number return before any event is handled.
    if (!(nSecond > 0.0f))
        return;
    // The wait runs on the monotonic clock, so passing midnight does not shorten it. A
    // fraction of a millisecond still handles the pending events once; a wait beyond what
    // a timer holds is cut to about 24 days.
    const double ms = std::ceil(static_cast<double>(nSecond) * 1000.0);
    const int limit = std::numeric_limits<int>::max();
    EventWait::Sleep(ms >= limit ? limit : static_cast<int>(ms));
}
