#pragma once
// The question a save asks when someone else changed or removed the shown problem since
// it was shown: keep one's own text (overwrite), take the other's (reload), or cancel.
// Tests switch it to answering itself from a queue.
#include "kb/ProblemStore.h"

#include <QList>
#include <QString>

class QWidget;

namespace ConflictDialog {

enum class Choice { Overwrite, Reload, Cancel };

// theirs: the problem as the other stored it (none when removed); mine: the own texts.
// "Verschil tonen" shows, word by word, what one's own save would change in theirs.
Choice Ask(kb::SaveConflict conflict, QWidget *parent, const std::optional<kb::ShownProblem> &theirs = std::nullopt,
           const kb::ProblemTexts &mine = {});
// The difference shown: per text that differs, its name and the words of theirs that go
// ([-...-]) and of mine that come ({+...+}).
QString Difference(const kb::ShownProblem &theirs, const kb::ProblemTexts &mine);

// --- for tests ---
// The questions asked are recorded with the difference after a blank line, when there is one.
// While on, nothing is shown: each question's text is recorded and the next queued
// choice answers it (Cancel when none is queued).
void SetAnswering(bool on);
void QueueChoice(Choice choice);
QStringList TakeAsked();

}  // namespace ConflictDialog
