#pragma once
// The cash disbursements entry's main form: the ledger's payment form
// (ledger/payment_form.h) under the payables payment profile.

#include <memory>

#include "ledger/payment_form.h"

namespace Ui {
class disbentry_frm;
}

class Tdisbentry_frm : public TPaymentForm {
  Q_OBJECT
 public:
  Tdisbentry_frm();
  ~Tdisbentry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::disbentry_frm> ui;

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  TPaymentScreenTables PaymentTables() const override;
  Tperiod_frm* PeriodForm() const override;
};

extern Tdisbentry_frm* disbentry_frm;
