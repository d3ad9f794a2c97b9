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

    QStringList statuses;
    QStringList warnings;
    QList<bool> busyChanges;
    bool busyNow = false;
    QStringList prompts;
    // What AskPassword answers; std::nullopt acts as the headless run (nobody to ask).
    std::optional<QString> passwordAnswer = QString();
};
