#pragma once
// The cash receipts entry's main form: the ledger's payment form
// (ledger/payment_form.h) under the receivables payment profile.

#include <memory>

#include "ledger/payment_form.h"

namespace Ui {
class rcptentry_frm;
}

class Trcptentry_frm : public TPaymentForm {
  Q_OBJECT
 public:
  Trcptentry_frm();
  ~Trcptentry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::rcptentry_frm> ui;

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  TPaymentScreenTables PaymentTables() const override;
  Tperiod_frm* PeriodForm() const override;
  void ModuleSetup() override;
};

extern Trcptentry_frm* rcptentry_frm;
