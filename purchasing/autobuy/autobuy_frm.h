#pragma once
// The main form of the automatic purchase orders: the store, the target
// and the cost, the list of chosen suppliers (the work table `AutoPoDtemp`,
// edited in the grid under the list's rules), and Accept, which runs the
// engine (autobuy_run.h), previews the orders written and closes the
// module. A second workstation is refused the module while this one holds
// the work tables.

#include <QDate>
#include <memory>

#include "purchasing/autobuy/autobuy_run.h"
#include "runtime/forms/data_source.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class autobuy_frm;
}

class Tautobuy_qrfrm;

class Tautobuy_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tautobuy_frm();
  ~Tautobuy_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::autobuy_frm> ui;

  void AcceptClick();
  // Leaving "Store": the number must be a store of `ivmag`, else message
  // line 0 and the focus goes back.
  void StoreExit();
  // F2, a double click or the picker button on the code column: a supplier
  // picked into the current row (a new one when the list is empty).
  void PickSupplier();
  // The choice the form's fields make.
  TAutoOrderChoice Choice() const;
  TAutoOrderWork* Work() const { return work_.get(); }
  TDataSource* Suppliers() const { return suppliers_; }

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  void ModuleSetup() override;
  void FreeModuleObjects() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BindGrid();
  // A refused code: the row given up, a new one started, the focus on the
  // code column.
  void RestartRow();
  void GridFocusLeft(QWidget* old, QWidget* now);
  void ShowRefusal(const EAutoOrderRefused& e);

  std::unique_ptr<TAutoOrderWork> work_;
  TDataSource* suppliers_ = nullptr;
  QString rowCode_;          // the code the current row had when it was reached
  bool leavingByExit_ = false;
  bool running_ = false;
  bool checking_ = false;
};

extern Tautobuy_frm* autobuy_frm;
