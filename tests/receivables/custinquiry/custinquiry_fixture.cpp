/*
 * Builds the company the client inquiry tests run against, on top of the receivables fixture.
 * CreateClientInquiryCompany edits one existing client and adds clients for the search, fills the
 * aging names and limits in the single control row, and appends statement rows to car and carh
 * through the inquiry profile's field names. It also adds a sales statistics row, cylinder
 * movements and one product. AddClientReprintDocuments, which the tests call after it, adds the
 * documents the reprint dispatch finds behind statement rows: a receipt header with its details,
 * sales entry rows in arori, and current and archived invoices with their lines. Every table is
 * written the same way: open, append, set fields, post.
 */
#include "tests/receivables/custinquiry/custinquiry_fixture.h"

#include <QDate>
#include <QDateTime>
#include <tuple>

#include "receivables/common/client_inquiry.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"
#include "tests/receivables/common/receivables_fixture.h"

namespace {

// One statement row for AddTransactions. The amount stays text until it is posted, when
// Currency::Parse turns it into a Currency.
struct TRow {
  const char *client, *invoice, *ref;
  QDate date;
  const char *type, *amount;
};

// Transactions of `table` (car or carh) through the inquiry profile's
// fields; the due date 30 days after the date.
void AddTransactions(Database& db, const char* table, std::initializer_list<TRow> rows) {
  // Columns come from the inquiry profile's sourceFields, indexed by TInquirySourceField, so these
  // rows land in the columns the inquiry itself reads rather than in hard-coded names.
  const auto& f = ReceivablesInquiryProfile().sourceFields;
  Table t(db, QLatin1String(table));
  t.Open();
  for (const TRow& r : rows) {
    t.Append();
    // Every field except the amount is written from this table in one loop. The due date is always
    // the row's date plus 30 days, so a sale on day d falls due on day d + 30.
    const std::pair<TInquirySourceField, QVariant> values[] = {
        {isParty, QString::fromLatin1(r.client)}, {isInvoice, QString::fromLatin1(r.invoice)}, {isRef, QString::fromLatin1(r.ref)},
        {isDate, r.date}, {isDueDate, r.date.addDays(30)}, {isType, QString::fromLatin1(r.type)}};
    for (const auto& [field, value] : values) t.FieldByName(f[field]).SetValue(value);
    // The amount is set through SetAsCurrency rather than as a QVariant, so it is stored as a
    // Currency.
    t.FieldByName(f[isAmount]).SetAsCurrency(Currency::Parse(QLatin1String(r.amount)));
    t.Post();
  }
}

// Field names given as literals are wrapped in QLatin1String.
void Set(Table& t, const char* field, const QVariant& value) { t.FieldByName(QLatin1String(field)).SetValue(value); }
// This overload takes names built at run time, such as a table prefix plus a suffix.
void Set(Table& t, const QString& field, const QVariant& value) { t.FieldByName(field).SetValue(value); }
Currency Money(const char* text) { return Currency::Parse(QLatin1String(text)); }

// The test file declares the same two dates and finds statement rows by date, so the two pairs
// must stay equal.
const QDate kReceiptDate(2026, 3, 10);
const QDate kNoteDate(2026, 3, 5);


// The statement rows and the documents behind them, for BOWEN:
//   car  INV7/PAY7 type 2 (a payment, its receipt PAY7 of 20 slots, three
//        carrying amounts, one on account 9999 that glm lacks; it paid INV7
//        40 and INV8 10); an invoice "2"/INV7 exists in fahdr too
//   car  PAY7/PAY7 type 5 (the receipt's remainder)
//   car  INV8 type 1: invoice in fahdra and fahdr
//   car  INV9 type 1: invoice in fahdr only
//   car  B1/DN1 type 4: a debit note of the sales entry (arori, slots 1
//        and 2; another arori row of B1 with the reference DN2)
//   car  B1/adj type 4: a note stored under "adj"
//   carh H1 type 1: its sales entry in arori
void AddDocuments(Database& db) {
  {
    // Every row belongs to the main client, with the same user and stamp. The two type 2 rows
    // split the receipt's 50 as 40 to INV7 and 10 to INV8, matching croridet. The type 5 row of -5
    // is the remainder.
    Table car(db, QStringLiteral("car"));
    car.Open();
    struct R {
      const char *invoice, *ref, *type;
      QDate date;
      const char* amount;
    };
    for (const R& r : {R{"INV7", "PAY7", "2", kReceiptDate, "-40"}, R{"INV8", "PAY7", "2", kReceiptDate, "-10"},
                       R{"PAY7", "PAY7", "5", kReceiptDate, "-5"}, R{"INV8", "", "1", QDate(2026, 2, 1), "20"},
                       R{"INV9", "", "1", QDate(2026, 2, 2), "30"}, R{"B1", "DN1", "4", kNoteDate, "7"},
                       R{"B1", "adj", "4", kNoteDate, "8"}}) {
      car.Append();
      Set(car, QStringLiteral("Car_client"), QStringLiteral("BOWEN"));
      Set(car, QStringLiteral("Car_invoice"), QLatin1String(r.invoice));
      Set(car, QStringLiteral("Car_ref"), QLatin1String(r.ref));
      Set(car, QStringLiteral("Car_type"), QLatin1String(r.type));
      car.FieldByName(QStringLiteral("Car_date")).SetAsDate(r.date);
      car.FieldByName(QStringLiteral("Car_amount")).SetAsCurrency(Money(r.amount));
      Set(car, QStringLiteral("Car_user"), QStringLiteral("CARUSER"));
      car.FieldByName(QStringLiteral("Car_stamp")).SetAsDateTime(QDateTime(QDate(2026, 2, 1), QTime(9, 30)));
      car.Post();
    }
  }
  {
    // The receipt header. Slot 1 carries a debit of 55, which equals the credits of 50 (slot 7)
    // plus 5 (slot 20). The 50 is what the details paid (40 + 10), and the 5 is the remainder row.
    Table hdr(db, QStringLiteral("crorihdr"));
    hdr.Open();
    hdr.Append();
    Set(hdr, QStringLiteral("Reference"), QStringLiteral("PAY7"));
    Set(hdr, QStringLiteral("Client"), QStringLiteral("BOWEN"));
    hdr.FieldByName(QStringLiteral("Date")).SetAsDate(kReceiptDate);
    Set(hdr, QStringLiteral("Nsf_cheque"), true);
    Set(hdr, QStringLiteral("Not_from_cli"), false);
    Set(hdr, QStringLiteral("Comments"), QStringLiteral("Cheque 512"));
    Set(hdr, QStringLiteral("User"), QStringLiteral("CLERK"));
    // First every slot gets an account 4000 + k and zero amounts, so 17 of the 20 slots have an
    // account but no amount. The receipt report must skip those 17 and print only 1200, 9999 and
    // 4100.
    for (int k = 1; k <= 20; ++k) {
      Set(hdr, QStringLiteral("Account%1").arg(k), 4000 + k);
      hdr.FieldByName(QStringLiteral("Debit%1").arg(k)).SetAsCurrency(Currency());
      hdr.FieldByName(QStringLiteral("Credit%1").arg(k)).SetAsCurrency(Currency());
    }
    Set(hdr, QStringLiteral("Account1"), 1200);
    hdr.FieldByName(QStringLiteral("Debit1")).SetAsCurrency(Money("55"));
    Set(hdr, QStringLiteral("Account7"), 9999);
    hdr.FieldByName(QStringLiteral("Credit7")).SetAsCurrency(Money("50"));
    Set(hdr, QStringLiteral("Account20"), 4100);
    hdr.FieldByName(QStringLiteral("Credit20")).SetAsCurrency(Money("5"));
    hdr.Post();
    // The details point to their header through Header_seq, so the header's Seq is read after
    // Post.
    const int seq = hdr.FieldByName(QStringLiteral("Seq")).AsInteger();
    Table det(db, QStringLiteral("croridet"));
    det.Open();
    // The OTHER detail points to seq + 100, a header that is not this receipt. The test expects
    // only INV7 and INV8 among the invoices paid.
    for (const auto& [invoice, paid, header] : {std::tuple{"INV7", "40", seq}, std::tuple{"INV8", "10", seq},
                                                std::tuple{"OTHER", "99", seq + 100}}) {
      det.Append();
      Set(det, QStringLiteral("Reference"), QStringLiteral("PAY7"));
      Set(det, QStringLiteral("Client"), QStringLiteral("BOWEN"));
      det.FieldByName(QStringLiteral("Date")).SetAsDate(kReceiptDate);
      Set(det, QStringLiteral("Header_seq"), header);
      Set(det, QStringLiteral("Invoice"), QLatin1String(invoice));
      det.FieldByName(QStringLiteral("Invoice_amount")).SetAsCurrency(Money("100"));
      det.FieldByName(QStringLiteral("Invoice_payment")).SetAsCurrency(Money(paid));
      det.Post();
    }
  }
  {
    // Sales entry rows. The two B1 rows differ only in Dr_cr_reference (DN1 with 7, DN2 with 9),
    // so the dispatch must match on that reference to pick DN1. H1 is the entry behind the history
    // sale in carh.
    Table ori(db, QStringLiteral("arori"));
    ori.Open();
    struct O {
      const char *reference, *drcr, *type;
      QDate date;
      int account1;
      const char *debit1, *credit2;
    };
    for (const O& o : {O{"B1", "DN1", "4", kNoteDate, 1200, "7", "7"}, O{"B1", "DN2", "4", kNoteDate, 1200, "9", "9"},
                       O{"H1", "", "1", QDate(2020, 5, 5), 1200, "75.50", "75.50"}}) {
      ori.Append();
      Set(ori, QStringLiteral("Reference"), QLatin1String(o.reference));
      Set(ori, QStringLiteral("Client"), QStringLiteral("BOWEN"));
      ori.FieldByName(QStringLiteral("Date")).SetAsDate(o.date);
      Set(ori, QStringLiteral("Dr_cr_reference"), QLatin1String(o.drcr));
      Set(ori, QStringLiteral("Trx_type"), QLatin1String(o.type));
      Set(ori, QStringLiteral("Direct_cash_sale"), false);
      // All 15 slots get accounts 4001 to 4015 and zero amounts. Then slot 1 becomes account 1200
      // with the debit, and slot 2 keeps account 4002 and takes the credit. The test expects
      // exactly accounts 1200 and 4002.
      for (int k = 1; k <= 15; ++k) {
        Set(ori, QStringLiteral("Account%1").arg(k), 4000 + k);
        ori.FieldByName(QStringLiteral("Debit%1").arg(k)).SetAsCurrency(Currency());
        ori.FieldByName(QStringLiteral("Credit%1").arg(k)).SetAsCurrency(Currency());
      }
      Set(ori, QStringLiteral("Account1"), o.account1);
      ori.FieldByName(QStringLiteral("Debit1")).SetAsCurrency(Money(o.debit1));
      ori.FieldByName(QStringLiteral("Credit2")).SetAsCurrency(Money(o.credit2));
      ori.Post();
    }
  }
}

// One invoice line. An empty code marks a comment line, which gets no item code.
struct TLine {
  const char *code, *desc;
  double ordered, shipped, price;
  const char *total, *cost, *serial;
};

// An invoice of `header` (fahdr or fahdra) with its lines.
void AddInvoice(Database& db, bool archived, const char* doc, const char* invoice, std::initializer_list<TLine> lines,
                std::initializer_list<std::pair<int, const char*>> payments = {}) {
  // Archived headers and lines live in fahdra and fadeta with the prefixes Fahdra_ and Fadeta_.
  // The current ones use fahdr and fadet with Fahdr_ and Fadet_. The field suffixes are the same
  // in both.
  const QString h = archived ? QStringLiteral("Fahdra_") : QStringLiteral("Fahdr_");
  const QString d = archived ? QStringLiteral("Fadeta_") : QStringLiteral("Fadet_");
  Table hdr(db, archived ? QStringLiteral("fahdra") : QStringLiteral("fahdr"));
  hdr.Open();
  hdr.Append();
  Set(hdr, h + QStringLiteral("doc"), QLatin1String(doc));
  Set(hdr, h + QStringLiteral("invoice"), QLatin1String(invoice));
  Set(hdr, h + QStringLiteral("client"), QStringLiteral("BOWEN"));
  hdr.FieldByName(h + QStringLiteral("date")).SetAsDate(QDate(2026, 2, 1));
  Set(hdr, h + QStringLiteral("slsm"), QStringLiteral("R1"));
  Set(hdr, h + QStringLiteral("store"), 3);
  // Only current headers get a user. For the archived invoice the test expects the statement row's
  // user instead.
  if (!archived) Set(hdr, h + QStringLiteral("user"), QStringLiteral("INVUSER"));
  // Each pair is a payment slot number and an amount, written to pmtN; for example {1, "20"} sets
  // pmt1 to 20.
  for (const auto& [k, amount] : payments)
    hdr.FieldByName(h + QStringLiteral("pmt%1").arg(k)).SetAsCurrency(Money(amount));
  hdr.Post();
  Table det(db, archived ? QStringLiteral("fadeta") : QStringLiteral("fadet"));
  det.Open();
  for (const TLine& l : lines) {
    det.Append();
    Set(det, d + QStringLiteral("doc"), QLatin1String(doc));
    Set(det, d + QStringLiteral("invoice"), QLatin1String(invoice));
    Set(det, d + QStringLiteral("line_code"), QLatin1String(l.code));
    // Lines with a code get the item OX40, the one product in ivprod. Comment lines get an empty
    // item code.
    Set(det, d + QStringLiteral("item_code"), QLatin1String(*l.code ? "OX40" : ""));
    Set(det, d + QStringLiteral("desc"), QLatin1String(l.desc));
    det.FieldByName(d + QStringLiteral("qty_order")).SetAsFloat(l.ordered);
    det.FieldByName(d + QStringLiteral("qty_ship")).SetAsFloat(l.shipped);
    det.FieldByName(d + QStringLiteral("price")).SetAsFloat(l.price);
    det.FieldByName(d + QStringLiteral("total")).SetAsCurrency(Money(l.total));
    det.FieldByName(d + QStringLiteral("cost")).SetAsCurrency(Money(l.cost));
    // Each line carries taxes of 1 and 0.50. The two INV9 lines add 3 in taxes, which with the
    // line total of 20 agrees with the test's total sales of 23.00.
    det.FieldByName(d + QStringLiteral("tax1")).SetAsCurrency(Money("1"));
    det.FieldByName(d + QStringLiteral("tax2")).SetAsCurrency(Money("0.50"));
    Set(det, d + QStringLiteral("Serial"), QLatin1String(l.serial));
    det.Post();
  }
}


}  // namespace

// The receivables company must exist first, because the client edit and the control row edit both
// work on rows it created.
void CreateClientInquiryCompany(Database& db) {
  CreateReceivablesCompany(db);
  {
    Table cli(db, QStringLiteral("cli"));
    cli.Open();
    // If the client is not found, its e-mail, price list and copies are left unset and no error is
    // raised.
    if (cli.FindKey({QStringLiteral("BOWEN")})) {
      cli.Edit();
      Set(cli, "Cli_email", QStringLiteral("a@b.ca"));
      Set(cli, "Cli_price_list", 3);
      Set(cli, "Cli_copies", 2);
      cli.Post();
    }
    struct C {
      const char *code, *name;
      QDate created;
    };
    // Some names carry characters that SQL LIKE treats as wildcards (% and _) or that need quoting
    // ('). Three clients have consecutive creation dates, and three contain "smith" at the start,
    // middle and end.
    for (const C& c : {C{"AGED", "Aged Accounts", QDate()}, C{"OBR", "O'Brien & Sons", QDate(2000, 6, 1)},
                       C{"PCT", "100% Pure", QDate(2001, 1, 20)}, C{"UND", "a_b Trading", QDate(2001, 2, 28)},
                       C{"M14", "March Fourteen", QDate(2001, 3, 14)}, C{"M15", "March Fifteen", QDate(2001, 3, 15)},
                       C{"M16", "March Sixteen", QDate(2001, 3, 16)}, C{"SM1", "Blacksmith Ltd", QDate()},
                       C{"SM2", "Goldsmiths", QDate()}, C{"SM3", "Smith Hardware", QDate()}}) {
      cli.Append();
      Set(cli, "Cli_code", QLatin1String(c.code));
      Set(cli, "Cli_name", QString::fromUtf8(c.name));
      // An invalid QDate means the creation date is left unset.
      if (c.created.isValid()) cli.FieldByName(QStringLiteral("Cli_date_created")).SetAsDate(c.created);
      Set(cli, "Cli_credit_limit", 1000);
      cli.Post();
    }
  }
  {
    Table ctrl(db, QStringLiteral("ctrl"));
    ctrl.Open();
    // The control table holds one row, which First positions on before Edit.
    ctrl.First();
    ctrl.Edit();
    // Limits of 30 days a column.
    const TInquiryProfile& p = ReceivablesInquiryProfile();
    const QStringList names{QStringLiteral("Current"), QStringLiteral("31-60"), QStringLiteral("61-90"),
                            QStringLiteral("91-120"), QStringLiteral("Over 120")};
    // Five column names but only four limits: k from 1 to 4 gives 30, 60, 90 and 120. The fifth
    // column, "Over 120", has no limit.
    for (int k = 1; k <= 5; ++k) {
      ctrl.FieldByName(p.agingNames + QString::number(k)).SetAsString(names[k - 1]);
      if (k < 5) ctrl.FieldByName(p.agingDays + QString::number(k)).SetAsInteger(30 * k);
    }
    Set(ctrl, "Ctrl_pl_name3", QStringLiteral("Wholesale"));
    ctrl.Post();
  }
  // The EUROC sale and payment cancel to zero, written with four decimals. The AGED sale of 1500
  // less its payment of 265.44 leaves 1234.56 open, and A0 is an older unpaid sale of 50.
  AddTransactions(db, "car",
          {{"BOWEN", "B2", "", QDate(2026, 1, 10), "1", "50"},
           {"BOWEN", "B1", "", QDate(2026, 3, 1), "1", "20"},
           {"EUROC", "E1", "", QDate(2026, 2, 1), "1", "100.0000"},
           {"EUROC", "E1", "PAY", QDate(2026, 2, 15), "2", "-100.0000"},
           {"AGED", "A1", "", QDate(2026, 3, 6), "1", "1500"},
           {"AGED", "A1", "PAY", QDate(2026, 4, 10), "2", "-265.44"},
           {"AGED", "A0", "", QDate(2025, 10, 2), "1", "50"}});
  // In the history table the H1 sale and payment cancel out. AddDocuments adds its sales entry in
  // arori.
  AddTransactions(db, "carh",
          {{"BOWEN", "H1", "", QDate(2020, 5, 5), "1", "75.50"}, {"BOWEN", "H1", "PAY", QDate(2020, 6, 5), "2", "-75.50"}});
  {
    Table stats(db, QStringLiteral("svstatc"));
    stats.Open();
    stats.Append();
    Set(stats, "Svstatc_client", QStringLiteral("BOWEN"));
    for (const auto& [field, value] : {std::pair{"Svstatc_dols1", "100.10"}, std::pair{"Svstatc_dols2", "0.20"},
                                       std::pair{"Svstatc_cost1", "60.25"}, std::pair{"Svstatc_cost2", "1000"}})
      stats.FieldByName(QLatin1String(field)).SetAsCurrency(Currency::Parse(QLatin1String(value)));
    stats.FieldByName(QStringLiteral("Svstatc_Qty1")).SetAsFloat(1.1);
    stats.FieldByName(QStringLiteral("Svstatc_Qty2")).SetAsFloat(2.2);
    stats.Post();
  }
  {
    Table cyl(db, QStringLiteral("FaCylinder"));
    cyl.Open();
    struct M {
      const char *client, *item, *invoice;
      double delivered, received, opening;
    };
    // The rows cover an opening balance with no invoice, a movement delivering 3 and receiving 1,
    // an item with no product in ivprod, and another client's movement that must not count for the
    // main client.
    for (const M& m : {M{"BOWEN", "OX40", "", 0, 0, 5}, M{"BOWEN", "OX40", "I1", 3, 1, 0}, M{"BOWEN", "NOPE", "I2", 2, 0, 0},
                       M{"EUROC", "OX40", "I3", 9, 0, 0}}) {
      cyl.Append();
      Set(cyl, "FaCylinder_Client", QLatin1String(m.client));
      Set(cyl, "FaCylinder_Line_Code", QStringLiteral("GAS"));
      Set(cyl, "FaCylinder_Item_Code", QLatin1String(m.item));
      Set(cyl, "FaCylinder_Invoice", QLatin1String(m.invoice));
      cyl.FieldByName(QStringLiteral("FaCylinder_Delivered")).SetAsFloat(m.delivered);
      cyl.FieldByName(QStringLiteral("FaCylinder_Received")).SetAsFloat(m.received);
      cyl.FieldByName(QStringLiteral("FaCylinder_Opening")).SetAsFloat(m.opening);
      cyl.Post();
    }
  }
  // The only product, so only OX40 has a description.
  Table prod(db, QStringLiteral("ivprod"));
  prod.Open();
  prod.Append();
  Set(prod, "Ivprod_line_code", QStringLiteral("GAS"));
  Set(prod, "Ivprod_item_code", QStringLiteral("OX40"));
  Set(prod, "Ivprod_desc_1", QStringLiteral("Oxygen 40"));
  prod.Post();
}

// Adds the documents behind the main client's statement rows; the tests call it after
// CreateClientInquiryCompany.
void AddClientReprintDocuments(Database& db) {
  AddDocuments(db);
  // INV7 as an invoice of type 2 (a payment's number); INV8 current and
  // archived; INV9 both, lines all costing 0.
  AddInvoice(db, false, "2", "INV7", {{"GAS", "Wrong one", 1, 1, 1, "1", "0", ""}});
  AddInvoice(db, false, "1", "INV8", {{"GAS", "Current one", 1, 1, 20, "20", "0", ""}});
  // INV8, and INV9 below, exist both current and archived. The dispatch test expects the archived
  // one.
  AddInvoice(db, true, "1", "INV8", {{"GAS", "Archived one", 1, 1, 30, "30", "0", ""}});
  // The second line has an empty code, so it is a comment line. Payment slot 1 gets 20 and slot 2
  // gets 5.
  AddInvoice(db, false, "1", "INV9",
             {{"GAS", "Oxygen 40", 2, 2, 10, "20", "0", "SN123"}, {"", "Deliver before noon", 0, 0, 0, "0", "0", ""}},
             {{1, "20"}, {2, "5"}});
  AddInvoice(db, true, "1", "INV9", {{"GAS", "Oxygen 40", 2, 2, 10, "20", "0", ""}});
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  // Payment slot 2 gets an empty name. The test expects slot 2's amount not to print even though
  // INV9 holds 5 there.
  Set(ctrl, QStringLiteral("Ctrl_pmt_name1"), QStringLiteral("Cash"));
  Set(ctrl, QStringLiteral("Ctrl_pmt_name2"), QString());
  ctrl.Post();
}
