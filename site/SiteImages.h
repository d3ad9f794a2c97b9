#pragma once
// The images of the site: afb/N.png, .jpg or .gif beside the pages, for every image a
// page of the run shows. An image is written (and listed for publishing) only when the
// site lacks it: the table AfbeeldingSite says which images the site holds, with the
// target they went to (the server and directory, or htmldirectory without ftp). An image
// no current text shows leaves the site through the record of removals (Verwijderd), and
// leaves the knowledge base too unless a kept version of a problem still shows it.
//
// A knowledge base without images (no table Afbeelding, or nothing in it nor on the site)
// gets none of this: For() gives nothing.
#include "site/RunObserver.h"
#include "site/SiteRun.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <memory>

class SiteImages : public RunObserver {
public:
    // After the settings of the run are loaded. nullptr when there are no images. Throws
    // dao::DaoError.
    static std::unique_ptr<SiteImages> For(SiteRun &run);

    // Writes the images of the page just written that the site lacks, one at a time, and
    // lists each after the page. Throws SiteError naming the file.
    void ProblemPageWritten(int ProbleemID, int ApplicatieID, const QString &title, const QString &uitwerking,
                            const QString &oplossing) override;
    // After the pages, before the removals are carried out. Throws dao::DaoError.
    void RetireUnused();
    // When the run is over: the images this run wrote count as held by the site when
    // there is no publishing, or when the server took them (published, or their local
    // copy gone because the publisher confirmed it). Throws dao::DaoError.
    void RecordWritten(bool published);

    // How many images the run wrote.
    int Written() const { return int(written_.size()); }

private:
    explicit SiteImages(SiteRun &run);
    void WriteImage(int id);

    SiteRun &run_;
    QString target_;
    QMap<int, QString> held_;  // id -> Sha256, as the site holds it for this target
    QSet<int> seen_;           // shown by a page of this run
    struct WrittenImage {
        int id;
        QString file;
        QString sha256;
    };
    QVector<WrittenImage> written_;
};
