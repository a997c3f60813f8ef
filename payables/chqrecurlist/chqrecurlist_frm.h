#pragma once
// The list of recurring cheques' main form: the supplier range, the bank
// account, and Print, Preview and Export of the list. The form gathers
// what the user chose; the report form selects and prints.

#include <QList>
#include <functional>
#include <memory>

#include "payables/chqrecurlist/chqrecurlist_dm.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class chqrecurlist_frm;
}

class TReport;

class Tchqrecurlist_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tchqrecurlist_frm();
  ~Tchqrecurlist_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::chqrecurlist_frm> ui;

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
  // Runs `action` on the report of the selection with the buttons
  // disabled; they come back whatever the outcome.
  void RunReport(const TBankAccount& bank, const std::function<void(TReport&)>& action);
  bool UsWording() const;

  QList<TBankAccount> banks_;
};

extern Tchqrecurlist_frm* chqrecurlist_frm;
