/*
 * Builds the month-end test company and inspects its receivables rows. CreateMonthCloseCompany
 * extends the receivables company: it sets period 11 of 12 and history on, adds the five case
 * clients, sets every client's and the first representative's monthly sales, and then loads the
 * purge cases. LoadPurgeCases empties `car` and rebuilds it through AddCarRow, one row per case
 * line. CarRows renders a table as comparable strings, and SetPeriods rewrites the control
 * record's period fields.
 */
#include "tests/receivables/monthclose/monthclose_fixture.h"

#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"
#include "tests/receivables/common/receivables_fixture.h"

namespace {
// Payment counter shared by every AddCarRow call and never reset, so the references continue (P1,
// P2, …) across reloads.
int refs = 0;
}

void AddCarRow(Database& db, const QString& client, const QString& invoice, const QDate& date, const char* amount) {
  const Currency value = Currency::Parse(QString::fromLatin1(amount));
  Table car(db, QStringLiteral("car"));
  car.Open();
  car.Append();
  const auto set = [&](const char* field, const QString& text) { car.FieldByName(QString::fromLatin1(field)).SetAsString(text); };
  set("Car_client", client);
  set("Car_invoice", invoice);
  // Only a positive amount is a sale (type 1, no reference). Zero or negative becomes a payment:
  // "-100" gives type 2 with the next "P" reference.
  const bool sale = value > Currency();
  set("Car_ref", sale ? QString() : QStringLiteral("P%1").arg(++refs));
  set("Car_type", sale ? QStringLiteral("1") : QStringLiteral("2"));
  set("Car_slsm", QStringLiteral("R1"));
  set("Car_user", QStringLiteral("ALICE"));
  set("Car_memo", QStringLiteral("row of ") + invoice);
  car.FieldByName(QStringLiteral("Car_date")).SetAsDate(date);
  // The due date is 30 days after the row date: March 10 gives April 9.
  car.FieldByName(QStringLiteral("Car_du_date")).SetAsDate(date.addDays(30));
  car.FieldByName(QStringLiteral("Car_amount")).SetAsCurrency(value);
  car.FieldByName(QStringLiteral("Car_pro_tax")).SetAsCurrency(Currency());
  car.FieldByName(QStringLiteral("Car_fed_tax")).SetAsCurrency(Currency());
  // Every row of a date shares the same 09:30:15 stamp.
  car.FieldByName(QStringLiteral("Car_stamp")).SetAsDateTime(QDateTime(date, QTime(9, 30, 15)));
  car.Post();
}

void LoadPurgeCases(Database& db) {
  // The `car` table is cleared first, so a second call does not add the cases twice.
  Query(db, QStringLiteral("DELETE FROM car")).ExecSql();
  const QDate in(2024, 3, 10), after(2024, 4, 5);
  struct TRow {
    const char* client;
    const char* invoice;
    QDate date;
    const char* amount;
  };
  // Amounts use more than two decimals on purpose (10.005, 0.005, −10.0099), so the purge
  // decisions depend on how sums near zero are treated.
  const TRow rows[] = {
      {"PAIR", "A", in, "100"},        {"PAIR", "A", in, "-100"},        {"PAIR", "B", in, "50"},
      {"RESID", "I1", in, "10.005"},   {"RESID", "I1", in, "-10"},       {"RESID", "I2", in, "10"},
      {"RESID", "I3", in, "0.005"},    {"ZERO", "I1", in, "10"},         {"ZERO", "I2", in, "30"},
      {"ZERO", "I2", in, "-30"},       {"LATER", "I1", in, "40"},        {"LATER", "I1", in, "-40"},
      {"LATER", "I1", after, "5"},     {"LATER", "I2", in, "20"},        {"LATER", "I2", after, "-20"},
      {"NEAR", "I1", in, "10"},        {"NEAR", "I1", in, "-10.0099"},   {"NEAR", "I2", in, "0.01"},
      {"NEAR", "I3", in, "50"},
  };
  for (const TRow& r : rows)
    AddCarRow(db, QString::fromLatin1(r.client), QString::fromLatin1(r.invoice), r.date, r.amount);
}

QStringList CarRows(Database& db, const QString& table) {
  Table t(db, table);
  t.Open();
  QStringList out;
  // The amount is written as a count of 1/10000, so "10.005" appears as 100050.
  for (t.First(); !t.Eof(); t.Next())
    out << QStringLiteral("%1:%2:%3")
               .arg(t.FieldByName(QStringLiteral("Car_client")).AsString(), t.FieldByName(QStringLiteral("Car_invoice")).AsString())
               .arg(t.FieldByName(QStringLiteral("Car_amount")).AsMoneyCount());
  return out;
}

void SetPeriods(Database& db, int period, int periods) {
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  ctrl.FieldByName(QStringLiteral("Ctrl_ar_period")).SetAsInteger(period);
  ctrl.FieldByName(QStringLiteral("Ctrl_periods")).SetAsInteger(periods);
  ctrl.Post();
}

void CreateMonthCloseCompany(Database& db) {
  CreateReceivablesCompany(db);
  // Period 11 of 12 leaves one more period before year end.
  SetPeriods(db, 11, 12);
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  ctrl.FieldByName(QStringLiteral("Ctrl_ar_histo")).SetAsBoolean(true);
  ctrl.Post();
  Table cli(db, QStringLiteral("cli"));
  cli.Open();
  for (const char* code : {"PAIR", "RESID", "ZERO", "LATER", "NEAR"}) {
    cli.Append();
    cli.FieldByName(QStringLiteral("Cli_code")).SetAsString(QString::fromLatin1(code));
    cli.FieldByName(QStringLiteral("Cli_salesrep")).SetAsString(QStringLiteral("R1"));
    cli.Post();
  }
  // Walks every client, including any that CreateReceivablesCompany added, and not only the five
  // new ones.
  for (cli.First(); !cli.Eof(); cli.Next()) {
    cli.Edit();
    cli.FieldByName(QStringLiteral("Cli_sales_mth")).SetAsCurrency(Currency::Parse(QStringLiteral("123.45")));
    cli.Post();
  }
  Table slsm(db, QStringLiteral("slsm"));
  slsm.Open();
  // Only the first `slsm` row receives the month's sales.
  slsm.First();
  slsm.Edit();
  slsm.FieldByName(QStringLiteral("Slsm_vente_mois")).SetAsCurrency(Currency::Parse(QStringLiteral("999.99")));
  slsm.Post();
  LoadPurgeCases(db);
}
