#pragma once
// The purchases entry's tables on the company database: the supplier (and
// a second cursor on it), the chart of accounts, the control record, the
// payables transactions, the period names, the journal and the documents.
// The posting itself is the ledger engine's (ledger/entry.h).

#include "runtime/forms/module_data.h"

class Tbuyentry_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tbuyentry_dm(QObject* owner);
  ~Tbuyentry_dm() override;

  Table* Sup = nullptr;
  Table* Sup2 = nullptr;
  Table* Glm = nullptr;
  Table* Ctrl = nullptr;
  Table* Cap = nullptr;
  Table* Periods = nullptr;
  Table* Tjlh = nullptr;
  Table* Tjld = nullptr;
  Table* Apori = nullptr;

 protected:
  void CreateTables() override;
};

extern Tbuyentry_dm* buyentry_dm;
