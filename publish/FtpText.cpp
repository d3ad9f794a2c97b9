/*
 * Turns server texts into values and values into command texts, without touching a connection.
 * ReplyAssembler alone keeps state: it is fed one line at a time, and the Reply it hands back
 * suits ReadFeatures and ReadSizeReply, which check the code themselves. The port readers take
 * plain text instead. Input that does not fit gives std::nullopt, zero or an empty list, so a
 * caller has to test the result before using it.
 */
#include "publish/FtpText.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace FtpText {

std::optional<int> ReadReplyCode(const QString &line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString word = blank >= 0 ? line.left(blank) : line;
    // As far as it reads as a decimal number: digits, a fraction, an exponent.
    qsizetype i = 0;
    const qsizetype n = word.size();
    // isDigit() also accepts digits of other scripts; the limit of 128 leaves only 0 to 9.
    auto digitAt = [&](qsizetype k) { return k < n && word.at(k).isDigit() && word.at(k).unicode() < 128; };
    if (i < n && (word.at(i) == QLatin1Char('+') || word.at(i) == QLatin1Char('-')))
        ++i;
    const qsizetype start = i;
    while (digitAt(i))
        ++i;
    if (i < n && word.at(i) == QLatin1Char('.')) {
        ++i;
        while (digitAt(i))
            ++i;
    }
    // A lone sign or a lone point holds no digit and counts as 0, while ".5" has one and goes on.
    if (i == start || (i == start + 1 && word.at(start) == QLatin1Char('.')))
        return 0;
    // An exponent counts only when a digit follows: "2e2" gives 200, but "2e" is read as 2.
    if (i < n && (word.at(i) == QLatin1Char('e') || word.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (word.at(j) == QLatin1Char('+') || word.at(j) == QLatin1Char('-')))
            ++j;
        if (digitAt(j)) {
            while (digitAt(j))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double value = word.left(i).toDouble(&ok);
    if (!ok)
        return 0;
    const double whole = std::nearbyint(value);
    // Written as a negation so that a NaN would fail it too. "40000" ends here with std::nullopt,
    // unlike text without a number, which gives 0.
    if (!(whole >= -32768.0 && whole <= 32767.0))
        return std::nullopt;
    return static_cast<int>(whole);
}

namespace {

bool StartsWithCode(const QString &line)
{
    return line.size() >= 3 && line.at(0).isDigit() && line.at(1).isDigit() && line.at(2).isDigit()
           && line.at(0).unicode() < 128 && line.at(1).unicode() < 128 && line.at(2).unicode() < 128;
}

}  // namespace

std::optional<Reply> ReplyAssembler::Add(const QString &line)
{
    if (overflowed_)
        return std::nullopt;
    if (open_) {
        // The extra one stands for the line break that Text() puts between lines. Both limits are
        // tested before the line is added, so a reply has to close by its 1000th line, the opening
        // line included.
        openChars_ += line.size() + 1;
        if (open_->lines.size() >= kMaxReplyLines || openChars_ > kMaxReplyChars) {
            open_.reset();
            overflowed_ = true;
            return std::nullopt;
        }
        open_->lines << line;
        // After "220-Hello", both "220" and "220 Ready" close the reply; "220-More" and "2200" are
        // kept as inner lines.
        if (line == closing_ || line.startsWith(closing_ + QLatin1Char(' '))) {
            std::optional<Reply> done = std::move(open_);
            // A moved-from optional still holds a value, so without this InsideReply() would stay
            // true and the next reply would be added to this one.
            open_.reset();
            return done;
        }
        return std::nullopt;
    }
    if (StartsWithCode(line) && line.size() > 3 && line.at(3) == QLatin1Char('-')) {
        Reply reply;
        reply.code = ReadReplyCode(line).value_or(-1);
        reply.lines << line;
        open_ = reply;
        openChars_ = line.size() + 1;
        closing_ = line.left(3);
        return std::nullopt;
    }
    const std::optional<int> code = ReadReplyCode(line);
    if (!code || *code == 0)
        return std::nullopt;
    Reply reply;
    reply.code = *code;
    reply.lines << line;
    return reply;
}

void ReplyAssembler::Reset()
{
    open_.reset();
    closing_.clear();
    openChars_ = 0;
    overflowed_ = false;
}

// The secret is replaced before anything is escaped or cut off; otherwise the cut could leave its
// first half in the log.
QString ForLog(const QString &serverText, const QString &secret, int maxChars)
{
    QString text = serverText;
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size(), maxChars) + 16);
    for (const QChar c : text) {
        // The length is tested before a character is added, so an escape may run over: at 299 of
        // 300, a line feed still adds the four characters of \x0A. The total shown is that of the
        // text after the replacement.
        if (shown.size() >= maxChars) {
            shown += QStringLiteral("... (%1 tekens)").arg(text.size());
            break;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            shown += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QStringList ReadFeatures(const Reply &reply)
{
    QStringList features;
    if (reply.code != 211)
        return features;
    // The opening and closing lines start with the code, not a blank, and so drop out. " REST
    // STREAM" gives "REST".
    for (const QString &line : reply.lines)
        if (line.startsWith(QLatin1Char(' ')))
            features << line.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    return features;
}

std::optional<qint64> ReadSizeReply(const Reply &reply)
{
    if (reply.code != 213 || reply.lines.isEmpty())
        return std::nullopt;
    const QString last = reply.lines.last();
    bool ok = false;
    // Skips the three digits and the character after them: "213 70000" leaves "70000". A bare
    // "213" leaves nothing, which fails the conversion.
    const qint64 size = last.mid(4).trimmed().toLongLong(&ok);
    if (!ok || size < 0)
        return std::nullopt;
    return size;
}

std::optional<quint16> ReadEpsvPort(const QString &text)
{
    // The back-references demand the same non-digit four times, as in "(|||5001|)". Five digits
    // can still exceed a port, so 99999 matches here and is turned away by the range test.
    static const QRegularExpression epsv(QStringLiteral("\\(([^0-9])\\1\\1([0-9]{1,5})\\1\\)"));
    const QRegularExpressionMatch m = epsv.match(text);
    const int port = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

std::optional<quint16> ReadPasvPort(const QString &text)
{
    static const QRegularExpression pasv(QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
    const QRegularExpressionMatch m = pasv.match(text);
    // The port comes in two bytes, the high one first: "10,0,0,1,19,137" gives 19 * 256 + 137 =
    // 5001. The bytes are tested apart as well, since "19,256" would add up to a plausible 5120.
    const int port = m.hasMatch() ? m.captured(5).toInt() * 256 + m.captured(6).toInt() : 0;
    if (port < 1 || port > 65535 || m.captured(5).toInt() >= 256 || m.captured(6).toInt() >= 256)
        return std::nullopt;
    return static_cast<quint16>(port);
}

std::optional<QString> BuildPortCommand(const QString &dottedAddress, quint16 port)
{
    const QStringList parts = dottedAddress.split(QLatin1Char('.'));
    if (parts.size() != 4 || dottedAddress == QLatin1String("0.0.0.0"))
        return std::nullopt;
    // The reverse of the sum in ReadPasvPort: port 5001 ends the command with "19,137".
    return QStringLiteral("PORT %1,%2,%3,%4,%5,%6")
        .arg(parts[0], parts[1], parts[2], parts[3])
        .arg(port / 256)
        .arg(port % 256);
}

bool BreaksCommand(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

bool IsPageName(const QString &name)
{
    if (BreaksCommand(name) || name.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.size() > 2)
        return false;
    // An empty part covers several cases at once: an empty name, a leading slash, a trailing slash
    // and a double one.
    for (const QString &part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.trimmed() != part)
            return false;
    return true;
}

QString PageFolder(const QString &name)
{
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash);
}

QString Seconds(int ms)
{
    // Dividing by 1000.0 keeps the fraction: 1500 gives "1.5", 2000 gives "2".
    return QString::number(ms / 1000.0);
}

}  // namespace FtpText
