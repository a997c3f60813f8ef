#pragma once
// "Maintenance of clients": the form shows the client and the engine's
// outcomes (message line, page, focus), applies its fields state, keeps the
// combos, the copies spin box and the format in step with its screen
// values, runs the field exits as the focus leaves the fields, and calls
// the pickers.

#include <QList>
#include <memory>

#include "ledger/maint.h"
#include "ledger/maint_form.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class custmaint_frm;
}

class Tcustmaint_frm : public TMaintForm {
  Q_OBJECT
 public:
  Tcustmaint_frm();
  ~Tcustmaint_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::custmaint_frm> ui;

  void Edit_accountExit() { CodeExit(); }

 protected:
  void ModuleSetup() override;
  TMaintEngine* MaintEngine() const override;
  void StopMaintenance() override;
  void ShowModuleValues() override;
  void ApplyModuleState(const TMaintEnabled& enabled, bool listOpen) override;
  void ModuleFieldExit(QWidget* old, QWidget* now) override;
  bool EditingKey(int key) override;

 private:
  void IntlWording();
  // Whether leaving `old` for `now` runs old's field exit.
  bool ExitRuns(QWidget* old, QWidget* now) const;
  QString PickClient();
  void PickSalesrep();
  void PickTerritory();
  void PickTerms();
  void PickBillTo();
  void PickAccount(int n);
  // Writes a picker's answer into the client's field, then focuses `edit`.
  void SetFromPicker(const char* field, const QVariant& value, QWidget* edit);

  TClientMaintChoices choices_;
};

extern Tcustmaint_frm* custmaint_frm;
