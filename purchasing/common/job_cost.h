#pragma once
// The job-cost module's tables as purchasing uses them, whether job costing
// is in use, and the writer of its transactions.
//
// `jcproject` (projects) and `jctrans` (job-cost transactions) belong to the
// job-cost module, which is outside this system: they are declared here with
// the columns purchasing reads or writes, and purchasing writes nothing else
// to them. Purchase order entry records an order as a committed cost (type
// 4); stock receipts record a receipt (type 5); both with source 5
// (purchasing).

#include <QDate>
#include <QString>
#include <memory>

#include "runtime/db/database.h"
#include "runtime/db/table_def.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/settings_store.h"

class Query;
class Table;

// Primary key `JcProject_no` (text 10); `JcProject_desc`.
TTableDef JcprojectTableDef();
// Primary key `JcTrans_Seq`; index "ByReference" on `JcTrans_Ref`.
// `JcTrans_Vol`, `JcTrans_Taux` and `JcTrans_Tot` are numbers.
TTableDef JctransTableDef();

// Job costing is in use when value "JobCost" of section "Tyrg" is exactly
// "Y" (neither "y" nor an absent key). The modules read it once, when they
// are activated.
bool JobCostInUse(const TSettingsStore& store = TSettingsStore::Machine());

// Whether `jcproject` holds the project `code` (a bound value, compared
// exactly).
bool ProjectExists(Database& db, const QString& code);

// `JcTrans_Source` of purchasing's rows, and the types it reads or writes.
inline constexpr int kJobCostSourcePurchasing = 5;
inline constexpr int kJobCostTypeCommitted = 3;  // written by the job-cost module
inline constexpr int kJobCostTypeOrder = 4;
inline constexpr int kJobCostTypeReceipt = 5;

// One job-cost transaction of a purchasing document. The writer adds the
// sequence, the rate 1, the source, the stamp and the user.
struct TJobCostRow {
  QString Project;
  QDate Date;
  int Type = kJobCostTypeOrder;
  Currency Volume;
  Currency Total;
  int Period = 0;
  QString Reference;
  QString Description;
  QString TypeDescription;  // a message line of the calling module
};

// Writes job-cost transactions on one database, always inside the caller's
// atomic write (a TLockedWrite's write step, or the order's write inside its
// local transaction, whose rollback takes the rows back). Every value is
// bound. Made once per module run.
class TJobCostWriter {
 public:
  explicit TJobCostWriter(Database& db);
  ~TJobCostWriter();
  TJobCostWriter(const TJobCostWriter&) = delete;
  TJobCostWriter& operator=(const TJobCostWriter&) = delete;

  // Orders: when `jctrans` holds a row of `reference` from purchasing of
  // the committed type (3), the reference's purchasing rows of the order
  // type (4) are deleted. Returns how many went.
  int DeleteOrderRowsOnceCommitted(const QString& reference);

  // Adds the row, numbered one above the greatest sequence present (1 in
  // an empty table), with rate 1, source 5, the stamp now, the session's
  // `UserName` and no unit of measure. A sequence that another station
  // took meanwhile makes it take the next one and try again, inside the
  // same write: nothing waits for a record. Returns the sequence written.
  qint64 Insert(const TJobCostRow& row);

 private:
  Database& db_;
  std::unique_ptr<Table> jctrans_;
  std::unique_ptr<Query> committed_, greatest_;
};
