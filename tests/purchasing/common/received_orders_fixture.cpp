/*
 * Fills a company whose tables already exist with the small set of suppliers, stores, orders,
 * order lines, receipts and receipt lines described in the header. Each table is opened and filled
 * in turn by appending and posting one record per entry. The two local structs hold the receipt
 * header and line rows, and Set writes a field by name from a QVariant.
 */
#include "tests/purchasing/common/received_orders_fixture.h"

#include <QDate>

#include "runtime/db/table.h"
#include "runtime/settings/currency.h"

namespace {

// One receipt header: packing slip, order number (empty for none), store and receipt date.
struct TReceipt {
  const char *slip, *order;
  int store;
  QDate date;
};

struct TReceived {
  const char *slip, *order, *line, *item, *desc;
  // received fills both the ordered and the received quantity of the line.
  double received, price, discount;
};

// Looks the field up by its Latin-1 name and sets it from a QVariant.
void Set(Table& t, const char* field, const QVariant& value) { t.FieldByName(QString::fromLatin1(field)).SetValue(value); }

}  // namespace

void CreateReceivedOrdersFixture(Database& db) {
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  // Currency 0 is the home currency, so HOME1 is home and CUR1 and CUR2 use currencies 1 and 2.
  for (auto [code, currency] : {std::pair{"HOME1", 0}, std::pair{"CUR1", 1}, std::pair{"CUR2", 2}}) {
    sup.Append();
    Set(sup, "Sup_code", QString::fromLatin1(code));
    Set(sup, "Sup_name", QStringLiteral("Name of ") + QString::fromLatin1(code));
    Set(sup, "Sup_currency", currency);
    sup.Post();
  }
  Table ivmag(db, QStringLiteral("ivmag"));
  ivmag.Open();
  for (int store : {1, 2}) {
    ivmag.Append();
    Set(ivmag, "Ivmag_store_number", store);
    ivmag.Post();
  }
  Table cfhdr(db, QStringLiteral("cfhdr"));
  cfhdr.Open();
  // All five orders share doc "2", the date 2026-02-01 and store 1. Their order numbers are text.
  for (auto [number, supplier] : {std::pair{"5", "CUR1"}, std::pair{"9", "HOME1"}, std::pair{"10", "CUR2"},
                                  std::pair{"12", "HOME1"}, std::pair{"100", "HOME1"}}) {
    cfhdr.Append();
    Set(cfhdr, "Cfhdr_doc", QStringLiteral("2"));
    Set(cfhdr, "Cfhdr_order_number", QString::fromLatin1(number));
    Set(cfhdr, "Cfhdr_supplier", QString::fromLatin1(supplier));
    Set(cfhdr, "Cfhdr_date", QDate(2026, 2, 1));
    Set(cfhdr, "Cfhdr_store", 1);
    cfhdr.Post();
  }
  Table cfdet(db, QStringLiteral("cfdet"));
  cfdet.Open();
  // Only orders 9 and 10 get an order line, so received lines of other orders find no order total.
  for (auto [order, line, item, desc, total] :
       {std::tuple{"9", "BOL", "B100", "Bolts", "30"}, std::tuple{"10", "NUT", "N100", "Nuts", "50"}}) {
    cfdet.Append();
    Set(cfdet, "Cfdet_doc", QStringLiteral("2"));
    Set(cfdet, "Cfdet_order_number", QString::fromLatin1(order));
    Set(cfdet, "Cfdet_line_code", QString::fromLatin1(line));
    Set(cfdet, "Cfdet_item_code", QString::fromLatin1(item));
    Set(cfdet, "Cfdet_desc", QString::fromLatin1(desc));
    cfdet.FieldByName(QStringLiteral("Cfdet_total")).SetAsCurrency(Currency::Parse(QString::fromLatin1(total)));
    cfdet.Post();
  }
  Table cfrhd(db, QStringLiteral("cfrhd"));
  cfrhd.Open();
  for (const TReceipt& r :
       {TReceipt{"R1", "9", 2, QDate(2026, 3, 10)}, TReceipt{"R2", "9", 1, QDate(2026, 3, 5)},
        TReceipt{"R3", "10", 1, QDate(2026, 3, 1)}, TReceipt{"R4", "10", 1, QDate(2026, 3, 31)},
        TReceipt{"R5", "5", 1, QDate(2026, 2, 28)}, TReceipt{"R6", "12", 1, QDate(2026, 4, 1)},
        TReceipt{"R7", "100", 1, QDate(2026, 4, 1)}, TReceipt{"R8", "", 1, QDate(2026, 3, 10)},
        TReceipt{"R9", "77", 1, QDate(2026, 3, 10)}}) {
    cfrhd.Append();
    Set(cfrhd, "Cfrhd_packing_slip", QString::fromLatin1(r.slip));
    Set(cfrhd, "Cfrhd_order_number", QString::fromLatin1(r.order));
    Set(cfrhd, "Cfrhd_store", r.store);
    Set(cfrhd, "Cfrhd_date", r.date);
    // "Cfhrd_date_received" is spelled as in the receipt header's definition. It is set one day
    // after the slip's date.
    Set(cfrhd, "Cfhrd_date_received", r.date.addDays(1));
    cfrhd.Post();
  }
  Table cfrdet(db, QStringLiteral("cfrdet"));
  cfrdet.Open();
  // Lines with empty codes or an empty order number are kept, so the selection's rules for them
  // can be tested.
  for (const TReceived& l : {TReceived{"R1", "9", "BOL", "B100", "bolts", 3, 10, 20},
                             TReceived{"R1", "9", "X", "X9", "Extra", 2, 4, 0},
                             TReceived{"R2", "9", "BOL", "B100", "Bolts", 1, 10, 0},
                             TReceived{"R2", "", "", "", "Note", 1, 99, 0},
                             TReceived{"R3", "10", "NUT", "N100", "Nuts", 5, 10, 0},
                             TReceived{"R4", "10", "NUT", "N100", "Nuts", 0, 10, 0},
                             TReceived{"R5", "5", "", "", "Freight", 1, 1, 0},
                             TReceived{"R6", "", "", "", "Comment", 1, 5, 0},
                             TReceived{"R7", "100", "BOL", "B100", "Bolts", 1, 2, 0},
                             TReceived{"R8", "5", "", "", "Lost", 1, 3, 0},
                             TReceived{"R9", "77", "", "", "Other", 1, 3, 0}}) {
    cfrdet.Append();
    Set(cfrdet, "Cfrdet_paking_slip", QString::fromLatin1(l.slip));
    Set(cfrdet, "Cfrdet_order_number", QString::fromLatin1(l.order));
    Set(cfrdet, "Cfrdet_line_code", QString::fromLatin1(l.line));
    Set(cfrdet, "Cfrdet_item_code", QString::fromLatin1(l.item));
    Set(cfrdet, "Cfrdet_desc", QString::fromLatin1(l.desc));
    Set(cfrdet, "Cfrdet_qty_order", l.received);
    Set(cfrdet, "Cfrdet_qty_received", l.received);
    Set(cfrdet, "Cfrdet_price", l.price);
    Set(cfrdet, "Cfrdet_discount", l.discount);
    cfrdet.Post();
  }
}
