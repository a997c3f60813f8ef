// Purchase and sale postings on a generated company (10,000 suppliers and
// clients, 1,000,000 payables and receivables rows): documents posted
// through the posting code (TEntryPosting under the payables, then the
// receivables profile), then the same rows written by prepared SQL, one
// transaction per document, the two in turns; prints both times, their
// ratio and how many statements each sends per document, for purchases and
// for sales. Then `--stations N` station processes (8 by default; 0: none)
// post 50 purchases each at once, all for one supplier and then each for
// its own, `--rounds N` times (3 by default), and the postings per second,
// their means and the errors are printed. `--raw-stations 1` then runs the
// same rounds with the stations writing the rows by prepared SQL: the
// ratio that the raw writes themselves reach on the machine.
//
//   posting_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--clients N] [--car-rows N] [--docs N]
//                 [--stations N] [--rounds N] [--raw-stations 0|1] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bench/posting/company_gen.h"
#include "ledger/entry.h"
#include "payables/common/payables_profile.h"
#include "payables/common/payables_tables.h"
#include "receivables/common/receivables_profile.h"
#include "runtime/db/query.h"
#include "runtime/link/linku.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany size;
  int docs = 1000;
  int stations = 8;
  int rounds = 3;
  bool rawStations = false;
  QString folder = QDir::tempPath();
};

constexpr int kStationDocs = 50;

const QDate kDate(2024, 3, 15);

TEntryDocument Purchase(int doc, int suppliers) {
  TEntryDocument d;
  d.PartyCode = GeneratedSupplierCode((doc * 7) % suppliers);
  d.Invoice = QStringLiteral("P%1").arg(doc, 7, 10, QLatin1Char('0'));
  d.Date = kDate;
  d.DueDate = kDate.addDays(30);
  d.Period = 4;
  const Currency amount = Currency::FromCount(1000000 + doc);
  d.Lines[0] = {2100, QStringLiteral("Payables"), Currency(), amount};
  d.Lines[1] = {5001, QStringLiteral("Purchases"), amount, Currency()};
  return d;
}

TEntryDocument Sale(int doc, int clients) {
  TEntryDocument d;
  d.PartyCode = GeneratedClientCode((doc * 7) % clients);
  d.Invoice = QStringLiteral("V%1").arg(doc, 7, 10, QLatin1Char('0'));
  d.Date = kDate;
  d.DueDate = kDate.addDays(30);
  d.Period = 9;
  const Currency amount = Currency::FromCount(1000000 + doc);
  d.Lines[0] = {1200, QStringLiteral("Receivables"), amount, Currency()};
  d.Lines[1] = {4001, QStringLiteral("Sales"), Currency(), amount};
  return d;
}

// The rows the posting writes for a document of a ledger, by prepared
// statements.
class TRawWriter {
 public:
  TRawWriter(Database& db, const TLedgerProfile& p) : db_(db), profile_(p) {
    const int journal = JournalNumber(p.Journal, 0);
    header_.SetSql(QStringLiteral("INSERT INTO tjlh (tjlh_period, tjlh_journal, tjlh_reference, tjlh_date, tjlh_type, "
                                  "tjlh_tot_debit, tjlh_tot_credit, tjlh_memo, tjlh_user, tjlh_stamp) VALUES "
                                  "(:p, %1, :r, :d, '', :a, :a, :m, 'BENCH', :t)").arg(journal));
    line_.SetSql(QStringLiteral("INSERT INTO tjld (tjld_period, tjld_journal, tjld_reference, tjld_date, tjld_account, "
                                "tjld_debit, tjld_credit, tjld_description) VALUES (:p, %1, :r, :d, :acc, :dr, :cr, :desc)")
                     .arg(journal));
    const QString last = p.LastReplaced ? QStringLiteral(":a") : p.PartyLast + QStringLiteral(" + :a");
    party_.SetSql(QStringLiteral("UPDATE %1 SET %2 = :d, %3 = %4, %5 = %5 + :a, %6 = %6 + :a, %7 = %7 + :a WHERE %8 = :s")
                      .arg(p.PartyTable, p.PartyLastDate, p.PartyLast, last, p.PartyMonth, p.PartyYear, p.PartyBalance,
                           p.PartyCode));
    QString trxColumns = QStringList{p.TrxParty, p.TrxInvoice, p.TrxRef, p.TrxDate, p.TrxType, p.TrxDueDate, p.TrxAmount,
                                     p.TrxMemo, p.TrxUser, p.TrxStamp}.join(QStringLiteral(", "));
    QString trxValues = QStringLiteral(":s, :i, '', :d, '1', :due, :a, '', 'BENCH', :t");
    for (const auto& [trxField, partyField] : p.TrxFromParty) {
      trxColumns += QStringLiteral(", ") + trxField;
      trxValues += QStringLiteral(", (SELECT %1 FROM %2 WHERE %3 = :s)").arg(partyField, p.PartyTable, p.PartyCode);
    }
    for (const QString& field : p.TrxZero) {
      trxColumns += QStringLiteral(", ") + field;
      trxValues += QStringLiteral(", :zero");
    }
    trx_.SetSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(p.TrxTable, trxColumns, trxValues));
    QString columns = QStringLiteral("reference, %1, date, due_date, %2, trx_type, dr_cr_reference, comments, stamp, "
                                     "\"user\", debitcredit").arg(p.OriParty, p.OriDirect);
    QString values = QStringLiteral(":i, :s, :d, :due, :f, '1', '', '', :t, 'BENCH', :f");
    if (!p.OriOrder.isEmpty()) {
      columns += QStringLiteral(", ") + p.OriOrder;
      values += QStringLiteral(", ''");
    }
    for (int k = 1; k <= kAporiSlots; ++k) {
      columns += QStringLiteral(", account%1, debit%1, credit%1").arg(k);
      values += QStringLiteral(", :acc%1, :dr%1, :cr%1").arg(k);
    }
    ori_.SetSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(p.OriTable, columns, values));
  }

  void Write(const TEntryDocument& d) {
    const QDateTime now = QDateTime::currentDateTime();
    const Currency net = d.Lines[0].Debit - d.Lines[0].Credit;
    const Currency amount = profile_.Sign > 0 ? net : Currency() - net;
    TAtomicWrite scope(db_);
    header_.SetParam(QStringLiteral("p"), d.Period);
    header_.SetParam(QStringLiteral("r"), d.Invoice);
    header_.SetParam(QStringLiteral("d"), d.Date);
    header_.SetParam(QStringLiteral("a"), MoneyParam(db_, amount));
    header_.SetParam(QStringLiteral("m"), QStringLiteral("Party"));
    header_.SetParam(QStringLiteral("t"), now);
    header_.ExecSql();
    for (int k = 0; k < 2; ++k) {
      line_.SetParam(QStringLiteral("p"), d.Period);
      line_.SetParam(QStringLiteral("r"), d.Invoice);
      line_.SetParam(QStringLiteral("d"), d.Date);
      line_.SetParam(QStringLiteral("acc"), d.Lines[k].Account);
      line_.SetParam(QStringLiteral("dr"), MoneyParam(db_, d.Lines[k].Debit));
      line_.SetParam(QStringLiteral("cr"), MoneyParam(db_, d.Lines[k].Credit));
      line_.SetParam(QStringLiteral("desc"), d.Lines[k].Description);
      line_.ExecSql();
    }
    party_.SetParam(QStringLiteral("d"), d.Date);
    party_.SetParam(QStringLiteral("a"), MoneyParam(db_, amount));
    party_.SetParam(QStringLiteral("s"), d.PartyCode);
    party_.ExecSql();
    trx_.SetParam(QStringLiteral("s"), d.PartyCode);
    trx_.SetParam(QStringLiteral("i"), d.Invoice);
    trx_.SetParam(QStringLiteral("d"), d.Date);
    trx_.SetParam(QStringLiteral("due"), d.DueDate);
    trx_.SetParam(QStringLiteral("a"), MoneyParam(db_, amount));
    trx_.SetParam(QStringLiteral("t"), now);
    if (!profile_.TrxZero.isEmpty()) trx_.SetParam(QStringLiteral("zero"), MoneyParam(db_, Currency()));
    trx_.ExecSql();
    ori_.SetParam(QStringLiteral("i"), d.Invoice);
    ori_.SetParam(QStringLiteral("s"), d.PartyCode);
    ori_.SetParam(QStringLiteral("d"), d.Date);
    ori_.SetParam(QStringLiteral("due"), d.DueDate);
    ori_.SetParam(QStringLiteral("f"), false);
    ori_.SetParam(QStringLiteral("t"), now);
    for (int k = 1; k <= kAporiSlots; ++k) {
      const TEntryLine blank;
      const TEntryLine& l = k <= kEntryLines ? d.Lines[k - 1] : blank;
      ori_.SetParam(QStringLiteral("acc%1").arg(k), l.Account);
      ori_.SetParam(QStringLiteral("dr%1").arg(k), MoneyParam(db_, l.Debit));
      ori_.SetParam(QStringLiteral("cr%1").arg(k), MoneyParam(db_, l.Credit));
    }
    ori_.ExecSql();
    scope.Commit();
  }

 private:
  Database& db_;
  const TLedgerProfile& profile_;
  Query header_{db_}, line_{db_}, party_{db_}, trx_{db_}, ori_{db_};
};

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("posting-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  Database db(config, dir.path());
  LinkSection.UserName = QStringLiteral("BENCH");
  QElapsedTimer gen;
  gen.start();
  GenerateCompany(db, o.size);
  std::printf("%-7s generated %d suppliers, %d cap rows, %d clients, %d car rows in %.1f s\n", name, o.size.Suppliers,
              o.size.CapRows, o.size.Receivables.Clients, o.size.Receivables.CarRows, Seconds(gen));
  std::fflush(stdout);

  QElapsedTimer t;
  TTestWait wait(2);
  // Documents of one ledger through the posting and the same rows by
  // prepared SQL, in turns of a tenth of the documents, so that a change of
  // the machine's load weighs on both alike; prints both and their ratio.
  const auto compare = [&](const TLedgerProfile& profile, const char* what, int parties,
                           TEntryDocument (*document)(int, int)) {
    TEntryPosting posting(db, profile);
    TRawWriter raw(db, profile);
    double posted = 0, written = 0;
    qint64 postingCount = 0, rawCount = 0;
    const int turn = std::max(1, o.docs / 10);
    for (int from = 0; from < o.docs; from += turn) {
      const int to = std::min(o.docs, from + turn);
      qint64 statements = db.StatementCount();
      t.start();
      for (int d = from; d < to; ++d) posting.Post(document(d, parties), wait);
      posted += Seconds(t);
      postingCount += db.StatementCount() - statements;
      statements = db.StatementCount();
      t.start();
      for (int d = o.docs + from; d < o.docs + to; ++d) raw.Write(document(d, parties));
      written += Seconds(t);
      rawCount += db.StatementCount() - statements;
    }
    std::printf("%-7s %d %s: posting %.3f s (%.2f ms each), prepared SQL %.3f s (%.2f ms each), ratio %.2f\n", name,
                o.docs, what, posted, posted * 1000 / o.docs, written, written * 1000 / o.docs, posted / written);
    std::printf("%-7s statements per document: posting %.1f, prepared SQL %.1f\n", name,
                static_cast<double>(postingCount) / o.docs, static_cast<double>(rawCount) / o.docs);
    std::fflush(stdout);
  };
  compare(PayablesProfile(), "purchases", o.size.Suppliers, Purchase);
  compare(ReceivablesProfile(), "sales", std::max(1, o.size.Receivables.Clients), Sale);
  // One supplier and a supplier each, in turn, `rounds` times: through the
  // posting, or (`raw`) by the prepared SQL of TRawWriter, whose only
  // hand-over is the supplier row's own lock from its update to the commit.
  const auto stationRounds = [&](bool raw) {
    const char* how = raw ? " by prepared SQL" : "";
    double rate[2] = {0, 0};
    int totalErrors = 0;
    for (int round = 0; round < o.rounds; ++round) {
      for (const bool oneSupplier : {true, false}) {
        std::vector<std::unique_ptr<QProcess>> stations;
        for (int k = 0; k < o.stations; ++k) {
          auto p = std::make_unique<QProcess>();
          p->setProgram(QCoreApplication::applicationFilePath());
          QStringList args{QStringLiteral("--station"), QLatin1String(name), dir.path(),
                           GeneratedSupplierCode(oneSupplier ? 0 : k + 1),
                           QStringLiteral("%1%2%3-%4-")
                               .arg(raw ? QStringLiteral("R") : QString(), oneSupplier ? QStringLiteral("O") : QStringLiteral("E"))
                               .arg(k)
                               .arg(round)};
          if (raw) args << QStringLiteral("raw");
          p->setArguments(args);
          p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
          p->start();
          stations.push_back(std::move(p));
        }
        for (auto& p : stations)
          while (!p->canReadLine())
            if (!p->waitForReadyRead(60000)) throw std::runtime_error("a station did not start");
        for (auto& p : stations) {
          p->readLine();
          p->write("go\n");
          p->waitForBytesWritten(10000);
        }
        t.start();
        int ok = 0, errors = 0;
        qint64 statements = 0;
        for (auto& p : stations) {
          if (!p->waitForFinished(600000)) throw std::runtime_error("a station did not finish");
          const QList<QByteArray> words = p->readAllStandardOutput().trimmed().split(' ');
          ok += words.value(0).toInt();
          errors += words.value(1).toInt();
          statements += words.value(2).toLongLong();
          if (p->exitCode() != 0) ++errors;
        }
        const double seconds = Seconds(t);
        std::printf("%-7s %d stations x %d purchases%s, %s: %.1f postings per second, %d posted, %d errors, "
                    "%.1f statements per posting\n",
                    name, o.stations, kStationDocs, how, oneSupplier ? "one supplier" : "a supplier each", ok / seconds, ok,
                    errors, ok > 0 ? static_cast<double>(statements) / ok : 0.0);
        std::fflush(stdout);
        rate[oneSupplier ? 0 : 1] += ok / seconds;
        totalErrors += errors;
      }
    }
    std::printf("%-7s stations%s, mean of %d rounds: one supplier %.1f, a supplier each %.1f postings per second, "
                "ratio %.2f, %d errors\n",
                name, how, o.rounds, rate[0] / o.rounds, rate[1] / o.rounds, rate[0] / rate[1], totalErrors);
    std::fflush(stdout);
  };
  if (o.stations > 0) stationRounds(false);
  if (o.stations > 0 && o.rawStations) stationRounds(true);
  if (config.Backend == TDbBackend::PostgreSQL) DropTestSchema(config, dir.path());
}

// One station of the station runs: --station BACKEND FOLDER SUPPLIER PREFIX
// [raw]. Says "ready", posts once a line arrives (or, with "raw", writes
// the same rows by prepared SQL), prints "<posted> <errors> <statements
// sent while posting>" (a wait for the supplier counts its statements too).
int RunStation(const QStringList& args) {
  Database db(TestConfig(args.value(2)), args.value(3));
  LinkSection.UserName = QStringLiteral("STATION");
  TEntryPosting posting(db, PayablesProfile());
  const bool raw = args.value(6) == QLatin1String("raw");
  std::optional<TRawWriter> writer;
  if (raw) writer.emplace(db, PayablesProfile());
  TTestWait wait(2);
  std::printf("ready\n");
  std::fflush(stdout);
  char line[8];
  if (!std::fgets(line, sizeof line, stdin)) return 1;
  int ok = 0, errors = 0;
  const qint64 statements = db.StatementCount();
  for (int i = 0; i < kStationDocs; ++i) {
    TEntryDocument doc = Purchase(i, 1);
    doc.PartyCode = args.value(4);
    doc.Invoice = args.value(5) + QString::number(i);
    try {
      if (writer) writer->Write(doc);
      else posting.Post(doc, wait);
      ++ok;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "station: %s\n", e.what());
      ++errors;
    }
  }
  std::printf("%d %d %lld\n", ok, errors, static_cast<long long>(db.StatementCount() - statements));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The lock wait of a posting may show its notice: a widget application.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (app.arguments().value(1) == QLatin1String("--station")) {
    try {
      return RunStation(app.arguments());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "station: %s\n", e.what());
      return 1;
    }
  }
  TOptions o;
  const bool known = ReadBenchArguments(
      app.arguments(), o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (ReadGeneratedCompanyOption(k, v, o.size, o.docs)) return true;
        if (k == QLatin1String("--stations")) o.stations = std::max(0, v.toInt());
        else if (k == QLatin1String("--rounds")) o.rounds = std::max(1, v.toInt());
        else if (k == QLatin1String("--raw-stations")) o.rawStations = v != QLatin1String("0");
        else return false;
        return true;
      },
      "usage: posting_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--clients N] [--car-rows N] [--docs N] "
      "[--stations N] [--rounds N] [--raw-stations 0|1] [--folder DIR]");
  if (!known) return 2;
  return RunOnBackends(o.backends, [&](const TDbConfig& config) { RunBackend(config, o); });
}
