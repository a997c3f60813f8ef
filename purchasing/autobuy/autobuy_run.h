#pragma once
// Automatic purchase orders without a window: the three work tables of the
// company folder that one session at a time holds, the supplier list's
// rules, and the run that writes one order per chosen supplier whose
// products in a store have fallen below a target (ProposeLine).
//
// The run is one posting (all or nothing). Under the batch lock of `ivinv`
// (a stock row held by another station, such as an order loaded in purchase
// order entry, is waited for through the caller's wait) it reads each
// chosen supplier's products, in the order of the list, takes an order
// number for each supplier that gets lines (a number once taken stays
// used), then, in one atomic write: the lines into `CfdetTemp`, the headers
// into `CfhdrTemp`, `Ivinv_on_order` raised by each line, a `cfpkey` row per
// line, and the orders copied into `cfhdr` and `cfdet`.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "purchasing/common/purchase_proposal.h"
#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"

// The work tables, names and fields kept. `AutoPoDtemp` (the chosen
// suppliers, in the order of `Sup_line`); `CfhdrTemp` (the fields of `cfhdr`
// up to `Cfhdr_store`, then `Cfhdr_SupplierName`; primary key document and
// number, so its rows read in the text order of the numbers); `CfdetTemp`
// (the fields of `cfdet`, `Cfdet_item_code` of 20 characters).
TTableDef AutoPoDtempTableDef();
TTableDef CfhdrTempTableDef();
TTableDef CfdetTempTableDef();

// The history tables of the sales statistics kept by a module outside this
// system: "svstatmp" + a year of four digits, and the current year's
// "svstatmp". Their key is (store, line code, item code); the column at
// position 106 + p holds the quantity of period p.
inline constexpr char kHistoryTable[] = "svstatmp";
inline constexpr int kHistoryPeriodBase = 106;
// "svstatmp" + `year`; any year but four ASCII digits raises an Exception
// (a name built from data never names another table).
QString HistoryTableName(const QString& year);

// Why a run was refused before anything was written.
class EAutoOrderRefused : public Exception {
 public:
  enum class TReason {
    NoHistoryYear,     // "SvstatYears" lists no year
    NoHistoryTable,    // the table of the year listed is missing (Detail: the year)
    PeriodOutOfRange,  // `Ctrl_fa_period` is not 1 to 12 (Detail: the period)
  };
  EAutoOrderRefused(TReason reason, QString detail);
  ~EAutoOrderRefused() override;
  TReason Reason() const { return reason_; }
  const QString& Detail() const { return detail_; }

 private:
  TReason reason_;
  QString detail_;
};

// One session's hold on the work tables: `AutoPoDtemp` (created when
// missing) taken exclusively first, then `CfhdrTemp` and `CfdetTemp` made
// anew and taken exclusively, until the object goes.
class TAutoOrderWork {
 public:
  explicit TAutoOrderWork(Database& company);
  ~TAutoOrderWork();
  TAutoOrderWork(const TAutoOrderWork&) = delete;
  TAutoOrderWork& operator=(const TAutoOrderWork&) = delete;

  // Takes the tables; false, with nothing touched, while another session
  // holds them. The list of chosen codes is rebuilt from the rows that
  // `AutoPoDtemp` kept.
  bool Acquire();
  bool Held() const { return held_; }

  // The supplier list (open while held), in the order of `Sup_line`.
  Table& Suppliers() { return *suppliers_; }

  // What a supplier code typed or picked for the current row of the list
  // (which had the code `before`, empty for a new row) gives: the message
  // line of the refusal (kUnknownSupplier, kSupplierChosen), or 0 with the
  // code taken into the list in place of `before` and the row (in edit or
  // insert) filled from `sup`, with today's dates.
  static constexpr int kUnknownSupplier = 2;
  static constexpr int kSupplierChosen = 4;
  int ChooseSupplier(const QString& code, const QString& before, const QDate& today);
  // A row deleted (its code), or a row's code given up: the code leaves the
  // list of chosen codes.
  void Forget(const QString& code);
  const QStringList& ChosenCodes() const { return chosen_; }

  // The list emptied (Exit, the end of a run).
  void EmptySuppliers();
  // The three tables emptied (the end of a run).
  void EmptyAll();

 private:
  void RebuildChosen();

  Database& db_;
  std::unique_ptr<Table> suppliers_, headers_, lines_;
  std::unique_ptr<Table> sup_;
  QStringList chosen_;
  bool held_ = false;
};

struct TAutoOrderChoice {
  int Store = 0;
  QDate Date;   // "Date": the orders' date and `Cfpkey_date`
  QDate Today;  // the anticipated dates count from it
  TProposalTarget Target = TProposalTarget::Minimum;
  TProposalCost Cost = TProposalCost::Standard;
  QString CompanyCode;  // `Cfhdr_shp_to`, and the `comp` row (as a number)
};

struct TAutoOrder {
  QString Number, Supplier, Name;
  int Lines = 0;
  Currency Total;
};

struct TAutoOrderResult {
  QList<TAutoOrder> Orders;  // in the order of the list
  int Lines = 0;
  qint64 WriteMs = 0;  // how long the atomic write was open
};

class TAutoOrderRun {
 public:
  // `company` is the session that holds the work tables; `root` the data
  // root (`comp`).
  TAutoOrderRun(Database& company, Database& root) : db_(company), root_(root) {}

  // Runs over the suppliers of `AutoPoDtemp`. Refuses a "History" run whose
  // history cannot be read (EAutoOrderRefused) before anything is written;
  // waits through `wait` while another station holds a stock row (Cancel
  // abandons with EAbandon); any failure leaves the database as it was but
  // for the order numbers taken. `progress` is told each supplier read.
  TAutoOrderResult Run(const TAutoOrderChoice& choice, TRetryWait& wait,
                       const std::function<void(int done, int total)>& progress = {});

  // Tests: called once the batch lock is held; and inside the write after
  // each line written to `CfdetTemp` (counted from 1).
  void SetLockedHook(std::function<void()> hook) { lockedHook_ = std::move(hook); }
  void SetLineHook(std::function<void(int line)> hook) { lineHook_ = std::move(hook); }

 private:
  Database& db_;
  Database& root_;
  std::function<void()> lockedHook_;
  std::function<void(int)> lineHook_;
};


