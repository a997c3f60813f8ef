/*
 * Builds the benchmark company and adds to it. GenerateCompany drops any company tables and
 * virmem, creates the payables books, fills sup and cap through two prepared statements in
 * transactions of up to 10,000 rows, then calls GenerateClients. The Add functions run after it,
 * since they update the sup and ctrl rows it wrote and add chart accounts. Every amount is bound
 * through MoneyParam.
 */
#include "bench/posting/company_gen.h"

#include <QDate>

#include "runtime/books/company_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "tests/payables/common/payables_fixture.h"

// Zero-padded to six digits, so n = 42 gives S000042; the first generated supplier, n = 0, is
// S000000.
QString GeneratedSupplierCode(int n) { return QStringLiteral("S%1").arg(n, 6, 10, QLatin1Char('0')); }

QVariant MoneyParam(const Database& db, Currency amount) {
  // SQLite gets the amount's raw count as an integer; any other backend gets its ToString text.
  return db.Backend() == TDbBackend::SQLite ? QVariant(static_cast<qlonglong>(amount.Count())) : QVariant(amount.ToString());
}

void GenerateCompany(Database& db, const TGeneratedCompany& size) {
  for (const TTableDef& def : CompanyTableDefs())
    if (db.TableExists(def.Name)) db.DropTable(def.Name);
  if (db.TableExists(QStringLiteral("virmem"))) db.DropTable(QStringLiteral("virmem"));
  CreatePayablesBooks(db);
  constexpr int kBatch = 10000;
  // Each supplier's opening balance is its share of the cap rows, each worth 1,000,000 counts.
  // With 10,000 suppliers and 1,000,000 rows that is 100 rows, a balance of 100,000,000 counts;
  // integer division drops any remainder.
  const qlonglong perSupplier = size.Suppliers > 0 ? size.CapRows / size.Suppliers : 0;
  Query sup(db, QStringLiteral("INSERT INTO sup (sup_code, sup_name, sup_city, sup_du_days, sup_currency, sup_current_bal, "
                               "sup_last_purch, sup_purch_mth, sup_purch_ytd) VALUES (:code, :name, :city, 30, 0, :bal, "
                               ":zero, :zero, :zero)"));
  for (int from = 0; from < size.Suppliers; from += kBatch) {
    // One transaction per batch, committed only after all its inserts.
    TAtomicWrite scope(db);
    for (int n = from; n < std::min(size.Suppliers, from + kBatch); ++n) {
      sup.SetParam(QStringLiteral("code"), GeneratedSupplierCode(n));
      sup.SetParam(QStringLiteral("name"), QStringLiteral("Supplier %1").arg(n));
      sup.SetParam(QStringLiteral("city"), QStringLiteral("City %1").arg(n % 97));
      sup.SetParam(QStringLiteral("bal"), MoneyParam(db, Currency::FromCount(perSupplier * 1000000)));
      sup.SetParam(QStringLiteral("zero"), MoneyParam(db, Currency()));
      sup.ExecSql();
    }
    scope.Commit();
  }
  Query cap(db, QStringLiteral("INSERT INTO cap (cap_supplier, cap_invoice, cap_ref, cap_date, cap_type, cap_du_date, "
                               "cap_amount, cap_memo, cap_user, cap_stamp) VALUES (:s, :i, '', :d, '1', :due, :a, '', "
                               "'GEN', :stamp)"));
  const QDateTime stamp(QDate(2024, 1, 1), QTime(8, 0));
  for (int from = 0; from < size.CapRows; from += kBatch) {
    TAtomicWrite scope(db);
    for (int r = from; r < std::min(size.CapRows, from + kBatch); ++r) {
      // Invoice dates cycle through 365 days from 2023-01-01, each due 30 days later.
      const QDate date = QDate(2023, 1, 1).addDays(r % 365);
      // r modulo the supplier count deals rows round-robin; max(1, …) keeps a zero count from
      // dividing by zero, all rows then going to S000000.
      cap.SetParam(QStringLiteral("s"), GeneratedSupplierCode(r % std::max(1, size.Suppliers)));
      cap.SetParam(QStringLiteral("i"), QStringLiteral("G%1").arg(r, 7, 10, QLatin1Char('0')));
      cap.SetParam(QStringLiteral("d"), date);
      cap.SetParam(QStringLiteral("due"), date.addDays(30));
      cap.SetParam(QStringLiteral("a"), MoneyParam(db, Currency::FromCount(1000000)));
      cap.SetParam(QStringLiteral("stamp"), stamp);
      cap.ExecSql();
    }
    scope.Commit();
  }
  GenerateClients(db, size.Receivables);
}

void AddGeneratedBankAccounts(Database& db) {
  TAtomicWrite scope(db);
  Query(db, QStringLiteral("UPDATE ctrl SET ctrl_bank_accnt1 = 1000, ctrl_bank_accnt2 = 1010")).ExecSql();
  Query(db, QStringLiteral("INSERT INTO glm (glm_account, glm_description, glm_currency) VALUES (1010, 'Second bank', 0)")).ExecSql();
  // The seventh character is the code's last digit: codes ending in an even digit get account
  // 1000, odd ones 1010.
  Query(db, QStringLiteral("UPDATE sup SET sup_bank_account = CASE WHEN substr(sup_code, 7, 1) IN ('0', '2', '4', '6', '8') "
                           "THEN 1000 ELSE 1010 END"))
      .ExecSql();
  scope.Commit();
}

void AddGeneratedPaymentDiscounts(Database& db) {
  TAtomicWrite scope(db);
  // Codes ending in 5 to 9 get 1.5; all others get 2.
  Query(db, QStringLiteral("UPDATE sup SET sup_pmt_discount = CASE WHEN substr(sup_code, 7, 1) IN ('5', '6', '7', '8', '9') "
                           "THEN 1.5 ELSE 2 END"))
      .ExecSql();
  Query(db, QStringLiteral("UPDATE ctrl SET ctrl_ap_disb_accnt2 = 4200")).ExecSql();
  Query(db, QStringLiteral("INSERT INTO glm (glm_account, glm_description, glm_currency) VALUES (4200, 'Discounts', 0)")).ExecSql();
  scope.Commit();
}

bool ReadGeneratedCompanyOption(const QString& key, const QString& value, TGeneratedCompany& size, int& docs) {
  // Values are floored: suppliers, clients and docs at 1, row counts at 0; a non-numeric value
  // reads as 0 and so takes the floor.
  if (key == QLatin1String("--suppliers")) size.Suppliers = std::max(1, value.toInt());
  else if (key == QLatin1String("--rows")) size.CapRows = std::max(0, value.toInt());
  else if (key == QLatin1String("--clients")) size.Receivables.Clients = std::max(1, value.toInt());
  else if (key == QLatin1String("--car-rows")) size.Receivables.CarRows = std::max(0, value.toInt());
  else if (key == QLatin1String("--docs")) docs = std::max(1, value.toInt());
  else return false;
  return true;
}
