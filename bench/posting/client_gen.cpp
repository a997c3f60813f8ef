/*
 * Fills a company's receivables: invoice and payment rows in car, then one cli row per client
 * holding the balance its car rows add up to, then the sales rep 'R01' they all name. Rows go in
 * through prepared inserts, committed in transactions of about kBatch rows each. Balances are
 * summed in memory while car is written, so car has to be generated before cli.
 */
#include "bench/posting/client_gen.h"

#include <QDate>
#include <vector>

#include "bench/posting/company_gen.h"
#include "runtime/db/query.h"
#include "tests/receivables/common/receivables_fixture.h"

QString GeneratedClientCode(int n) { return QStringLiteral("C%1").arg(n, 6, 10, QLatin1Char('0')); }

void GenerateClients(Database& db, const TGeneratedClients& size) {
  AddReceivablesAccounts(db);
  constexpr int kBatch = 10000;
  // The floor of 1 keeps the modulo below from dividing by zero; the cli rows still follow
  // size.Clients.
  const int clients = std::max(1, size.Clients);
  std::vector<qint64> balances(static_cast<size_t>(clients), 0);
  Query car(db, QStringLiteral("INSERT INTO car (car_client, car_invoice, car_ref, car_date, car_type, car_du_date, "
                               "car_amount, car_memo, car_slsm, car_pro_tax, car_fed_tax, car_user, car_stamp) VALUES "
                               "(:c, :i, :r, :d, :t, :due, :a, '', 'R01', :zero, :zero, 'GEN', :stamp)"));
  const QDateTime stamp(QDate(2024, 1, 1), QTime(8, 0));
  int row = 0;
  // CarRows counts rows, not invoices: a paid invoice takes two, and the limit can fall between a
  // sale and its payment.
  for (int invoice = 0; row < size.CarRows;) {
    TAtomicWrite scope(db);
    for (int n = 0; n < kBatch && row < size.CarRows; ++invoice) {
      // Invoices go round the clients in turn and their dates cycle through 2023; e.g. invoice 4
      // with 3 clients goes to client 1, dated 5 January 2023.
      const int client = invoice % clients;
      const QDate date = QDate(2023, 1, 1).addDays(invoice % 365);
      const qint64 amount = 1000000 + (invoice % 1000) * 100;  // 100.00 to 199.90
      // The sale, then for two invoices in three a payment of all or half.
      const qint64 paid = invoice % 3 == 0 ? amount : invoice % 3 == 1 ? amount / 2 : 0;
      // Example: invoice 4 gives 4 % 3 == 1, amount 1000400 and paid 500200; part 0 writes
      // 1000400, part 1 writes -500200, and the client's balance grows by 500200.
      for (int part = 0; part < (paid ? 2 : 1) && row < size.CarRows; ++part, ++row, ++n) {
        const qint64 value = part == 0 ? amount : -paid;
        car.SetParam(QStringLiteral("c"), GeneratedClientCode(client));
        car.SetParam(QStringLiteral("i"), QStringLiteral("I%1").arg(invoice, 7, 10, QLatin1Char('0')));
        car.SetParam(QStringLiteral("r"), part == 0 ? QStringLiteral("") : QStringLiteral("PMT"));  // "": a key part, never null
        car.SetParam(QStringLiteral("d"), part == 0 ? date : date.addDays(20));
        car.SetParam(QStringLiteral("t"), part == 0 ? QStringLiteral("1") : QStringLiteral("2"));
        car.SetParam(QStringLiteral("due"), date.addDays(30));
        car.SetParam(QStringLiteral("a"), MoneyParam(db, Currency::FromCount(value)));
        car.SetParam(QStringLiteral("zero"), MoneyParam(db, Currency()));
        car.SetParam(QStringLiteral("stamp"), stamp);
        car.ExecSql();
        balances[static_cast<size_t>(client)] += value;
      }
    }
    scope.Commit();
  }
  Query cli(db, QStringLiteral("INSERT INTO cli (cli_code, cli_name, cli_city, cli_du_days, cli_currency, cli_salesrep, "
                               "cli_credit_hold, cli_current_bal, cli_last_sale, cli_sales_mth, cli_sales_ytd) VALUES "
                               "(:code, :name, :city, 30, 0, 'R01', :hold, :bal, :zero, :zero, :zero)"));
  for (int from = 0; from < size.Clients; from += kBatch) {
    TAtomicWrite scope(db);
    for (int n = from; n < std::min(size.Clients, from + kBatch); ++n) {
      cli.SetParam(QStringLiteral("code"), GeneratedClientCode(n));
      cli.SetParam(QStringLiteral("name"), QStringLiteral("Client %1").arg(n));
      cli.SetParam(QStringLiteral("city"), QStringLiteral("City %1").arg(n % 89));
      cli.SetParam(QStringLiteral("hold"), false);
      // Each client's balance is the sum of its car amounts, sales positive and payments negative.
      cli.SetParam(QStringLiteral("bal"), MoneyParam(db, Currency::FromCount(balances[static_cast<size_t>(n)])));
      cli.SetParam(QStringLiteral("zero"), MoneyParam(db, Currency()));
      cli.ExecSql();
    }
    scope.Commit();
  }
  Query rep(db, QStringLiteral("INSERT INTO slsm (slsm_code, slsm_name, slsm_vente_mois) VALUES ('R01', 'Generated', :zero)"));
  rep.SetParam(QStringLiteral("zero"), MoneyParam(db, Currency()));
  rep.ExecSql();
}
