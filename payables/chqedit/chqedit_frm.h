#pragma once
// The cheque entry editing's main form and invoice picker: the cheque
// editor's window (payables/common/cheque_edit_form.h) under the pending
// cheques' policy.

#include <memory>

#include "payables/common/cheque_edit_form.h"

namespace Ui {
class chqedit_frm;
class chqedit_frm2;
}  // namespace Ui

class Tchqedit_frm : public TChequeEditForm {
  Q_OBJECT
 public:
  Tchqedit_frm();
  ~Tchqedit_frm() override;
  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::chqedit_frm> ui;

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  TChequeEditSources Sources() const override;
  Database& Db() const override;
  void ModuleSetup() override;
};

class Tchqedit_frm2 : public TChequeInvoicePicker {
  Q_OBJECT
 public:
  Tchqedit_frm2();
  ~Tchqedit_frm2() override;
  std::unique_ptr<Ui::chqedit_frm2> ui;
};

extern Tchqedit_frm* chqedit_frm;
extern Tchqedit_frm2* chqedit_frm2;
