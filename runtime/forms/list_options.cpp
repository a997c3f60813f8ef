/*
 * Tells a listing's option form which controls Enter stops on, and fills a combo box from a list
 * of numbered choices.
 */
#include "runtime/forms/list_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "runtime/forms/main_form_support.h"

bool IsListOptionStop(const QWidget* w) {
  const auto* radio = qobject_cast<const QRadioButton*>(w);
  // An unchecked radio button is not a stop, so each radio group counts once.
  return IsEditTypeControl(w) || qobject_cast<const QCheckBox*>(w) || (radio && radio->isChecked());
}

void ShowNumberedChoices(QComboBox* box, const QList<TNumberedChoice>& choices) {
  box->clear();
  for (const TNumberedChoice& c : choices) box->addItem(c.Text);
  box->setCurrentIndex(0);
}
