#pragma once
// The sales entry's tables on the company database: the client (and a
// second cursor on it, for its due days), the chart of accounts, the
// control record, the receivables transactions, the period names, the
// journal and the documents. The posting itself is the ledger engine's
// (ledger/entry.h).

#include "runtime/forms/module_data.h"

class Tsaleentry_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tsaleentry_dm(QObject* owner);
  ~Tsaleentry_dm() override;

  Table* Cli = nullptr;
  Table* Cli2 = nullptr;
  Table* Glm = nullptr;
  Table* Ctrl = nullptr;
  Table* Car = nullptr;
  Table* Periods = nullptr;
  Table* Tjlh = nullptr;
  Table* Tjld = nullptr;
  Table* Arori = nullptr;

 protected:
  void CreateTables() override;
};

extern Tsaleentry_dm* saleentry_dm;
