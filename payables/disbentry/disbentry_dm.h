#pragma once
// The cash disbursements entry's tables on the company database: the
// supplier, the chart of accounts, the control record and the period names.
// The work tables, the distribution's rules and the posting are the payment
// engine's (ledger/payment_screen.h, ledger/payment_posting.h).

#include "runtime/forms/module_data.h"

class Tdisbentry_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tdisbentry_dm(QObject* owner);
  ~Tdisbentry_dm() override;

  Table* Sup = nullptr;
  Table* Glm = nullptr;
  Table* Ctrl = nullptr;
  Table* Periods = nullptr;

 protected:
  void CreateTables() override;
};

extern Tdisbentry_dm* disbentry_dm;
