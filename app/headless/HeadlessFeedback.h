#pragma once
// Feedback for the run without windows: each status text one line on standard output,
// each warning one line on standard error, never a question.
#include "util/Feedback.h"

#include <cstdio>

class ClassAlgemeenCore;

class HeadlessFeedback : public Feedback {
public:
    HeadlessFeedback(std::FILE *out, std::FILE *err) : out_(out), err_(err) {}

    void ShowStatus(const QString &text) override;
    void ShowWarning(const QString &title, const QString &text) override;
    void SetBusy(bool) override {}
    std::optional<QString> AskPassword(const QString &) override { return std::nullopt; }
    // Each line on standard error; not a failure.
    void ShowReport(const QString &title, const QStringList &lines) override;
    void WriteLog(const QString &text) override;
    // Where WriteLog goes; nowhere until set.
    void SetLog(ClassAlgemeenCore *objAlgemeen) { log_ = objAlgemeen; }

    // Writes one line to standard error.
    void Fail(const QString &text);
    bool Warned() const { return warned_; }

private:
    std::FILE *out_;
    std::FILE *err_;
    bool warned_ = false;
    ClassAlgemeenCore *log_ = nullptr;
};

// text on one line: its line breaks become spaces.
QString OneLine(const QString &text);
