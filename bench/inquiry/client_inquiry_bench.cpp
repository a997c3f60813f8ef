/*
 * Times the customer inquiry module on one client's generated data against hand-written SQL doing
 * the same work, in four steps: opening to the list's first rows, client changes, the statement
 * fill and the cylinder fill. The data is written through one Database that is closed before the
 * module connects. A first module connection is made untimed, and each step then compares the
 * module's best time with its SQL baseline through Report. The file also defines the timing,
 * reporting and row-generating helpers declared in its header.
 */
#include "bench/inquiry/client_inquiry_bench.h"

#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "bench/posting/client_gen.h"
#include "ledger/inquiry.h"
#include "receivables/common/client_inquiry.h"
#include "receivables/custinquiry/custinquiry_dm.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/db/work_table.h"
#include "runtime/forms/db_grid.h"
#include "runtime/link/linku.h"

namespace {

// This is the number of list rows read on opening and also the LIMIT of the raw first-rows query.
constexpr int kListRows = 200;
constexpr int kChanges = 1000;
// A fixed date keeps the generated transaction dates the same on every run.
const QDate kToday(2026, 4, 20);

void Report(const char* backend, const char* step, double layer, double raw) {
  BenchReport(backend, step, layer, raw, "SQL doing the same");
}

double Best(int repeat, const std::function<void()>& run) { return BenchBest(repeat, run); }

QString Q(const QString& name) { return TSqlDialect::QuoteName(NameKey(name)); }

// `rows` cylinder movements of one client over 50 products, one in ten an
// opening quantity.
void AddCylinderRows(Database& db, const QString& client, int rows) {
  // All rows go in one atomic write. i % 50 spreads them over products G0..G49, which is why step
  // 4 expects 50 lines. Every tenth row has an empty invoice and an opening of 5, the case the raw
  // SQL's CASE WHEN adds in. Delivered cycles through 0..3 and received through 0..2.
  TAtomicWrite write(db);
  Table cylinders(db, QStringLiteral("FaCylinder"));
  cylinders.Open();
  cylinders.AppendRecords(rows, [&](int i) {
    cylinders.FieldByName(QStringLiteral("FaCylinder_Client")).SetAsString(client);
    cylinders.FieldByName(QStringLiteral("FaCylinder_Line_Code")).SetAsString(QStringLiteral("CYL"));
    cylinders.FieldByName(QStringLiteral("FaCylinder_Item_Code")).SetAsString(QStringLiteral("G%1").arg(i % 50));
    cylinders.FieldByName(QStringLiteral("FaCylinder_Invoice"))
        .SetAsString(i % 10 == 0 ? QString() : QStringLiteral("I%1").arg(i));
    cylinders.FieldByName(QStringLiteral("FaCylinder_Delivered")).SetAsFloat(i % 4);
    cylinders.FieldByName(QStringLiteral("FaCylinder_Received")).SetAsFloat(i % 3);
    cylinders.FieldByName(QStringLiteral("FaCylinder_Opening")).SetAsFloat(i % 10 == 0 ? 5 : 0);
  });
  write.Commit();
}

}  // namespace

double BenchMs(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

double BenchBest(int repeat, const std::function<void()>& run) {
  // Starting at 1e12 lets the first run set the best. A repeat of 0 returns 1e12.
  double best = 1e12;
  for (int i = 0; i < repeat; ++i) {
    QElapsedTimer t;
    t.start();
    run();
    best = std::min(best, BenchMs(t));
  }
  return best;
}

void BenchReport(const char* backend, const char* step, double layer, double raw, const char* baseline) {
  std::printf("%-7s %-40s inquiry %9.2f ms, %s %9.2f ms, ratio %.2f\n", backend, step, layer, baseline, raw, layer / raw);
  std::fflush(stdout);
}

void AddInquiryRows(Database& db, const TInquiryProfile& profile, const QString& party, int rows) {
  const auto& f = profile.sourceFields;
  TAtomicWrite write(db);
  Table t(db, profile.transactions);
  t.Open();
  // Row i belongs to invoice i/4 and is step i%4 of it. Tracing i = 9: invoice 2, step 1 gives
  // "B0000002", ref "D", type "4", a date of kToday-2+7 (five days ahead) and an amount of 12345.
  // Step 0 amounts vary as 1,000,000 + (i % 977) * 37.
  t.AppendRecords(rows, [&](int i) {
    static const char* kTypes[] = {"1", "4", "5", "2"};
    static const char* kRefs[] = {"", "D", "C", "P"};
    const int invoice = i / 4, step = i % 4;
    t.FieldByName(f[isParty]).SetAsString(party);
    t.FieldByName(f[isInvoice]).SetAsString(QStringLiteral("B%1").arg(invoice, 7, 10, QLatin1Char('0')));
    t.FieldByName(f[isRef]).SetAsString(QLatin1String(kRefs[step]));
    const QDate date = kToday.addDays(-(invoice % 730) + step * 7);
    t.FieldByName(f[isDate]).SetAsDate(date);
    t.FieldByName(f[isDueDate]).SetAsDate(date.addDays(30));
    t.FieldByName(f[isType]).SetAsString(QLatin1String(kTypes[step]));
    const qint64 count = step == 0 ? 1000000 + (i % 977) * 37 : step == 3 ? -900000 : (step == 1 ? 12345 : -6789);
    t.FieldByName(f[isAmount]).SetAsCurrency(Currency::FromCount(count));
  });
  write.Commit();
}

void RunClientInquiryBench(const TDbConfig& config, const QString& folder, const char* backend, int rows,
                           int repeat) {
  const QString client = GeneratedClientCode(1);
  {
    // The scope closes this Database before the module opens its own connection.
    Database db(config, folder);
    db.UpgradeTables({SvstatcTableDef(), FaCylinderTableDef()});
    AddInquiryRows(db, ReceivablesInquiryProfile(), client, rows);
    AddCylinderRows(db, client, rows);
  }
  // Session 7 fixes the names of the work tables built in steps 3 and 4.
  LinkSection.SessionNo = 7;
  TDBGridModel list;
  list.SetColumns({QStringLiteral("Cli_code"), QStringLiteral("Cli_name"), QStringLiteral("Cli_tel")});
  // Opening counts as far as the list can show its first rows. Each cell of the first kListRows
  // rows is read through the model, and then the list is detached from the module before the
  // module goes out of scope.
  auto open = [&](Tcustinquiry_dm& dm) {
    dm.Connect(config, folder, true);
    for (Table* table : dm.Tables()) table->Open();
    dm.TablesChanged();
    dm.Setup();
    list.SetDataSource(dm.Clients);
    for (int r = 0; r < std::min(kListRows, list.rowCount()); ++r)
      for (int c = 0; c < list.columnCount(); ++c) list.data(list.index(r, c));
    list.SetDataSource(nullptr);
  };
  {  // the first connection apart
    // The first connection is kept out of the timings, so step 1 measures the steady opening.
    Tcustinquiry_dm first(nullptr);
    open(first);
  }

  // 1. The opening to the list's first rows, against the same rows read by
  // two queries (the count and the first rows).
  const double opening = Best(repeat, [&] {
    Tcustinquiry_dm dm(nullptr);
    open(dm);
  });
  double openingRaw = 0;
  {
    Database db(config, folder);
    // The baseline is the two statements a list opening needs: a row count, and the first
    // kListRows clients in code order, each stepped through.
    openingRaw = Best(repeat, [&] {
      Query count(db, QStringLiteral("SELECT COUNT(*) AS n FROM cli"));
      count.Open();
      Query first(db, QStringLiteral("SELECT * FROM cli ORDER BY cli_code LIMIT %1").arg(kListRows));
      first.Open();
      for (; !first.Eof(); first.Next()) {
      }
    });
  }
  Report(backend, "opening to the list's first 200 rows", opening, openingRaw);
  // The target for opening is under 100 ms.
  std::printf("%-7s   opening under 100 ms: %s\n", backend, opening < 100 ? "yes" : "NO");

  Tcustinquiry_dm dm(nullptr);
  open(dm);
  Database& db = *dm.Db();

  // 2. Client changes: the next client read again with its currency and
  // price list, against key reads of `cli`.
  dm.Search(0, 0, QString(), kToday);
  // This step runs once, not `repeat` times. Cli starts at its first row and moves forward
  // kChanges times, and each move triggers PartyChanged and PriceListName as a change of client
  // would.
  const double changes = Best(1, [&] {
    dm.Cli->First();
    for (int i = 0; i < kChanges; ++i) {
      dm.Cli->Next();
      dm.PartyChanged();
      dm.PriceListName();
    }
  });
  Table cli(db, QStringLiteral("cli"));
  cli.Open();
  const double keyReads = Best(1, [&] {
    // The baseline is key reads of generated clients 2 through 1001, one per change.
    for (int i = 0; i < kChanges; ++i) cli.FindKey({GeneratedClientCode(i + 2)});
  });
  Report(backend, "1,000 client changes", changes, keyReads);
  std::printf("%-7s   one change %.3f ms, one key read %.3f ms\n", backend, changes / kChanges, keyReads / kChanges);

  // 3. The statement, against one INSERT ... SELECT with a window sum into
  // the same work table.
  const TInquiryProfile& p = ReceivablesInquiryProfile();
  const QString work = SessionTableName(p.workPrefix, LinkSection.SessionNo);
  int filled = 0;
  const double statement =
      Best(repeat, [&] { filled = FillStatementTable(db, p, work, p.transactions, client); });
  // On PostgreSQL, collation "C" orders the text keys of the window bytewise, the order SQLite's
  // default BINARY collation already gives.
  const QString text = config.Backend == TDbBackend::PostgreSQL ? QStringLiteral(" COLLATE \"C\"") : QString();
  // A work table's rows replaced by one INSERT ... SELECT of the client's,
  // in one atomic write.
  auto replaceRows = [&](const QString& table, const QString& insert) {
    TAtomicWrite write(db);
    Query(db, QStringLiteral("DELETE FROM %1").arg(Q(table))).ExecSql();
    Query fill(db, insert.arg(Q(table)));
    fill.SetParam(QStringLiteral("c"), client);
    fill.ExecSql();
    write.Commit();
  };
  const double statementRaw = Best(repeat, [&] {
    // The two-argument arg puts "%1" back at %1 and the collation at %2, so the later arg in
    // replaceRows still finds %1 for the table name.
    replaceRows(work, QStringLiteral("INSERT INTO %1 (cartmp_client, cartmp_invoice, cartmp_ref, cartmp_date, cartmp_type, "
                                     "cartmp_seq, cartmp_balance) SELECT car_client, car_invoice, car_ref, car_date, "
                                     "car_type, car_seq, SUM(car_amount) OVER (ORDER BY car_client%2, car_invoice%2, "
                                     "car_ref%2, car_date, car_type%2 ROWS UNBOUNDED PRECEDING) FROM car WHERE "
                                     "car_client = :c")
                          .arg(QStringLiteral("%1"), text));
  });
  Report(backend, "statement of 10,000 rows", statement, statementRaw);
  // The statement should hold one row per generated transaction.
  if (filled != rows) std::printf("%-7s the statement holds %d rows, not %d\n", backend, filled, rows);

  // 4. The cylinders, against one INSERT ... SELECT ... GROUP BY into the
  // same table.
  const QString cylinders = SessionTableName(QStringLiteral("CliCyln"), LinkSection.SessionNo);
  int lines = 0;
  const double cylinder = Best(repeat, [&] { lines = FillCylinderTable(db, cylinders, client); });
  const double cylinderRaw = Best(repeat, [&] {
    replaceRows(cylinders, QStringLiteral("INSERT INTO %1 (facylinder_client, facylinder_line_code, facylinder_item_code, "
                                          "facylinder_delivered, facylinder_received, facylinder_net) SELECT "
                                          "facylinder_client, facylinder_line_code, facylinder_item_code, "
                                          "SUM(facylinder_delivered), SUM(facylinder_received), "
                                          "SUM(facylinder_delivered - facylinder_received + CASE WHEN "
                                          "facylinder_invoice = '' THEN facylinder_opening ELSE 0 END) FROM facylinder "
                                          "WHERE facylinder_client = :c GROUP BY facylinder_client, "
                                          "facylinder_line_code, facylinder_item_code"));
  });
  Report(backend, "cylinders of 10,000 movements", cylinder, cylinderRaw);
  // Fifty lines are expected, one per product G0..G49 of the client.
  if (lines != 50) std::printf("%-7s the cylinders hold %d lines, not 50\n", backend, lines);
  dm.Disconnect();
}
