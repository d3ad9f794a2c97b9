#pragma once
// The images of the site: afb/N.png, .jpg or .gif beside the pages, for every image a
// page of the run shows. An image is written (and listed for publishing) only when the
// site lacks it. With ftp the site is the server: it holds an image when the publisher's
// record says it sent it and the server lists it still. Without ftp the site is
// htmldirectory: it holds an image when the file there has the image's bytes. An image
// no current text shows leaves the site through the record of removals (Verwijderd), and
// leaves the knowledge base too unless a kept version of a problem still shows it.
//
// A knowledge base without images (no table Afbeelding, or nothing in it nor on the site)
// gets none of this: For() gives nothing. The table AfbeeldingSite, which earlier runs
// kept of the images sent, is no longer read or written: what the site holds is known
// from the site itself.
#include "site/RunObserver.h"
#include "site/SiteRun.h"

#include <QSet>
#include <QString>
#include <memory>

class SiteImages : public RunObserver {
public:
    // After the settings of the run are loaded and, with ftp, the server listed. nullptr
    // when there are no images. Throws dao::DaoError.
    static std::unique_ptr<SiteImages> For(SiteRun &run);

    // Writes the images of the page just written that the site lacks, one at a time, and
    // lists each after the page. Throws SiteError naming the file.
    void ProblemPageWritten(int ProbleemID, int ApplicatieID, const QString &title, const QString &uitwerking,
                            const QString &oplossing) override;
    // After the pages, before the removals are carried out: with ftp, writes the images of
    // the pages not written that the server lacks; then puts the images no text shows on the
    // record of removals. Throws dao::DaoError, or SiteError naming a file.
    void RetireUnused();

    // How many images the run wrote.
    int Written() const { return written_; }

private:
    explicit SiteImages(SiteRun &run) : run_(run) {}
    void WriteImage(int id);
    bool Holds(const QString &file, const QString &sha256) const;
    // The image files the site holds now, by name ("afb/N.png"): those the record holds and,
    // in htmldirectory, those of the stored images.
    static QSet<QString> OnSite(SiteRun &run, const QSet<int> &stored);

    SiteRun &run_;
    QSet<int> seen_;  // shown by a page of this run
    int written_ = 0;
};
