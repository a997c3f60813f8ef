/*
 * Helpers that type into and read back the payment engine's work tables and plain queries, plus
 * the PaymentEngineTest fixture built on them. StartEngine must run before Choose, Pay, Line or
 * Work, because they dereference profile_ and work_. TearDown releases the posting before the work
 * tables, then resets the shared LinkSection and kills the stations, and only then lets the
 * database fixture end.
 */
#include "tests/ledger/payment_cases.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"

void PayDocument(TPaymentWork& work, const char* invoice, const char* amount) {
  Table& docs = work.OpenDocuments();
  // A failed ASSERT only returns from this helper, so no edit is made; the calling test carries on
  // unless it checks for a fatal failure.
  ASSERT_TRUE(docs.FindKey({QLatin1String(invoice)})) << invoice;
  docs.Edit();
  docs.FieldByName(QStringLiteral("Car_Payment")).SetAsCurrency(Currency::Parse(QLatin1String(amount)));
  docs.Post();
}

void SetLine(TPaymentWork& work, int k, const char* debit, const char* credit, int account) {
  Table& lines = work.Distribution();
  lines.First();
  // Steps k-1 times from the first row, so k=3 lands on the third line and k<=1 stays on the
  // first; a k past the last line ends on Eof and fails below.
  for (int i = 1; i < k; ++i) lines.Next();
  ASSERT_FALSE(lines.Eof()) << "line " << k;
  lines.Edit();
  // The default -1 keeps the line's current account; 0 or more replaces it.
  if (account >= 0) lines.FieldByName(QStringLiteral("Tmp_account")).SetAsInteger(account);
  lines.FieldByName(QStringLiteral("Tmp_debit")).SetAsCurrency(Currency::Parse(QLatin1String(debit)));
  lines.FieldByName(QStringLiteral("Tmp_credit")).SetAsCurrency(Currency::Parse(QLatin1String(credit)));
  work.PostLine();
}

QStringList DistributionLines(Table& t) {
  QStringList lines;
  // Yields one text per row, in the table's current order; account 4000 reads "4000:" followed by
  // the debit and credit as Currency::ToString writes them.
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
    // Each column goes through QVariant::toString, so a null becomes empty text: the values 1,
    // null, "x" read "1||x".
    for (int i = 0; i < q.FieldCount(); ++i) cols << q.Value(i).toString();
    rows << cols.join(QLatin1Char('|'));
  }
  return rows;
}

Currency QueryMoney(Database& db, const QString& sql) {
  // The caller's sql becomes subquery s and must return a column named v. COALESCE turns a null v
  // into 0, and the dialect's MoneyCount expression brings the amount back as a count that
  // Currency::FromCount rebuilds.
  Query q(db, QStringLiteral("SELECT %1 AS m FROM (%2) s").arg(db.Dialect().MoneyCount(QStringLiteral("COALESCE(s.v, 0)")), sql));
  q.Open();
  return Currency::FromCount(q.AsMoneyCount(QStringLiteral("m")));
}

void PaymentEngineTest::StartEngine(const TPaymentProfile& profile) {
  profile_ = &profile;
  // LinkSection is shared state; TearDown puts back a default TLinkSection.
  LinkSection.UserName = QStringLiteral("ALICE");
  work_ = std::make_unique<TPaymentWork>(*db_, profile, 7);
  posting_ = std::make_unique<TPaymentPosting>(*db_, profile);
}

void PaymentEngineTest::TearDown() {
  posting_.reset();
  work_.reset();
  LinkSection = TLinkSection{};
  stations_.KillAll();
  DbTest::TearDown();
}

void PaymentEngineTest::Choose(const QString& party) {
  const TLedgerProfile& l = profile_->Ledger;
  int currency = 0, bank = 0;
  // With no party, the partner lookup and the open documents are skipped and currency and bank
  // stay 0, but the distribution is still rebuilt.
  if (!party.isEmpty()) {
    Table partners(*db_, l.PartyTable);
    partners.Open();
    ASSERT_TRUE(partners.FindKey({party})) << party.toStdString();
    currency = partners.FieldByName(l.PartyCurrency).AsInteger();
    // A bank account is read only when the profile names a field for it; otherwise it stays 0.
    if (!profile_->PartyBankAccount.isEmpty()) bank = partners.FieldByName(profile_->PartyBankAccount).AsInteger();
    work_->FillOpenDocuments(party);
  }
  Table ctrl(*db_, QStringLiteral("ctrl")), glm(*db_, QStringLiteral("glm"));
  ctrl.Open();
  glm.Open();
  ASSERT_TRUE(work_->RebuildDistribution(ctrl, glm, currency, bank).Complete);
}

QStringList PaymentEngineTest::Books(std::initializer_list<const char*> tables) {
  QStringList all;
  for (const char* table : tables)
    all << QLatin1String(table) + QLatin1Char('=') + Rows(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table))).join(QLatin1Char(';'));
  return all;
}

QStringList PaymentEngineTest::Work() {
  // Ordering the distribution by all three columns makes the result independent of the order the
  // lines were added in.
  return Rows(QStringLiteral("SELECT car_invoice, car_amount, car_payment FROM %1 ORDER BY car_seq").arg(work_->OpenDocumentsName())) +
         Rows(QStringLiteral("SELECT tmp_account, tmp_debit, tmp_credit FROM %1 ORDER BY 1, 2, 3").arg(work_->DistributionName()));
}

QStringList PaymentEngineTest::AnswersAtOnce(const std::vector<QProcess*>& stations) {
  QStringList answers;
  for (QProcess* p : stations)
    if (!TTestStations::WaitForLine(p, "ready")) {
      ADD_FAILURE() << p->readAllStandardError().toStdString();
      return answers;
    }
  // "go" is written only after every station is ready, so they all start together.
  for (QProcess* p : stations) p->write("go\n");
  for (QProcess* p : stations) {
    EXPECT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    // Keeps the first non-empty output line, trimmed; a station that printed nothing gives an
    // empty text.
    answers << QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
  }
  // Sorting makes the list independent of which station gave which answer.
  answers.sort();
  return answers;
}
