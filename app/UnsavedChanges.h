#pragma once
// What the user typed and has not saved: the texts of the four boxes compared with those
// the program last put there or stored. Texts the program fills in never count as typed,
// and typing a text back to what it was leaves nothing to save.
#include "util/MsgBox.h"

#include <QString>
#include <array>

class QWidget;

class UnsavedChanges {
public:
    using Texts = std::array<QString, 4>;  // Text1(0) to Text1(3)

    // The boxes now show what is stored (shown, emptied or saved).
    void Remember(const Texts &texts) { remembered_ = texts; }
    // One box was filled by the program.
    void RememberBox(int index, const QString &text) { remembered_.at(index) = text; }
    bool Remembered(int index, const QString &text) const { return remembered_.at(index) == text; }
    bool Differ(const Texts &now) const { return now != remembered_; }

    // "Wijzigingen bewaren?" with Ja, Nee and Annuleren.
    static MsgBox::Answer Ask(QWidget *parent);

private:
    Texts remembered_;
};
