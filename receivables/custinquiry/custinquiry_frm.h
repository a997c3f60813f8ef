#pragma once
// The client inquiry's main form: the search bar over the eight pages (the
// client list, its address, control information, comments, statement,
// sales statistics, aging graph and gas-cylinder balances). It is the
// inquiry window (ledger/inquiry_form.h) on the client inquiry's data,
// with the price-list name, the period names and the cylinders.

#include <memory>

#include "ledger/inquiry_form.h"

namespace Ui {
class custinquiry_frm;
}

class Tcustinquiry_frm : public TInquiryForm {
  Q_OBJECT
 public:
  Tcustinquiry_frm();
  ~Tcustinquiry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::custinquiry_frm> ui;

 protected:
  void ModuleSetup() override;
  void PartyShown() override;
  void PageEntered(int page) override;
  // The document behind the statement's row (the client's reprints): the
  // receipt, an invoice (current or archived, after which the client is
  // shown again as the inquiry does when it moves), or the sales entry.
  void ReprintRow() override;
};

extern Tcustinquiry_frm* custinquiry_frm;
