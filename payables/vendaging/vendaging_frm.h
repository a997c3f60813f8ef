#pragma once
// The main form of the aging of supplier accounts: the report date, the
// supplier range, the age, the currencies and the choices of the report,
// and Print, Preview and Export of the detailed or the summary report. The
// aging is the engine's (vendaging_dm.h); the form only gathers the options.

#include <QList>
#include <functional>
#include <memory>

#include "payables/vendaging/vendaging_dm.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class vendaging_frm;
}

class TAgingReport;
class TReport;

class Tvendaging_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tvendaging_frm();
  ~Tvendaging_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::vendaging_frm> ui;

  void Button1Click();       // Print
  void Button2Click();       // Preview
  void ExportButtonClick();  // Export
  void CheckBox1Click();     // the history switch
  void report_dateExit();

  // The options of the form as the engine takes them.
  TAgingOptions Options() const;
  // The report currency (SetReportCurrency's selection): the conversion's
  // currency number + 1, else the printed currency's, else 0.
  int ReportCurrency() const;

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  void ModuleSetup() override;

 private:
  // A report date that is not a date is told, with the focus back on it.
  bool ReportDateValid();
  TAgingReport* ChosenReport() const;
  // Runs `action` on the chosen report with the buttons disabled; they come
  // back whatever the outcome.
  void RunChosenReport(const std::function<void(TReport&)>& action);

  QList<TNumberedChoice> printCurrencies_;    // "All" (-1), then the currencies
  QList<TNumberedChoice> convertCurrencies_;  // "No conversion" (-1), then the currencies
  std::array<int, 5> limits_{};
};

extern Tvendaging_frm* vendaging_frm;
