// Images in the knowledge base: what is accepted and refused, the tags and references in a
// text, and waiting images reaching table Afbeelding only with the save that shows them.
#include "kb/ImageStore.h"
#include "kb/PendingImages.h"
#include "kb/ProblemStore.h"
#include "kb/SearchIndex.h"
#include "platform/dao/DaoError.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/ImageSamples.h"
#include "tests/support/TempProgramDir.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace KbFixture;

// Takes images from raw bytes to stored rows, with a new database for each test. Bytes become a
// measured kb::ImageData, kb::ImageTag turns that and a number into a tag, and kb::SaveProblem
// writes the waiting images that the saved texts refer to. Tests that save share pending_: Add
// hands out the number, the tag is built with it, and the Save helper passes pending_ along, so
// the calls must come in that order. Two tests use a second PendingImages on the same database to
// play a later session.
class TestImages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void imagesAreCheckedAndMeasured_data();
    void imagesAreCheckedAndMeasured();
    void aLargeFileIsRefusedBeforeItIsRead();
    void tags_data();
    void tags();
    void references_data();
    void references();
    void renumberingTouchesOnlyThatImage();
    void anUnsavedPasteLeavesNoRow();
    void theSaveStoresWhatTheTextsShow();
    void theSameBytesAreOneImage();
    void aRefusedSaveStoresNoImage();
    void aNumberTakenMeanwhileIsRenumbered();
    void anImageRemovedMeanwhileIsStoredAgain();
    void searchIgnoresTheTags();

private:
    // Makes test input through the same check that is under test. QVERIFY cannot be used here,
    // because it leaves the function with a plain return and this one has a value to give; qFatal
    // ends the whole run instead.
    kb::ImageData Image(const QByteArray &bytes)
    {
        const Result<kb::ImageData> image = kb::ImageFromBytes(bytes, QStringLiteral("test"));
        if (!image)
            qFatal("%s", qPrintable(image.message()));
        return *image;
    }
    // The defaults save without a loaded problem to compare with. To save over an existing
    // problem, a test gives its number as text in label2 and the texts it was opened with in
    // loaded.
    kb::SaveOutcome Save(const QString &elaboration, const QString &solution, const QString &label2 = QString(),
                         const kb::LoadedProblem *loaded = nullptr)
    {
        return kb::SaveProblem(*db_, {QStringLiteral("Word"), QStringLiteral("Scherm"), elaboration, solution}, label2,
                               QDate::currentDate(), loaded, &pending_);
    }
    // A missing table counts as no rows, so a test can ask before any image was stored; the SELECT
    // alone would fail then.
    int Rows()
    {
        return kb::HasImageTable(*db_) ? Scalar(*db_, QStringLiteral("SELECT count(*) FROM Afbeelding")).toInt() : 0;
    }

    // Declared before db_, so that it is destroyed after it: members go in reverse order, and the
    // database has to close before its directory object goes.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<dao::Database> db_;
    kb::PendingImages pending_;
};

void TestImages::init()
{
    // Closes the previous test's database first, because the next line destroys the directory
    // object it was opened from.
    db_.reset();
    dir_ = std::make_unique<TempProgramDir>();
    db_ = dir_->Open();
    // Images left waiting by an earlier test would shift the numbers; anUnsavedPasteLeavesNoRow
    // counts on the first one being 1.
    pending_ = kb::PendingImages();
    // The helper Save files its problems under this name, and aRefusedSaveStoresNoImage counts on
    // this first application having ID 1.
    AddApplication(*db_, QStringLiteral("Word"));
}

void TestImages::imagesAreCheckedAndMeasured_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("refusal");  // a part of the message; empty: accepted
    QTest::newRow("png") << ImageSamples::Png(40, 30) << "png" << 40 << 30 << QString();
    QTest::newRow("jpeg") << ImageSamples::Jpeg(50, 20) << "jpeg" << 50 << 20 << QString();
    QTest::newRow("gif") << ImageSamples::Gif() << "gif" << 1 << 1 << QString();
    QTest::newRow("damaged png") << ImageSamples::DamagedPng() << "" << 0 << 0 << "De afbeelding test is beschadigd";
    QTest::newRow("12 MB") << ImageSamples::PaddedPng(12) << "" << 0 << 0
                           << "De afbeelding test is te groot: 12,0 MB, en een afbeelding mag ten hoogste 10,0 MB zijn.";
    // 30000 x 30000 is 900 million pixels, 18 times the limit of 50 million named in the message.
    QTest::newRow("30000 x 30000 pixels") << ImageSamples::PngClaiming(30000, 30000) << "" << 0 << 0
                                          << "De afbeelding test is te groot: 30000 x 30000 beeldpunten, en een afbeelding "
                                             "mag ten hoogste 50 miljoen beeldpunten hebben.";
    // Together with the 12 MB row this pins the size limit from both sides: the same kind of file
    // padded to 10 is still accepted.
    QTest::newRow("just 10 MB") << ImageSamples::PaddedPng(10) << "png" << 16 << 16 << QString();
    QTest::newRow("text") << QByteArray("<html>geen plaatje</html>") << "" << 0 << 0
                          << "De afbeelding test is geen PNG-, JPEG- of GIF-afbeelding.";
    // No bytes at all get the same message as bytes of an unknown format, not one about damage.
    QTest::newRow("empty") << QByteArray() << "" << 0 << 0 << "De afbeelding test is geen PNG-, JPEG- of GIF-afbeelding.";
}

void TestImages::imagesAreCheckedAndMeasured()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, refusal);
    const Result<kb::ImageData> image = kb::ImageFromBytes(bytes, QStringLiteral("test"));
    // Refused rows stop here, so their empty kind and zero sizes are only fillers and are not
    // compared.
    if (!refusal.isEmpty()) {
        QVERIFY2(!image.ok(), "accepted");
        QVERIFY2(image.message().contains(refusal), qPrintable(image.message()));
        return;
    }
    QVERIFY2(image.ok(), qPrintable(image.message()));
    QCOMPARE(kb::KindName(image->kind), kind);
    QCOMPARE(image->width, width);
    QCOMPARE(image->height, height);
    // The bytes come through unchanged rather than encoded again, so the hash below can be taken
    // over the input.
    QCOMPARE(image->bytes, bytes);
    // toHex gives lower-case digits; a hash written in capitals would fail here.
    QCOMPARE(image->sha256, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

void TestImages::aLargeFileIsRefusedBeforeItIsRead()
{
    QFile file(dir_->FilePath(QStringLiteral("groot.png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ImageSamples::PaddedPng(12));
    // Closing writes out what QFile still buffers, so the file has its full size when
    // ImageFromFile opens it by name.
    file.close();
    const Result<kb::ImageData> image = kb::ImageFromFile(file.fileName());
    QVERIFY(!image.ok());
    // The full path goes in, but the message quotes only the file name.
    QVERIFY2(image.message().startsWith(QStringLiteral("De afbeelding 'groot.png' is te groot: 12,0 MB")),
             qPrintable(image.message()));
}

void TestImages::tags_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("alt");
    QTest::addColumn<QString>("tag");
    QTest::newRow("screenshot") << ImageSamples::Png(640, 480) << kb::kScreenshotAlt
                                << "<IMG SRC=\"afb/7.png\" WIDTH=640 HEIGHT=480 ALT=\"Schermafdruk\">";
    // The extension follows the kind of image, not the name given: foto.jpeg is still referred to
    // as .jpg.
    QTest::newRow("jpeg file") << ImageSamples::Jpeg(20, 10) << "foto.jpeg"
                               << "<IMG SRC=\"afb/7.jpg\" WIDTH=20 HEIGHT=10 ALT=\"foto.jpeg\">";
    // The widest image that keeps its own size; the next row goes past 1600.
    QTest::newRow("just as wide as the page") << ImageSamples::Png(1600, 10) << "a.png"
                                              << "<IMG SRC=\"afb/7.png\" WIDTH=1600 HEIGHT=10 ALT=\"a.png\">";
    // Width 3200 is halved to 1600, and the height goes along: 999 / 2 = 499.5, rounded to 500.
    QTest::newRow("wider than the page") << ImageSamples::Png(3200, 999) << "a.png"
                                         << "<IMG SRC=\"afb/7.png\" WIDTH=1600 HEIGHT=500 ALT=\"a.png\">";
    // The name stands between double quotes in the tag, so a bare quote would end ALT early; <, >
    // and & are escaped too.
    QTest::newRow("name with quotes") << ImageSamples::Gif() << "\"x\" <&>.gif"
                                      << "<IMG SRC=\"afb/7.gif\" WIDTH=1 HEIGHT=1 ALT=\"&quot;x&quot; &lt;&amp;&gt;.gif\">";
}

void TestImages::tags()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, alt);
    QFETCH(QString, tag);
    QCOMPARE(kb::ImageTag(7, Image(bytes), alt), tag);
}

void TestImages::references_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("ids");
    QTest::newRow("none") << "<IMG SRC=\"/images/lightball.gif\">" << QVector<int>{};
    QTest::newRow("one") << "a <IMG SRC=\"afb/3.png\" WIDTH=1 HEIGHT=1> b" << QVector<int>{3};
    // The order is that of first appearance, not of size: 9 comes before 2, and the second 9 is
    // dropped although its quotes differ. Single quotes, double quotes and none are all read.
    QTest::newRow("in order, once each")
        << "<img src='afb/9.jpg'><IMG SRC=afb/2.gif><IMG SRC=\"afb/9.jpg\">" << QVector<int>{9, 2};
    QTest::newRow("only SRC counts") << "<A HREF=\"afb/4.png\">afb/5.png</A>" << QVector<int>{};
    QTest::newRow("another extension") << "<IMG SRC=\"afb/4.bmp\">" << QVector<int>{};
    // The whole SRC value has to match, so neither something before afb/ nor something after the
    // extension is let through.
    QTest::newRow("another folder") << "<IMG SRC=\"xafb/4.png\"><IMG SRC=\"afb/4.png.old\">" << QVector<int>{};
    // A line break inside the tag, spaces around the equals sign and a capital extension do not
    // hide the reference.
    QTest::newRow("spaces around =") << "<IMG\r\nSRC = \"afb/12.PNG\">" << QVector<int>{12};
}

void TestImages::references()
{
    QFETCH(QString, text);
    QFETCH(QVector<int>, ids);
    QCOMPARE(kb::ImageRefs(text), ids);
}

void TestImages::renumberingTouchesOnlyThatImage()
{
    // Four places to tell apart: two references to 3 that must change, the same name as plain
    // text, and 33, which a simple replacement of digits would spoil. Each reference keeps its own
    // quotes.
    const QString text = QStringLiteral("<IMG SRC=\"afb/3.png\"> afb/3.png <IMG SRC=\"afb/33.png\"><IMG SRC='afb/3.png'>");
    QCOMPARE(kb::RenumberImage(text, 3, 41),
             QStringLiteral("<IMG SRC=\"afb/41.png\"> afb/3.png <IMG SRC=\"afb/33.png\"><IMG SRC='afb/41.png'>"));
}

void TestImages::anUnsavedPasteLeavesNoRow()
{
    const int id = pending_.Add(*db_, Image(ImageSamples::Png(8, 8)));
    // The number is given out at once, before there is a row, so that the tag can be put into the
    // text.
    QCOMPARE(id, 1);
    QVERIFY(pending_.Find(id));
    QCOMPARE(Rows(), 0);
    // A save of texts that no longer show it stores no image either.
    QVERIFY(Save(QStringLiteral("e"), QStringLiteral("zonder plaatje")).stored);
    QCOMPARE(Rows(), 0);
}

void TestImages::theSaveStoresWhatTheTextsShow()
{
    const kb::ImageData png = Image(ImageSamples::Png(8, 8));
    const kb::ImageData gif = Image(ImageSamples::Gif());
    const int first = pending_.Add(*db_, png);
    const int second = pending_.Add(*db_, gif);
    // The second number skips the first although neither is in the database yet, so waiting images
    // count as taken.
    QCOMPARE(second, first + 1);
    const QString elaboration = kb::ImageTag(first, png, kb::kScreenshotAlt);
    const QString solution = QStringLiteral("Zie ") + kb::ImageTag(second, gif, QStringLiteral("a.gif"));
    const kb::SaveOutcome outcome = Save(elaboration, solution);
    QVERIFY(outcome.stored);
    // Both numbers were still free at the save, so the texts come back as they went in;
    // aNumberTakenMeanwhileIsRenumbered shows the other case.
    QCOMPARE(outcome.elaboration, elaboration);
    QCOMPARE(outcome.solution, solution);
    QCOMPARE(Rows(), 2);
    const std::optional<kb::StoredImage> stored = kb::ReadImage(*db_, second);
    QVERIFY(stored);
    QCOMPARE(stored->bytes, gif.bytes);
    QCOMPARE(stored->kind, kb::ImageKind::Gif);
    // Reads the columns directly, so that the stored row itself is checked and not only what
    // ReadImage makes of it.
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT Sha256 FROM Afbeelding WHERE AfbeeldingID = ?"), {first}).toString(),
             png.sha256);
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT Breedte FROM Afbeelding WHERE AfbeeldingID = ?"), {first}).toInt(), 8);
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT Soort FROM Afbeelding WHERE AfbeeldingID = ?"), {first}).toString(),
             QStringLiteral("png"));
    // The first image is shown only in the elaboration and the second only in the solution, so
    // both texts have to be searched.
    QCOMPARE(kb::ImagesInProblems(*db_), (QSet<int>{first, second}));
}

void TestImages::theSameBytesAreOneImage()
{
    const kb::ImageData png = Image(ImageSamples::Png(8, 8));
    const int id = pending_.Add(*db_, png);
    QCOMPARE(pending_.Add(*db_, png), id);
    const QString tag = kb::ImageTag(id, png, kb::kScreenshotAlt);
    // Three tags for one number across the two texts must still give one row.
    QVERIFY(Save(tag, tag + tag).stored);
    QCOMPARE(Rows(), 1);
    // Pasted again in a later session: the stored row.
    kb::PendingImages later;
    // This object has not seen the bytes before, so the number can only come from the stored row.
    QCOMPARE(later.Add(*db_, png), id);
    QVERIFY(kb::SaveProblem(*db_, {QStringLiteral("Word"), QStringLiteral("Nog een"), tag, QString()}, QString(),
                            QDate::currentDate(), nullptr, &later)
                .stored);
    QCOMPARE(Rows(), 1);
}

void TestImages::aRefusedSaveStoresNoImage()
{
    const int shown = AddProblem(*db_, 1, QStringLiteral("Scherm"), QStringLiteral("oud"), QStringLiteral("oud"));
    const kb::LoadedProblem loaded{shown, QStringLiteral("Scherm"), QStringLiteral("oud"), QStringLiteral("oud")};
    // Changes the solution after it was loaded: loaded still says 'oud', so the save has to see
    // the difference and refuse.
    db_->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = 'van een ander' WHERE ProbleemID = ?"), {shown});
    const kb::ImageData png = Image(ImageSamples::Png(8, 8));
    const int id = pending_.Add(*db_, png);
    const kb::SaveOutcome outcome =
        Save(QStringLiteral("e"), kb::ImageTag(id, png, kb::kScreenshotAlt), QString::number(shown), &loaded);
    QCOMPARE(outcome.conflict, kb::SaveConflict::ChangedMeanwhile);
    // The text shows a waiting image, yet no row is left: images go in together with the texts or
    // not at all.
    QCOMPARE(Rows(), 0);
}

void TestImages::aNumberTakenMeanwhileIsRenumbered()
{
    // The third argument sets the two 8 x 8 pictures apart; equal bytes would count as one image
    // and no number would clash.
    const kb::ImageData mine = Image(ImageSamples::Png(8, 8, 1));
    const kb::ImageData other = Image(ImageSamples::Png(8, 8, 2));
    const int waiting = pending_.Add(*db_, mine);
    const int next = pending_.Add(*db_, Image(ImageSamples::Gif()));
    {
        // Another copy of the program stores an image of its own under the same number.
        auto copy = dir_->Open();
        copy->BeginTrans();
        QCOMPARE(kb::StoreImage(*copy, other, waiting), waiting);
        // Committed before the save below, so that db_ sees the number as taken.
        copy->CommitTrans();
    }
    const QString tag = kb::ImageTag(waiting, mine, kb::kScreenshotAlt);
    const kb::SaveOutcome outcome = Save(tag, QString());
    QVERIFY(outcome.stored);
    // Past the waiting GIF's number, which another tag of the texts could show.
    const int storedAs = next + 1;
    QCOMPARE(outcome.elaboration, kb::ImageTag(storedAs, mine, kb::kScreenshotAlt));
    QCOMPARE(kb::ReadImage(*db_, storedAs)->bytes, mine.bytes);
    QCOMPARE(kb::ReadImage(*db_, waiting)->bytes, other.bytes);
    // The text in the database must carry the new number as well; with the old one the problem
    // would show the other copy's picture.
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT Uitwerking FROM Probleem")).toString(), outcome.elaboration);
}

void TestImages::anImageRemovedMeanwhileIsStoredAgain()
{
    const kb::ImageData png = Image(ImageSamples::Png(8, 8));
    const int id = pending_.Add(*db_, png);
    const QString tag = kb::ImageTag(id, png, kb::kScreenshotAlt);
    QVERIFY(Save(tag, QString()).stored);
    // A run retired it when its tag was gone for a while; the text put back brings it back.
    kb::DeleteImage(*db_, id);
    // pending_ still holds the bytes after the first save, so the row can return under the number
    // the tag already has.
    QVERIFY(Save(tag, QString()).stored);
    QCOMPARE(kb::ReadImage(*db_, id)->bytes, png.bytes);

    // Pasted in another session while stored, retired before that session saves.
    kb::PendingImages later;
    QCOMPARE(later.Add(*db_, png), id);
    // The number came from a stored row that is now gone, so the save below works only if Add kept
    // the bytes as well.
    kb::DeleteImage(*db_, id);
    QVERIFY(kb::SaveProblem(*db_, {QStringLiteral("Word"), QStringLiteral("Later"), tag, QString()}, QString(),
                            QDate::currentDate(), nullptr, &later)
                .stored);
    QCOMPARE(kb::ReadImage(*db_, id)->bytes, png.bytes);
}

void TestImages::searchIgnoresTheTags()
{
    const kb::ImageData png = Image(ImageSamples::Png(8, 8));
    const int id = pending_.Add(*db_, png);
    QVERIFY(Save(QStringLiteral("Menu ") + kb::ImageTag(id, png, kb::kScreenshotAlt), QStringLiteral("Klik")).stored);
    // Shows that the problem is found by its real text; without this hit the zeros below would
    // prove nothing.
    QCOMPARE(kb::SearchProblems(*db_, QStringLiteral("menu")).size(), 1);
    // These words occur only inside the tag: its ALT text, folder, extension and element name.
    for (const QString &word : {QStringLiteral("Schermafdruk"), QStringLiteral("afb"), QStringLiteral("png"), QStringLiteral("IMG")})
        QCOMPARE(kb::SearchProblems(*db_, word).size(), 0);
}

QTEST_GUILESS_MAIN(TestImages)
#include "tst_images.moc"
