/*
 * Runs ClassAlgemeen against real widgets and files: painting, centring, keeping on top, selecting
 * text, choosing a printer and looking up windows. Before each test, and each row of a table,
 * init() makes a fresh temporary directory and object; cleanup() removes them and checks that no
 * message box was shown and no busy pointer is left. Some operations take no window and work on
 * the active window or the focused control, so those tests first wait for activation through
 * ShowActive. Failures arrive as AlgemeenError exceptions.
 */
#include "util/ClassAlgemeen.h"
#include "util/CommonDialog.h"
#include "util/FormCanvas.h"
#include "util/MsgBox.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

// The window and form operations of the utility class, on real windows.
class TestWindowOps : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void gradientFormPaintsBands_data();
    void gradientFormPaintsBands();
    void gradientFormDrawingPersists();
    void gradientFormWithOtherColourOnlySetsTheState();
    void fileExists_data();
    void fileExists();
    void kiesPrinter_data();
    void kiesPrinter();
    void setSelectedInTextBoxAndOnButton();
    void stayOnTopKeepsPlaceAndSize();
    void stayOnTopWithoutActiveWindowFails();
    void verwijder_data();
    void verwijder();
    void centerFormOnTheScreenWithoutBlocking_data();
    void centerFormOnTheScreenWithoutBlocking();
    void centerFormOnAWindow();
    void centerFormModally_data();
    void centerFormModally();
    void centerFormFailures();
    void isLoaded();

private:
    // Shows a window and waits until it is the active one.
    static bool ShowActive(QWidget &window);

    // Declared before the object that is given its path, so the directory outlives that object;
    // cleanup() resets them in the same order.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ClassAlgemeen> objAlgemeen_;
};

// Activation is granted by the window system some time after the request, so this waits for it.
// The result is false when the wait runs out, and callers must check it.
bool TestWindowOps::ShowActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

void TestWindowOps::init()
{
    MsgBox::SetAnswering(true);
    dir_ = std::make_unique<QTemporaryDir>();
    objAlgemeen_ = std::make_unique<ClassAlgemeen>(dir_->path(), QStringLiteral("helpqen"));
}

void TestWindowOps::cleanup()
{
    QVERIFY2(MsgBox::TakeShown().isEmpty(), "no operation here shows a box");
    objAlgemeen_.reset();
    dir_.reset();
    MsgBox::SetAnswering(false);
    // Each busy pointer that was set must have been restored, or it would stay for the following
    // tests.
    QVERIFY(!QApplication::overrideCursor());
}

void TestWindowOps::gradientFormPaintsBands_data()
{
    QTest::addColumn<int>("iColor");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRgb>("channel");  // the one component that rises
    QTest::newRow("red") << 1 << 256 << qRgb(1, 0, 0);
    QTest::newRow("green") << 2 << 256 << qRgb(0, 1, 0);
    QTest::newRow("blue") << 3 << 256 << qRgb(0, 0, 1);
    // There are 256 bands at any height, so 1024 rows give 4 rows to a band.
    QTest::newRow("blue, 4-pixel bands") << 3 << 1024 << qRgb(0, 0, 1);
    // 300 rows over 256 bands is about 1.17 each, so some bands get two rows and others one.
    QTest::newRow("red, uneven height") << 1 << 300 << qRgb(1, 0, 0);
}

void TestWindowOps::gradientFormPaintsBands()
{
    QFETCH(int, iColor);
    QFETCH(int, height);
    QFETCH(QRgb, channel);
    QWidget window;
    window.resize(320, height);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    objAlgemeen_->GradientForm(&window, static_cast<qint16>(iColor));

    const QImage image = window.grab().toImage();
    QCOMPARE(image.height(), height);
    // The channel holds 1 in one component and 0 in the others, so multiplying by the band number
    // gives that brightness in one colour: red band 100 is (100, 0, 0).
    auto expected = [&](int i) { return qRgb(qRed(channel) * i, qGreen(channel) * i, qBlue(channel) * i); };
    // The first, last and some inner bands are sampled. At height 1024, band 100 covers rows 400
    // to 403, and 100.5 * 4 picks row 402; at height 300 it picks row 117.
    for (int band : {0, 1, 100, 200, 255}) {
        // The middle row of each band, at the left edge, the middle and the right edge.
        const int y = static_cast<int>((band + 0.5) * height / 256.0);
        // 319 is the last column of the 320. The mask drops the alpha byte, so just the colours
        // are compared.
        for (int x : {0, 160, 319})
            QCOMPARE(image.pixel(x, y) & 0xffffff, expected(band) & 0xffffff);
    }
    QCOMPARE(image.pixel(0, 0) & 0xffffff, 0u);
    QCOMPARE(image.pixel(319, height - 1) & 0xffffff, expected(255) & 0xffffff);
}

void TestWindowOps::gradientFormDrawingPersists()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("&Bewaar"));
    layout->addWidget(button, 0, Qt::AlignBottom | Qt::AlignRight);
    window.resize(200, 256);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    objAlgemeen_->GradientForm(&window, 2);
    const QImage first = window.grab().toImage();

    // Hiding, showing and repainting make the window draw itself again, so the bands must come
    // from something kept and not from one-time painting.
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    QCOMPARE(window.grab().toImage(), first);

    // Growing the window keeps the drawing where it was; the controls stay on top of it.
    window.resize(260, 300);
    // The new size of a shown window may arrive later, so it is polled.
    QTRY_COMPARE(window.size(), QSize(260, 300));
    const QImage grown = window.grab().toImage();
    // At height 256 each band is one row, so row 128 is green 128. Stretched to 300 rows, that row
    // would show about band 109 instead.
    QCOMPARE(grown.pixel(10, 128) & 0xffffff, qRgb(0, 128, 0) & 0xffffff);
    // The compared part leaves out the bottom right corner, where the layout moves the button as
    // the window grows.
    QCOMPARE(grown.copy(0, 0, 100, 200), first.copy(0, 0, 100, 200));
    QVERIFY(button->isVisible());
}

void TestWindowOps::gradientFormWithOtherColourOnlySetsTheState()
{
    QWidget window;
    window.resize(200, 256);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage before = window.grab().toImage();

    // 0 is none of the three colour numbers, so no band is painted, yet the canvas and its
    // settings below must exist.
    objAlgemeen_->GradientForm(&window, 0);

    QCOMPARE(window.grab().toImage(), before);
    const FormCanvas *canvas = FormCanvas::Find(&window);
    QVERIFY(canvas);
    const FormCanvas::DrawSettings &s = canvas->Settings();
    QVERIFY(s.autoRedraw);
    QCOMPARE(s.drawStyle, 6);
    QCOMPARE(s.drawMode, 13);
    QCOMPARE(s.drawWidth, 2);
    QCOMPARE(s.scaleMode, 3);
    QCOMPARE(s.scaleHeight, 512.0);
    // A null window is reported as an exception, even with a valid colour.
    QVERIFY_THROWS_EXCEPTION(AlgemeenError, objAlgemeen_->GradientForm(nullptr, 1));
}

void TestWindowOps::fileExists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("readable file") << "dezizor.mdb" << true;
    QTest::newRow("empty file") << "leeg.txt" << true;
    QTest::newRow("missing file") << "weg.html" << false;
    QTest::newRow("directory") << "html" << false;
    QTest::newRow("under a file") << "dezizor.mdb/x" << false;
    QTest::newRow("empty path") << "" << false;
}

void TestWindowOps::fileExists()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    {
        // The enclosing block closes both files before FileExists looks at them, which also writes
        // out buffered data.
        QFile file(dir_->filePath(QStringLiteral("dezizor.mdb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3");
        QFile empty(dir_->filePath(QStringLiteral("leeg.txt")));
        // Opening for writing is enough to create the file with no bytes in it.
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("html")));
    // Joining an empty name to the directory would give the directory's own path, so the empty
    // case passes an empty string itself.
    const QString path = name.isEmpty() ? QString() : dir_->filePath(name);
    QCOMPARE(objAlgemeen_->FileExists(path), exists);
}

void TestWindowOps::kiesPrinter_data()
{
    QTest::addColumn<bool>("withDialog");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cancelled");
    // The answer column is not read in this row, as no dialog is made to give it to.
    QTest::newRow("no CommonDialog1") << false << 0 << false;
    QTest::newRow("cancelled") << true << int(CommonDialog::Answer::Cancel) << true;
    QTest::newRow("printer chosen") << true << int(CommonDialog::Answer::Accept) << false;
}

void TestWindowOps::kiesPrinter()
{
    QFETCH(bool, withDialog);
    QFETCH(int, answer);
    QFETCH(bool, cancelled);
    QWidget window;
    // A dialog object under another name is not the window's CommonDialog1.
    auto *other = new CommonDialog(&window, QStringLiteral("CommonDialog2"));
    // If the search took this dialog by mistake, its cancel would show in the flag and in its
    // count of showings.
    other->SetAnswerForTesting(CommonDialog::Answer::Cancel);
    CommonDialog *dialog = nullptr;
    if (withDialog) {
        dialog = new CommonDialog(&window);
        dialog->SetAnswerForTesting(static_cast<CommonDialog::Answer>(answer));
    }
    QVERIFY(ShowActive(window));
    // Starts as true, so the rows that expect false show that the call clears it.
    objAlgemeen_->blnCancelPrint = true;

    objAlgemeen_->Kies_Printer();

    QCOMPARE(objAlgemeen_->blnCancelPrint, cancelled);
    QCOMPARE(other->ShownCount(), 0);
    if (dialog) {
        QCOMPARE(dialog->ShownCount(), 1);
        QVERIFY(dialog->LastWasPrintSetup());
        QVERIFY(dialog->CancelError);
        QCOMPARE(dialog->Flags, 0x40);
    }

    // Without an active window nothing is shown and nothing counts as cancelled.
    window.close();
    // The application may learn of the lost activation after close() returns, and the next call
    // depends on it.
    QTRY_VERIFY(!QApplication::activeWindow());
    // Set again because the flag must be cleared even when no window can be found.
    objAlgemeen_->blnCancelPrint = true;
    objAlgemeen_->Kies_Printer();
    QVERIFY(!objAlgemeen_->blnCancelPrint);
    if (dialog)
        QCOMPARE(dialog->ShownCount(), 1);
}

void TestWindowOps::setSelectedInTextBoxAndOnButton()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *text = new QLineEdit(QStringLiteral("abc"));
    auto *button = new QPushButton(QStringLiteral("&Klaar"));
    layout->addWidget(text);
    layout->addWidget(button);
    QVERIFY(ShowActive(window));

    text->setFocus();
    // Puts the cursor inside the text with nothing selected, so the full selection below, starting
    // at 0, is the work of SetSelected.
    text->setCursorPosition(1);
    QVERIFY(!text->hasSelectedText());
    objAlgemeen_->SetSelected();
    QCOMPARE(text->selectedText(), QStringLiteral("abc"));
    QCOMPARE(text->selectionStart(), 0);

    // The old selection is removed so that one made by the second call would be seen. With the
    // focus on a button, the call must change neither the text box nor the caption.
    text->deselect();
    button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button);
    objAlgemeen_->SetSelected();
    QVERIFY(!text->hasSelectedText());
    QCOMPARE(button->text(), QStringLiteral("&Klaar"));
}

void TestWindowOps::stayOnTopKeepsPlaceAndSize()
{
    QWidget window;
    window.setGeometry(120, 90, 300, 200);
    QVERIFY(ShowActive(window));
    // The place is read back after showing, since the window system may not have honoured the one
    // asked for.
    const QRect where = window.geometry();

    objAlgemeen_->StayOnTop(true);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The widget and its native window keep flags of their own, and both must agree.
    QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing the flags of a visible widget hides it in Qt, so this proves that it was shown
    // again.
    QVERIFY(window.isVisible());
    QCOMPARE(window.geometry(), where);
    // The window came back active (it was re-created for the new layer).
    QTRY_COMPARE(QApplication::activeWindow(), &window);

    // This call finds its window as the active one, which is why the test waited for activation
    // just before.
    objAlgemeen_->StayOnTop(false);
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    QCOMPARE(window.geometry(), where);
}

void TestWindowOps::stayOnTopWithoutActiveWindowFails()
{
    QVERIFY(!QApplication::activeWindow());
    try {
        objAlgemeen_->StayOnTop(true);
        // Reached if nothing was thrown. QFAIL records the failure and returns from the test; it
        // throws nothing that the catch could take.
        QFAIL("no failure without an active window");
    } catch (const AlgemeenError &error) {
        QCOMPARE(error.Number(), qint32(AlgemeenError::NoObject));
    }
}

void TestWindowOps::verwijder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("result");
    QTest::newRow("leading") << "&Bewaar" << "Bewaar";
    QTest::newRow("middle") << "Be&waar" << "Bewaar";
    QTest::newRow("trailing") << "Klaar&" << "Klaar";
    // One mark goes, not both, so a doubled one leaves a single one behind.
    QTest::newRow("doubled") << "&&" << "&";
    QTest::newRow("two: the leftmost goes") << "&Zoek && vind" << "Zoek && vind";
    // Without a mark the result is empty and not the unchanged text, so a caller cannot use it
    // directly as a caption that may lack one.
    QTest::newRow("none: empty") << "Bewaar" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only one") << "&" << "";
}

void TestWindowOps::verwijder()
{
    QFETCH(QString, source);
    QFETCH(QString, result);
    QCOMPARE(ClassAlgemeen::Verwijder(source), result);
}

void TestWindowOps::centerFormOnTheScreenWithoutBlocking_data()
{
    QTest::addColumn<bool>("withMode");
    QTest::addColumn<double>("mode");
    QTest::addColumn<bool>("givenScreen");
    QTest::newRow("no optional arguments") << false << 0.0 << false;
    QTest::newRow("the screen, mode -2") << true << -2.0 << true;
    // 2.5 lies halfway and goes to the even 2, which does not block. Rounded up to 3 it would be
    // modal, as the modal table shows, and the test would wait on a window that nothing closes.
    QTest::newRow("mode 2.5 rounds to 2") << true << 2.5 << false;
}

void TestWindowOps::centerFormOnTheScreenWithoutBlocking()
{
    QFETCH(bool, withMode);
    QFETCH(double, mode);
    QFETCH(bool, givenScreen);
    QWidget X;
    X.resize(200, 100);
    QScreen *screen = QGuiApplication::primaryScreen();
    // An empty value means that no parent was given; both cases must end up on the primary screen.
    const ClassAlgemeen::WindowOrScreen parent =
        givenScreen ? ClassAlgemeen::WindowOrScreen(screen) : ClassAlgemeen::WindowOrScreen();

    objAlgemeen_->CenterForm(&X, parent, withMode ? std::optional<double>(mode) : std::nullopt);

    QVERIFY(X.isVisible());
    QVERIFY(!X.isModal());
    const QRect s = screen->geometry();
    const QRect g = X.frameGeometry();
    QCOMPARE(X.size(), QSize(200, 100));
    // The frame is used and not the client area, so a title bar counts. On a 1280 by 1024 screen
    // an undecorated 200 by 100 window gets left 540, and its middle lies near y 0.85 * 512 = 435.
    QCOMPARE(g.left() + g.width() / 2, s.left() + s.width() / 2);
    // A little above the middle: at 85 % of the half height.
    QVERIFY(qAbs(g.top() + g.height() / 2 - (s.top() + 0.85 * s.height() / 2)) <= 1.0);
}

void TestWindowOps::centerFormOnAWindow()
{
    QWidget parent;
    parent.setGeometry(100, 60, 400, 300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QWidget X;
    X.resize(100, 50);

    objAlgemeen_->CenterForm(&X, &parent);

    const QRect p = parent.frameGeometry();
    const QRect g = X.frameGeometry();
    QVERIFY(X.isVisible());
    // With undecorated windows the parent's centre is x 300, so the left edge is 250. The middle
    // lies near y 60 + 0.85 * 150 = 187.5, and the tolerance of one pixel takes up the rounding.
    QCOMPARE(g.left() + g.width() / 2, p.left() + p.width() / 2);
    QVERIFY(qAbs(g.top() + g.height() / 2 - (p.top() + 0.85 * p.height() / 2)) <= 1.0);
}

namespace {

// Notes how it was shown, then closes itself once the event loop runs again.
template <class Base>
class SelfClosing : public Base {
public:
    // Noted at the moment of showing, because both states are over by the time CenterForm returns.
    bool modalWhenShown = false;
    bool busyWhenShown = false;

protected:
    void showEvent(QShowEvent *event) override
    {
        Base::showEvent(event);
        // The second condition accepts a widget that is modal without saying so through its own
        // flag.
        modalWhenShown = this->isModal() || QApplication::activeModalWidget() == this;
        // overrideCursor() is null while no pointer is set, so it is tested before its shape is
        // read.
        busyWhenShown = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // Queued, so the close runs from the event loop that CenterForm waits in and not in the
        // middle of showing. Without it the modal call would not return.
        QMetaObject::invokeMethod(this, [this] { this->close(); }, Qt::QueuedConnection);
    }
};

}  // namespace

void TestWindowOps::centerFormModally_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<double>("mode");
    QTest::newRow("dialog, mode 3") << true << 3.0;
    QTest::newRow("dialog, mode -1") << true << -1.0;
    QTest::newRow("plain window, mode 1") << false << 1.0;
}

void TestWindowOps::centerFormModally()
{
    QFETCH(bool, dialog);
    QFETCH(double, mode);
    SelfClosing<QDialog> d;
    SelfClosing<QWidget> w;
    // The cast gives both branches one pointer type; the notes are later read from d or w, as a
    // QWidget pointer does not reach them.
    QWidget *X = dialog ? static_cast<QWidget *>(&d) : &w;
    X->resize(120, 80);
    bool modal = false;
    bool busy = false;

    objAlgemeen_->CenterForm(X, {}, mode);

    // The call returned only once X was closed; the pointer stayed busy until then.
    QVERIFY(!X->isVisible());
    modal = dialog ? d.modalWhenShown : w.modalWhenShown;
    busy = dialog ? d.busyWhenShown : w.busyWhenShown;
    QVERIFY(modal);
    QVERIFY(busy);
    QVERIFY(!QApplication::overrideCursor());
}

void TestWindowOps::centerFormFailures()
{
    QWidget X;
    QVERIFY_THROWS_EXCEPTION(AlgemeenError, objAlgemeen_->CenterForm(nullptr));
    // A null window passed as parent is an error, unlike the {} further down, which means no
    // parent. The cast is needed to say which of the two is meant.
    QVERIFY_THROWS_EXCEPTION(AlgemeenError, objAlgemeen_->CenterForm(&X, static_cast<QWidget *>(nullptr)));
    QVERIFY_THROWS_EXCEPTION(AlgemeenError, objAlgemeen_->CenterForm(&X, {}, std::numeric_limits<double>::infinity()));
    // 1e12 is finite but far beyond the 2147483647 that a 32-bit int can hold, so it is refused
    // like infinity.
    QVERIFY_THROWS_EXCEPTION(AlgemeenError, objAlgemeen_->CenterForm(&X, {}, 1e12));
    // The mode and parent are refused before the window is shown.
    QVERIFY(!X.isVisible());
}

void TestWindowOps::isLoaded()
{
    QVERIFY(!ClassAlgemeen::IsLoaded(QStringLiteral("frmLijst")));
    QWidget frmLijst;
    frmLijst.setObjectName(QStringLiteral("frmLijst"));
    QWidget frmHelpQEN;
    frmHelpQEN.setObjectName(QStringLiteral("frmHelpQEN"));
    frmHelpQEN.show();
    QVERIFY(!ClassAlgemeen::IsLoaded(QStringLiteral("frmLijst")));  // made, never shown

    frmLijst.show();
    QVERIFY(ClassAlgemeen::IsLoaded(QStringLiteral("frmLijst")));
    QVERIFY(ClassAlgemeen::IsLoaded(QStringLiteral("frmHelpQEN")));
    // The name must match in case and in full; the next line tries one that lacks its last letter.
    QVERIFY(!ClassAlgemeen::IsLoaded(QStringLiteral("FRMLIJST")));
    QVERIFY(!ClassAlgemeen::IsLoaded(QStringLiteral("frmLijs")));

    // close() hides the window but the object lives on, so being loaded follows the showing and
    // closing and not the lifetime.
    frmLijst.close();
    QVERIFY(!ClassAlgemeen::IsLoaded(QStringLiteral("frmLijst")));
    QVERIFY(ClassAlgemeen::IsLoaded(QStringLiteral("frmHelpQEN")));
}

QTEST_MAIN(TestWindowOps)
#include "tst_windowops.moc"
