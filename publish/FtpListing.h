#pragma once
// What a folder listing on the data connection says: the files in the folder and, where
// the form tells them (MLSD), their sizes.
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

}  // namespace FtpListing
