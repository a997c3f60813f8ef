#pragma once
// The client labels' data module: the company folder, which holds both the
// layout `arlabs` and the clients.

#include "runtime/forms/module_data.h"

class Tcustlabels_dm : public TModuleData {
 public:
  explicit Tcustlabels_dm(QObject* owner) : TModuleData(owner, TDataFolder::Company) {}
};

extern Tcustlabels_dm* custlabels_dm;
