#pragma once
// The end-of-month procedure's tables on the company database: the control
// record (period, periods, history flag), the clients, the receivables
// transactions and their history, the sales representatives. The run
// itself is the receivables ledger's (receivables/common/month_close.h):
// Run hands it the database and the session's wait.

#include <QDate>

#include "receivables/common/month_close.h"
#include "runtime/forms/module_data.h"

class Tmonthclose_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tmonthclose_dm(QObject* owner);
  ~Tmonthclose_dm() override;

  Table* Table1 = nullptr;  // ctrl
  Table* Table2 = nullptr;  // cli
  Table* Table3 = nullptr;  // car
  Table* Table4 = nullptr;  // carh
  Table* slsm_table = nullptr;

  // Whether the receivables period has reached the last period of the year.
  bool AtYearEnd();
  // The receivables period before and after a run, as the control record
  // stands now.
  TMonthClosePeriods Periods();
  TMonthCloseResult Run(const QDate& endOfMonth, TRetryWait& wait, const TMonthClose::TProgress& progress);

 protected:
  void CreateTables() override;
};

extern Tmonthclose_dm* monthclose_dm;
