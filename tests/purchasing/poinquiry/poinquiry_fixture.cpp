/*
 * Builds the purchase-order company on top of the payables company. It first gives ACME an e-mail,
 * then appends three order headers of kind "2", then two lines under order "10". Every row is
 * posted before the next is appended. The later orders and lines only name suppliers and orders by
 * key, so no other step depends on the order of these loops.
 */
#include "tests/purchasing/poinquiry/poinquiry_fixture.h"

#include "runtime/db/table.h"
#include "tests/payables/common/payables_fixture.h"

void CreateOrdersCompany(Database& db) {
  CreatePayablesCompany(db);
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  // The e-mail is set only if ACME is on file. Otherwise the company is left as the payables
  // fixture made it, with no error.
  if (sup.FindKey({QStringLiteral("ACME")})) {
    sup.Edit();
    sup.FieldByName(QStringLiteral("Sup_email")).SetAsString(QStringLiteral("a@b.ca"));
    sup.Post();
  }
  Table cfhdr(db, QStringLiteral("cfhdr"));
  cfhdr.Open();
  struct O {
    const char *number, *supplier, *shipTo, *total;
    QDate date;
  };
  // Order numbers "9", "10" and "100" sort differently as text and as numbers. Highest first, text
  // gives 9, 100, 10, while numbers give 100, 10, 9. So a list shown highest first shows which of
  // the two orderings was used.
  for (const O& o : {O{"9", "ACME", "North Dock", "10", QDate(2026, 3, 15)},
                     O{"10", "EURO", "South Dock", "1234.5", QDate(2026, 3, 16)},
                     O{"100", "GONE", "West Yard", "5", QDate(2026, 3, 17)}}) {
    cfhdr.Append();
    cfhdr.FieldByName(QStringLiteral("Cfhdr_doc")).SetAsString(QStringLiteral("2"));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_order_number")).SetAsString(QLatin1String(o.number));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_supplier")).SetAsString(QLatin1String(o.supplier));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_shp_nom")).SetAsString(QLatin1String(o.shipTo));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_total")).SetAsCurrency(Currency::Parse(QLatin1String(o.total)));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_date")).SetAsDate(o.date);
    cfhdr.Post();
  }
  Table cfdet(db, QStringLiteral("cfdet"));
  cfdet.Open();
  struct L {
    const char *code, *item, *desc;
    double ordered, received, price;
    const char* total;
    QDate expected;
  };
  // The second line is a comment line, with an empty line code and item and all quantities zero.
  // Its QDate() is invalid, so the expected date is never written.
  for (const L& l : {L{"L01", "P1", "Bolts", 10, 4, 2.5, "25", QDate(2026, 4, 1)},
                     L{"", "", "Deliver before noon", 0, 0, 0, "0", QDate()}}) {
    cfdet.Append();
    // The lines carry the same kind "2" and number "10" as the order header, which is what ties
    // them to order "10".
    cfdet.FieldByName(QStringLiteral("Cfdet_doc")).SetAsString(QStringLiteral("2"));
    cfdet.FieldByName(QStringLiteral("Cfdet_order_number")).SetAsString(QStringLiteral("10"));
    cfdet.FieldByName(QStringLiteral("Cfdet_line_code")).SetAsString(QLatin1String(l.code));
    cfdet.FieldByName(QStringLiteral("Cfdet_item_code")).SetAsString(QLatin1String(l.item));
    cfdet.FieldByName(QStringLiteral("Cfdet_desc")).SetAsString(QLatin1String(l.desc));
    cfdet.FieldByName(QStringLiteral("Cfdet_qty_order")).SetAsFloat(l.ordered);
    cfdet.FieldByName(QStringLiteral("Cfdet_qty_received")).SetAsFloat(l.received);
    cfdet.FieldByName(QStringLiteral("Cfdet_price")).SetAsFloat(l.price);
    cfdet.FieldByName(QStringLiteral("Cfdet_total")).SetAsCurrency(Currency::Parse(QLatin1String(l.total)));
    if (l.expected.isValid()) cfdet.FieldByName(QStringLiteral("Cfdet_ant_del_date")).SetAsDate(l.expected);
    cfdet.Post();
  }
}
