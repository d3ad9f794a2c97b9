#include "tests/publish/PublishFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

PublishFixture::PublishFixture()
    : objAlgemeen(programDir.Path(), QStringLiteral("helpqen")), publisher(objAlgemeen)
{
    QDir(programDir.Path()).mkpath(QStringLiteral("html"));
    runValues.strHtmlDir = programDir.FilePath(QStringLiteral("html")) + QLatin1Char('/');
    runValues.strFtpDir = QStringLiteral("\\www\\");
    runValues.strFtpUser = QStringLiteral("helpdesk");
    runValues.strFtpPassword = QStringLiteral("geheim42");
}

QByteArray PublishFixture::AddPage(const QString &name, int size)
{
    // Every byte value, line ends of all kinds: what arrives must be the same bytes.
    QByteArray bytes;
    bytes.reserve(size);
    quint32 state = static_cast<quint32>(qHash(name)) | 1u;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.append(static_cast<char>((state >> 16) & 0xff));
    }
    QFile file(HtmlPath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    runValues.astrUploadFiles << name;
    pages.insert(name, bytes);
    return bytes;
}

bool PublishFixture::LocalExists(const QString &name) const
{
    return QFile::exists(HtmlPath(name));
}

QString PublishFixture::Log() const
{
    return QString::fromUtf8(ReadFileBytes(objAlgemeen.LogFilePath()));
}

QStringList WithoutPortNumbers(const QStringList &transcript)
{
    static const QRegularExpression port(QStringLiteral("^(PORT \\d+,\\d+,\\d+,\\d+),\\d+,\\d+$"));
    QStringList out;
    for (const QString &line : transcript)
        out << QString(line).replace(port, QStringLiteral("\\1,*"));
    return out;
}

QStringList DeadLinks(const QString &dir)
{
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""), QRegularExpression::CaseInsensitiveOption);
    const QDir remote(dir);
    QStringList dead;
    for (const QString &page : remote.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile file(remote.filePath(page));
        file.open(QIODevice::ReadOnly);
        QRegularExpressionMatchIterator it = href.globalMatch(QString::fromLatin1(file.readAll()));
        while (it.hasNext()) {
            const QString target = it.next().captured(1).trimmed();  // the name starts a line of its own
            if (!target.contains(QLatin1Char(':')) && !remote.exists(target))
                dead << page + QStringLiteral(" -> ") + target;
        }
    }
    return dead;
}
