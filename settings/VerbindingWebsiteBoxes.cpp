/*
 * Builds the controls of the Verbinding and Website frames, fills them from settings and reads
 * them back as settings. Show must come before Connections, because it records the number of
 * sessions that Connections later compares the box with. The lists take their items from the same
 * text functions that Show selects with and the readers compare with, so shown and read values
 * stay in step. Nothing is stored here: the window fetches the results and passes them on. Place
 * only moves the controls to rectangles that were worked out elsewhere.
 */
#include "settings/VerbindingWebsiteBoxes.h"

#include "util/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Edit boxes, lists and spin boxes have no caption to carry an access key, so the label carries it
// and passes the focus to its buddy: Alt+M on "&modus" goes to cboModus.
QLabel *BuddyLabel(const QString &caption, QWidget *buddy, QWidget *parent, const QString &name)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

VerbindingWebsiteBoxes::VerbindingWebsiteBoxes(QWidget *window)
{
    using C = ConnectionSettings;
    fraVerbinding = new QGroupBox(QStringLiteral("Verbinding"), window);
    fraVerbinding->setObjectName(QStringLiteral("fraVerbinding"));
    cboModus = new QComboBox(fraVerbinding);
    cboModus->setObjectName(QStringLiteral("cboModus"));
    // setCurrentText finds an item of a fixed list by its exact text, so these must be the very
    // texts that Show passes.
    cboModus->addItems({C::ModeText(C::Mode::Actief), C::ModeText(C::Mode::Passief)});
    cboBeveiliging = new QComboBox(fraVerbinding);
    cboBeveiliging->setObjectName(QStringLiteral("cboBeveiliging"));
    cboBeveiliging->addItems({C::SecurityText(C::Security::Geen), C::SecurityText(C::Security::Ftps)});
    txtVingerafdruk = new QLineEdit(fraVerbinding);
    txtVingerafdruk->setObjectName(QStringLiteral("txtVingerafdruk"));
    txtVingerafdruk->setPlaceholderText(QStringLiteral("leeg, of AB:CD:... (SHA-256)"));
    spnVerbindingen = new QSpinBox(fraVerbinding);
    spnVerbindingen->setObjectName(QStringLiteral("spnVerbindingen"));
    // The box cannot leave 1 to 8, whatever is typed, so Connections needs no range check of its
    // own.
    spnVerbindingen->setRange(1, 8);
    spnVerbindingen->setToolTip(QStringLiteral("Zoveel verbindingen tegelijk met de server; elk neemt een deel van de pagina's"));
    // The keys left free by the column's two buttons (B, A) and by each other.
    lblModus = BuddyLabel(QStringLiteral("&modus"), cboModus, fraVerbinding, QStringLiteral("lblModus"));
    lblBeveiliging = BuddyLabel(QStringLiteral("b&eveiliging"), cboBeveiliging, fraVerbinding,
                                QStringLiteral("lblBeveiliging"));
    lblVingerafdruk = BuddyLabel(QStringLiteral("&vingerafdruk"), txtVingerafdruk, fraVerbinding,
                                 QStringLiteral("lblVingerafdruk"));
    lblVerbindingen = BuddyLabel(QStringLiteral("verbindin&gen"), spnVerbindingen, fraVerbinding,
                                 QStringLiteral("lblVerbindingen"));
    // Its click is connected by the window, which also decides when it is enabled.
    cmdTestVerbinding = new QPushButton(QStringLiteral("&Test verbinding"), fraVerbinding);
    cmdTestVerbinding->setObjectName(QStringLiteral("cmdTestVerbinding"));
    cmdTestVerbinding->setAutoDefault(false);

    fraWebsite = new QGroupBox(QStringLiteral("Website"), window);
    fraWebsite->setObjectName(QStringLiteral("fraWebsite"));
    chkZoeken = new QCheckBox(QStringLiteral("&zoeken"), fraWebsite);
    chkZoeken->setObjectName(QStringLiteral("chkZoeken"));
    chkZoeken->setToolTip(QStringLiteral("Een zoekpagina op de site"));
    chkControle = new QCheckBox(QStringLiteral("&controle"), fraWebsite);
    chkControle->setObjectName(QStringLiteral("chkControle"));
    chkControle->setToolTip(QStringLiteral("De getypte HTML van elke pagina controleren"));
    cboVorm = new QComboBox(fraWebsite);
    cboVorm->setObjectName(QStringLiteral("cboVorm"));
    cboVorm->addItems({PageFormText(PageForm::Klassiek), PageFormText(PageForm::Modern)});
    cboVorm->setToolTip(QStringLiteral("klassiek: de pagina's zoals altijd; modern: HTML5, leesbaar op een telefoon"));
    txtTitel = new QLineEdit(fraWebsite);
    txtTitel->setObjectName(QStringLiteral("txtTitel"));
    txtTitel->setToolTip(QStringLiteral("De naam van de site"));
    txtKop = new QPlainTextEdit(fraWebsite);
    txtKop->setObjectName(QStringLiteral("txtKop"));
    txtKop->setToolTip(QStringLiteral("HTML boven aan elke pagina"));
    // Tab moves on to the next control instead of typing a tab character into the HTML.
    txtKop->setTabChangesFocus(true);
    txtVoet = new QPlainTextEdit(fraWebsite);
    txtVoet->setObjectName(QStringLiteral("txtVoet"));
    txtVoet->setToolTip(QStringLiteral("HTML onder aan elke pagina"));
    txtVoet->setTabChangesFocus(true);
    // Keys the window leaves free: r, i, k, o.
    lblVorm = BuddyLabel(QStringLiteral("vo&rm"), cboVorm, fraWebsite, QStringLiteral("lblVorm"));
    lblTitel = BuddyLabel(QStringLiteral("t&itel"), txtTitel, fraWebsite, QStringLiteral("lblTitel"));
    lblKop = BuddyLabel(QStringLiteral("&kop"), txtKop, fraWebsite, QStringLiteral("lblKop"));
    lblVoet = BuddyLabel(QStringLiteral("v&oet"), txtVoet, fraWebsite, QStringLiteral("lblVoet"));
    // This class is no QObject, so the frame is the context object and the connection ends with
    // it.
    QObject::connect(cboVorm, &QComboBox::currentIndexChanged, fraWebsite, [this] { ShowFormFields(); });
    // The list already stood on its first item before the signal was connected, so the first state
    // has to be set by hand.
    ShowFormFields();
}

// Only enables or disables: the texts stay in the boxes, and Website still reads them. Switching
// to klassiek and saving therefore keeps titel, kop and voet for a later return to modern.
void VerbindingWebsiteBoxes::ShowFormFields()
{
    const bool modern = cboVorm->currentText() == PageFormText(PageForm::Modern);
    for (QWidget *field : std::initializer_list<QWidget *>{txtTitel, txtKop, txtVoet})
        field->setEnabled(modern);
}

// Selecting another vorm here fires the signal that runs ShowFormFields; selecting the same one
// fires nothing, and the fields are then already in the right state.
void VerbindingWebsiteBoxes::Show(const ConnectionSettings &connection, const WebsiteSettings &website)
{
    cboModus->setCurrentText(ConnectionSettings::ModeText(connection.mode));
    cboBeveiliging->setCurrentText(ConnectionSettings::SecurityText(connection.security));
    txtVingerafdruk->setText(connection.fingerprint);
    // Without a row the box proposes what a row made now gets.
    shownConnections_ = connection.stored ? connection.verbindingen : ConnectionSettings::kNewRowConnections;
    // The number is kept as well as shown, because Connections can tell a change only by comparing
    // with it.
    spnVerbindingen->setValue(shownConnections_);
    chkZoeken->setChecked(website.zoeken);
    chkControle->setChecked(website.controle);
    cboVorm->setCurrentText(PageFormText(website.vorm));
    txtTitel->setText(website.titel);
    txtKop->setPlainText(website.kop);
    txtVoet->setPlainText(website.voet);
}

// Modus and beveiliging can only be listed texts; vingerafdruk is typed freely. The number of
// sessions is not part of this result and comes from Connections.
Result<ConnectionSettings> VerbindingWebsiteBoxes::Connection() const
{
    return ConnectionSettings::FromTexts(cboModus->currentText(), cboBeveiliging->currentText(),
                                         txtVingerafdruk->text());
}

// Compares values and does not track edits: with 4 shown, going to 6 and back to 4 counts as
// unchanged and gives std::nullopt, while leaving it at 6 gives 6.
std::optional<int> VerbindingWebsiteBoxes::Connections() const
{
    if (spnVerbindingen->value() == shownConnections_)
        return std::nullopt;
    return spnVerbindingen->value();
}

// Needs no Result, unlike Connection: two ticks, a fixed list and free texts leave nothing to
// refuse.
WebsiteSettings VerbindingWebsiteBoxes::Website() const
{
    WebsiteSettings website(chkZoeken->isChecked(), chkControle->isChecked());
    // Any text other than the modern one counts as klassiek.
    website.vorm = cboVorm->currentText() == PageFormText(PageForm::Modern) ? PageForm::Modern : PageForm::Klassiek;
    website.titel = txtTitel->text();
    website.kop = txtKop->toPlainText();
    website.voet = txtVoet->toPlainText();
    return website;
}

// The layout is in twips and tpp converts it to pixels. The fields are children of their frame, so
// their rectangles count from the frame's corner, while the two frames count from the window's.
void VerbindingWebsiteBoxes::Place(const SettingsLayout::GroupResult &g, double tpp)
{
    fraVerbinding->setGeometry(Twips::ToPixels(g.verbinding, tpp));
    lblModus->setGeometry(Twips::ToPixels(g.modusLabel, tpp));
    cboModus->setGeometry(Twips::ToPixels(g.modus, tpp));
    lblBeveiliging->setGeometry(Twips::ToPixels(g.beveiligingLabel, tpp));
    cboBeveiliging->setGeometry(Twips::ToPixels(g.beveiliging, tpp));
    lblVingerafdruk->setGeometry(Twips::ToPixels(g.vingerafdrukLabel, tpp));
    txtVingerafdruk->setGeometry(Twips::ToPixels(g.vingerafdruk, tpp));
    lblVerbindingen->setGeometry(Twips::ToPixels(g.verbindingenLabel, tpp));
    spnVerbindingen->setGeometry(Twips::ToPixels(g.verbindingen, tpp));
    cmdTestVerbinding->setGeometry(Twips::ToPixels(g.testVerbinding, tpp));
    fraWebsite->setGeometry(Twips::ToPixels(g.website, tpp));
    chkZoeken->setGeometry(Twips::ToPixels(g.zoeken, tpp));
    chkControle->setGeometry(Twips::ToPixels(g.controle, tpp));
    lblVorm->setGeometry(Twips::ToPixels(g.vormLabel, tpp));
    cboVorm->setGeometry(Twips::ToPixels(g.vorm, tpp));
    lblTitel->setGeometry(Twips::ToPixels(g.titelLabel, tpp));
    txtTitel->setGeometry(Twips::ToPixels(g.titel, tpp));
    lblKop->setGeometry(Twips::ToPixels(g.kopLabel, tpp));
    txtKop->setGeometry(Twips::ToPixels(g.kop, tpp));
    lblVoet->setGeometry(Twips::ToPixels(g.voetLabel, tpp));
    txtVoet->setGeometry(Twips::ToPixels(g.voet, tpp));
}
