/*
 * Runs the headless entry inside the test process with temporary files as its output streams, and
 * returns the exit status with the lines written to each.
 */
#include "tests/site/HeadlessOutcome.h"

#include <cstdio>

namespace {

QStringList Lines(std::FILE *stream)
{
    // The run leaves the position at the end of what it wrote, so the stream is rewound before
    // reading. Closing it below also deletes the temporary file.
    std::fflush(stream);
    std::rewind(stream);
    QByteArray bytes;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
        bytes.append(chunk, qsizetype(n));
    std::fclose(stream);
    // Empty lines are dropped, so a test cannot count on them.
    return QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

HeadlessOutcome RunHeadlessOutcome(const QString &programDir, const QStringList &arguments,
                                   const PublisherFactory &factory)
{
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    HeadlessOutcome outcome;
    outcome.status = RunHeadlessIn(programDir, arguments, factory, out, err);
    outcome.out = Lines(out);
    outcome.err = Lines(err);
    return outcome;
}
