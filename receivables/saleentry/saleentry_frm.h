#pragma once
// The sales and adjustments entry's main form: the ledger's entry form
// (ledger/entry_form.h) under the receivables profile, with the sales'
// message lines and client labels.

#include <memory>

#include "ledger/entry_form.h"

namespace Ui {
class saleentry_frm;
}

class Tsaleentry_frm : public TEntryForm {
  Q_OBJECT
 public:
  Tsaleentry_frm();
  ~Tsaleentry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::saleentry_frm> ui;

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  TEntryTables EntryTables() const override;
  Tperiod_frm* PeriodForm() const override;
};

extern Tsaleentry_frm* saleentry_frm;
