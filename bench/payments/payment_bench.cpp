// The payment engine on a generated company (bench/posting: 10,000
// suppliers and clients, 1,000,000 payables and receivables rows by
// default, two bank accounts):
//  - disbursements paying two invoices each, posted through the engine
//    (TPaymentPosting under the payables payment profile; the work tables
//    filled beforehand, as the screen does), against the same rows written
//    by prepared SQL, one transaction per disbursement;
//  - the open documents of a supplier with 10,000 payables rows (5,000
//    invoices, each a purchase and a part payment), filled by the engine,
//    against one GROUP BY query that gives the same rows;
//  - a supplier of 10,000 open invoices chosen on the payment screen
//    (TPaymentScreen: the open documents and the default distribution)
//    until the open-documents grid holds its first rows, against one
//    GROUP BY query that gives the same rows;
//  - receipts paying three invoices each of a client with 100 open
//    invoices, through the engine under the receivables payment profile,
//    against the same rows by prepared SQL, one transaction per receipt;
//  - the open documents of a client with 5,000 receivables rows, filled by
//    the engine, against one GROUP BY query that gives the same rows.
// Prints the times, the ratios and the statements each sends.
//
//   payment_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--clients N] [--car-rows N] [--docs N] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/posting/company_gen.h"
#include "ledger/cash_documents.h"
#include "ledger/payment_posting.h"
#include "ledger/payment_screen.h"
#include "payables/common/payables_profile.h"
#include "receivables/common/receivables_profile.h"
#include "runtime/books/journal.h"
#include "runtime/db/query.h"
#include "runtime/forms/db_grid.h"
#include "runtime/link/linku.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany size;
  int docs = 1000;
  int repeat = 5;
  QString folder = QDir::tempPath();
};

const QDate kDate(2024, 3, 20);
const QString kBig = QStringLiteral("BIG");
constexpr int kBigInvoices = 5000;
const QString kHuge = QStringLiteral("HUGE");
constexpr int kHugeInvoices = 10000;
// The clients of the receipts: two of 100 open invoices (one for the
// engine, its twin for the prepared SQL), one of 5,000 receivables rows.
const QString kReceiving = QStringLiteral("RCPT1");
const QString kReceivingRaw = QStringLiteral("RCPT2");
constexpr int kReceivingInvoices = 100;
const QString kBigClient = QStringLiteral("BIGCLI");
constexpr int kBigClientInvoices = 2500;

// An invoice a payment pays.
struct TPaid {
  QString invoice;
  QDate date, due;
  Currency amount, payment;
  QString slsm;
};

struct TPayment {
  QString party, reference;
  int bank = 0;
  std::vector<TPaid> paid;
  Currency Total() const {
    Currency sum;
    for (const TPaid& p : paid) sum += p.payment;
    return sum;
  }
};

// The rows the engine writes for a payment under `profile` (a disbursement
// or a receipt: one control line and one bank line), by prepared
// statements. `control`: the control account of the home currency.
class TRawWriter {
 public:
  TRawWriter(Database& db, const TPaymentProfile& profile, int control)
      : db_(db), receipt_(profile.Ledger.Sign > 0), control_(control) {
    const TLedgerProfile& l = profile.Ledger;
    const int journal = JournalNumber(profile.Journal, 0);
    header_.SetSql(QStringLiteral("INSERT INTO tjlh (tjlh_period, tjlh_journal, tjlh_reference, tjlh_date, tjlh_type, "
                                  "tjlh_tot_debit, tjlh_tot_credit, tjlh_memo, tjlh_user, tjlh_stamp) VALUES "
                                  "(4, %1, :r, :d, '', :a, :a, :m, 'BENCH', :t)").arg(journal));
    line_.SetSql(QStringLiteral("INSERT INTO tjld (tjld_period, tjld_journal, tjld_reference, tjld_date, tjld_account, "
                                "tjld_debit, tjld_credit, tjld_description) VALUES (4, %1, :r, :d, :acc, :dr, :cr, :desc)").arg(journal));
    concil_.SetSql(QStringLiteral("INSERT INTO concil (concil_type, concil_reference, concil_fou_cli_emp, concil_nom, "
                                  "concil_date, concil_montant, concil_tag, concil_account) VALUES (%1, :r, :s, :n, :d, :a, 0, :acc)")
                       .arg(profile.ConcilType));
    QString columns = QStringLiteral("reference, %1, date, %2, comments, stamp, \"user\"").arg(profile.DocumentParty, profile.NoPartyFlag);
    QString values = QStringLiteral(":r, :s, :d, 0, '', :t, 'BENCH'");
    for (const QString& flag : profile.HeaderFlags) {
      columns += QStringLiteral(", ") + flag;
      values += QStringLiteral(", 0");
    }
    for (const char* stem : {"account", "debit", "credit"})
      for (int k = 1; k <= kCashDocumentSlots; ++k) {
        columns += QStringLiteral(", %1%2").arg(QLatin1String(stem)).arg(k);
        values += QStringLiteral(", :%1%2").arg(QLatin1String(stem)).arg(k);
      }
    document_.SetSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING seq").arg(profile.HeaderTable, columns, values));
    // Receipts: the invoice's representative, both taxes 0.
    const QString extraColumns = receipt_ ? QStringLiteral(", car_slsm, car_pro_tax, car_fed_tax") : QString();
    const QString extraValues = receipt_ ? QStringLiteral(", :x, 0, 0") : QString();
    trx_.SetSql(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11%12) VALUES (:s, :i, :r, :d, '2', :due, "
                               ":a, '', 'BENCH', :t%13)")
                    .arg(l.TrxTable, l.TrxParty, l.TrxInvoice, l.TrxRef, l.TrxDate, l.TrxType, l.TrxDueDate, l.TrxAmount, l.TrxMemo)
                    .arg(l.TrxUser, l.TrxStamp, extraColumns, extraValues));
    paid_.SetSql(QStringLiteral("INSERT INTO %1 (reference, %2, date, header_seq, invoice, invoice_date, "
                                "invoice_due_date, invoice_amount, invoice_payment) VALUES (:r, :s, :d, :h, :i, :id, :due, :a, :p)")
                     .arg(profile.LineTable, profile.DocumentParty));
    // Receipts: the client's payment statistics too.
    const QString statistics = receipt_ ? QStringLiteral(", cli_avgdayspay = COALESCE(cli_avgdayspay, 0) + :days, "
                                                         "cli_avgnuminvoices = COALESCE(cli_avgnuminvoices, 0) + :n")
                                        : QString();
    party_.SetSql(QStringLiteral("UPDATE %1 SET %2 = %2 - :a, %3 = :d%4 WHERE %5 = :s")
                      .arg(l.PartyTable, l.PartyBalance, profile.PartyLastPayment, statistics, l.PartyCode));
  }

  void Write(const TPayment& d) {
    const QDateTime now = QDateTime::currentDateTime();
    const Currency total = d.Total();
    const QVariant zero = MoneyParam(db_, Currency()), amount = MoneyParam(db_, total);
    TAtomicWrite scope(db_);
    header_.SetParam(QStringLiteral("r"), d.reference);
    header_.SetParam(QStringLiteral("d"), kDate);
    header_.SetParam(QStringLiteral("a"), amount);
    header_.SetParam(QStringLiteral("m"), QStringLiteral("Partner"));
    header_.SetParam(QStringLiteral("t"), now);
    header_.ExecSql();
    // Disbursements debit the control account and credit the bank; receipts the reverse.
    const int accounts[2] = {control_, d.bank};
    for (int k = 0; k < 2; ++k) {
      const bool debit = (k == 0) != receipt_;
      line_.SetParam(QStringLiteral("r"), d.reference);
      line_.SetParam(QStringLiteral("d"), kDate);
      line_.SetParam(QStringLiteral("acc"), accounts[k]);
      line_.SetParam(QStringLiteral("dr"), debit ? amount : zero);
      line_.SetParam(QStringLiteral("cr"), debit ? zero : amount);
      line_.SetParam(QStringLiteral("desc"), QStringLiteral("Line"));
      line_.ExecSql();
    }
    concil_.SetParam(QStringLiteral("r"), d.reference);
    concil_.SetParam(QStringLiteral("s"), d.party);
    concil_.SetParam(QStringLiteral("n"), QStringLiteral("Partner"));
    concil_.SetParam(QStringLiteral("d"), kDate);
    concil_.SetParam(QStringLiteral("a"), MoneyParam(db_, receipt_ ? total : -total));
    concil_.SetParam(QStringLiteral("acc"), d.bank);
    concil_.ExecSql();
    document_.SetParam(QStringLiteral("r"), d.reference);
    document_.SetParam(QStringLiteral("s"), d.party);
    document_.SetParam(QStringLiteral("d"), kDate);
    document_.SetParam(QStringLiteral("t"), now);
    for (int k = 1; k <= kCashDocumentSlots; ++k) {
      const bool debit = (k == 1) != receipt_;
      document_.SetParam(QStringLiteral("account%1").arg(k), k == 1 ? control_ : k == 2 ? d.bank : 0);
      document_.SetParam(QStringLiteral("debit%1").arg(k), k <= 2 && debit ? amount : zero);
      document_.SetParam(QStringLiteral("credit%1").arg(k), k <= 2 && !debit ? amount : zero);
    }
    document_.Open();
    const qint64 seq = document_.AsInteger(QStringLiteral("seq"));
    document_.Close();
    int days = 0;
    for (const TPaid& p : d.paid) {
      trx_.SetParam(QStringLiteral("s"), d.party);
      trx_.SetParam(QStringLiteral("i"), p.invoice);
      trx_.SetParam(QStringLiteral("r"), d.reference);
      trx_.SetParam(QStringLiteral("d"), kDate);
      trx_.SetParam(QStringLiteral("due"), receipt_ ? kDate : p.due);
      trx_.SetParam(QStringLiteral("a"), MoneyParam(db_, -p.payment));
      trx_.SetParam(QStringLiteral("t"), now);
      if (receipt_) trx_.SetParam(QStringLiteral("x"), p.slsm);
      trx_.ExecSql();
      paid_.SetParam(QStringLiteral("r"), d.reference);
      paid_.SetParam(QStringLiteral("s"), d.party);
      paid_.SetParam(QStringLiteral("d"), kDate);
      paid_.SetParam(QStringLiteral("h"), seq);
      paid_.SetParam(QStringLiteral("i"), p.invoice);
      paid_.SetParam(QStringLiteral("id"), p.date);
      paid_.SetParam(QStringLiteral("due"), p.due);
      paid_.SetParam(QStringLiteral("a"), MoneyParam(db_, p.amount));
      paid_.SetParam(QStringLiteral("p"), MoneyParam(db_, p.payment));
      paid_.ExecSql();
      days += static_cast<int>(p.date.daysTo(kDate));
    }
    party_.SetParam(QStringLiteral("a"), amount);
    party_.SetParam(QStringLiteral("d"), kDate);
    party_.SetParam(QStringLiteral("s"), d.party);
    if (receipt_) {
      party_.SetParam(QStringLiteral("days"), days);
      party_.SetParam(QStringLiteral("n"), static_cast<int>(d.paid.size()));
    }
    party_.ExecSql();
    scope.Commit();
  }

 private:
  Database& db_;
  bool receipt_;
  int control_;
  Query header_{db_}, line_{db_}, concil_{db_}, document_{db_}, trx_{db_}, paid_{db_}, party_{db_};
};

// The supplier with 10,000 payables rows: each invoice a purchase and a
// part payment dated after it (so that the first row's values are the
// least of each column but the memo, the greatest: one GROUP BY gives them).
void AddBigSupplier(Database& db, const QString& code, int invoices) {
  TAtomicWrite scope(db);
  Query sup(db, QStringLiteral("INSERT INTO sup (sup_code, sup_name, sup_du_days, sup_currency, sup_bank_account, "
                               "sup_current_bal) VALUES (:c, 'Big supplier', 30, 0, 1000, 0)"));
  sup.SetParam(QStringLiteral("c"), code);
  sup.ExecSql();
  Query cap(db, QStringLiteral("INSERT INTO cap (cap_supplier, cap_invoice, cap_ref, cap_date, cap_type, cap_du_date, "
                               "cap_amount, cap_memo, cap_user, cap_stamp) VALUES (:c, :i, :r, :d, :t, :due, :a, :m, 'GEN', :d)"));
  cap.SetParam(QStringLiteral("c"), code);
  for (int n = 0; n < invoices; ++n) {
    const QDate date = QDate(2023, 1, 1).addDays(n % 365);
    for (int row = 0; row < 2; ++row) {
      cap.SetParam(QStringLiteral("i"), QStringLiteral("B%1").arg(n, 6, 10, QLatin1Char('0')));
      cap.SetParam(QStringLiteral("r"), row == 0 ? QStringLiteral("") : QStringLiteral("PAY%1").arg(n));
      cap.SetParam(QStringLiteral("d"), date.addDays(row * 10));
      cap.SetParam(QStringLiteral("t"), row == 0 ? QStringLiteral("1") : QStringLiteral("2"));
      cap.SetParam(QStringLiteral("due"), date.addDays(30));
      cap.SetParam(QStringLiteral("a"), MoneyParam(db, Currency::FromCount(row == 0 ? 1000000 : -250000)));
      cap.SetParam(QStringLiteral("m"), row == 0 ? QStringLiteral("Purchase") : QStringLiteral("Part payment"));
      cap.ExecSql();
    }
  }
  scope.Commit();
}

// The invoices of the partner's open documents that a payment pays: `count`
// of them from the `first` (40%, 30%, 20% ... of their amounts).
TPayment Choose(TPaymentWork& work, const QString& party, int bank, const QString& reference, int count = 2, int first = 0) {
  TPayment d{party, reference, bank, {}};
  work.FillOpenDocuments(party);
  Table& docs = work.OpenDocuments();
  int percent = 40, n = 0;
  for (docs.First(); !docs.Eof() && static_cast<int>(d.paid.size()) < count; docs.Next()) {
    if (n++ < first) continue;
    const Currency amount = docs.FieldByName(QStringLiteral("Car_amount")).AsCurrency();
    d.paid.push_back({docs.FieldByName(QStringLiteral("Car_invoice")).AsString(), docs.FieldByName(QStringLiteral("Car_date")).AsDate(),
                      docs.FieldByName(QStringLiteral("Car_du_date")).AsDate(), amount, amount * percent / 100,
                      docs.FieldByName(QStringLiteral("Car_slsm")).AsString()});
    percent -= 10;
  }
  return d;
}

// The payments typed against the open documents, and the distribution's
// control and bank lines (the first two default lines) at their total.
void Enter(TPaymentWork& work, Table& ctrl, Table& glm, const TPayment& d, int partyBank, bool receipt) {
  Table& docs = work.OpenDocuments();
  for (const TPaid& p : d.paid) {
    docs.FindKey({p.invoice});
    docs.Edit();
    docs.FieldByName(QStringLiteral("Car_Payment")).SetAsCurrency(p.payment);
    docs.Post();
  }
  work.RebuildDistribution(ctrl, glm, 0, partyBank);
  Table& lines = work.Distribution();
  lines.First();
  for (int k = 0; k < 2; ++k, lines.Next()) {
    lines.Edit();
    lines.FieldByName((k == 0) != receipt ? QStringLiteral("Tmp_debit") : QStringLiteral("Tmp_credit")).SetAsCurrency(d.Total());
    work.PostLine();
  }
}

// A client of `invoices` open invoices dated in 2023, each a sale and,
// with `partPaid`, a part payment dated after it (so that the first row's
// values are the least of each column but the memo and the taxes, the
// greatest: one GROUP BY gives them).
void AddClient(Database& db, const QString& code, int invoices, bool partPaid) {
  TAtomicWrite scope(db);
  Query cli(db, QStringLiteral("INSERT INTO cli (cli_code, cli_name, cli_du_days, cli_currency, cli_current_bal) "
                               "VALUES (:c, 'Bench client', 30, 0, 0)"));
  cli.SetParam(QStringLiteral("c"), code);
  cli.ExecSql();
  Query car(db, QStringLiteral("INSERT INTO car (car_client, car_invoice, car_ref, car_date, car_type, car_du_date, car_amount, "
                               "car_memo, car_slsm, car_pro_tax, car_fed_tax, car_user, car_stamp) "
                               "VALUES (:c, :i, :r, :d, :t, :due, :a, :m, 'R01', :x, :x, 'GEN', :d)"));
  car.SetParam(QStringLiteral("c"), code);
  for (int n = 0; n < invoices; ++n) {
    const QDate date = QDate(2023, 1, 1).addDays(n % 365);
    for (int row = 0; row < (partPaid ? 2 : 1); ++row) {
      car.SetParam(QStringLiteral("i"), QStringLiteral("V%1").arg(n, 6, 10, QLatin1Char('0')));
      car.SetParam(QStringLiteral("r"), row == 0 ? QStringLiteral("") : QStringLiteral("DEP%1").arg(n));
      car.SetParam(QStringLiteral("d"), date.addDays(row * 10));
      car.SetParam(QStringLiteral("t"), row == 0 ? QStringLiteral("1") : QStringLiteral("2"));
      car.SetParam(QStringLiteral("due"), date.addDays(30));
      car.SetParam(QStringLiteral("a"), MoneyParam(db, Currency::FromCount(row == 0 ? 1000000 : -250000)));
      car.SetParam(QStringLiteral("m"), row == 0 ? QStringLiteral("Sale") : QStringLiteral("Part payment"));
      car.SetParam(QStringLiteral("x"), MoneyParam(db, Currency::FromCount(row == 0 ? 50000 : 0)));
      car.ExecSql();
    }
  }
  scope.Commit();
}

// The rows of a partner's open documents by one GROUP BY query (receipts
// also the representative and both taxes); the time it took.
double GroupBy(Database& db, const TPaymentProfile& profile, const QString& party, int* rows) {
  const TLedgerProfile& l = profile.Ledger;
  QString extras;
  for (const auto& [field, doc] : profile.OpenDocumentFields) extras += QStringLiteral(", MAX(%1)").arg(field);
  QElapsedTimer g;
  g.start();
  Query q(db, QStringLiteral("SELECT %1, MIN(%2) AS r, MIN(%3) AS d, MIN(%4) AS u, %5 AS a, MAX(%6) AS m%7 FROM %8 "
                             "WHERE %9 = :s GROUP BY %1 ORDER BY %1")
                  .arg(l.TrxInvoice, l.TrxRef, l.TrxDate, l.TrxDueDate,
                       db.Dialect().MoneyCount(QStringLiteral("SUM(%1)").arg(l.TrxAmount)), l.TrxMemo, extras, l.TrxTable)
                  .arg(l.TrxParty));
  q.SetParam(QStringLiteral("s"), party);
  q.Open();
  for (; !q.Eof(); q.Next()) ++*rows;
  return Seconds(g);
}

// Payments of one kind posted through the engine, against the same rows of
// as many other payments by prepared SQL, one transaction each.
struct TPostingCase {
  const char* what;  // "disbursements of two invoices"
  const char* one;   // "disbursement"
  const TPaymentProfile& profile;
  int control;       // the control account of the home currency
  bool partyBank;    // the partner's own bank account is a line of the distribution
  // Payment n, for the engine or (`raw`) for prepared SQL.
  std::function<TPayment(TPaymentWork&, int n, bool raw)> choose;
};

void ComparePostings(Database& db, const char* name, const TPostingCase& c, int docs) {
  const bool receipt = c.profile.Ledger.Sign > 0;
  TPaymentWork work(db, c.profile, 1);
  TPaymentPosting posting(db, c.profile);
  Table ctrl(db, QStringLiteral("ctrl")), glm(db, QStringLiteral("glm"));
  ctrl.Open();
  glm.Open();
  TTestWait wait(2);
  double posted = 0;
  qint64 statements = 0;
  for (int n = 0; n < docs; ++n) {
    const TPayment d = c.choose(work, n, false);
    Enter(work, ctrl, glm, d, c.partyBank ? d.bank : 0, receipt);
    TPaymentDocument doc;
    doc.PartyCode = d.party;
    doc.Reference = d.reference;
    doc.Date = kDate;
    doc.Comment = QStringLiteral("Bench");
    doc.Period = 4;
    const qint64 before = db.StatementCount();
    QElapsedTimer t;
    t.start();
    posting.Post(doc, work, wait);
    posted += Seconds(t);
    statements += db.StatementCount() - before;
  }
  std::vector<TPayment> raw;
  for (int n = 0; n < docs; ++n) raw.push_back(c.choose(work, n, true));
  work.Empty();
  TRawWriter writer(db, c.profile, c.control);
  const qint64 before = db.StatementCount();
  QElapsedTimer t;
  t.start();
  for (const TPayment& d : raw) writer.Write(d);
  const double written = Seconds(t);
  const double rawStatements = static_cast<double>(db.StatementCount() - before) / docs;
  std::printf("%-7s %d %s: engine %.3f s (%.2f ms each), prepared SQL %.3f s (%.2f ms each), ratio %.2f (goal 3)\n", name, docs,
              c.what, posted, posted * 1000 / docs, written, written * 1000 / docs, posted / written);
  std::printf("%-7s statements per %s: engine %.1f, prepared SQL %.1f\n", name, c.one, static_cast<double>(statements) / docs,
              rawStatements);
  std::fflush(stdout);
}

// The open documents of a partner: the engine's fill against one GROUP BY
// query of the same rows, best of `repeat` runs each.
void CompareOpenDocuments(Database& db, const char* name, const TPaymentProfile& profile, const char* partner,
                          const QString& party, int rows, int repeat) {
  TPaymentWork work(db, profile, 3);
  double fill = 1e9, query = 1e9;
  int filled = 0, grouped = 0;
  for (int r = 0; r < repeat; ++r) {
    QElapsedTimer t;
    t.start();
    work.FillOpenDocuments(party);
    fill = std::min(fill, Seconds(t));
    filled = work.OpenDocuments().RecordCount();
    grouped = 0;
    query = std::min(query, GroupBy(db, profile, party, &grouped));
  }
  std::printf("%-7s open documents of a %s with %d %s rows (%d invoices, %d rows by the query): engine %.1f ms, "
              "GROUP BY %.1f ms, ratio %.2f (goal 2)\n",
              name, partner, rows, qPrintable(profile.Ledger.TrxTable), filled, grouped, fill * 1000, query * 1000, fill / query);
  std::fflush(stdout);
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("payment-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  Database db(config, dir.path());
  LinkSection.UserName = QStringLiteral("BENCH");
  QElapsedTimer gen;
  gen.start();
  GenerateCompany(db, o.size);
  AddGeneratedBankAccounts(db);
  AddBigSupplier(db, kBig, kBigInvoices);
  AddBigSupplier(db, kHuge, kHugeInvoices);
  // Receipts go to the first bank account.
  Query(db, QStringLiteral("UPDATE ctrl SET ctrl_cr_accnt1 = 1000")).ExecSql();
  for (const QString& client : {kReceiving, kReceivingRaw}) AddClient(db, client, kReceivingInvoices, false);
  AddClient(db, kBigClient, kBigClientInvoices, true);
  std::printf("%-7s generated %d suppliers, %d cap rows, two bank accounts, suppliers of %d and %d cap rows, "
              "%d clients, %d car rows, clients of %d and %d car rows in %.1f s\n",
              name, o.size.Suppliers, o.size.CapRows, 2 * kBigInvoices, 2 * kHugeInvoices, o.size.Receivables.Clients,
              o.size.Receivables.CarRows, kReceivingInvoices, 2 * kBigClientInvoices, Seconds(gen));
  std::fflush(stdout);

  const TPaymentProfile& profile = PayablesPaymentProfile();
  Table sup(db, QStringLiteral("sup")), ctrl(db, QStringLiteral("ctrl")), glm(db, QStringLiteral("glm"));
  sup.Open();
  ctrl.Open();
  glm.Open();
  // Disbursements: each to another generated supplier, through its own bank
  // account; the prepared SQL's to others again.
  ComparePostings(db, name,
                  {"disbursements of two invoices", "disbursement", profile, 2100, true,
                   [&](TPaymentWork& work, int n, bool raw) {
                     const QString supplier = GeneratedSupplierCode((n * 7 + (raw ? 3 : 0)) % o.size.Suppliers);
                     sup.FindKey({supplier});
                     return Choose(work, supplier, sup.FieldByName(QStringLiteral("Sup_bank_account")).AsInteger(),
                                   QStringLiteral("%1%2").arg(raw ? QLatin1Char('R') : QLatin1Char('E')).arg(n, 7, 10, QLatin1Char('0')));
                   }},
                  o.docs);
  CompareOpenDocuments(db, name, profile, "supplier", kBig, 2 * kBigInvoices, o.repeat);

  // The payment screen: the supplier of 10,000 open invoices chosen, until
  // the open-documents grid holds its first rows (the screen's own work
  // tables, session 2).
  TDBGridModel grid;
  grid.SetColumns({QStringLiteral("Car_invoice"), QStringLiteral("Car_date"), QStringLiteral("Car_du_date"),
                   QStringLiteral("Car_amount"), QStringLiteral("Car_Payment")});
  Table periods(db, QStringLiteral("Periods"));
  periods.Open();
  double choose = 1e9, query = 1e9;
  int shown = 0, told = 0, grouped = 0;
  for (int r = 0; r < o.repeat; ++r) {
    TPaymentScreen screen(profile, {&db, &sup, &glm, &ctrl, &periods}, 2, [&](TPaymentMessage, TPaymentFocus, const QString&) { ++told; });
    grid.SetDataSource(&screen.OpenDocuments());
    QElapsedTimer t;
    t.start();
    screen.ChooseParty(kHuge);
    shown = 0;
    for (int row = 0; row < std::min(grid.rowCount(), 30); ++row)
      if (!grid.index(row, 0).data().toString().isEmpty()) ++shown;
    choose = std::min(choose, Seconds(t));
    grid.SetDataSource(nullptr);
    grouped = 0;
    query = std::min(query, GroupBy(db, profile, kHuge, &grouped));
  }
  std::printf("%-7s supplier of %d open invoices chosen on the payment screen, %d rows shown (%d by the query, %d messages): "
              "screen %.1f ms, GROUP BY %.1f ms, ratio %.2f (goal 2)\n",
              name, kHugeInvoices, shown, grouped, told, choose * 1000, query * 1000, choose / query);
  std::fflush(stdout);

  // Receipts: three invoices each of a client with 100 open invoices, the
  // three next ones each time; the prepared SQL's on its twin.
  const TPaymentProfile& receipts = ReceivablesPaymentProfile();
  ComparePostings(db, name,
                  {"receipts of three invoices", "receipt", receipts, 1200, false,
                   [&](TPaymentWork& work, int n, bool raw) {
                     return Choose(work, raw ? kReceivingRaw : kReceiving, 1000,
                                   QStringLiteral("%1%2").arg(raw ? QLatin1Char('R') : QLatin1Char('E')).arg(n, 7, 10, QLatin1Char('0')),
                                   3, (n * 3) % (kReceivingInvoices - 2));
                   }},
                  o.docs);
  CompareOpenDocuments(db, name, receipts, "client", kBigClient, 2 * kBigClientInvoices, o.repeat);
  if (config.Backend == TDbBackend::PostgreSQL) DropTestSchema(config, dir.path());
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (ReadGeneratedCompanyOption(k, v, o.size, o.docs)) return true;
        if (k == QLatin1String("--repeat")) o.repeat = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: payment_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--clients N] [--car-rows N] [--docs N] [--repeat N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
