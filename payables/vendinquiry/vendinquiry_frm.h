#pragma once
// The supplier inquiry's main form: the search bar over the seven pages
// (the supplier list, its address, control information, comments,
// statement, purchase statistics and aging graph). It shows the data
// module's sources and calls it; the rules are the data module's and
// ledger/inquiry.h's.

#include <memory>

#include "ledger/inquiry.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class vendinquiry_frm;
}

class Tvendinquiry_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tvendinquiry_frm();
  ~Tvendinquiry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::vendinquiry_frm> ui;

  // "Refresh": the search of the bar.
  void Button4Click();
  // The list moved to another supplier.
  // `reread` false: the list is new, its supplier and statistics just read.
  void Query1AfterScroll(bool reread = true);
  // The page shown changed.
  void PageControl1Change();
  // "View current transactions": the statement's source.
  void CheckBox1Click();
  // "Which year": the statistics shown.
  void ComboBox4Change();
  // The "Graph" page: the current supplier's aging.
  void ShowAgingGraph();
  // "Print": the graph on the printer (after the set-up step when "Display
  // print dialog" is checked).
  void Button6Click();
  // "E-mail": a message to the current supplier.
  void SpeedButton6Click();
  // "Print screen".
  void SpeedButton3Click();

 protected:
  void ModuleSetup() override;

 private:
  // The grid of the page shown takes the focus (list or statement).
  void FocusPageGrid();
  TAgingAmounts aging_{};  // of the graph shown
};

extern Tvendinquiry_frm* vendinquiry_frm;
