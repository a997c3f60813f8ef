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

class Tvendmaint_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tvendmaint_frm();
  ~Tvendmaint_frm() override;

  QList<TModuleData*> DataModules() override;
  bool FormKeyDown(int key) override;
  std::unique_ptr<Ui::vendmaint_frm> ui;

  void DBNavigator1Click(TNavigateBtn button);
  void Search_btnClick();
  void DBEdit1Exit();

 protected:
  void ModuleSetup() override;
  void FreeModuleObjects() override;

 private:
  TMaintEngine& Engine() const;
  void Show(const TMaintOutcome& outcome);
  void ApplyFieldsState();
  QList<TMaintCombo> Combos() const;
  void FocusChanged(QWidget* old, QWidget* now);
  void PickZone();
  void PickAccount(int n);
  void EmailClick();
  bool Editing() const;
  // The module's own keys (browse keys, F2 on its pickers); true when used.
  bool ModuleKey(int key);

  QList<TNumberedChoice> currencies_;
  QList<TNumberedChoice> banks_;
  bool presenting_ = false;
};

extern Tvendmaint_frm* vendmaint_frm;
