#pragma once
// How a long operation (generation, publishing) reports to whoever runs it: the main
// window, the headless run, or a test.
#include <QString>
#include <optional>

class Feedback {
public:
    virtual ~Feedback() = default;
    // The status line (Label3 of the main window).
    virtual void ShowStatus(const QString &text) = 0;
    // A modal warning with only an OK button.
    virtual void ShowWarning(const QString &title, const QString &text) = 0;
    // The application-wide busy (hourglass) pointer, or back to the default one.
    virtual void SetBusy(bool busy) = 0;
    // Asks for a password with a masked entry. The empty text when the user cancels;
    // std::nullopt when nobody can be asked (the headless run).
    virtual std::optional<QString> AskPassword(const QString &prompt) = 0;
};
