#pragma once
// The program's utility class: the log file and pause of ClassAlgemeenCore, with the
// error report, the development notice, the user check and usage log, and the window
// operations.
#include "util/AlgemeenError.h"
#include "util/ClassAlgemeenCore.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QScreen;
class QWidget;
class SingleCopy;
namespace dao {
class Database;
class Recordset;
}

class ClassAlgemeen : public ClassAlgemeenCore {
public:
    // The log is programDir/<programFileName>.LOG.
    ClassAlgemeen(const QString &programDir, const QString &programFileName);
    ~ClassAlgemeen() override;

    // The open knowledge base that the usage log lives in; not owned. The main window sets
    // it once it has opened the database; nullptr (the start) makes User_Loggen report.
    void SetDatabase(dao::Database *dbHelp);

    // Shown when a function is not ready yet: "In ontwikkeling: " + wat.
    void NogNietKlaar(const QString &wat);

    // Paints the client area of frmIn in 256 bands from black (top) to full red (1),
    // green (2) or blue (3); any other iColor only sets the drawing state. The drawing
    // stays on the window and is repainted from its backing image. Throws AlgemeenError
    // for a null window.
    void GradientForm(QWidget *frmIn, qint16 iColor);

    // Refuses to go on without a network login name: with NovellName empty, tells the user
    // so and closes the active window.
    void User_Check();
    // Records a start (inout true: a new row in the table named rs, lngLogID its id) or an
    // end (inout false: the end time of row lngLogID) of this use of the program, with a
    // log record. rs must name a table of dbHelp; every failure goes to Errhandling.
    void User_Loggen(bool inout, const QString &rs);

    // Reports the failure being handled: a warning box "Error: <number>\r<message>" titled
    // waar, the log record ">>>FOUT: <number>\r<message> in module <waar>", then closes the
    // active window (when there is none, nothing more happens).
    void Errhandling(const QString &waar, qint32 number, const QString &message);
    void Errhandling(const QString &waar, const AlgemeenError &error);

    // Whether Path can be opened for reading as a file (false for a directory).
    bool FileExists(const QString &Path);

    // The print set-up dialog of the active window's CommonDialog1; sets blnCancelPrint
    // when the user cancels it. Any other failure is ignored.
    void Kies_Printer();

    // Selects the whole text of the control that has the focus; does nothing for others.
    void SetSelected();

    // When another copy of this program runs for this user: tells the user, brings the other
    // copy's window forward, types "%" and Enter into it, and ends this copy at once without
    // closing any window. Otherwise returns at once and from then on lets later copies find
    // this one. Throws AlgemeenError when this copy has no active window or the other copy
    // has no window bearing the program's title.
    void CheckSoftware();

    // Puts the active window into (true) or out of (false) the layer of windows that stay
    // above all others, keeping its place and size, and activates it. Throws AlgemeenError
    // without an active window or with a place or size beyond 16 bits of pixels.
    void StayOnTop(bool fOnTop);

    // source without its leftmost ampersand; the empty text when it holds none.
    static QString Verwijder(const QString &source);

    // Centres X on vParent (a window, or the screen when it is the screen or not given) a
    // little above the middle, and shows it: modally when |vShowMode| rounds to an odd
    // number, otherwise without blocking. The busy pointer shows meanwhile. Throws
    // AlgemeenError for a null window or a show mode that is not a finite number in range.
    using WindowOrScreen = std::variant<std::monostate, QWidget *, QScreen *>;
    void CenterForm(QWidget *X, const WindowOrScreen &vParent = {}, std::optional<double> vShowMode = std::nullopt);

    // Whether a window of this name (object name, exact letter case) is open.
    static bool IsLoaded(const QString &frmName);

    // How long CheckSoftware waits for the other copy to answer.
    int otherCopyTimeoutMs = 5000;

    // --- for tests: runs just before a second copy ends itself in CheckSoftware ---
    static void SetBeforeCopyEndsForTesting(std::function<void()> hook);

private:
    void CloseActiveWindow(QWidget *activeBeforeBox);

    dao::Database *dbHelp_ = nullptr;
    std::unique_ptr<dao::Recordset> rsLog_;
    std::unique_ptr<SingleCopy> singleCopy_;
};
