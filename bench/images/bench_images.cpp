// Images of the site: a knowledge base with 1,000 images of about 200 KB (fixed seed), a
// full run published to a loopback pyftpdlib server, then a run after one problem got two
// new images; the files written and sent by each run, the time beside copying the same
// bytes, and the peak memory of each phase (reset between phases). Then the preview of a
// page with 5 images: the time from a keystroke to the page shown again.
#include "app/preview/PreviewBrowser.h"
#include "app/preview/frmVoorbeeld.h"
#include "kb/ImageStore.h"
#include "kb/KnowledgeBase.h"
#include "kb/ProblemStore.h"
#include "kb/Schema.h"
#include "publish/modHelpQEN.h"
#include "site/GenerateWebSite.h"
#include "tests/publish/PyFtpServer.h"
#include "util/ClassAlgemeenCore.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// The fill makes kImages / kPerProblem problems, here 1000 / 5 = 200. Keep the division exact, or
// fewer images are stored than the printed lines claim.
constexpr int kImages = 1000;
constexpr int kPerProblem = 5;

// Keeps the last warning so that Run can print it when generation fails. AskPassword gives no
// answer, so a run relies on the password stored in Instellingen.
class QuietFeedback : public Feedback {
public:
    void ShowStatus(const QString &) override {}
    void ShowWarning(const QString &, const QString &text) override { warning = text; }
    void SetBusy(bool) override {}
    std::optional<QString> AskPassword(const QString &) override { return std::nullopt; }
    QString warning;
};

// The peak since the last reset, in MiB (Linux: /proc/self/status VmHWM).
double PeakMib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    // The line holds a label, padding, a number in kB and the unit. Cutting the six characters of
    // the label and trimming leaves the number first: 204800 kB becomes 200 MiB. Without such a
    // line the result is 0.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Writing 5 to clear_refs sets the peak back to the memory resident now, not to zero, so each
// phase's peak includes what the process still holds from before. If the file cannot be opened,
// the earlier peak stays in force.
void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A PNG of about 200 KB that no other seed gives: noise does not compress.
QByteArray NoisePng(QRandomGenerator &random)
{
    // 256 x 256 pixels of 3 bytes are 196,608 bytes, the intended 200 KB. A line takes 768 bytes,
    // a multiple of four, so it has no padding. The generator is passed by reference and moves on,
    // which makes every image of a run different.
    QImage image(256, 256, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.bytesPerLine(); ++x)
            line[x] = uchar(random.bounded(256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 0 asks for the strongest PNG compression, yet random bytes keep about their full
    // size.
    image.save(&buffer, "PNG", 0);
    return bytes;
}

struct RunFigures {
    double seconds = 0;
    int imagesWritten = 0;
    int imagesSent = 0;
    qint64 imageBytes = 0;
    double peakMib = 0;
};

// Times one published run and counts its images from two sides: the names the run lists as upload
// files, and the STOR commands the server received. The caller must clear the transcript first, or
// uploads of an earlier run count again. A failed run is reported on stderr and still returns its
// figures.
RunFigures Run(dao::Database &db, modHelpQEN &publisher, const PyFtpServer &server)
{
    RunValues values;
    QuietFeedback feedback;
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    if (!GenerateWebSite(db, values, feedback, &publisher))
        std::fprintf(stderr, "run failed: %s %s\n", qPrintable(feedback.warning), qPrintable(publisher.LastMessage()));
    RunFigures figures;
    // Time and peak are taken before the counting below, so that reading the transcript and file
    // sizes adds to neither.
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.peakMib = PeakMib();
    for (const QString &name : values.astrUploadFiles)
        if (name.startsWith(QLatin1String("afb/"))) {
            ++figures.imagesWritten;
            // The size is that of the file under the server's root, so an image that never arrived
            // adds 0 bytes.
            figures.imageBytes += QFileInfo(server.Root() + QLatin1Char('/') + name).size();
        }
    for (const QString &line : server.Transcript())
        if (line.startsWith(QLatin1String("STOR afb/")))
            ++figures.imagesSent;
    return figures;
}

}  // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when Qt chooses its platform
    // plugin; the bench then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString htmlDir = dir.filePath(QStringLiteral("site"));
    QDir().mkpath(htmlDir);
    PyFtpServer server(QStringLiteral("web"), QStringLiteral("geheim"));
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "pyftpdlib: %s\n", qPrintable(error));
        return 1;
    }

    const QString path = dir.filePath(QString::fromLatin1(kb::kDatabaseFileName));
    kb::CreateEmptyKnowledgeBase(path);
    auto db = dao::Database::OpenDatabase(path);
    kb::EnsureAllAdditions(*db);
    QRandomGenerator random(17);
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    qint64 stored = 0;
    // One transaction around the whole fill avoids a separate commit for each of the 1,000 images
    // and 200 problems.
    db->BeginTrans();
    db->Execute(QStringLiteral("INSERT INTO Applicatie (ApplicatieNaam, ApplicatieDatum) VALUES ('Kantoor', '2020-01-01')"));
    for (int p = 0; p < kImages / kPerProblem; ++p) {
        QString text = QStringLiteral("Zo ziet het scherm eruit:\r\n");
        for (int i = 0; i < kPerProblem; ++i) {
            const Result<kb::ImageData> image = kb::ImageFromBytes(NoisePng(random), QString());
            const int id = kb::StoreImage(*db, *image, 0);
            stored += image->bytes.size();
            // The tag carries the id that StoreImage returned, so the image has to be stored
            // before the problem's text can refer to it.
            text += kb::ImageTag(id, *image, kb::kScreenshotAlt) + QStringLiteral("<BR>\r\n");
        }
        db->Execute(QStringLiteral("INSERT INTO Probleem (ApplicatieID, Probleem, Uitwerking, Oplossing, Datum)"
                                   " VALUES (1, ?, ?, 'Herstart.', '2024-05-17')"),
                    {QStringLiteral("Probleem %1").arg(p + 1), text});
    }
    // The settings point the run at htmlDir and at the loopback server. Verwerking lies well
    // before the problems' date of 2024-05-17.
    db->Execute(QStringLiteral("INSERT INTO Instellingen (htmldirectory, ftpdirectory, ftp, host, wachtwoord, usernaam,"
                               " Verwerking, paginaheader, paginafooter, indexheader, indexfooter)"
                               " VALUES (?, '/', 1, ?, 'geheim', 'web', '2000-01-01', '<html><body><table>', '</table>',"
                               " '<html><body><table>', '</table>')"),
                {htmlDir, server.HostSetting()});
    db->CommitTrans();
    std::printf("fill: %d images, %.1f MB, average %.0f KB, %.1f s, peak %.0f MiB\n", kImages, stored / 1e6,
                stored / 1e3 / kImages, timer.nsecsElapsed() / 1e9, PeakMib());

    // The baseline: the same bytes copied to a directory, one file each.
    {
        const QString copy = dir.filePath(QStringLiteral("copy"));
        QDir().mkpath(copy);
        QElapsedTimer copyTimer;
        copyTimer.start();
        // The images are read from the database inside the timed part, so the baseline covers
        // reading as well as writing.
        auto rs = db->OpenRecordset(QStringLiteral("SELECT AfbeeldingID, Gegevens FROM Afbeelding"));
        for (; !rs->Eof(); rs->MoveNext()) {
            QFile out(copy + QStringLiteral("/%1.png").arg(rs->Value(0).toInt()));
            out.open(QIODevice::WriteOnly);
            out.write(rs->Value(1).toByteArray());
        }
        rs->Close();
        std::printf("baseline: reading and copying the %d images to a directory: %.2f s\n", kImages,
                    copyTimer.nsecsElapsed() / 1e9);
    }

    ClassAlgemeenCore objAlgemeen(dir.path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    server.ClearTranscript();
    const RunFigures full = Run(*db, publisher, server);
    std::printf("full run, published: %d images written, %d sent (%.1f MB), %.1f s, %.1f MB/s, peak %.0f MiB\n",
                full.imagesWritten, full.imagesSent, full.imageBytes / 1e6, full.seconds,
                full.imageBytes / 1e6 / full.seconds, full.peakMib);

    // One problem gets two new images, saved as the main window saves them.
    kb::PendingImages pending;
    QString text = QStringLiteral("Nieuw:");
    // The same generator continues here, so these two images differ from those of the fill.
    for (int i = 0; i < 2; ++i) {
        const Result<kb::ImageData> image = kb::ImageFromBytes(NoisePng(random), QString());
        text += kb::ImageTag(pending.Add(*db, *image), *image, kb::kScreenshotAlt);
    }
    // The new text replaces the old elaboration of problem 1 and with it the tags of its five
    // images, which is why the next figures also count DELE commands for afb/. The pending images
    // are handed to the save together with the text that names them.
    kb::SaveProblem(*db, {QStringLiteral("Kantoor"), QStringLiteral("Probleem 1"), text, QStringLiteral("Herstart.")},
                    QStringLiteral("1"), QDate::currentDate(), nullptr, &pending);
    // Yesterday lies before the date just given to problem 1, while the other problems keep
    // 2024-05-17.
    db->Execute(QStringLiteral("UPDATE Instellingen SET Verwerking = ?"), {QDate::currentDate().addDays(-1).toString(Qt::ISODate)});
    server.ClearTranscript();
    const RunFigures one = Run(*db, publisher, server);
    std::printf("run after one problem changed: %d images written, %d sent, %d deleted on the server, %.2f s, peak %.0f MiB\n",
                one.imagesWritten, one.imagesSent,
                int(server.Transcript().filter(QStringLiteral("DELE afb/")).size()), one.seconds, one.peakMib);

    // The preview of a page with 5 images, laid out anew for one keystroke.
    QWidget owner;
    owner.resize(800, 600);
    // The elaboration is filled in below from problem 2, which the change above left alone and
    // which therefore still has its five images.
    PreviewTexts texts{QStringLiteral("Kantoor"), QStringLiteral("Probleem 2"), QString(), QStringLiteral("Herstart.")};
    {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Uitwerking FROM Probleem WHERE ProbleemID = 2"));
        texts.elaboration = rs->Value(0).toString();
        rs->Close();
    }
    kb::PendingImages none;
    // The preview fetches the texts through a callback that refers to the local variable, so a
    // change to texts is seen at the next Render. owner, texts, db and none are declared before
    // preview and so outlive it.
    frmVoorbeeld preview(owner, {[&texts] { return texts; }, [&db]() -> dao::Database & { return *db; }, &none});
    preview.show();
    QVector<double> times;
    for (int i = 0; i < 50; ++i) {
        texts.elaboration += QLatin1Char('x');
        QElapsedTimer keystroke;
        keystroke.start();
        // Render is called directly, so the typing pause is not part of the times and is printed
        // separately. processEvents stays inside the timed part to include the events Render
        // leaves queued, such as repaints.
        preview.Render();
        QCoreApplication::processEvents();
        times << keystroke.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    std::printf("preview, page with %d images: keystroke to page shown %.1f ms median, %.1f ms worst of 50,"
                " after the typing pause of %d ms\n",
                kPerProblem, times.at(times.size() / 2), times.last(), frmVoorbeeld::kPauseMs);
    return 0;
}
