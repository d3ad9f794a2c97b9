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

Choice Ask(kb::SaveConflict conflict, QWidget *parent);

// --- for tests ---
// While on, nothing is shown: each question's text is recorded and the next queued
// choice answers it (Cancel when none is queued).
void SetAnswering(bool on);
void QueueChoice(Choice choice);
QStringList TakeAsked();

}  // namespace ConflictDialog
