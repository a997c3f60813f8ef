#pragma once
// The purchase order inquiry's main form: the search bar over the three
// pages (the order list, the current order's information, its lines). It
// shows the data module's sources and calls it; the rules are the data
// module's.

#include <memory>

#include "runtime/forms/main_form.h"

namespace Ui {
class poinquiry_frm;
}

class Tpoinquiry_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tpoinquiry_frm();
  ~Tpoinquiry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::poinquiry_frm> ui;

  // "Refresh": the search of the bar.
  void Button1Click();
  // The page shown changed.
  void PageControl1Change();
  // "E-Mail to": a message to the current order's supplier.
  void EMailClick();
  // "Print Screen".
  void PrintClick();

 protected:
  void ModuleSetup() override;

 private:
  // The grid of the page shown takes the focus (list or lines).
  void FocusPageGrid();
};

extern Tpoinquiry_frm* poinquiry_frm;
