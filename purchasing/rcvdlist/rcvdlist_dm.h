#pragma once
// The data module of the list of orders received: the control record (the
// currencies) and the stores. The selection is purchasing/common's.

#include "runtime/db/table.h"
#include "runtime/forms/module_data.h"

class Trcvdlist_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Trcvdlist_dm(QObject* owner);
  ~Trcvdlist_dm() override;

  Table* Table1 = nullptr;  // `ctrl`
  Table* ivmag = nullptr;   // `ivmag`

 protected:
  void CreateTables() override;
};
