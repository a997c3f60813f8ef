#pragma once
// The sample module's main form: every data-aware control over the items.

#include <memory>

#include "runtime/forms/main_form.h"

namespace Ui {
class hbsample_frm;
}

class Thbsample_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Thbsample_frm();
  ~Thbsample_frm() override;

  QList<TModuleData*> DataModules() override;

 protected:
  void ModuleSetup() override;

 private:
  std::unique_ptr<Ui::hbsample_frm> ui_;
};

extern Thbsample_frm* hbsample_frm;
