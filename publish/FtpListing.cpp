/*
 * Turns the raw bytes of a folder listing into a map from file name to size. Lines cuts the bytes
 * into text lines for all three readers, and each reader skips what it cannot use without
 * reporting an error. An empty map can therefore mean an empty folder as well as a listing in
 * another form.
 */
#include "publish/FtpListing.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

namespace FtpListing {
namespace {

// Without a slash lastIndexOf gives -1, so the whole name is kept; a name ending in a slash
// becomes empty and is dropped by the callers.
QString BareName(const QString &name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QList<QString> Lines(const QByteArray &listing)
{
    QList<QString> lines;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines << QString::fromUtf8(line);
    }
    return lines;
}

}  // namespace

Files ReadMlsd(const QByteArray &listing)
{
    Files files;
    for (const QString &line : Lines(listing)) {
        // The facts end at the first "; "; the name, which may hold anything, follows.
        const qsizetype gap = line.indexOf(QLatin1String("; "));
        if (gap < 0)
            continue;
        const QString name = BareName(line.mid(gap + 2));
        // Facts may come in any order, so both are gathered before the entry is judged.
        // "size=4711;type=file; qen1.html" gives qen1.html with 4711; without a readable size it
        // stays at -1.
        bool isFile = false;
        qint64 size = -1;
        for (const QString &fact : line.left(gap).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString key = fact.section(QLatin1Char('='), 0, 0).toLower();
            const QString value = fact.section(QLatin1Char('='), 1);
            if (key == QLatin1String("type"))
                isFile = value.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
            else if (key == QLatin1String("size")) {
                bool ok = false;
                size = value.toLongLong(&ok);
                if (!ok)
                    size = -1;
            }
        }
        if (isFile && !name.isEmpty())
            files.insert(name, size);
    }
    return files;
}

Files ReadNlst(const QByteArray &listing)
{
    Files files;
    for (const QString &line : Lines(listing)) {
        const QString name = BareName(line.trimmed());
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
            files.insert(name, -1);
    }
    return files;
}

Files ReadList(const QByteArray &listing)
{
    // Type and permissions, links, owner, group, size, month, day, then the time (this
    // year) or the year, one space, and the name to the end of the line.
    static const QRegularExpression line(QStringLiteral(
        "^-[-rwxsStT]{9}[.+@]? +\\d+ +\\S+ +\\S+ +(\\d+) +"
        "(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) +\\d{1,2} +(?:\\d{1,2}:\\d{2}|\\d{4}) (.+)$"));
    Files files;
    QSet<QString> twice;
    for (const QString &text : Lines(listing)) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 size = match.captured(1).toLongLong(&ok);
        const QString name = match.captured(2);
        // A size too large for 64 bits, or a name with a slash, makes the line unusable.
        if (!ok || name.contains(QLatin1Char('/')))
            continue;
        if (files.contains(name))
            twice.insert(name);
        files.insert(name, size);
    }
    // Removed only after the last line: removed at once, a name seen a third time would be back in
    // the map.
    for (const QString &name : std::as_const(twice))
        files.remove(name);
    return files;
}

}  // namespace FtpListing
