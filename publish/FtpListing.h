#pragma once
// What a folder listing on the data connection says: the files in the folder and, where
// the form tells them (MLSD, the ls -l form of LIST), their sizes.
#include <QByteArray>
#include <QMap>
#include <QString>

namespace FtpListing {

// The files of a folder by bare name, with their size in bytes, -1 where the listing does
// not tell it.
using Files = QMap<QString, qint64>;

// MLSD: "fact=value;fact=value; name" per line. Only entries of type file count; the
// folder itself, its parent and subfolders do not.
Files ReadMlsd(const QByteArray &listing);
// NLST: one name per line, possibly with the folder before it ("zoekindex/part-aa.js").
// Sizes unknown.
Files ReadNlst(const QByteArray &listing);
// LIST in the fixed "ls -l" form that vsftpd and pyftpdlib send:
//   -rw-r--r--    1 1000     1000         4711 Dec 26 09:38 qen1.html
//   -rw-r--r--    1 ftp      ftp          4711 Jan 01  2024 old page.html
// Only regular files whose line reads unambiguously; no other form is guessed at. A name
// that shows twice is left out, and so is every line of another form (a symbolic link, a
// folder, "total", another server's layout): what the caller cannot prove here it asks
// otherwise.
Files ReadList(const QByteArray &listing);

}  // namespace FtpListing
