#pragma once
// The picker window, one for every lookup library: a search box over a
// sortable list. Typing narrows the list, Up and Down (and the page keys)
// move in it, Home and End go to its first and last row, Enter or a double
// click chooses, Escape cancels.

#include <QDialog>
#include <QVariant>

#include "outside/pickers/picker_model.h"
#include "runtime/link/linku.h"

class QLineEdit;
class QTableView;

class TPickerDialog : public QDialog {
  Q_OBJECT
 public:
  TPickerDialog(TPickerModel& model, const TPickerDef& def, int language, QWidget* parent = nullptr);

  // The chosen row's value (see TPickerModel::ResultValue); invalid when
  // no row is current.
  QVariant Chosen() const;

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectFirst();

  TPickerModel& model_;
  QLineEdit* search_;
  QTableView* grid_;
};

// Shows the picker of `def` over its table for the session of `link`
// (DataDir, CompanyCode, Language, Parameter). Returns the chosen value, or
// an invalid QVariant on Cancel. A table that cannot be opened is reported
// in a message box (French when Language is 2) and gives an invalid value.
QVariant RunPicker(const TLinkSection& link, const TPickerDef& def);

