#pragma once
// The texts of the FTP control connection: reading a reply's code, putting the lines of a
// multi-line reply together, building PORT, and telling a text that cannot go into a
// command.
#include <QString>
#include <QStringList>
#include <optional>

namespace FtpText {

// The number at the start of the text before the first blank, rounded to a whole number:
// "220-Welcome" gives 220, a line that does not begin with a digit 0. std::nullopt when
// the number lies outside -32768..32767.
std::optional<int> ReadReplyCode(const QString &line);

struct Reply {
    int code = 0;
    QStringList lines;
    QString Text() const { return lines.join(QLatin1Char('\n')); }
};

// A reply longer than this ends the connection, like an over-long line: a server must not
// take the memory with a reply that never ends.
constexpr int kMaxReplyLines = 1000;
constexpr qsizetype kMaxReplyChars = 1024 * 1024;

// Collects reply lines until a reply is complete. "NNN-" opens a multi-line reply; the
// first later line that starts with the same code and a blank (or is just the code)
// closes it. Outside a reply, a line that does not start with a code is skipped.
class ReplyAssembler {
public:
    // The reply that this line completes, if any.
    std::optional<Reply> Add(const QString &line);
    void Reset();
    bool InsideReply() const { return open_.has_value(); }
    // True once an open reply grew past kMaxReplyLines or kMaxReplyChars; it is dropped
    // and nothing more is taken until Reset.
    bool Overflowed() const { return overflowed_; }

private:
    std::optional<Reply> open_;
    QString closing_;
    qsizetype openChars_ = 0;
    bool overflowed_ = false;
};

// A server's text as it may go into the log or a message: the secret (the password)
// replaced by "***", control characters shown as \xNN, at most maxChars characters.
QString ForLog(const QString &serverText, const QString &secret, int maxChars = 300);

// The features of a FEAT reply (211): the first word of each indented line, upper-cased.
QStringList ReadFeatures(const Reply &reply);

// The size in a reply 213 to SIZE ("213 70000"), std::nullopt when it holds none.
std::optional<qint64> ReadSizeReply(const Reply &reply);

// The port in the text of an EPSV reply ("(|||port|)"), std::nullopt when it names none.
std::optional<quint16> ReadEpsvPort(const QString &text);
// The port in the text of a PASV reply ("h1,h2,h3,h4,p1,p2"); the address is not read.
std::optional<quint16> ReadPasvPort(const QString &text);

// "PORT a,b,c,d,p1,p2" for an IPv4 address in dotted form and a port; std::nullopt when
// the address does not hold three dots or is the any-address 0.0.0.0.
std::optional<QString> BuildPortCommand(const QString &dottedAddress, quint16 port);

// True when the text holds a carriage return, a line feed or a NUL: it would end or split
// the command it is put into.
bool BreaksCommand(const QString &text);

// True for a page name as it may go to the server: a bare name ("qen1.html") or one
// folder and a name ("zoekindex/part-ab.js"); never absolute, never "." or "..", no
// backslash, nothing that breaks a command.
bool IsPageName(const QString &name);
// The folder of a page name, empty for a bare name.
QString PageFolder(const QString &name);

// Milliseconds as seconds in a message ("1.5").
QString Seconds(int ms);

}  // namespace FtpText
