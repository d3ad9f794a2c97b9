#pragma once
// A Feedback that records what a run reports, for tests.
#include "util/Feedback.h"

#include <QStringList>

class RecordingFeedback : public Feedback {
public:
    void ShowStatus(const QString &text) override { statuses << text; }
    void ShowWarning(const QString &title, const QString &text) override { warnings << title + QStringLiteral(": ") + text; }
    void SetBusy(bool busy) override { busyChanges << busy; busyNow = busy; }
    std::optional<QString> AskPassword(const QString &prompt) override;
    void ShowReport(const QString &title, const QStringList &lines) override { reports << title + QStringLiteral(": ") + lines.join(QLatin1Char('\n')); }
    void WriteLog(const QString &text) override { logLines << text; }
    bool AskYesNo(const QString &title, const QString &question) override
    {
        questions << title + QStringLiteral(": ") + question;
        return answerYes;
    }

    QStringList statuses;
    QStringList warnings;
    QStringList reports;
    QStringList logLines;
    QList<bool> busyChanges;
    bool busyNow = false;
    QStringList prompts;
    QStringList questions;
    bool answerYes = false;  // what AskYesNo answers
    // What AskPassword answers; std::nullopt acts as the headless run (nobody to ask).
    std::optional<QString> passwordAnswer = QString();
};
