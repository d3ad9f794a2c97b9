// Images in the main window under a real X server: a screenshot put on the clipboard by
// another program (xclip) and pasted with Ctrl+V becomes a row, a tag, a file of the site
// and a file on a real FTP server, byte for byte; removing the tag takes it off both.
// Dropped and chosen files, the refusals, and the preview that follows the texts.
#include "app/frmHelpQEN.h"
#include "app/images/ImageActions.h"
#include "app/preview/PreviewBrowser.h"
#include "app/preview/frmVoorbeeld.h"
#include "kb/ImageStore.h"
#include "publish/modHelpQEN.h"
#include "settings/WebsiteSettings.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/XvfbDisplay.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/support/ImageSamples.h"
#include "tests/support/KbRows.h"
#include "tests/support/TempProgramDir.h"
#include "util/MsgBox.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QtTest>

using MainWindowFixture::Control;

namespace {

// Points to a local of main(), which sets it before a test runs; init() asks it whether the X
// server is there.
XvfbDisplay *display = nullptr;
// The same pair goes to the FTP server in init() and into the settings in Open(), so that the
// program's login matches.
const QString kUser = QStringLiteral("web");
const QString kPassword = QStringLiteral("geheim");

// Returns the path so that a call can be used as a value. Returning a QString, it cannot use
// QVERIFY, and a failed or short write ends the program through qFatal. The file is flushed and
// closed on return, so the path can be read at once.
QString WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

}  // namespace

// Runs the main window against a fresh program directory and a live FTP server that init() starts.
// Open() writes the settings, loads the window and fills in an application and a title, leaving a
// new, unsaved problem. A test then inserts an image in a text box, where it waits until
// Command1_2 saves it; Command1_3 publishes to the local site folder or to the server, depending
// on the ftp setting. Messages are gathered with MsgBox::TakeShown(), which also empties the list
// for the next check.
class TestImagePaste : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pastedScreenshotReachesTheServer();
    void filesAreInsertedOrRefused_data();
    void filesAreInsertedOrRefused();
    void previewShowsThePageAsTyped();
    void aNumberTakenMeanwhileShowsInTheBox();
    void previewShowsTheModernForm();

private:
    void Open(const QVariant &ftp);
    // click() fires the button without moving the keyboard focus. That matters for
    // "cmdAfbeelding", which inserts into the text box that had the focus last.
    void Click(const QString &button) { Control<QPushButton>(*window_, button)->click(); }
    // Meant for 2, the elaboration, and 3, the solution; Text1_0 and Text1_1 are line edits.
    QPlainTextEdit *Box(int index) { return Control<QPlainTextEdit>(*window_, QStringLiteral("Text1_%1").arg(index)); }
    // Counts the stored images. A database can be without the Afbeelding table, and that counts as
    // 0 instead of failing the query.
    int Rows()
    {
        auto db = dir_->Open();
        return kb::HasImageTable(*db) ? KbRows::Scalar(*db, QStringLiteral("SELECT count(*) FROM Afbeelding")).toInt() : 0;
    }
    // The folder that Open() creates and stores as htmldirectory.
    QString SitePath(const QString &name) const { return dir_->FilePath(QStringLiteral("site/") + name); }

    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<frmHelpQEN> window_;
    std::unique_ptr<PyFtpServer> server_;
};

void TestImagePaste::init()
{
    // Skips before anything is created, so the pointers stay null in that case.
    if (!display->Ready())
        QSKIP(qPrintable(display->Error()));
    MsgBox::SetAnswering(true);
    dir_ = std::make_unique<TempProgramDir>();
    server_ = std::make_unique<PyFtpServer>(kUser, kPassword);
    QString error;
    QVERIFY2(server_->Start(&error), qPrintable(error));
}

void TestImagePaste::cleanup()
{
    // The window goes first, since it uses both the server and the directory.
    window_.reset();
    server_.reset();
    dir_.reset();
    // Drops messages a test left behind, which would otherwise count in the next one.
    MsgBox::TakeShown();
    MsgBox::SetAnswering(false);
}

// ftp is the value of the setting of that name: false publishes into htmldirectory, true to the
// server. A failed check in here returns from Open() alone, not from the test.
void TestImagePaste::Open(const QVariant &ftp)
{
    QVERIFY(QDir().mkpath(dir_->FilePath(QStringLiteral("site"))));
    {
        auto db = dir_->Open();
        // The host and the login are filled in even when ftp is false, so a test can switch to the
        // server later by updating that one column.
        KbRows::AddSettings(*db, {{QStringLiteral("htmldirectory"), dir_->FilePath(QStringLiteral("site"))},
                                  {QStringLiteral("ftpdirectory"), QStringLiteral("/")},
                                  {QStringLiteral("ftp"), ftp},
                                  {QStringLiteral("host"), server_->HostSetting()},
                                  {QStringLiteral("usernaam"), kUser},
                                  {QStringLiteral("wachtwoord"), kPassword},
                                  {QStringLiteral("Verwerking"), QDate(2000, 1, 1)},
                                  {QStringLiteral("paginaheader"), QStringLiteral("<html><body><table>")},
                                  {QStringLiteral("paginafooter"), QStringLiteral("</table>")},
                                  {QStringLiteral("indexheader"), QStringLiteral("<html><body><table>")},
                                  {QStringLiteral("indexfooter"), QStringLiteral("</table>")}});
    }
    window_ = std::make_unique<frmHelpQEN>(dir_->Path());
    window_->SetDatabaseUrl(dir_->DatabaseUrl());
    QVERIFY(window_->Load());
    // The publisher is built on the window's own ObjAlgemeen(), so the window has to exist first;
    // it then takes ownership of the publisher.
    window_->SetPublisher(std::make_unique<modHelpQEN>(window_->ObjAlgemeen()));
    window_->show();
    window_->activateWindow();
    // Focus and key events need an active window.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // The database starts without problems, so the first save gives id 1, hence "Scherm [1]" and
    // qen1.html further on.
    Control<QLineEdit>(*window_, QStringLiteral("Text1_0"))->setText(QStringLiteral("Word"));
    Control<QLineEdit>(*window_, QStringLiteral("Text1_1"))->setText(QStringLiteral("Scherm"));
}

// Follows one image through its life: pasted, saved, published locally, published to the server,
// and taken off it once no current text refers to it.
void TestImagePaste::pastedScreenshotReachesTheServer()
{
    Open(false);
    const QByteArray png = ImageSamples::Png(320, 200);
    const QString file = WriteFile(dir_->FilePath(QStringLiteral("scherm.png")), png);
    QProcess xclip;
    // With -quiet xclip stays in the foreground, so this process remains the owner of the
    // clipboard and killing it ends the ownership. Without it xclip would fork and live on.
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), file});
    if (!xclip.waitForStarted())
        QSKIP("xclip is not installed (tools/install-deps.sh)");
    // Once xclip owns the clipboard, which an earlier owner may still hold until then.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), png, 20000);

    QPlainTextEdit *solution = Box(3);
    solution->setFocus();
    QTest::keyClicks(solution, QStringLiteral("Zie: "));
    QTest::keyClick(solution, Qt::Key_V, Qt::ControlModifier);
    // Number 1 because no image is stored yet; width and height are those of the sample. A paste
    // has no file name, so the ALT text is the fixed "Schermafdruk".
    const QString tag = QStringLiteral("<IMG SRC=\"afb/1.png\" WIDTH=320 HEIGHT=200 ALT=\"Schermafdruk\">");
    QCOMPARE(solution->toPlainText(), QStringLiteral("Zie: ") + tag);
    QCOMPARE(Rows(), 0);  // not before the save
    // The clipboard's owner is gone before the save, so the window must have its own copy of the
    // bytes by now.
    xclip.kill();
    xclip.waitForFinished();

    Click(QStringLiteral("Command1_2"));
    QCOMPARE(MsgBox::TakeShown().size(), 0);
    QCOMPARE(Rows(), 1);
    {
        auto db = dir_->Open();
        // Compared byte for byte: the screenshot is stored as it came, not encoded again.
        QCOMPARE(kb::ReadImage(*db, 1)->bytes, png);
    }

    // Without publishing the site is htmldirectory.
    Click(QStringLiteral("Command1_3"));
    QCOMPARE(ReadFileBytes(SitePath(QStringLiteral("afb/1.png"))), png);
    QVERIFY(ReadFileBytes(SitePath(QStringLiteral("qen1.html"))).contains(tag.toLatin1()));

    // Published: the server gets it under its folder, made first.
    {
        auto db = dir_->Open();
        // Changes the flag behind the window's back, without a reload; the next publishing run has
        // to pick it up.
        db->Execute(QStringLiteral("UPDATE Instellingen SET ftp = ?"), {true});
    }
    Click(QStringLiteral("Command1_3"));
    QCOMPARE(MsgBox::TakeShown().size(), 0);
    QCOMPARE(ReadFileBytes(server_->Root() + QStringLiteral("/afb/1.png")), png);
    QVERIFY(ReadFileBytes(server_->Root() + QStringLiteral("/qen1.html")).contains(tag.toLatin1()));
    // The server starts without the folder, so it has to be made before the image can be uploaded
    // into it.
    QVERIFY(server_->Transcript().contains(QStringLiteral("MKD afb")));
    // The earlier run left a copy in the local site folder; after publishing to the server it must
    // be gone.
    QVERIFY(!QFile::exists(SitePath(QStringLiteral("afb/1.png"))));

    // The problem shown again, its tag removed and saved: the next run takes the image off the server.
    server_->ClearTranscript();
    Click(QStringLiteral("Command1_0"));
    auto *list = Control<QListWidget>(*window_, QStringLiteral("List1"));
    // Row 0 is the application "Word" here, and row 0 again below is its problem. The same list
    // shows both, so the wait in between keeps the second selection from landing on the
    // application.
    list->setCurrentRow(0);
    QTRY_COMPARE(MainWindowFixture::Entries(*window_), QStringList{QStringLiteral("Scherm [1]")});
    list->setCurrentRow(0);
    QTRY_COMPARE(Control<QLabel>(*window_, QStringLiteral("Label2"))->text(), QStringLiteral("1"));
    solution->setFocus();
    // Typing over the selection removes the tag together with the text around it.
    solution->selectAll();
    QTest::keyClicks(solution, QStringLiteral("Zonder plaatje"));
    Click(QStringLiteral("Command1_2"));
    Click(QStringLiteral("Command1_3"));
    QCOMPARE(MsgBox::TakeShown().size(), 0);
    QVERIFY2(server_->Transcript().contains(QStringLiteral("DELE afb/1.png")), qPrintable(server_->Transcript().join(QLatin1Char('|'))));
    QVERIFY(!QFile::exists(server_->Root() + QStringLiteral("/afb/1.png")));
    // The page itself stays on the server; the image is what goes.
    QVERIFY(QFile::exists(server_->Root() + QStringLiteral("/qen1.html")));
    QCOMPARE(Rows(), 1);  // the history's version of the problem still shows it
}

void TestImagePaste::filesAreInsertedOrRefused_data()
{
    QTest::addColumn<bool>("dropped");  // else chosen with "Afbeelding..."
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("inserted");  // empty when refused
    QTest::addColumn<QString>("refusal");
    // For a file the ALT text is the file name, and the extension in the tag goes with the image
    // format: afb/1.gif here, afb/1.jpg for the next row.
    QTest::newRow("dropped gif") << true << "klein.gif" << ImageSamples::Gif()
                                 << "<IMG SRC=\"afb/1.gif\" WIDTH=1 HEIGHT=1 ALT=\"klein.gif\">" << QString();
    QTest::newRow("chosen jpeg") << false << "foto.jpg" << ImageSamples::Jpeg(40, 30)
                                 << "<IMG SRC=\"afb/1.jpg\" WIDTH=40 HEIGHT=30 ALT=\"foto.jpg\">" << QString();
    // Refused for its size: 12 MB against the limit of 10 MB. The message writes the numbers with
    // a decimal comma.
    QTest::newRow("dropped 12 MB") << true << "groot.png" << ImageSamples::PaddedPng(12) << QString()
                                   << "De afbeelding 'groot.png' is te groot: 12,0 MB, en een afbeelding mag ten hoogste "
                                      "10,0 MB zijn.\nDe afbeelding is niet ingevoegd.";
    QTest::newRow("dropped text file") << true << "notitie.txt" << QByteArray("geen plaatje") << QString()
                                       << "De afbeelding 'notitie.txt' is geen PNG-, JPEG- of GIF-afbeelding.";
    // Just the start of the message, which is why the test compares with startsWith.
    QTest::newRow("chosen damaged png") << false << "kapot.png" << ImageSamples::DamagedPng() << QString()
                                        << "De afbeelding 'kapot.png' is beschadigd";
}

void TestImagePaste::filesAreInsertedOrRefused()
{
    QFETCH(bool, dropped);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, inserted);
    QFETCH(QString, refusal);
    Open(false);
    const QString path = WriteFile(dir_->FilePath(name), bytes);
    QPlainTextEdit *elaboration = Box(2);
    elaboration->setFocus();
    QTest::keyClicks(elaboration, QStringLiteral("Stap 1. "));
    if (dropped) {
        // The events keep a pointer to mime, not a copy. sendEvent() delivers them before it
        // returns, so a local is enough.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        // The drop lands at the text cursor, which is after "Stap 1. ", so the tag is expected
        // behind those words.
        const QPointF at = elaboration->cursorRect().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(elaboration->viewport(), &enter);
        // In a real drag Qt delivers a drop only after an accepted enter. The drop below is sent
        // by hand, so the acceptance needs its own check.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(elaboration->viewport(), &drop);
    } else {
        auto *actions = window_->findChild<ImageActions *>();
        QVERIFY(actions);
        // Stands in for the file dialog, which would wait for a user. The path is captured by
        // value, so the chooser does not depend on this local.
        actions->SetFileChooser([path] { return path; });
        Click(QStringLiteral("cmdAfbeelding"));  // the elaboration had the focus last
    }
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    if (inserted.isEmpty()) {
        // A refusal is one warning, and the text stays exactly as it was typed.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
        QVERIFY2(shown[0].text.startsWith(refusal), qPrintable(shown[0].text));
        QCOMPARE(elaboration->toPlainText(), QStringLiteral("Stap 1. "));
        return;
    }
    QCOMPARE(shown.size(), 0);
    QCOMPARE(elaboration->toPlainText(), QStringLiteral("Stap 1. ") + inserted);
    Click(QStringLiteral("Command1_2"));
    auto db = dir_->Open();
    QCOMPARE(kb::ReadImage(*db, 1)->bytes, bytes);  // a file keeps its bytes
}

// Opens the preview with F3 while nothing has been saved, then checks that it follows the typing
// and scrolls along with the cursor.
void TestImagePaste::previewShowsThePageAsTyped()
{
    Open(false);
    const QString path = WriteFile(dir_->FilePath(QStringLiteral("foto.png")), ImageSamples::Png(60, 40));
    auto *actions = window_->findChild<ImageActions *>();
    actions->SetFileChooser([path] { return path; });
    QPlainTextEdit *solution = Box(3);
    solution->setFocus();
    Click(QStringLiteral("cmdAfbeelding"));

    QTest::keyClick(solution, Qt::Key_F3);
    frmVoorbeeld *preview = window_->findChild<frmVoorbeeld *>();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QCOMPARE(preview->parentWidget(), window_.get());
    // It has the main window as parent and still is a window of its own, not a part laid out
    // inside it.
    QVERIFY(preview->isWindow());
    // Beside the main window, not over it.
    QVERIFY(!preview->frameGeometry().intersects(window_->frameGeometry().adjusted(1, 1, -1, -1)));
    PreviewBrowser *browser = preview->Browser();
    // The waiting image, before any save, and as the page shows it: laid out at its size.
    const QVariant image = browser->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("afb/1.png")));
    QCOMPARE(qvariant_cast<QImage>(image).size(), QSize(60, 40));

    // Made after the preview is up, so it counts renderings caused by the typing below. How many
    // there are is not fixed, hence "at least one".
    QSignalSpy rendered(preview, &frmVoorbeeld::Rendered);
    QTest::keyClicks(Box(2), QStringLiteral("Eerst <STRONG>dit</STRONG>"));
    QTRY_VERIFY(rendered.count() >= 1);
    // The title row, the elaboration, the solution with its image.
    QVERIFY2(browser->toPlainText().contains(QStringLiteral("* Scherm * \nEerst dit\n") + QChar(QChar::ObjectReplacementCharacter)),
             qPrintable(browser->toPlainText()));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Terug naar Word")));
    // The STRONG tag is applied as formatting and does not show up as text.
    QVERIFY(browser->toHtml().contains(QStringLiteral("font-weight")));

    // It scrolls to where the editing is: the end of a long elaboration, then its start.
    QString lines;
    // Eighty lines make the page longer than the browser; the check on maximum() confirms that
    // there is something to scroll.
    for (int i = 1; i <= 80; ++i)
        lines += QStringLiteral("Regel %1<BR>\n").arg(i);
    // Cleared so that the wait below is met by a rendering of the new text and not by an earlier
    // one.
    rendered.clear();
    Box(2)->setPlainText(lines);
    QTRY_VERIFY(rendered.count() >= 1);
    QScrollBar *scroll = browser->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    // textCursor() returns a copy, so a move takes effect only when it is set back.
    QTextCursor cursor = Box(2)->textCursor();
    cursor.movePosition(QTextCursor::End);
    Box(2)->setTextCursor(cursor);
    // Past the middle and not at the very end, because the solution and its image follow the
    // elaboration. With a maximum of 1000, the end of the text must give more than 500 and its
    // start less than 250.
    QTRY_VERIFY(scroll->value() > scroll->maximum() / 2);
    cursor.movePosition(QTextCursor::Start);
    Box(2)->setTextCursor(cursor);
    QTRY_VERIFY(scroll->value() < scroll->maximum() / 4);
}

// The number in a tag is provisional until the save. When another image takes it first, the save
// must give the next free one and rewrite the tag in the box.
void TestImagePaste::aNumberTakenMeanwhileShowsInTheBox()
{
    Open(false);
    const QString path = WriteFile(dir_->FilePath(QStringLiteral("foto.png")), ImageSamples::Png(60, 40));
    auto *actions = window_->findChild<ImageActions *>();
    actions->SetFileChooser([path] { return path; });
    Box(3)->setFocus();
    Click(QStringLiteral("cmdAfbeelding"));
    QCOMPARE(Box(3)->toPlainText(), QStringLiteral("<IMG SRC=\"afb/1.png\" WIDTH=60 HEIGHT=40 ALT=\"foto.png\">"));
    {
        // Another copy of the program stores another image first.
        auto other = dir_->Open();
        // Committed before the save below, so the window meets a number 1 that is already taken.
        other->BeginTrans();
        kb::StoreImage(*other, *kb::ImageFromBytes(ImageSamples::Gif(), QString()), 1);
        other->CommitTrans();
    }
    Click(QStringLiteral("Command1_2"));
    QCOMPARE(MsgBox::TakeShown().size(), 0);
    // The tag went from afb/1.png to afb/2.png without a message; size and ALT text are unchanged.
    QCOMPARE(Box(3)->toPlainText(), QStringLiteral("<IMG SRC=\"afb/2.png\" WIDTH=60 HEIGHT=40 ALT=\"foto.png\">"));
    auto db = dir_->Open();
    QCOMPARE(kb::ReadImage(*db, 2)->bytes, ReadFileBytes(path));
    // The box shows what is stored.
    QCOMPARE(KbRows::Scalar(*db, QStringLiteral("SELECT Oplossing FROM Probleem")).toString(), Box(3)->toPlainText());
}

void TestImagePaste::previewShowsTheModernForm()
{
    {
        // Stored before Open(), so that the settings are in place when the window loads.
        auto db = dir_->Open();
        WebsiteSettings website;
        website.vorm = PageForm::Modern;
        website.titel = QStringLiteral("Helpdesk");
        QVERIFY(StoreWebsiteSettings(*db, website).ok());
    }
    Open(false);
    const QString path = WriteFile(dir_->FilePath(QStringLiteral("foto.png")), ImageSamples::Png(60, 40));
    window_->findChild<ImageActions *>()->SetFileChooser([path] { return path; });
    Box(3)->setFocus();
    Click(QStringLiteral("cmdAfbeelding"));
    // The button opens the same preview as F3 does in the other test.
    Click(QStringLiteral("cmdVoorbeeld"));
    frmVoorbeeld *preview = window_->findChild<frmVoorbeeld *>();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QTextDocument *page = preview->Browser()->document();
    // The modern page with its headings, its style sheet and the image.
    QVERIFY2(page->toPlainText().contains(QStringLiteral("Oplossing")), qPrintable(page->toPlainText()));
    QVERIFY(page->toPlainText().contains(QStringLiteral("Helpdesk")));
    // The preview has to supply the style sheet under the relative name the page uses; an unknown
    // name would give an empty value.
    QVERIFY(!page->resource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("qen.css"))).toString().isEmpty());
    // Nothing was saved in this test, so the image shown is the one still waiting in the window.
    QCOMPARE(qvariant_cast<QImage>(page->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("afb/1.png")))).size(),
             QSize(60, 40));
}

// Written out instead of QTEST_MAIN because the X server must be up before QApplication is
// constructed, which is when Qt connects to the display. Declared first, xvfb is also destroyed
// last, after the application has let go of it.
int main(int argc, char **argv)
{
    XvfbDisplay xvfb;
    display = &xvfb;
    QApplication app(argc, argv);
    TestImagePaste test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imagepaste.moc"
