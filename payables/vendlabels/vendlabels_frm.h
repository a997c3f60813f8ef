#pragma once
// The supplier labels' main form: the label window (ledger/label_form.h)
// under the supplier labels' profile.

#include <memory>

#include "ledger/label_form.h"

namespace Ui {
class vendlabels_frm;
}

class Tvendlabels_frm : public TLabelForm {
  Q_OBJECT
 public:
  Tvendlabels_frm();
  ~Tvendlabels_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::vendlabels_frm> ui;

 protected:
  TModuleData* LayoutData() const override;
  TModuleData* PartyData() const override;
  bool ExportLabels(const TChosenReportRun& run) override;
};

extern Tvendlabels_frm* vendlabels_frm;
