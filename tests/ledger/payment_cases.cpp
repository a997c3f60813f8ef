#include "tests/ledger/payment_cases.h"

#include <gtest/gtest.h>

#include "runtime/db/query.h"
#include "runtime/db/table.h"

void PayDocument(TPaymentWork& work, const char* invoice, const char* amount) {
  Table& docs = work.OpenDocuments();
  ASSERT_TRUE(docs.FindKey({QLatin1String(invoice)})) << invoice;
  docs.Edit();
  docs.FieldByName(QStringLiteral("Car_Payment")).SetAsCurrency(Currency::Parse(QLatin1String(amount)));
  docs.Post();
}

void SetLine(TPaymentWork& work, int k, const char* debit, const char* credit, int account) {
  Table& lines = work.Distribution();
  lines.First();
  for (int i = 1; i < k; ++i) lines.Next();
  ASSERT_FALSE(lines.Eof()) << "line " << k;
  lines.Edit();
  if (account >= 0) lines.FieldByName(QStringLiteral("Tmp_account")).SetAsInteger(account);
  lines.FieldByName(QStringLiteral("Tmp_debit")).SetAsCurrency(Currency::Parse(QLatin1String(debit)));
  lines.FieldByName(QStringLiteral("Tmp_credit")).SetAsCurrency(Currency::Parse(QLatin1String(credit)));
  work.PostLine();
}

QStringList DistributionLines(Table& t) {
  QStringList lines;
  for (t.First(); !t.Eof(); t.Next())
    lines << QStringLiteral("%1:%2:%3").arg(t.FieldByName(QStringLiteral("Tmp_account")).AsString(),
                                              t.FieldByName(QStringLiteral("Tmp_debit")).AsCurrency().ToString(),
                                              t.FieldByName(QStringLiteral("Tmp_credit")).AsCurrency().ToString());
  return lines;
}

QStringList QueryRows(Database& db, const QString& sql) {
  Query q(db, sql);
  q.Open();
  QStringList rows;
  for (; !q.Eof(); q.Next()) {
    QStringList cols;
    for (int i = 0; i < q.FieldCount(); ++i) cols << q.Value(i).toString();
    rows << cols.join(QLatin1Char('|'));
  }
  return rows;
}

Currency QueryMoney(Database& db, const QString& sql) {
  Query q(db, QStringLiteral("SELECT %1 AS m FROM (%2) s").arg(db.Dialect().MoneyCount(QStringLiteral("COALESCE(s.v, 0)")), sql));
  q.Open();
  return Currency::FromCount(q.AsMoneyCount(QStringLiteral("m")));
}
