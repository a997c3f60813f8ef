#pragma once
// The supplier maintenance's tables on the company database and the
// maintenance engine configured for suppliers (payables/common/
// supplier_maint.h): `sup` shown through `supdatasource`, a second cursor on
// `sup` for code searches, the control record, the chart, and `cap` and
// `caph` for the deletion check. No widgets.

#include <memory>

#include "ledger/maint.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/forms/module_data.h"

class Tvendmaint_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tvendmaint_dm(QObject* owner);
  ~Tvendmaint_dm() override;

  TDataSource* supdatasource = new TDataSource(this);
  TDateField* suptableSup_date_created = new TDateField(supdatasource, QStringLiteral("Sup_date_created"));
  TDateField* suptableSup_date_last_purch = new TDateField(supdatasource, QStringLiteral("Sup_date_last_purch"));
  TDateField* suptableSup_date_last_pmt = new TDateField(supdatasource, QStringLiteral("Sup_date_last_pmt"));
  Table* suptable = nullptr;
  Table* Table1 = nullptr;  // `sup`, for code searches
  Table* Table2 = nullptr;  // `ctrl`
  Table* Table3 = nullptr;  // `glm`
  Table* cap_table = nullptr;
  Table* caph_table = nullptr;

  // Once the tables are open: the engine over them, with its wait and
  // error reporting; `banks` is the bank combo's list.
  TMaintEngine& StartMaintenance(const QList<TNumberedChoice>& banks, TMaintWaitFactory wait,
                                 std::unique_ptr<TRetryErrors> errors);
  TMaintEngine* Engine() const { return engine_.get(); }
  void StopMaintenance() { engine_.reset(); }

 protected:
  void CreateTables() override;

 private:
  std::unique_ptr<TMaintEngine> engine_;
};

extern Tvendmaint_dm* vendmaint_dm;
