#pragma once
// The purchase order entry's sessions, each a data module (the tables are
// TOrderEntry's): the order's, where its one local transaction runs
// (`poentry_dm`); one outside every transaction, for the control records
// and the session's line table (`poentry_nolock_dm`); one that finds and
// reads existing orders (`poentry_dm2`); and the data root, for `comp` and
// `user` (`poentry_root_dm`).

#include "runtime/forms/module_data.h"

class Tpoentry_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tpoentry_dm(QObject* owner, TDataFolder folder = TDataFolder::Company);
  ~Tpoentry_dm() override;
};

extern Tpoentry_dm* poentry_dm;
extern Tpoentry_dm* poentry_nolock_dm;
extern Tpoentry_dm* poentry_dm2;
extern Tpoentry_dm* poentry_root_dm;
