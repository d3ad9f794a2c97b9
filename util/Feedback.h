#pragma once
// How a long operation (generation, publishing) reports to whoever runs it: the main
// window, the headless run, or a test.
#include <QString>
#include <QStringList>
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
    // A report of several lines at the end of an operation that still succeeded: one
    // message box in the window, one line each without it.
    virtual void ShowReport(const QString &title, const QStringList &lines) { ShowWarning(title, lines.join(QLatin1Char('\n'))); }
    // A question with Ja and Nee; true for Ja. Where nobody can be asked, Nee.
    virtual bool AskYesNo(const QString &title, const QString &question)
    {
        (void)title;
        (void)question;
        return false;
    }
    // One record for the log file; dropped where there is no log.
    virtual void WriteLog(const QString &text) { (void)text; }
};
