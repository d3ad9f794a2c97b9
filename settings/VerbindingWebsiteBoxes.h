#pragma once
// The settings window's group for the tables beside Instellingen: how to reach the server
// (Verbinding: modus, beveiliging, vingerafdruk, verbindingen, and the button that tries
// them) and what
// the site holds (Website: zoeken, controle) and the form of its pages (vorm, titel, kop,
// voet).
#include "platform/Result.h"
#include "settings/ConnectionSettings.h"
#include "settings/SettingsLayout.h"
#include "settings/WebsiteSettings.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;

class VerbindingWebsiteBoxes {
public:
    // The controls become children of window; their focus order follows what was made before.
    explicit VerbindingWebsiteBoxes(QWidget *window);

    void Show(const ConnectionSettings &connection, const WebsiteSettings &website);
    // What the boxes hold, checked; the failure names the field.
    Result<ConnectionSettings> Connection() const;
    // The sessions a run opens, when the box was changed from what Show put there;
    // std::nullopt leaves the stored value as it is (or the default of a new row).
    std::optional<int> Connections() const;
    WebsiteSettings Website() const;

    void Place(const SettingsLayout::GroupResult &layout, double twipsPerPixel);

    QGroupBox *fraVerbinding = nullptr;
    QLabel *lblModus = nullptr;
    QComboBox *cboModus = nullptr;
    QLabel *lblBeveiliging = nullptr;
    QComboBox *cboBeveiliging = nullptr;
    QLabel *lblVingerafdruk = nullptr;
    QLineEdit *txtVingerafdruk = nullptr;
    QLabel *lblVerbindingen = nullptr;
    QSpinBox *spnVerbindingen = nullptr;
    QPushButton *cmdTestVerbinding = nullptr;
    QGroupBox *fraWebsite = nullptr;
    QCheckBox *chkZoeken = nullptr;
    QCheckBox *chkControle = nullptr;
    QLabel *lblVorm = nullptr;
    QComboBox *cboVorm = nullptr;
    QLabel *lblTitel = nullptr;
    QLineEdit *txtTitel = nullptr;
    QLabel *lblKop = nullptr;
    QPlainTextEdit *txtKop = nullptr;
    QLabel *lblVoet = nullptr;
    QPlainTextEdit *txtVoet = nullptr;

private:
    // The title, header and footer apply to the modern form only.
    void ShowFormFields();

    int shownConnections_ = 0;
};
