/*
 * Prepares a publishing run in a temporary program directory and offers the checks a test makes on
 * the site that results. AddPage updates the html directory, the upload list and the map of
 * expected bytes together, so a test can compare what arrived with what was written. DeadLinks and
 * ReachedFiles both rely on Targets for what a file refers to: one looks for targets that are
 * missing, the other follows them from index.html. FilesIn names files in the same relative form,
 * so subtracting the reached files from it leaves those that nothing links to.
 */
#include "tests/publish/PublishFixture.h"

#include "site/SearchIndexParts.h"
#include "site/SiteSearchIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <QRegularExpression>

// Members are built in the order of their declaration: programDir must come before objAlgemeen,
// which needs its path, and objAlgemeen before publisher.
PublishFixture::PublishFixture()
    : objAlgemeen(programDir.Path(), QStringLiteral("helpqen")), publisher(objAlgemeen)
{
    QDir(programDir.Path()).mkpath(QStringLiteral("html"));
    // The closing slash is needed because HtmlPath puts the file name straight behind it.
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
    // Seeding from the name makes pages of equal size differ, so a mix-up of two files shows.
    quint32 state = static_cast<quint32>(qHash(name)) | 1u;
    for (int i = 0; i < size; ++i) {
        // The unsigned product wraps at 32 bits by design. The byte comes from bits 16 to 23
        // because the low bits of such a generator repeat quickly; the lowest one merely
        // alternates.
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
    // Anchored at both ends, so only a complete PORT command changes: "PORT 127,0,0,1,195,80"
    // loses its last two numbers and other lines pass as they are.
    static const QRegularExpression port(QStringLiteral("^(PORT \\d+,\\d+,\\d+,\\d+),\\d+,\\d+$"));
    QStringList out;
    for (const QString &line : transcript)
        out << QString(line).replace(port, QStringLiteral("\\1,*"));
    return out;
}

namespace {

// The targets a file of the site links to, relative to the site's folder.
QStringList Targets(const QString &dir, const QString &name)
{
    static const QRegularExpression link(QStringLiteral("(?:href|src|action)\\s*=\\s*\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    // Captures the bracketed list of keys that follows QEN.delen( or the "k": of QEN.wijzigingen({
    // on the same line.
    static const QRegularExpression parts(QStringLiteral("QEN\\.(?:delen\\(|wijzigingen\\(\\{.*\"k\":)(\\[[^\\]]*\\])"));
    static const QRegularExpression problemPage(QStringLiteral("^qen([0-9]+)\\.html$"));
    QFile file(QDir(dir).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    QStringList targets;
    if (name.endsWith(QLatin1String(".html"))) {
        QRegularExpressionMatchIterator it = link.globalMatch(text);
        while (it.hasNext()) {
            QString target = it.next().captured(1).trimmed();  // the name may start a line of its own
            // "qen12.html?a#b" becomes "qen12.html". Without either sign indexOf gives -1, and
            // left(-1) keeps the whole text; "#top" becomes empty and is dropped below.
            target = target.left(target.indexOf(QRegularExpression(QStringLiteral("[?#]"))));
            if (!target.isEmpty() && !target.contains(QLatin1Char(':')) && !target.startsWith(QLatin1Char('/')))
                targets << target;
        }
    }
    // What the search script loads: the parts the index names, and the titles of the problems.
    const QString prefix = SiteSearchIndex::Folder();
    if (name == prefix + QStringLiteral("delen.js") || name == prefix + QStringLiteral("wijzigingen.js")) {
        const QString kind = name.endsWith(QLatin1String("delen.js")) ? QStringLiteral("w-") : QStringLiteral("n-");
        const QRegularExpressionMatch match = parts.match(text);
        // Without a match the captured text is empty, the array too, and no targets are added.
        for (const QJsonValue &key : QJsonDocument::fromJson(match.captured(1).toUtf8()).array())
            targets << prefix + kind + SearchIndexParts::KeyFileName(key.toString()) + QStringLiteral(".js");
    }
    // Whole division groups problem numbers into blocks, so pages of one block add the same title
    // file more than once. DeadLinks then reports it once for each such page.
    if (name == QLatin1String("zoeken.html"))
        for (const QString &page : QDir(dir).entryList({QStringLiteral("qen*.html")}, QDir::Files))
            if (const QRegularExpressionMatch match = problemPage.match(page); match.hasMatch())
                targets << prefix
                               + QStringLiteral("t-%1.js").arg(match.captured(1).toInt() / SearchIndexParts::kTitleBlock);
    return targets;
}

}  // namespace

QStringList DeadLinks(const QString &dir)
{
    const QDir remote(dir);
    QStringList dead;
    QStringList sources = remote.entryList({QStringLiteral("*.html")}, QDir::Files);
    for (const QString &part : {QStringLiteral("delen.js"), QStringLiteral("wijzigingen.js")})
        if (remote.exists(SiteSearchIndex::Folder() + part))
            sources << SiteSearchIndex::Folder() + part;
    for (const QString &source : sources)
        for (const QString &target : Targets(dir, source))
            if (!QFileInfo(remote.filePath(target)).isFile())
                dead << source + QStringLiteral(" -> ") + target;
    return dead;
}

QSet<QString> FilesIn(const QString &dir)
{
    QSet<QString> files;
    // Hidden files count too, so that a stray dot file does not go unnoticed.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    return files;
}

QSet<QString> ReachedFiles(const QString &dir)
{
    QSet<QString> reached;
    QStringList next{QStringLiteral("index.html")};
    while (!next.isEmpty()) {
        // "./a.html" and "a.html" must become one name, or the test against reached would not
        // recognise a page seen before. That test is what ends the loop when pages link to each
        // other.
        const QString name = QDir::cleanPath(next.takeLast());
        if (reached.contains(name) || !QFileInfo(QDir(dir).filePath(name)).isFile())
            continue;
        reached << name;
        next << Targets(dir, name);
    }
    return reached;
}
