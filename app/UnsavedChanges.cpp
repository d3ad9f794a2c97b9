/*
 * Puts the save question in a box that also allows cancelling.
 */
#include "app/UnsavedChanges.h"

MsgBox::Answer UnsavedChanges::Ask(QWidget *parent)
{
    return MsgBox::Ask(QStringLiteral("Wijzigingen bewaren?"), QString(), true, parent);
}
