/*
 * Builds the purchase statistics company on top of the payables fixture by adding two ivprod
 * products and two ivmag stores. It then fills the four current statistics tables, creates six
 * archive tables and puts one row in each. Every statistics row goes through Row, which opens the
 * named table, appends one record and sets the key fields by position. Row then writes the costs
 * and quantities into Cost1.. and Qty1.. and posts the record. The archive tables must exist
 * before Row can write to them, which is why CreateTable runs before their rows.
 */
#include "tests/purchasing/buystats/buystats_fixture.h"

#include <initializer_list>

#include "purchasing/common/purchasing_tables.h"
#include "runtime/db/table.h"
#include "tests/payables/common/payables_fixture.h"

namespace {

// A row of a statistics table: its key, then Cost1.. and Qty1.. (a
// negative quantity count leaves the months blank).
void Row(Database& db, const QString& table, const QVariantList& key, std::initializer_list<const char*> costs,
         std::initializer_list<double> qtys = {}) {
  Table t(db, table);
  t.Open();
  t.Append();
  // Keys are set by field position, so each key list must follow the table's field order.
  for (int i = 0; i < key.size(); ++i) t.Fields(i).SetValue(key[i]);
  int m = 1;
  for (const char* cost : costs) {
    // A null cost writes nothing, leaving that month blank, but m still advances so the next cost
    // lands in the following month.
    if (cost) t.FieldByName(QStringLiteral("Cost%1").arg(m)).SetAsCurrency(Currency::Parse(QLatin1String(cost)));
    ++m;
  }
  m = 1;
  // Every given quantity is written, 0 included, so a 0 here is a value, not a blank.
  for (double q : qtys) t.FieldByName(QStringLiteral("Qty%1").arg(m++)).SetAsFloat(q);
  t.Post();
}

}  // namespace

void CreateStatsCompany(Database& db) {
  CreatePayablesCompany(db);
  Table ivprod(db, QStringLiteral("ivprod"));
  ivprod.Open();
  for (auto [line, item, desc] : {std::tuple{"L01", "P1", "Bolts"}, std::tuple{"L02", "P2", "Nuts"}}) {
    ivprod.Append();
    ivprod.FieldByName(QStringLiteral("Ivprod_line_code")).SetAsString(QLatin1String(line));
    ivprod.FieldByName(QStringLiteral("Ivprod_item_code")).SetAsString(QLatin1String(item));
    ivprod.FieldByName(QStringLiteral("Ivprod_desc_1")).SetAsString(QLatin1String(desc));
    ivprod.Post();
  }
  Table ivmag(db, QStringLiteral("ivmag"));
  ivmag.Open();
  for (auto [number, name] : {std::pair{1, "Main store"}, std::pair{2, "North"}}) {
    ivmag.Append();
    ivmag.FieldByName(QStringLiteral("Ivmag_store_number")).SetAsInteger(number);
    ivmag.FieldByName(QStringLiteral("Ivmag_store_name")).SetAsString(QLatin1String(name));
    ivmag.Post();
  }
  const QString acme = QStringLiteral("ACME"), euro = QStringLiteral("EURO");
  const QString l01 = QStringLiteral("L01"), p1 = QStringLiteral("P1"), l02 = QStringLiteral("L02"), p2 = QStringLiteral("P2");
  // ACME gets Cost1 100, Cost2 blank, Cost3 0 and Cost4 50. Qty1 is 10, Qty2 to Qty4 are 0 and
  // Qty5 is 5.
  Row(db, QStringLiteral("sastats"), {acme}, {"100", nullptr, "0", "50"}, {10, 0, 0, 0, 5});
  Row(db, QStringLiteral("sastats"), {euro}, {"200"}, {20});
  Row(db, QStringLiteral("sastatp"), {l01, p1}, {"40"}, {4});
  // There is no ivprod record for this key. Month 1 stays blank and month 2 holds 15.
  Row(db, QStringLiteral("sastatp"), {QStringLiteral("ns "), QStringLiteral("non-stock")}, {nullptr, "15"});
  Row(db, QStringLiteral("sastatmp"), {1, l01, p1}, {"10"});
  Row(db, QStringLiteral("sastatmp"), {2, l02, p2}, {"20"});
  Row(db, QStringLiteral("sastatsp"), {acme, l01, p1}, {"10"}, {1});
  Row(db, QStringLiteral("sastatsp"), {acme, l02, p2}, {"30"}, {3});
  Row(db, QStringLiteral("sastatsp"), {euro, l01, p1}, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // No sastatp1998 and no 1990 tables are made, and the no-table and failed-year cases rely on
  // that.
  for (const char* name : {"sastats1999", "sastatp1999", "sastatsp1999", "sastatmp1999", "sastats1998", "sastats2001"})
    db.CreateTable(StatsArchiveTableDef(QLatin1String(name)));
  Row(db, QStringLiteral("sastats1999"), {acme}, {"11"});
  Row(db, QStringLiteral("sastatp1999"), {l01, p1}, {"12"});
  Row(db, QStringLiteral("sastatsp1999"), {acme, l01, p1}, {"13"});
  Row(db, QStringLiteral("sastatmp1999"), {1, l01, p1}, {"14"});
  Row(db, QStringLiteral("sastats1998"), {acme}, {"9"});
  Row(db, QStringLiteral("sastats2001"), {acme}, {"77"});
}
