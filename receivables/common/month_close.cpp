#include "receivables/common/month_close.h"

#include <QElapsedTimer>
#include <QHash>

#include "runtime/db/db_error.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"

namespace {

// The rows of the purge: visible (dated on or before the end of the month)
// and of an invoice that the plan purges. The plan groups the visible rows
// of each client by invoice; the client's last invoice (the greatest
// number) goes only on a sum of exactly 0, the others on a sum below 0.01
// in absolute value.
QString PurgeCondition(bool dated) {
  const QString visible = dated ? QStringLiteral("(car_date IS NULL OR car_date <= :end_date)") : QStringLiteral("1 = 1");
  return QStringLiteral(
             "%1 AND (car_client, car_invoice) IN ("
             "SELECT car_client, car_invoice FROM ("
             "SELECT car_client, car_invoice, SUM(car_amount) AS total, "
             "MAX(car_invoice) OVER (PARTITION BY car_client) AS last_invoice "
             "FROM car WHERE %1 GROUP BY car_client, car_invoice) grouped "
             "WHERE total = 0 OR (car_invoice <> last_invoice AND total > :minus_cent AND total < :cent))")
      .arg(visible);
}

}  // namespace

TMonthClosePeriods MonthClosePeriods(Table& ctrl) {
  TMonthClosePeriods p;
  p.Before = static_cast<int>(ctrl.FieldByName(QStringLiteral("Ctrl_ar_period")).AsInteger());
  const int periods = static_cast<int>(ctrl.FieldByName(QStringLiteral("Ctrl_periods")).AsInteger());
  p.After = p.Before < periods ? p.Before + 1 : p.Before;
  return p;
}

TMonthCloseResult TMonthClose::Run(const QDate& endOfMonth, TRetryWait& wait, const TProgress& progress) {
  const auto step = [&](int n) {
    if (progress) progress(n);
  };
  TMonthCloseResult result;
  TBatchLocks locks(db_, {QStringLiteral("cli"), QStringLiteral("ctrl"), QStringLiteral("slsm")}, wait);
  if (lockedHook_) lockedHook_();

  // The plan, read before anything is written: nothing of cli, ctrl or
  // slsm moves while the batch locks are held, nor any client's car rows.
  Table ctrl(db_, QStringLiteral("ctrl"));
  ctrl.Open();
  if (ctrl.Eof()) throw EDBEngineError(kDbNotFound, QStringLiteral("The control record is missing."));
  result.History = ctrl.FieldByName(QStringLiteral("Ctrl_ar_histo")).AsBoolean();
  const TMonthClosePeriods periods = MonthClosePeriods(ctrl);
  result.PeriodBefore = periods.Before;
  result.PeriodAfter = periods.After;

  const bool dated = endOfMonth.isValid();
  const QString condition = PurgeCondition(dated);
  QHash<QString, QVariant> params{{QStringLiteral("cent"), db_.Dialect().MoneyValue(100)},
                                  {QStringLiteral("minus_cent"), db_.Dialect().MoneyValue(-100)}};
  if (dated) params.insert(QStringLiteral("end_date"), endOfMonth);
  // The rows to purge, chosen once and kept by the session: the write
  // below then only copies and deletes them.
  const TRowIdSet purge(db_, QStringLiteral("car"), condition, params);
  result.PurgedRows = purge.Count();
  {
    Query invoices(db_, QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT DISTINCT car_client, car_invoice FROM car WHERE %1) "
                                       "invoices")
                            .arg(purge.Condition()));
    invoices.Open();
    result.PurgedInvoices = static_cast<int>(invoices.AsInteger(QStringLiteral("n")));
  }
  step(1);

  const auto hook = [&](int n) {
    step(n + 1);
    if (writeHook_) writeHook_(n);
  };
  QElapsedTimer held;
  held.start();
  {
    TAtomicWrite write(db_);
    if (result.History) {
      const int copied = CopyRowsByName(db_, QStringLiteral("car"), QStringLiteral("carh"), purge.Condition());
      if (copied != result.PurgedRows)
        throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The history copy does not match the purge plan."));
    }
    hook(1);
    Query remove(db_, QStringLiteral("DELETE FROM car WHERE ") + purge.Condition());
    remove.ExecSql();
    if (remove.RowsAffected() != result.PurgedRows)
      throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The purge does not match its plan."));
    hook(2);
    for (const char* sql : {"UPDATE cli SET cli_sales_mth = :zero", "UPDATE slsm SET slsm_vente_mois = :zero"}) {
      Query zero(db_, QString::fromLatin1(sql));
      zero.SetParam(QStringLiteral("zero"), db_.Dialect().MoneyValue(0));
      zero.ExecSql();
    }
    if (result.PeriodAfter != result.PeriodBefore) {
      ctrl.Edit();
      ctrl.FieldByName(QStringLiteral("Ctrl_ar_period")).SetAsInteger(result.PeriodAfter);
      ctrl.Post();
    }
    hook(3);
    write.Commit();
  }
  result.WriteMs = held.elapsed();
  step(kSteps);
  return result;
}
