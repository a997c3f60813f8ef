/*
 * Builds the cheque-print company and its pending cheques for the tests, and reads single values
 * back from the database. CreateChequePrintCompany reuses the cheque-list company.
 * AddPendingCheque writes one apchqh header, then one apchqd row per invoice line, each under the
 * same seq and supplier. MoneyOf, IntOf and TextOf each open a query and return the value of the
 * row it stands on after Open, or a zero value when there is no row.
 */
#include "tests/payables/chqprint/chqprint_fixture.h"

#include "payables/common/cheque_sheet.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "tests/payables/chqduelist/chqduelist_fixture.h"

void CreateChequePrintCompany(Database& db) { CreateChequeListCompany(db); }

void AddPendingCheque(Database& db, const TPendingCheque& c) {
  Table h(db, QStringLiteral("apchqh")), d(db, QStringLiteral("apchqd"));
  h.Open();
  d.Open();
  h.Append();
  h.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(c.seq);
  h.FieldByName(QStringLiteral("Apchqh_fou")).SetAsString(c.supplier);
  h.FieldByName(QStringLiteral("Apchqh_date_imp")).SetAsDate(c.date);
  h.FieldByName(QStringLiteral("Apchqh_nom")).SetAsString(c.payee);
  // The bank goes into slot 2 first. A dist with two or more entries then overwrites Apchqh_accnt2
  // with its second account, so a cheque keeps its bank there only when that second entry is the
  // bank.
  h.FieldByName(QStringLiteral("Apchqh_accnt2")).SetAsInteger(c.bank);
  h.FieldByName(QStringLiteral("Apchqh_Montant")).SetAsCurrency(c.amount);
  h.FieldByName(QStringLiteral("Apchqh_desc")).SetAsString(c.words.isEmpty() ? QStringLiteral("Words of %1").arg(c.seq) : c.words);
  int k = 0;
  // Slots are filled from 1 in dist order: {{2100, 50}, {1000, -50}} sets accnt1/dist1 to 2100/50
  // and accnt2/dist2 to 1000/-50, and later slots are not touched.
  for (const auto& [account, amount] : c.dist) {
    ++k;
    h.FieldByName(QStringLiteral("Apchqh_accnt%1").arg(k)).SetAsInteger(account);
    h.FieldByName(QStringLiteral("Apchqh_dist%1").arg(k)).SetAsCurrency(amount);
  }
  h.Post();
  for (const TPendingLine& l : c.lines) {
    d.Append();
    d.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(c.seq);
    d.FieldByName(QStringLiteral("Apchqd_fou")).SetAsString(c.supplier);
    d.FieldByName(QStringLiteral("Apchqd_invoice")).SetAsString(QString::fromUtf8(l.invoice));
    d.FieldByName(QStringLiteral("Apchqd_date")).SetAsDate(QDate(2024, 1, 10));
    d.FieldByName(QStringLiteral("Apchqd_du_date")).SetAsDate(QDate(2024, 2, 9));
    d.FieldByName(QStringLiteral("Apchqd_montant")).SetAsCurrency(l.amount);
    d.FieldByName(QStringLiteral("Apchqd_esc")).SetAsCurrency(l.discount);
    // The payment is the amount less the discount, so 100 with 2 off writes 98.
    d.FieldByName(QStringLiteral("Apchqd_payment")).SetAsCurrency(l.amount - l.discount);
    d.Post();
  }
}

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

Currency MoneyOf(Database& db, const QString& sql) {
  // The caller's query must name its column m. It is wrapped as subquery x so that a null m counts
  // as 0, and no row at all gives a default Currency.
  Query q(db, QStringLiteral("SELECT %1 AS v FROM (%2) x").arg(db.Dialect().MoneyCount(QStringLiteral("COALESCE(x.m, 0)")), sql));
  q.Open();
  return q.Eof() ? Currency() : Currency::FromCount(q.AsMoneyCount(QStringLiteral("v")));
}

qint64 IntOf(Database& db, const QString& sql) {
  Query q(db, sql);
  q.Open();
  // Reads the first column by its own name, so any alias works; no row gives 0.
  return q.Eof() ? 0 : q.AsInteger(q.FieldName(0));
}

QString TextOf(Database& db, const QString& sql) {
  Query q(db, sql);
  q.Open();
  return q.Eof() ? QString() : q.AsString(q.FieldName(0));
}
