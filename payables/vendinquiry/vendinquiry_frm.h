#pragma once
// The supplier inquiry's main form: the search bar over the seven pages
// (the supplier list, its address, control information, comments,
// statement, purchase statistics and aging graph). It is the inquiry
// window (ledger/inquiry_form.h) on the supplier inquiry's data.

#include <memory>

#include "ledger/inquiry_form.h"

namespace Ui {
class vendinquiry_frm;
}

class Tvendinquiry_frm : public TInquiryForm {
  Q_OBJECT
 public:
  Tvendinquiry_frm();
  ~Tvendinquiry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::vendinquiry_frm> ui;

 protected:
  void ModuleSetup() override;
};

extern Tvendinquiry_frm* vendinquiry_frm;
