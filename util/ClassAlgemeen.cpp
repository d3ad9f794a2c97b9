/*
 * Carries out the window operations and the usage log on top of the core class, mostly on
 * whichever window Qt reports as active. Failures take two routes: the user check and the usage
 * log catch them and pass them to Errhandling, which shows a box, writes the log and closes a
 * window, while several window operations throw AlgemeenError to their caller. The usage log needs
 * SetDatabase first, and its start call leaves in lngLogID the row id that the end call seeks.
 * Once listening, the single-copy object stays with the instance so that later copies can find it.
 */
#include "util/ClassAlgemeen.h"

#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "util/CommonDialog.h"
#include "util/FormCanvas.h"
#include "util/MsgBox.h"
#include "util/SingleCopy.h"
#include "util/EventWait.h"
#include "util/Twips.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QWindow>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// One hook shared by all instances, built on first use and empty until a test sets it, so it is
// tested before being called.
std::function<void()> &BeforeCopyEnds()
{
    static std::function<void()> hook;
    return hook;
}

// The hourglass for all windows while it lives, whatever way the operation ends.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors; a copy would restore twice and pop an override that belongs to
    // someone else.
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

QWidget *ActiveWindowOrThrow()
{
    QWidget *window = QApplication::activeWindow();
    if (!window)
        throw AlgemeenError(AlgemeenError::NoObject, QStringLiteral("Er is geen actief venster."));
    return window;
}

// Halved whole twips with the fraction dropped.
long HalfTwips(double twips)
{
    // Rounding comes before halving: 300.6 becomes 301 and then 150.
    return std::lround(twips) / 2;
}

}  // namespace

ClassAlgemeen::ClassAlgemeen(const QString &programDir, const QString &programFileName)
    : ClassAlgemeenCore(programDir, programFileName)
{
}

// Defined here, where Recordset and SingleCopy are meant to be complete types; the header only
// forward-declares them, and unique_ptr cannot delete an incomplete type.
ClassAlgemeen::~ClassAlgemeen() = default;

void ClassAlgemeen::SetDatabase(dao::Database *dbHelp)
{
    // The recordset was opened on the previous database, so it goes before the pointer changes.
    // The database is not owned: replace the pointer before that database is destroyed.
    rsLog_.reset();
    dbHelp_ = dbHelp;
}

void ClassAlgemeen::SetBeforeCopyEndsForTesting(std::function<void()> hook)
{
    BeforeCopyEnds() = std::move(hook);
}

void ClassAlgemeen::NogNietKlaar(const QString &wat)
{
    MsgBox::Show(QStringLiteral("In ontwikkeling: ") + wat, MsgBox::ProgramTitle(), MsgBox::Icon::Warning);
}

void ClassAlgemeen::GradientForm(QWidget *frmIn, qint16 iColor)
{
    if (!frmIn)
        throw AlgemeenError(AlgemeenError::NoObject, QStringLiteral("Er is geen venster om te beschilderen."));
    FormCanvas *canvas = FormCanvas::Of(frmIn);
    FormCanvas::DrawSettings &settings = canvas->Settings();
    settings.autoRedraw = true;
    settings.drawStyle = 6;   // inside solid
    settings.drawMode = 13;   // copy pen
    settings.drawWidth = 2;
    settings.scaleMode = 3;   // pixels
    // 256 bands of 2 units fill exactly these 512 units, whatever the real height of the window;
    // change the band height and this value together.
    settings.scaleHeight = 512;
    if (iColor < 1 || iColor > 3)
        return;
    // The outer width in twips, counted in pixels, always reaches past the right edge.
    const double width = frmIn->frameGeometry().width() * Twips::TwipsPerPixel(frmIn);
    double y = 0;
    // Band 0 covers 0 to 2 in black and band 255 covers 510 to 512 at full intensity, with just
    // the chosen channel rising.
    for (int i = 0; i < 256; ++i) {
        const QColor colour(iColor == 1 ? i : 0, iColor == 2 ? i : 0, iColor == 3 ? i : 0);
        canvas->FillBox(0, y, width, y + 2, colour);
        y += 2;
    }
}

void ClassAlgemeen::User_Check()
{
    try {
        if (NovellName.isEmpty()) {
            // A QPointer, because the window may be destroyed while the box is up; it then turns
            // null instead of dangling.
            const QPointer<QWidget> active = QApplication::activeWindow();
            MsgBox::Show(QStringLiteral("U moet inloggen op een Novell-netwerk.."), MsgBox::ProgramTitle());
            CloseActiveWindow(active);
        }
    } catch (const std::exception &error) {
        Errhandling(QStringLiteral("user_check Error"), AlgemeenError::From(error));
    }
}

void ClassAlgemeen::User_Loggen(bool inout, const QString &rs)
{
    try {
        if (!dbHelp_)
            throw AlgemeenError(AlgemeenError::NoObject, QStringLiteral("Er is geen database geopend."));
        // Only a table of the database is opened: a name that is not one is never run as a statement.
        const dao::TableInfo *table = dbHelp_->Table(rs);
        if (!table)
            throw AlgemeenError(AlgemeenError::NoSuchTable,
                                QStringLiteral("De tabel '%1' bestaat niet in %2.").arg(rs, dbHelp_->Path()));
        rsLog_ = dbHelp_->OpenRecordset(table->name);
        if (inout) {
            rsLog_->AddNew();
            // Fields are addressed by position, so the column order of the table matters: 0 is
            // read as the row id, 1 takes the login name, 2 the start time and 3 the end time.
            rsLog_->SetValue(1, NovellName);
            rsLog_->SetValue(2, QDateTime::currentDateTime());
            rsLog_->Update();
            // The id is read from the last row, which relies on the new row being the last one in
            // the recordset.
            rsLog_->MoveLast();
            bool ok = false;
            const qlonglong id = rsLog_->Value(0).toLongLong(&ok);
            // Read as 64 bits first, so that 2147483648 is reported as an overflow instead of
            // wrapping to a negative id. lngLogID keeps its old value then.
            if (!ok || id < std::numeric_limits<qint32>::min() || id > std::numeric_limits<qint32>::max())
                throw AlgemeenError(AlgemeenError::Overflow,
                                    QStringLiteral("Het volgnummer in tabel %1 is geen 32-bits getal.").arg(table->name));
            lngLogID = static_cast<qint32>(id);
            WriteLogFile(NovellName + QStringLiteral(" opgestart"));
        } else {
            // Seek searches the current index, so the index is chosen first; the table must have
            // one named LogID. A lngLogID still at its initial 0, with no start recorded, is
            // sought like any other number.
            rsLog_->SetIndex(QStringLiteral("LogID"));
            rsLog_->Seek(QStringLiteral("="), lngLogID);
            if (rsLog_->NoMatch())
                throw AlgemeenError(AlgemeenError::NoCurrentRow,
                                    QStringLiteral("Tabel %1 heeft geen rij met nummer %2.").arg(table->name).arg(lngLogID));
            rsLog_->Edit();
            rsLog_->SetValue(3, QDateTime::currentDateTime());
            rsLog_->Update();
            WriteLogFile(NovellName + QStringLiteral(" afgesloten"));
        }
    } catch (const std::exception &error) {
        Errhandling(QStringLiteral("user_loggen error"), AlgemeenError::From(error));
    }
}

void ClassAlgemeen::Errhandling(const QString &waar, qint32 number, const QString &message)
{
    const QString numberText = QString::number(number);
    const QPointer<QWidget> active = QApplication::activeWindow();
    MsgBox::Show(QStringLiteral("Error: ") + numberText + QLatin1Char('\r') + message, waar, MsgBox::Icon::Warning);
    // Logged before the window is closed, because closing the last window can end a Qt program.
    WriteLogFile(QStringLiteral(">>>FOUT: ") + numberText + QLatin1Char('\r') + message + QStringLiteral(" in module ")
                 + waar);
    CloseActiveWindow(active);
}

void ClassAlgemeen::Errhandling(const QString &waar, const AlgemeenError &error)
{
    Errhandling(waar, error.Number(), error.Message());
}

// A null argument, also the result when the remembered window was destroyed meanwhile, falls back
// to the window active now. The window's own close handling may still refuse.
void ClassAlgemeen::CloseActiveWindow(QWidget *activeBeforeBox)
{
    // The window that was active when the box came up: once the box has gone, the window
    // system may not have handed the activation back yet.
    QWidget *window = activeBeforeBox ? activeBeforeBox : QApplication::activeWindow();
    if (window)
        window->close();
}

bool ClassAlgemeen::FileExists(const QString &Path)
{
    if (Path.isEmpty() || QFileInfo(Path).isDir())
        return false;
    // Opening tests more than presence: a file that exists but may not be read gives false. The
    // QFile closes itself on return.
    QFile file(Path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text);
}

void ClassAlgemeen::Kies_Printer()
{
    // Cleared first, so that a cancel from an earlier call does not linger when this one returns
    // early or fails.
    blnCancelPrint = false;
    try {
        QWidget *window = QApplication::activeWindow();
        if (!window)
            return;
        auto *dialog = window->findChild<CommonDialog *>(QStringLiteral("CommonDialog1"));
        if (!dialog)
            return;
        // Makes cancelling arrive as an AlgemeenError numbered Cancelled, which the first handler
        // below turns into blnCancelPrint. Other numbers leave it false.
        dialog->CancelError = true;
        dialog->Flags = CommonDialog::PrintSetup;
        dialog->ShowPrinter();
    } catch (const AlgemeenError &error) {
        if (error.Number() == AlgemeenError::Cancelled)
            blnCancelPrint = true;
    } catch (const std::exception &) {
        // The dialog could not be shown: nothing chosen, nothing cancelled.
    }
}

void ClassAlgemeen::SetSelected()
{
    // Without a focused control this is null, every cast gives null and nothing happens. A combo
    // box counts only when editable, as otherwise it has no line edit.
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        line->setSelection(0, line->text().size());
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        text->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        plain->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(focus))
        spin->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(focus); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void ClassAlgemeen::CheckSoftware()
{
    // This copy is the one the others find: it would only meet itself.
    if (singleCopy_ && singleCopy_->IsListening())
        return;
    // Looks for a running copy before trying to listen. If none answers but Listen still fails,
    // another copy got there first, and the code below relies on Listen having filled in the
    // connection to it.
    std::unique_ptr<QLocalSocket> other = SingleCopy::ConnectToOther(otherCopyTimeoutMs);
    if (!other) {
        if (!singleCopy_)
            singleCopy_ = std::make_unique<SingleCopy>();
        if (singleCopy_->Listen(otherCopyTimeoutMs, &other))
            return;
        singleCopy_.reset();
    }
    // Kept before the program title is blanked below, since ActivateOther needs it to find the
    // other copy's window.
    const QString title = MsgBox::ProgramTitle();
    MsgBox::Show(QStringLiteral("This program is already running..."), title, MsgBox::Icon::Warning);
    QWidget *active = ActiveWindowOrThrow();
    // Only the other copy still bears the title.
    MsgBox::SetProgramTitle(QString());
    active->setWindowTitle(QString());
    SingleCopy::ActivateOther(*other, title, QStringLiteral("{%}{ENTER}"), otherCopyTimeoutMs);
    // The exit below runs no destructors or atexit handlers and flushes no stdio buffers, so
    // whatever must be finished has to happen by the end of this hook.
    if (BeforeCopyEnds())
        BeforeCopyEnds()();
    // At once: no window is closed, nothing else runs.
    std::_Exit(0);
}

void ClassAlgemeen::StayOnTop(bool fOnTop)
{
    QWidget *window = ActiveWindowOrThrow();
    const double twipsPerPixel = Twips::TwipsPerPixel(window);
    // At least 1, so the division below cannot be by zero.
    const long wholeTwipsPerPixel = std::max(1L, std::lround(twipsPerPixel));
    const QRect frame = window->frameGeometry();
    for (const int pixels : {frame.left(), frame.top(), frame.width(), frame.height()}) {
        // Integer division by the rounded factor: at 15 twips per pixel 1920 stays 1920, but at
        // 7.5 it becomes 14400 / 8 = 1800. The check runs before any flag changes, so a throw
        // leaves the window as it was.
        const long value = std::lround(pixels * twipsPerPixel) / wholeTwipsPerPixel;
        if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
            throw AlgemeenError(AlgemeenError::Overflow,
                                QStringLiteral("De plaats of grootte van het venster past niet in 16 bits."));
    }
    // The flag goes to the shown window as it is: hiding and re-creating it would lose its
    // place on some window systems and its activation.
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, fOnTop);
    const QRect geometry = window->geometry();
    // overrideWindowFlags only updates the widget's own record, so the native window must get the
    // same flags separately. Without a native window, setWindowFlags may hide the widget, hence
    // the restored geometry and the show.
    if (QWindow *handle = window->windowHandle()) {
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
        window->setGeometry(geometry);
        window->show();
    }
    window->raise();
    window->activateWindow();
}

QString ClassAlgemeen::Verwijder(const QString &source)
{
    QString result;
    // Runs from right to left, and each hit rebuilds the result from the untouched source, so the
    // leftmost one wins: "&A&B" gives "&AB" first and "A&B" last.
    for (int i = source.size() - 1; i >= 0; --i)
        if (source.at(i) == QLatin1Char('&'))
            result = source.left(i) + source.mid(i + 1);
    return result;
}

void ClassAlgemeen::CenterForm(QWidget *X, const WindowOrScreen &vParent, std::optional<double> vShowMode)
{
    // Lives until the function returns, so in the modal modes the hourglass lasts as long as the
    // window is open.
    BusyPointer busy;
    if (!X)
        throw AlgemeenError(AlgemeenError::NoObject, QStringLiteral("Er is geen venster om te plaatsen."));
    const double twipsPerPixel = Twips::TwipsPerPixel(X);

    QRect reference;
    if (const auto *parent = std::get_if<QWidget *>(&vParent)) {
        if (!*parent)
            throw AlgemeenError(AlgemeenError::NoObject, QStringLiteral("Er is geen venster om op te centreren."));
        reference = (*parent)->frameGeometry();
    } else {
        QScreen *screen = nullptr;
        if (const auto *given = std::get_if<QScreen *>(&vParent))
            screen = *given;
        // Reached without a parent as well as with a null screen: the window's own screen is
        // preferred, then the primary one.
        if (!screen)
            screen = X->screen() ? X->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            throw AlgemeenError(AlgemeenError::NoObject, QStringLiteral("Er is geen scherm."));
        reference = screen->geometry();
    }

    int showMode = 0;
    if (vShowMode) {
        // In the default rounding mode halves go to the even number: -1 gives 1 and is modal, 2.5
        // gives 2 and is not. NaN and infinity fail the finite test below.
        const double magnitude = std::nearbyint(std::fabs(*vShowMode));
        if (!std::isfinite(magnitude) || magnitude > std::numeric_limits<qint32>::max())
            throw AlgemeenError(AlgemeenError::Overflow, QStringLiteral("De manier van tonen is geen geldig getal."));
        showMode = static_cast<int>(std::fmod(magnitude, 2.0));
    }

    // Load: a window never shown yet takes the size it will show with.
    X->ensurePolished();
    // WA_Resized marks a size that was set explicitly, which adjustSize would overwrite.
    if (!X->isVisible() && !X->testAttribute(Qt::WA_Resized))
        X->adjustSize();
    // A native window knows its frame, where the platform tells it before showing.
    if (X->isWindow())
        X->winId();
    const QSize outer = X->frameGeometry().size();

    // With a reference of 1920 by 1080, a window of 800 by 600 and 15 twips per pixel, left is
    // 14400 - 6000 = 8400 twips or 560 pixels, and top is 0.85 * 8100 - 4500 = 2385 twips or 159
    // pixels, where the exact middle would be 240.
    const long left = HalfTwips(reference.width() * twipsPerPixel) - HalfTwips(outer.width() * twipsPerPixel);
    const double top = 0.85 * HalfTwips(reference.height() * twipsPerPixel) - HalfTwips(outer.height() * twipsPerPixel);
    // Measured from the reference's own corner, so a window parent or a second screen works too.
    X->move(reference.left() + static_cast<int>(std::lround(left / twipsPerPixel)),
            reference.top() + static_cast<int>(std::lround(top / twipsPerPixel)));

    if (showMode == 0) {
        X->show();
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(X)) {
        dialog->exec();
        return;
    }
    // Set before show, because modality does not take effect on a window that is already visible.
    X->setWindowModality(Qt::ApplicationModal);
    X->show();
    // The window may delete itself on closing, so the wait tests the guarded pointer before asking
    // for visibility. Hiding the window ends the wait too.
    const QPointer<QWidget> window(X);
    EventWait::WaitFor([&window] { return !window || !window->isVisible(); }, -1);
}

bool ClassAlgemeen::IsLoaded(const QString &frmName)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    // A window that exists but is hidden does not count; a minimised one does, since Qt still
    // calls it visible.
    for (const QWidget *window : windows)
        if (window->isVisible() && window->objectName() == frmName)
            return true;
    return false;
}
