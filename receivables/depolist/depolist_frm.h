#pragma once
// The list of deposits' main form: the bank account, the client and date
// ranges, the order, and Print, Preview and Export of the list.

#include <QList>
#include <functional>
#include <memory>

#include "receivables/depolist/depolist_dm.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class depolist_frm;
}

class TReport;

class Tdepolist_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tdepolist_frm();
  ~Tdepolist_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::depolist_frm> ui;

  void Button1Click();       // Print
  void Button2Click();       // Preview
  void ExportButtonClick();  // Export

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  void ModuleSetup() override;

 private:
  // The chosen entry of the bank-account list; null when there is none
  // (the message is then shown).
  const TBankAccount* ChosenBank();
  TDepositSelection Selection(const TBankAccount& bank) const;
  TDepositOrder Order() const;
  // Runs `action` on the report, opened for the selection, with the
  // buttons disabled; they come back whatever the outcome.
  void RunReport(const TBankAccount& bank, const std::function<void(TReport&)>& action);

  QList<TBankAccount> banks_;
};

extern Tdepolist_frm* depolist_frm;
