#pragma once
// The automatic orders' sessions: the company's (`autobuy_dm`: the work
// tables, the run) and the data root's (`autobuy_root_dm`: `comp`). The
// tables are TAutoOrderWork's and the run's.

#include "runtime/forms/module_data.h"

class Tautobuy_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tautobuy_dm(QObject* owner, TDataFolder folder = TDataFolder::Company);
  ~Tautobuy_dm() override;
};

extern Tautobuy_dm* autobuy_dm;
extern Tautobuy_dm* autobuy_root_dm;
