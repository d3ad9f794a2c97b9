#pragma once
// Runs a step of a window that reads or writes the knowledge base; an engine error is shown
// as a warning over parent, and the step is over.
#include "platform/dao/DaoError.h"
#include "util/MsgBox.h"

template <typename Step>
void Guarded(QWidget *parent, Step step)
{
    try {
        step();
    } catch (const dao::DaoError &error) {
        MsgBox::Show(error.Message(), QString(), MsgBox::Icon::Warning, parent);
    }
}
