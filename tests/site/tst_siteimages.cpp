// The images of the site on both engines: afb/N files beside the pages, written once and
// only when a page of the run shows them; an image no text shows any more leaves
// htmldirectory and, once no version in the history shows it, the knowledge base; a
// restored version brings it back; the same
// knowledge base on either engine gives the same files.
#include "kb/History.h"
#include "kb/ImageStore.h"
#include "kb/KnowledgeEdits.h"
#include "kb/ProblemStore.h"
#include "kb/RemovalRecord.h"
#include "tests/site/SiteFixture.h"
#include "tests/support/ImageSamples.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestSiteImages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aRunWritesTheImagesItsPagesShow();
    void anImageIsWrittenOnlyWhenTheSiteLacksIt();
    void anImageNoTextShowsLeavesTheSite();
    void aRestoredVersionBringsTheImageBack();
    void withoutImagesNothingChanges();

private:
    int Store(const QByteArray &bytes)
    {
        const Result<kb::ImageData> image = kb::ImageFromBytes(bytes, QStringLiteral("test"));
        if (!image)
            qFatal("%s", qPrintable(image.message()));
        site_->db->BeginTrans();
        const int id = kb::StoreImage(*site_->db, *image, 0);
        site_->db->CommitTrans();
        return id;
    }
    QString Tag(int id, const QByteArray &bytes)
    {
        return kb::ImageTag(id, *kb::ImageFromBytes(bytes, QString()), QStringLiteral("x.png"));
    }
    QStringList Images() const { return QDir(site_->PagePath(QStringLiteral("afb"))).entryList(QDir::Files, QDir::Name); }
    QStringList Listed() const
    {
        return site_->runValues.astrUploadFiles.toList().filter(QStringLiteral("afb/"));
    }

    std::unique_ptr<SiteFixture> site_;
    int app_ = 0;
};

void TestSiteImages::init()
{
    site_ = std::make_unique<SiteFixture>();
    site_->AddSettings();
    app_ = site_->AddApplication(QStringLiteral("Kantoor"));
}

void TestSiteImages::aRunWritesTheImagesItsPagesShow()
{
    const QByteArray png = ImageSamples::Png(30, 20);
    const QByteArray jpeg = ImageSamples::Jpeg(10, 10);
    const int shown = Store(png);
    const int alsoShown = Store(jpeg);
    const int notShown = Store(ImageSamples::Gif());
    const int problem = site_->AddProblem(app_, QStringLiteral("Scherm"), Tag(shown, png),
                                          QStringLiteral("Zie <IMG SRC=\"afb/%1.jpg\"> en ").arg(alsoShown) + Tag(shown, png));
    QVERIFY2(site_->Run(), qPrintable(site_->feedback.warnings.join(QLatin1Char('\n'))));
    QCOMPARE(Images(), (QStringList{QStringLiteral("%1.png").arg(shown), QStringLiteral("%1.jpg").arg(alsoShown)}));
    QCOMPARE(ReadFileBytes(site_->PagePath(QStringLiteral("afb/%1.png").arg(shown))), png);
    QCOMPARE(ReadFileBytes(site_->PagePath(QStringLiteral("afb/%1.jpg").arg(alsoShown))), jpeg);
    // Listed right after the page that shows them, each once.
    const QStringList listed = site_->runValues.astrUploadFiles.toList();
    const qsizetype page = listed.indexOf(QStringLiteral("qen%1.html").arg(problem));
    QCOMPARE(listed.mid(page, 3), (QStringList{QStringLiteral("qen%1.html").arg(problem), QStringLiteral("afb/%1.png").arg(shown),
                                               QStringLiteral("afb/%1.jpg").arg(alsoShown)}));
    QCOMPARE(listed.last(), QStringLiteral("index.html"));
    // The page keeps the tag as typed.
    QVERIFY(site_->Page(QStringLiteral("qen%1.html").arg(problem)).contains(Tag(shown, png).toLatin1()));
    // No text shows it: the knowledge base does not keep it.
    QVERIFY(!kb::ReadImage(*site_->db, notShown));
}

void TestSiteImages::anImageIsWrittenOnlyWhenTheSiteLacksIt()
{
    const QByteArray png = ImageSamples::Png(30, 20);
    const int id = Store(png);
    const int problem = site_->AddProblem(app_, QStringLiteral("Scherm"), Tag(id, png), QString());
    QVERIFY(site_->Run());
    QCOMPARE(Listed(), QStringList{QStringLiteral("afb/%1.png").arg(id)});

    // The page is written again (saved today, after the cut-off), its image is not.
    site_->db->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = 'nieuw' WHERE ProbleemID = ?"), {problem});
    QVERIFY(site_->Run());
    QVERIFY(site_->runValues.astrUploadFiles.toList().contains(QStringLiteral("qen%1.html").arg(problem)));
    QCOMPARE(Listed(), QStringList());

    // Gone from htmldirectory, which is the site without publishing: written again.
    QVERIFY(QFile::remove(site_->PagePath(QStringLiteral("afb/%1.png").arg(id))));
    QVERIFY(site_->Run());
    QCOMPARE(Listed(), QStringList{QStringLiteral("afb/%1.png").arg(id)});
    QCOMPARE(ReadFileBytes(site_->PagePath(QStringLiteral("afb/%1.png").arg(id))), png);

    // Other bytes under its name (another knowledge base wrote this folder): written again.
    QFile other(site_->PagePath(QStringLiteral("afb/%1.png").arg(id)));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(ImageSamples::Png(30, 20, 7));
    other.close();
    QVERIFY(site_->Run());
    QCOMPARE(Listed(), QStringList{QStringLiteral("afb/%1.png").arg(id)});
    QCOMPARE(ReadFileBytes(site_->PagePath(QStringLiteral("afb/%1.png").arg(id))), png);
}

void TestSiteImages::anImageNoTextShowsLeavesTheSite()
{
    const QByteArray png = ImageSamples::Png(30, 20);
    const QByteArray kept = ImageSamples::Png(30, 20, 2);
    const int id = Store(png);
    const int other = Store(kept);
    const int problem = site_->AddProblem(app_, QStringLiteral("Scherm"), Tag(id, png), Tag(other, kept));
    QVERIFY(site_->Run());
    QCOMPARE(Images().size(), 2);

    // Another program removed the tag: the site loses the image, the history's version of
    // the problem still shows it, so the knowledge base keeps it.
    site_->db->Execute(QStringLiteral("UPDATE Probleem SET Uitwerking = 'zonder' WHERE ProbleemID = ?"), {problem});
    QVERIFY(site_->Run());
    QCOMPARE(Images(), QStringList{QStringLiteral("%1.png").arg(other)});
    QCOMPARE(kb::ReadImage(*site_->db, id)->bytes, png);
    QCOMPARE(kb::RemovedPages(*site_->db), QStringList());
    // Nothing more to do the next time.
    QVERIFY(site_->Run());
    QCOMPARE(Images(), QStringList{QStringLiteral("%1.png").arg(other)});

    // Once no version shows it either, the row goes too; the other stays.
    site_->db->Execute(QStringLiteral("DELETE FROM ProbleemVersie"));
    QVERIFY(site_->Run());
    QVERIFY(!kb::ReadImage(*site_->db, id));
    QVERIFY(kb::ReadImage(*site_->db, other));
}

void TestSiteImages::aRestoredVersionBringsTheImageBack()
{
    const QByteArray png = ImageSamples::Png(30, 20);
    const int id = Store(png);
    const int problem = site_->AddProblem(app_, QStringLiteral("Scherm"), Tag(id, png), QString());
    QVERIFY(site_->Run());
    QVERIFY(kb::SaveProblem(*site_->db, {QStringLiteral("Kantoor"), QStringLiteral("Scherm"), QStringLiteral("zonder"),
                                         QString()},
                            QString::number(problem))
                .stored);
    QVERIFY(site_->Run());
    QCOMPARE(Images(), QStringList());

    const QVector<kb::Version> versions = kb::VersionsOf(*site_->db, problem);
    const auto withTag = std::find_if(versions.cbegin(), versions.cend(),
                                      [&](const kb::Version &v) { return v.elaboration.contains(Tag(id, png)); });
    QVERIFY(withTag != versions.cend());
    QVERIFY2(kb::RestoreVersion(*site_->db, withTag->id).ok(), "restore");
    QVERIFY(site_->Run());
    QCOMPARE(ReadFileBytes(site_->PagePath(QStringLiteral("afb/%1.png").arg(id))), png);
}

void TestSiteImages::withoutImagesNothingChanges()
{
    // A hand-typed tag of an image the knowledge base lacks: the page as typed, no folder.
    site_->AddProblem(app_, QStringLiteral("Scherm"), QStringLiteral("<IMG SRC=\"afb/1.png\">"), QString());
    QVERIFY(site_->Run());
    QVERIFY(!QFileInfo::exists(site_->PagePath(QStringLiteral("afb"))));
    QCOMPARE(Listed(), QStringList());
}

QTEST_GUILESS_MAIN(TestSiteImages)
#include "tst_siteimages.moc"
