#pragma once
// The client maintenance's tables and the maintenance engine configured for
// clients (receivables/common/client_maint.h). On the company database:
// `cli` shown through `clidatasource`, a second cursor on `cli` for the code
// and bill-to searches, `ivctrl`, `ctrl`, `slsm`, `glm`, `fafrm1`, and `car`
// and `carh` for the deletion check; on the data root (the second data
// module): the terms `arterms` and the territories `arterr`. No widgets.

#include <memory>

#include "ledger/maint.h"
#include "receivables/common/client_maint.h"
#include "runtime/forms/module_data.h"

// The data root's tables of the module.
class Tcustmaint_root_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tcustmaint_root_dm(QObject* owner);
  ~Tcustmaint_root_dm() override;

  Table* Arterms_table = nullptr;
  Table* territory = nullptr;  // `arterr`

 protected:
  void CreateTables() override;
};

class Tcustmaint_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tcustmaint_dm(QObject* owner);
  ~Tcustmaint_dm() override;

  TDataSource* clidatasource = new TDataSource(this);
  Table* Table1 = nullptr;  // `cli`, edited
  Table* Table2 = nullptr;  // `cli`, for code and bill-to searches
  Table* Table3 = nullptr;  // `ivctrl`
  Table* Table4 = nullptr;  // `ctrl`
  Table* Table5 = nullptr;  // `slsm`
  Table* glm_table = nullptr;
  Table* fafrm1_table = nullptr;
  Table* car_table = nullptr;
  Table* carh_table = nullptr;

  // Once the tables of both modules are open: the engine over them.
  TMaintEngine& StartMaintenance(Tcustmaint_root_dm& root, const TClientMaintChoices& choices, const QString& intlFlag,
                                 TMaintWaitFactory wait, std::unique_ptr<TRetryErrors> errors);
  TMaintEngine* Engine() const { return engine_.get(); }
  void StopMaintenance() { engine_.reset(); }

 protected:
  void CreateTables() override;

 private:
  std::unique_ptr<TMaintEngine> engine_;
};

extern Tcustmaint_dm* custmaint_dm;
extern Tcustmaint_root_dm* custmaint_root_dm;
