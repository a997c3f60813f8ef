#pragma once
// The receipt labels' data module: the company folder, which holds the
// label format `Cflabs`, the orders, the receipts, the products and the
// label work table `cftmp`.

#include "runtime/forms/module_data.h"

class Trcvlabels_dm : public TModuleData {
 public:
  explicit Trcvlabels_dm(QObject* owner) : TModuleData(owner, TDataFolder::Company) {}
};

extern Trcvlabels_dm* rcvlabels_dm;
