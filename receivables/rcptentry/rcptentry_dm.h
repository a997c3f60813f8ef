#pragma once
// The cash receipts entry's tables on the company database: the client and
// its receivables rows, the chart of accounts, the control record, the
// period names, the deposits, the journal and the receipt documents. The
// work tables, the distribution's rules and the posting are the payment
// engine's (ledger/payment_screen.h, ledger/payment_posting.h), which opens
// its own cursors for the posting.

#include "runtime/forms/module_data.h"

class Trcptentry_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Trcptentry_dm(QObject* owner);
  ~Trcptentry_dm() override;

  Table* Cli = nullptr;
  Table* Car = nullptr;
  Table* Glm = nullptr;
  Table* Ctrl = nullptr;
  Table* Periods = nullptr;
  Table* Concil = nullptr;
  Table* Tjlh = nullptr;
  Table* Tjld = nullptr;
  Table* CroriHdr = nullptr;
  Table* CroriDet = nullptr;

 protected:
  void CreateTables() override;
};

extern Trcptentry_dm* rcptentry_dm;
