/*
 * Turns feedback calls into single lines on the two streams it was given, flushing each line as it
 * is written. Status goes to the output stream, warnings and reports to the error stream. Warnings
 * pass through Fail, which sets the flag that Warned returns; a report leaves it alone.
 */
#include "app/headless/HeadlessFeedback.h"

#include "util/ClassAlgemeenCore.h"

#include <QRegularExpression>

namespace {

void WriteLine(std::FILE *stream, const QString &text)
{
    const QByteArray line = OneLine(text).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    std::fflush(stream);
}

}  // namespace

QString OneLine(const QString &text)
{
    // Blanks around a run of breaks go with it: "a \r\n\r\n  b" becomes "a b".
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QString line = text.trimmed();
    line.replace(breaks, QStringLiteral(" "));
    return line;
}

void HeadlessFeedback::ShowStatus(const QString &text)
{
    WriteLine(out_, text);
}

void HeadlessFeedback::ShowWarning(const QString &, const QString &text)
{
    Fail(text);
}

void HeadlessFeedback::Fail(const QString &text)
{
    warned_ = true;
    WriteLine(err_, QStringLiteral("helpqen: ") + text);
}

void HeadlessFeedback::ShowReport(const QString &, const QStringList &lines)
{
    for (const QString &line : lines)
        WriteLine(err_, QStringLiteral("helpqen: ") + line);
}

void HeadlessFeedback::WriteLog(const QString &text)
{
    if (log_)
        log_->WriteLogFile(text);
}
