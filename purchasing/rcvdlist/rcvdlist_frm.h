#pragma once
// The main form of the list of orders received: the range of order
// numbers, the range of receipt dates, the store, the currencies, and
// Print, Preview and Export of the report. The selection and the report
// are purchasing/common's; the form only gathers the options and checks
// them.

#include <QList>
#include <functional>
#include <memory>

#include "purchasing/common/received_orders.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class rcvdlist_frm;
}

class QLineEdit;
class TReport;

class Trcvdlist_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Trcvdlist_frm();
  ~Trcvdlist_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::rcvdlist_frm> ui;

  void Button1Click();       // Print
  void Button2Click();       // Preview
  void ExportButtonClick();  // Export

  // The options of the form as the selection takes them (the dates as
  // read: an invalid date box gives a null date; see OptionsHold).
  TReceivedOrderOptions Options() const;
  // The report currency (SetReportCurrency's selection).
  int ReportCurrency() const;

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  void ModuleSetup() override;

 private:
  // Leaving the store box for another control of the form than the store
  // button or Exit (tag 13): a store that is not on file gives message line
  // 18 and the focus back.
  void which_storeExit(QWidget* now);
  // The checks before a run: a date box holding no valid date (line 19, the
  // focus on it), then a reversed range (both boxes emptied, the focus on
  // the first). False when one fails: nothing runs.
  bool OptionsHold();
  // Runs `action` on the report with the buttons disabled; they come back
  // whatever the outcome.
  void RunReport(const std::function<void(TReport&)>& action);

  QList<TNumberedChoice> printCurrencies_;    // "All" (-1), then the currencies
  QList<TNumberedChoice> convertCurrencies_;  // "No conversion" (-1), then the currencies
};

extern Trcvdlist_frm* rcvdlist_frm;
