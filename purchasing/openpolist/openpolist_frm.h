#pragma once
// The main form of the list of orders to receive: the ranges of supplier,
// line code, item code and order number, the store, the currencies, the
// arrangement, and Print, Preview and Export of the chosen report. The
// selection is the engine's (openpolist_dm.h); the form only gathers the
// options.

#include <QList>
#include <functional>
#include <memory>

#include "purchasing/openpolist/openpolist_dm.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class openpolist_frm;
}

class QLineEdit;
class TOpenOrderReport;
class TReport;

class Topenpolist_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Topenpolist_frm();
  ~Topenpolist_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::openpolist_frm> ui;

  void Button1Click();       // Print
  void Button2Click();       // Preview
  void ExportButtonClick();  // Export

  // The options of the form as the engine takes them.
  TOpenOrderOptions Options() const;
  // The report currency (SetReportCurrency's selection): the conversion's
  // currency number + 1, else the printed currency's, else 0.
  int ReportCurrency() const;

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  void ModuleSetup() override;

 private:
  // A reversed range clears its pair and puts the focus on its From; false.
  bool RangesHold();
  TOpenOrderReport* ChosenReport() const;
  // Runs `action` on the chosen report with the buttons disabled; they come
  // back whatever the outcome.
  void RunChosenReport(const std::function<void(TReport&)>& action);
  // A product picked from a line-code or item-code field fills both.
  void SplitProduct(QLineEdit* line, QLineEdit* item, const QString& key);

  QList<TNumberedChoice> printCurrencies_;    // "All" (-1), then the currencies
  QList<TNumberedChoice> convertCurrencies_;  // "No conversion" (-1), then the currencies
};

extern Topenpolist_frm* openpolist_frm;
