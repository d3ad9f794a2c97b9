/*
 * Shows the settings in a window of their own, lets the user change and test them, and stores them
 * on Bewaren. ShowFor creates the window and loads it through Form_Load, which copies the record's
 * texts into the boxes; Command1_Click takes them back out for one Store call. The connection test
 * works on what the boxes hold at that moment and runs through a tester that the owner supplies.
 * Closing releases the record at once, while the window itself is deleted afterwards. The layout
 * is worked out again in Form_Resize on each show, resize or change of window state.
 */
#include "settings/frmInstelling.h"

#include "platform/dao/DaoError.h"
#include "settings/SettingsLayout.h"
#include "settings/VerbindingWebsiteBoxes.h"
#include "util/LineEnds.h"
#include "util/MsgBox.h"
#include "util/OwnedWindow.h"
#include "util/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <exception>

namespace {

// Size in twips of the column of fields; the constructor adds the strip for the two groups to the
// width.
constexpr int kDesignWidth = 4590;
constexpr int kDesignHeight = 7650;

// A range test, so the four long texts must stay next to each other in FieldPosition: 7 to 10 are
// long, 0 to 6 are single lines.
bool IsLongText(int index)
{
    return index >= SettingsRecord::kPaginaHeader && index <= SettingsRecord::kIndexFooter;
}

}  // namespace

// A closed window is deleted later and can still be among the owned ones for a while; unloading_
// keeps it from being brought back without its record.
frmInstelling *frmInstelling::OpenWindowOf(QWidget *mainWindow)
{
    for (frmInstelling *f : OwnedWindows<frmInstelling>(mainWindow))
        if (!f->unloading_)
            return f;
    return nullptr;
}

// At most one usable window for each main window: a second request brings the open one forward,
// with whatever was typed in it. A failed load gives a message and nullptr.
frmInstelling *frmInstelling::ShowFor(dao::Database &dbHelp, const QString &programDir, QWidget *mainWindow)
{
    if (frmInstelling *open = OpenWindowOf(mainWindow)) {
        BringForward(open);
        return open;
    }
    auto *window = new frmInstelling(dbHelp, mainWindow);
    try {
        window->Form_Load(programDir);
    } catch (const dao::DaoError &error) {
        // Deleted before the message appears, so that OpenWindowOf cannot find a half-loaded
        // window while the message is up.
        delete window;
        MsgBox::Show(QStringLiteral("De instellingen kunnen niet worden geopend.\n") + error.Message(), QString(),
                     MsgBox::Icon::Warning, mainWindow);
        return nullptr;
    } catch (const std::exception &error) {
        delete window;
        MsgBox::Show(QStringLiteral("De instellingen kunnen niet worden geopend.\n") + QString::fromLocal8Bit(error.what()),
                     QString(), MsgBox::Icon::Warning, mainWindow);
        return nullptr;
    }
    BringForward(window);
    return window;
}

frmInstelling::frmInstelling(dao::Database &dbHelp, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window), dbHelp_(dbHelp), text0TopTwips_(SettingsLayout::kDesignTextTop)
{
    setObjectName(QStringLiteral("frmInstelling"));
    setAttribute(Qt::WA_DeleteOnClose);
    const double tpp = Twips::TwipsPerPixel(this);
    for (int i = 0; i < SettingsRecord::kFieldCount; ++i) {
        Label1[i] = new QLabel(this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
    }
    // Qt's focus order follows the order of creation: first these boxes, then the two groups, then
    // the buttons.
    for (int i = 0; i < SettingsRecord::kFieldCount; ++i) {
        if (IsLongText(i)) {
            auto *box = new QPlainTextEdit(this);
            box->setTabChangesFocus(true);
            Text1[i] = box;
        } else {
            auto *box = new QLineEdit(this);
            if (i == SettingsRecord::kWachtwoord)
                box->setEchoMode(QLineEdit::Password);
            Text1[i] = box;
        }
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        // A starting place only; Form_Resize gives the boxes their real geometry.
        Text1[i]->move(Twips::ToPixels(2040, tpp), Twips::ToPixels(SettingsLayout::kDesignTextTop, tpp));
    }
    Groups = std::make_unique<VerbindingWebsiteBoxes>(this);
    // Stays off until SetConnectionTester brings a tester.
    Groups->cmdTestVerbinding->setEnabled(false);
    connect(Groups->cmdTestVerbinding, &QPushButton::clicked, this, [this] { cmdTestVerbinding_Click(); });
    Command1[0] = new QPushButton(QStringLiteral("&Bewaren"), this);
    Command1[1] = new QPushButton(QStringLiteral("&Annuleer"), this);
    // The index is what Command1_Click decides on: 0 saves and closes, 1 closes only.
    for (int i = 0; i < 2; ++i) {
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[i]->setAutoDefault(false);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    resize(Twips::ToPixels(kDesignWidth + SettingsLayout::kGroupStrip, tpp), Twips::ToPixels(kDesignHeight, tpp));
    // Escape leaves as "&Annuleer" does.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] { Command1_Click(1); }, Qt::WindowShortcut);
}

// Defined here, where VerbindingWebsiteBoxes is a complete type, because deleting Groups needs
// that.
frmInstelling::~frmInstelling() = default;

// An empty tester switches the button off. During a test the button stays off, and
// cmdTestVerbinding_Click looks at the tester again when the test ends.
void frmInstelling::SetConnectionTester(ConnectionTester tester)
{
    tester_ = std::move(tester);
    Groups->cmdTestVerbinding->setEnabled(bool(tester_) && !testing_);
}

// Opening the record or reading it can throw; ShowFor catches that and discards the window.
void frmInstelling::Form_Load(const QString &programDir)
{
    setWindowTitle(QStringLiteral("Instellingen"));
    rsInstellingen = std::make_unique<SettingsRecord>(dbHelp_);
    const QStringList names = rsInstellingen->FieldNames();
    const QStringList texts = rsInstellingen->Texts(programDir);
    for (int i = 0; i < SettingsRecord::kFieldCount; ++i) {
        // value(i) gives an empty text when the list is shorter, where an index would fail. The
        // tooltip keeps the whole name readable.
        Label1[i]->setText(names.value(i));
        Label1[i]->setToolTip(names.value(i));
        SetBoxText(i, texts.value(i));
    }
    // Measures the label texts, so it has to come after they are set.
    FitLabelFont();
    if (const QString problem = rsInstellingen->PasswordProblem(); !problem.isEmpty()) {
        // Position 4 is outside the long texts, so the constructor made it a QLineEdit. The
        // placeholder is visible only as long as the box is empty.
        auto *password = static_cast<QLineEdit *>(Text1[SettingsRecord::kWachtwoord]);
        password->setPlaceholderText(QStringLiteral("kan niet worden geopend"));
        password->setToolTip(problem);
    }

    // A value another program stored that is not one of ours must not keep the window shut:
    // the defaults are shown, and saving replaces it.
    const Result<SettingsRecord::Additions> additions = rsInstellingen->ReadAdditions();
    if (additions) {
        Groups->Show(additions->connection, additions->website);
    } else {
        Groups->Show(ConnectionSettings{}, WebsiteSettings{});
        // The message belongs to the main window, since this one is not on the screen yet.
        MsgBox::Show(additions.message() + QStringLiteral("\nDe standaardwaarden worden getoond; Bewaren vervangt de "
                                                          "opgeslagen waarden."),
                     QString(), MsgBox::Icon::Warning, parentWidget());
    }
}

void frmInstelling::FitLabelFont()
{
    // The boxes start 1000 twips right of the labels and cover what sticks out; the field
    // names must stay readable in fonts wider than the one this layout was drawn for.
    const double tpp = Twips::TwipsPerPixel(this);
    // The 3 pixels keep the longest name clear of its box.
    const int room = Twips::ToPixels(SettingsLayout::kBoxLeft - SettingsLayout::kLabelLeft, tpp) - 3;
    QFont font = this->font();
    const auto widest = [this](const QFont &f) {
        const QFontMetrics metrics(f);
        int w = 0;
        for (QLabel *label : Label1)
            w = qMax(w, metrics.horizontalAdvance(label->text()));
        return w;
    };
    // From 9 points this tries 8.5, 8, 7.5 and at last 7, then stops even when a name is still too
    // wide. A font sized in pixels reports -1 points and is left as it is.
    while (widest(font) > room && font.pointSizeF() > 7.0)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    for (QLabel *label : Label1)
        label->setFont(font);
}

// The multi-line box separates lines with a bare line feed, so its text is converted to the stored
// line ends; SetBoxText does the reverse. A single line needs neither.
QString frmInstelling::BoxText(int Index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(Text1[Index]))
        return line->text();
    return ToStoredLineEnds(static_cast<QPlainTextEdit *>(Text1[Index])->toPlainText());
}

void frmInstelling::SetBoxText(int Index, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(Text1[Index])) {
        line->setText(text);
        return;
    }
    static_cast<QPlainTextEdit *>(Text1[Index])->setPlainText(ToBoxLineEnds(text));
}

void frmInstelling::Command1_Click(int Index)
{
    if (Index == 0) {
        QStringList texts;
        for (int i = 0; i < SettingsRecord::kFieldCount; ++i)
            texts << BoxText(i);
        // Checked before Store is called, so a refused vingerafdruk leaves the row untouched too.
        const Result<ConnectionSettings> connection = Groups->Connection();
        if (!connection) {
            MsgBox::Show(QStringLiteral("De instellingen zijn niet bewaard.\n") + connection.message(), QString(),
                         MsgBox::Icon::Warning, this);
            return;
        }
        // Row and additions go in one call, so that they are stored together or not at all.
        // Connections gives std::nullopt when the number was not changed, which keeps the stored
        // one.
        const Status stored = rsInstellingen->Store(
            texts, SettingsRecord::Additions{*connection, Groups->Website(), Groups->Connections()});
        if (!stored) {
            // The window stays open with what was typed, so nothing of it is lost.
            MsgBox::Show(stored.message(), QString(), MsgBox::Icon::Warning, this);
            return;
        }
        // close runs closeEvent, which releases rsInstellingen; nothing after this line may use
        // the record.
        close();
    } else if (Index == 1) {
        close();
    }
}

void frmInstelling::cmdTestVerbinding_Click()
{
    // testing_ stops a second test from starting while the first is still handling events.
    if (!tester_ || testing_)
        return;
    const Result<ConnectionSettings> connection = Groups->Connection();
    if (!connection) {
        MsgBox::Show(QStringLiteral("De verbinding is niet getest.\n") + connection.message(), QString(),
                     MsgBox::Icon::Warning, this);
        return;
    }
    // Taken from the boxes and not from the row, so settings can be tried before they are saved.
    ConnectionProbeInput input;
    input.host = BoxText(SettingsRecord::kHost);
    input.user = BoxText(SettingsRecord::kUsernaam);
    input.password = BoxText(SettingsRecord::kWachtwoord);
    input.ftpDirectory = BoxText(SettingsRecord::kFtpDirectory);
    input.connection = *connection;

    // The test waits with events going on: the window may be closed meanwhile, taking the
    // tester it holds with it.
    const ConnectionTester tester = tester_;
    // Becomes null when the window is deleted during the test; no member may be touched before it
    // is checked.
    const QPointer<frmInstelling> self(this);
    testing_ = true;
    Groups->cmdTestVerbinding->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ConnectionProbeReport report = tester(input);
    // The waiting cursor belongs to the whole application, so it is restored before the check on
    // self, also when the window is gone.
    QApplication::restoreOverrideCursor();
    if (!self)
        return;
    testing_ = false;
    // The tester is asked for again, as SetConnectionTester may have replaced or removed it during
    // the test.
    Groups->cmdTestVerbinding->setEnabled(bool(tester_));
    // The findings, one to a line, take precedence; a general sentence appears only when there are
    // none.
    QString text = report.findings.join(QLatin1Char('\n'));
    if (text.isEmpty())
        text = report.settingsWork ? QStringLiteral("De verbinding werkt.") : QStringLiteral("De verbinding werkt niet.");
    MsgBox::Show(text, QStringLiteral("Test verbinding"),
                 report.settingsWork ? MsgBox::Icon::None : MsgBox::Icon::Warning, this);
    if (!report.uncheckedFingerprint.isEmpty())
        OfferTrust(report.uncheckedFingerprint);
}

void frmInstelling::OfferTrust(const QString &fingerprint)
{
    // Nee unless chosen: trusting a certificate nobody checked is the user's decision alone.
    const MsgBox::Answer answer = MsgBox::Ask(
        QStringLiteral("Dit certificaat vertrouwen?\n\nVingerafdruk (SHA-256):\n%1\n\nKies Ja alleen als de beheerder "
                       "van de server bevestigt dat dit de vingerafdruk van zijn certificaat is. Ja vult hem in bij "
                       "vingerafdruk; met Bewaren wordt dan precies dit certificaat aanvaard.")
            .arg(fingerprint),
        QStringLiteral("Dit certificaat vertrouwen"), false, this, MsgBox::Answer::Nee);
    // Only the box changes. A new test uses the fingerprint at once, because it reads the boxes,
    // but it is stored only with Bewaren.
    if (answer == MsgBox::Answer::Ja)
        Groups->txtVingerafdruk->setText(fingerprint);
}

// The flag makes the next ShowFor open a new window, and the reset ends the hold on the table now,
// without waiting for the delayed deletion.
void frmInstelling::closeEvent(QCloseEvent *event)
{
    unloading_ = true;
    rsInstellingen.reset();
    event->accept();
}

// The layout counts the window frame, whose size is not known until the window is shown.
void frmInstelling::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Form_Resize();
}

void frmInstelling::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Form_Resize does nothing while the window is minimized, so the layout is caught up when it comes
// back.
void frmInstelling::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        Form_Resize();
}

void frmInstelling::Form_Resize()
{
    if (isMinimized())
        return;
    const double tpp = Twips::TwipsPerPixel(this);
    const QRect frame = frameGeometry();
    // The layout's sizes include the frame, while Qt's minimum and resize leave it out. With a
    // frame 16 pixels wide, a minimum of 400 becomes 384.
    const int frameWidth = frame.width() - width();
    const int frameHeight = frame.height() - height();

    SettingsLayout::Input input;
    input.windowWidth = Twips::FromPixels(frame.width(), tpp);
    input.windowHeight = Twips::FromPixels(frame.height(), tpp);
    input.textHeight = Twips::TextHeight(this);
    input.text0Top = text0TopTwips_;
    // Taken from the box itself, so the layout follows the control that was really made.
    for (int i = 0; i < SettingsRecord::kFieldCount; ++i)
        input.multiLine[i] = qobject_cast<QPlainTextEdit *>(Text1[i]) != nullptr;
    const SettingsLayout::WindowResult window = SettingsLayout::ComputeWindow(input);
    const SettingsLayout::Result &layout = window.column;

    const QSize minimum(Twips::ToPixels(SettingsLayout::kWindowMinimumWidth, tpp) - frameWidth,
                        Twips::ToPixels(SettingsLayout::kMinimumHeight, tpp) - frameHeight);
    // Set only when it differs, because this method runs again on resize events.
    if (minimumSize() != minimum)
        setMinimumSize(minimum);
    if (width() < minimum.width() || height() < minimum.height())
        resize(qMax(width(), minimum.width()), qMax(height(), minimum.height()));

    for (int i = 0; i < SettingsRecord::kFieldCount; ++i) {
        Label1[i]->setGeometry(Twips::ToPixels(layout.labels[i], tpp));
        Text1[i]->setGeometry(Twips::ToPixels(layout.boxes[i], tpp));
    }
    for (int i = 0; i < 2; ++i)
        Command1[i]->setGeometry(Twips::ToPixels(layout.buttons[i], tpp));
    Groups->Place(window.groups, tpp);
    // The top of the first box is input for the next layout; the first one starts from
    // kDesignTextTop.
    text0TopTwips_ = layout.boxes[0].top;
}
