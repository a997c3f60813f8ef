#pragma once
// The undo of payables transactions' main form: the supplier list, the
// supplier's statement with the undo of its selected row, and the undone
// transactions with their journal lines and their report. It shows the
// data module's sources and calls it; the rules are TUndoService's.

#include <memory>

#include "runtime/forms/main_form.h"

namespace Ui {
class payundo_frm;
}

// The pages, in order.
enum class TPayundoPage { Suppliers = 0, Statement, Undone };

class Tpayundo_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tpayundo_frm();
  ~Tpayundo_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::payundo_frm> ui;

  // Undoes the selected statement row after the warning (Del does the same).
  void Button1Click();
  // "Print report": the preview of the current supplier's undone rows.
  void Button3Click();
  // The page shown changed: the supplier's currency, the page's grid.
  void PageControl1Change();
  // The sub-page changed: the journal lines follow the undone row.
  void PageControl2Change();

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  void ModuleSetup() override;

 private:
  void FocusPageGrid();
};

extern Tpayundo_frm* payundo_frm;
