#pragma once
// The main form of the list of cheques to be issued: the dates, the
// supplier range and list, the bank account, whether to build a new list
// (with the recurring cheques), and Print, Preview and Export of the list.
// The list is built by the data module; the form only gathers what the user
// chose and shows the outcome.

#include <QList>
#include <functional>
#include <memory>

#include "payables/chqduelist/chqduelist_dm.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class chqduelist_frm;
}

class QLineEdit;
class Tchqduelist_qrfrm;
class TPrinterSetup;

class Tchqduelist_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tchqduelist_frm();
  ~Tchqduelist_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::chqduelist_frm> ui;

  void Button1Click();       // Print
  void Button2Click();       // Preview
  void ExportButtonClick();  // Export
  void Create_New_ListClick();
  void next_report_dateExit();
  void Due_beforeExit();
  void AddBtnClick();
  void RemoveBtnClick();

  // The bank accounts the combo box lists, each with its account and slot.
  const QList<TBankAccount>& BankEntries() const { return banks_; }
  // What the fields say; dates that are not valid are null.
  TChequeListRequest Request() const;

  // Tests replace the printer set-up step and the preview.
  static void SetPrinterSetupForTests(TPrinterSetup* setup);

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  void ModuleSetup() override;

 private:
  // Leaving a date field: a text that is not a date sends the focus back.
  void DateExit(QLineEdit* edit);
  // Checks the fields and builds the list when asked; false when nothing
  // was built because a field is wrong or the build failed (said already).
  bool BuildWhenAsked();
  // Builds the list when asked, then runs `output` on the opened report
  // (with the session's printer index) while the buttons are disabled; the
  // buttons come back and the report's cursors close whatever the outcome.
  // False when nothing was built.
  bool WithReport(const std::function<void(int printer)>& output);
  void OpenReport();
  void CloseReport();
  bool UsWording() const;

  QList<TBankAccount> banks_;
  std::unique_ptr<Table> reportCheques_;
  std::unique_ptr<Table> reportLines_;
};

extern Tchqduelist_frm* chqduelist_frm;
extern Tchqduelist_dm* chqduelist_dm;
extern Tchqduelist_qrfrm* chqduelist_qrfrm;
