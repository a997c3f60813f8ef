#pragma once
// The recurring cheque entries' main form: the cheque editor's window
// (payables/common/cheque_edit_form.h) under the recurring policy, without
// supplier field and without invoice picker.

#include <memory>

#include "payables/common/cheque_edit_form.h"

namespace Ui {
class chqrecur_frm;
}  // namespace Ui

class Tchqrecur_frm : public TChequeEditForm {
  Q_OBJECT
 public:
  Tchqrecur_frm();
  ~Tchqrecur_frm() override;
  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::chqrecur_frm> ui;

 protected:
  TChequeEditSources Sources() const override;
  Database& Db() const override;
};

extern Tchqrecur_frm* chqrecur_frm;
