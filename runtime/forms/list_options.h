#pragma once
// What the option forms of the listings share: the Enter key's stops and
// the numbered choice lists shown in their combo boxes.

#include <QList>

#include "runtime/books/bank_accounts.h"

class QComboBox;
class QWidget;

// The edit-type controls, and also check boxes and the checked button of
// a radio group (so that a group is one stop): a listing's Enter key.
bool IsListOptionStop(const QWidget* w);

// Shows a list's entries in `box`, the first one chosen.
void ShowNumberedChoices(QComboBox* box, const QList<TNumberedChoice>& choices);
