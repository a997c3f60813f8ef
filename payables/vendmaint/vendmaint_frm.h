#pragma once
// "Maintenance of suppliers": the form shows the supplier and the engine's
// outcomes (message line, page, focus), applies its fields state, keeps the
// combos and the copies spin box in step with its screen values, and calls
// the pickers.

#include <QList>
#include <memory>

#include "ledger/maint.h"
#include "ledger/maint_form.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class vendmaint_frm;
}

class Tvendmaint_frm : public TMaintForm {
  Q_OBJECT
 public:
  Tvendmaint_frm();
  ~Tvendmaint_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::vendmaint_frm> ui;

  void DBEdit1Exit() { CodeExit(); }

 protected:
  void ModuleSetup() override;
  TMaintEngine* MaintEngine() const override;
  void StopMaintenance() override;
  void ModuleFieldExit(QWidget* old, QWidget* now) override;
  bool EditingKey(int key) override;

 private:
  void PickZone();
  void PickAccount(int n);

  QList<TNumberedChoice> currencies_;
  QList<TNumberedChoice> banks_;
};

extern Tvendmaint_frm* vendmaint_frm;
