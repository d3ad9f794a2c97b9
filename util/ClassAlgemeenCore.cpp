#include "util/ClassAlgemeenCore.h"

#include "platform/clock/DateForms.h"
#include "util/EventWait.h"

#include <QDateTime>
#include <QDir>
#include <cmath>

ClassAlgemeenCore::ClassAlgemeenCore(const QString &programDir, const QString &programFileName)
    : programDir_(programDir),
      programFileName_(programFileName),
      logPath_(QDir(programDir).filePath(programFileName + QStringLiteral(".LOG")))
{
}

ClassAlgemeenCore::~ClassAlgemeenCore() = default;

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
    iLogFile_.write(record.toUtf8());
    iLogFile_.flush();
}

void ClassAlgemeenCore::Pause(float nSecond)
{
    if (!(nSecond > 0.0f))
        return;
    EventWait::Sleep(static_cast<int>(std::lround(static_cast<double>(nSecond) * 1000.0)));
}
