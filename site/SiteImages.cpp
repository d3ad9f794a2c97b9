#include "site/SiteImages.h"

#include "kb/ImageStore.h"
#include "kb/RemovalRecord.h"
#include "kb/Schema.h"
#include "platform/dao/Transaction.h"
#include "site/SiteError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

std::unique_ptr<SiteImages> SiteImages::For(SiteRun &run)
{
    if (!kb::HasImageTable(run.dbHelp))
        return nullptr;
    // Without images stored or on the site a run has nothing to write or to retire.
    auto rs = run.dbHelp.OpenRecordset(QStringLiteral(
        "SELECT EXISTS (SELECT 1 FROM Afbeelding) OR EXISTS (SELECT 1 FROM AfbeeldingSite)"));
    const bool none = rs->Eof() || !rs->Value(0).toBool();
    rs->Close();
    if (none)
        return nullptr;
    return std::unique_ptr<SiteImages>(new SiteImages(run));
}

SiteImages::SiteImages(SiteRun &run) : run_(run)
{
    const RunValues &values = run.runValues;
    target_ = run.settings.ftp ? QStringLiteral("ftp %1 %2").arg(values.strFtpHost, values.strFtpDir)
                               : QStringLiteral("map %1").arg(values.strHtmlDir);
    auto rs = run.dbHelp.OpenRecordset(QStringLiteral("SELECT AfbeeldingID, Sha256 FROM AfbeeldingSite WHERE Doel = ?"),
                                       {target_});
    for (; !rs->Eof(); rs->MoveNext())
        held_.insert(rs->Value(0).toInt(), rs->Value(1).toString());
    rs->Close();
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

void SiteImages::WriteImage(int id)
{
    // Only the name and digest first: most images a page shows are on the site already.
    const std::optional<kb::StoredImage> known = kb::ReadImage(run_.dbHelp, id, false);
    if (!known)
        return;  // the check of typed HTML reports it
    const QString file = kb::ImageFileName(id, known->kind);
    const QString path = run_.PagePath(file);
    // Without publishing the site is htmldirectory itself, so the file must be there too.
    const auto held = held_.constFind(id);
    if (held != held_.cend() && *held == known->sha256 && (run_.settings.ftp || QFile::exists(path)))
        return;

    const std::optional<kb::StoredImage> image = kb::ReadImage(run_.dbHelp, id, true);
    if (!image)
        return;
    if (!QDir().mkpath(run_.PagePath(QStringLiteral("afb"))))
        throw SiteError(QStringLiteral("De map '%1' kan niet worden gemaakt.").arg(run_.PagePath(QStringLiteral("afb"))));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(image->bytes) != image->bytes.size() || !out.commit())
        throw SiteError(QStringLiteral("De afbeelding '%1' kan niet worden geschreven: %2").arg(path, out.errorString()));
    run_.runValues.astrUploadFiles << file;
    written_.append({id, file, image->sha256});
}

void SiteImages::RetireUnused()
{
    dao::Database &db = run_.dbHelp;
    const QSet<int> shown = kb::ImagesInProblems(db);
    QSet<int> unshown = kb::StoredImageIds(db) - shown;
    QMap<int, QString> onSite;  // every target's record, by id
    auto rs = db.OpenRecordset(QStringLiteral("SELECT AfbeeldingID, Bestand FROM AfbeeldingSite"));
    for (; !rs->Eof(); rs->MoveNext())
        onSite.insert(rs->Value(0).toInt(), rs->Value(1).toString());
    rs->Close();
    for (auto it = onSite.cbegin(); it != onSite.cend(); ++it)
        if (!shown.contains(it.key()))
            unshown.insert(it.key());
    if (unshown.isEmpty())
        return;
    const QSet<int> versions = kb::ImagesInVersions(db);
    dao::InTransaction(db, [&] {
        kb::EnsureAddition(db, kb::Addition::Verwijderd);
        for (int id : unshown) {
            QString file = onSite.value(id);
            if (file.isEmpty()) {
                // Not on the record, but perhaps left in htmldirectory by a run that stopped.
                const std::optional<kb::StoredImage> image = kb::ReadImage(db, id, false);
                if (image && QFile::exists(run_.PagePath(kb::ImageFileName(id, image->kind))))
                    file = kb::ImageFileName(id, image->kind);
            }
            if (kb::IsImageFileName(file)) {
                kb::RecordRemovedPage(db, file, QDate::currentDate());
                db.Execute(QStringLiteral("DELETE FROM AfbeeldingSite WHERE AfbeeldingID = ?"), {id});
            }
            if (!versions.contains(id))
                kb::DeleteImage(db, id);
        }
    });
}

void SiteImages::RecordWritten(bool published)
{
    if (written_.isEmpty())
        return;
    dao::Database &db = run_.dbHelp;
    dao::InTransaction(db, [&] {
        for (const WrittenImage &image : written_) {
            const bool held = !run_.settings.ftp || published || !QFile::exists(run_.PagePath(image.file));
            if (!held)
                continue;
            db.Execute(QStringLiteral("DELETE FROM AfbeeldingSite WHERE AfbeeldingID = ?"), {image.id});
            db.Execute(QStringLiteral("INSERT INTO AfbeeldingSite (AfbeeldingID, Bestand, Sha256, Doel) VALUES (?, ?, ?, ?)"),
                       {image.id, image.file, image.sha256, target_});
        }
    });
}
