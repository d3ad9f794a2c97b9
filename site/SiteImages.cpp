#include "site/SiteImages.h"

#include "kb/ImageStore.h"
#include "kb/RemovalRecord.h"
#include "kb/Schema.h"
#include "platform/dao/Transaction.h"
#include "site/SiteError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

QString FileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

int ImageId(const QString &file)
{
    return file.mid(4, file.indexOf(QLatin1Char('.')) - 4).toInt();
}

}  // namespace

QSet<QString> SiteImages::OnSite(SiteRun &run, const QSet<int> &stored)
{
    QSet<QString> files;
    const QSet<QString> &names = run.settings.ftp ? run.recordedFiles : QSet<QString>();
    for (const QString &name : names)
        if (kb::IsImageFileName(name))
            files.insert(name);
    // Without ftp, and with ftp for a run that stopped before its images were published; a
    // file of an image the knowledge base does not hold is not one this program wrote.
    const QStringList local = QDir(run.PagePath(QStringLiteral("afb"))).entryList(QDir::Files);
    for (const QString &name : local)
        if (kb::IsImageFileName(QStringLiteral("afb/") + name) && stored.contains(ImageId(QStringLiteral("afb/") + name)))
            files.insert(QStringLiteral("afb/") + name);
    return files;
}

std::unique_ptr<SiteImages> SiteImages::For(SiteRun &run)
{
    if (!kb::HasImageTable(run.dbHelp))
        return nullptr;
    // Without images stored or on the site a run has nothing to write or to retire.
    auto rs = run.dbHelp.OpenRecordset(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Afbeelding)"));
    const bool stored = !rs->Eof() && rs->Value(0).toBool();
    rs->Close();
    if (!stored && OnSite(run, {}).isEmpty())
        return nullptr;
    return std::unique_ptr<SiteImages>(new SiteImages(run));
}

void SiteImages::ProblemPageWritten(int, int, const QString &title, const QString &uitwerking, const QString &oplossing)
{
    for (const QString *text : {&title, &uitwerking, &oplossing})
        for (int id : kb::ImageRefs(*text))
            if (!seen_.contains(id)) {
                seen_.insert(id);
                WriteImage(id);
            }
}

bool SiteImages::Holds(const QString &file, const QString &sha256) const
{
    // An image's row never changes, so a file the server took under its name holds it;
    // the listing tells that the server has not lost it since.
    if (run_.settings.ftp)
        return run_.recordedFiles.contains(file) && run_.serverPages && run_.serverPages->contains(file);
    return FileSha256(run_.PagePath(file)) == sha256;
}

void SiteImages::WriteImage(int id)
{
    // Only the name and digest first: most images a page shows are on the site already.
    const std::optional<kb::StoredImage> known = kb::ReadImage(run_.dbHelp, id, false);
    if (!known)
        return;  // the check of typed HTML reports it
    const QString file = kb::ImageFileName(id, known->kind);
    if (Holds(file, known->sha256))
        return;

    const std::optional<kb::StoredImage> image = kb::ReadImage(run_.dbHelp, id, true);
    if (!image)
        return;
    const QString path = run_.PagePath(file);
    if (!QDir().mkpath(run_.PagePath(QStringLiteral("afb"))))
        throw SiteError(QStringLiteral("De map '%1' kan niet worden gemaakt.").arg(run_.PagePath(QStringLiteral("afb"))));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(image->bytes) != image->bytes.size() || !out.commit())
        throw SiteError(QStringLiteral("De afbeelding '%1' kan niet worden geschreven: %2").arg(path, out.errorString()));
    run_.runValues.astrUploadFiles << file;
    ++written_;
}

void SiteImages::RetireUnused()
{
    dao::Database &db = run_.dbHelp;
    const QSet<int> shown = kb::ImagesInProblems(db);
    // The server may have lost an image of a page this run did not write. An image's row
    // never changes its kind, so the id tells which file holds it.
    if (run_.settings.ftp) {
        QSet<int> held;
        for (const QString &file : run_.recordedFiles)
            if (kb::IsImageFileName(file) && run_.serverPages && run_.serverPages->contains(file))
                held.insert(ImageId(file));
        for (int id : shown)
            if (!seen_.contains(id) && !held.contains(id)) {
                seen_.insert(id);
                WriteImage(id);
            }
    }
    const QSet<int> stored = kb::StoredImageIds(db);
    const QSet<int> unshown = stored - shown;
    QStringList leaving;
    for (const QString &file : OnSite(run_, stored))
        if (!shown.contains(ImageId(file)))
            leaving << file;
    if (unshown.isEmpty() && leaving.isEmpty())
        return;
    const QSet<int> versions = kb::ImagesInVersions(db);
    dao::InTransaction(db, [&] {
        kb::EnsureAddition(db, kb::Addition::Verwijderd);
        for (const QString &file : leaving)
            kb::RecordRemovedPage(db, file, QDate::currentDate());
        for (int id : unshown)
            if (!versions.contains(id))
                kb::DeleteImage(db, id);
    });
}
