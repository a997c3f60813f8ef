#pragma once
// The purchases entry's main form: the ledger's entry form (ledger/
// entry_form.h) under the payables profile, with the purchases' message
// lines, supplier labels and order field.

#include <memory>

#include "ledger/entry_form.h"

namespace Ui {
class buyentry_frm;
}

class Tbuyentry_frm : public TEntryForm {
  Q_OBJECT
 public:
  Tbuyentry_frm();
  ~Tbuyentry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::buyentry_frm> ui;

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  TEntryTables EntryTables() const override;
  Tperiod_frm* PeriodForm() const override;
};

extern Tbuyentry_frm* buyentry_frm;
