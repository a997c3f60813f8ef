#pragma once
// The client labels' main form: the label window (ledger/label_form.h)
// under the client labels' profile.

#include <memory>

#include "ledger/label_form.h"

namespace Ui {
class custlabels_frm;
}

class Tcustlabels_frm : public TLabelForm {
  Q_OBJECT
 public:
  Tcustlabels_frm();
  ~Tcustlabels_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::custlabels_frm> ui;

 protected:
  TModuleData* LayoutData() const override;
  TModuleData* PartyData() const override;
  bool ExportLabels(const TChosenReportRun& run) override;
};

extern Tcustlabels_frm* custlabels_frm;
