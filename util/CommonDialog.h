#pragma once
// The print dialogs of a window, as a small object the window holds (named CommonDialog1
// on windows that offer printer set-up). Flags with 0x40 gives the print set-up dialog,
// otherwise the print dialog. With CancelError set, cancelling throws an AlgemeenError
// numbered AlgemeenError::Cancelled.
#include <QObject>
#include <QPrinter>
#include <memory>

class QWidget;

class CommonDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool CancelError MEMBER CancelError)
    Q_PROPERTY(int Flags MEMBER Flags)
public:
    static constexpr int PrintSetup = 0x40;

    explicit CommonDialog(QObject *parent = nullptr, const QString &name = QStringLiteral("CommonDialog1"));
    ~CommonDialog() override;

    bool CancelError = false;
    int Flags = 0;

    // Shows the dialog modally over the window that holds this object and returns when the
    // user closes it. What is chosen goes into Printer().
    void ShowPrinter();
    QPrinter &Printer() { return *printer_; }

    // --- for tests: answer instead of showing the dialog ---
    enum class Answer { Show, Accept, Cancel };
    void SetAnswerForTesting(Answer answer) { answer_ = answer; }
    // How often a dialog was asked for, and whether the last one was the set-up dialog.
    int ShownCount() const { return shownCount_; }
    bool LastWasPrintSetup() const { return lastWasSetup_; }

private:
    QWidget *OwnerWindow() const;

    std::unique_ptr<QPrinter> printer_;
    Answer answer_ = Answer::Show;
    int shownCount_ = 0;
    bool lastWasSetup_ = false;
};
