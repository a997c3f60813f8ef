#include "shell/core/sample_company.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QThread>
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "ledger/entry.h"
#include "ledger/payment_posting.h"
#include "payables/common/cheque_sheet.h"
#include "payables/common/amount_words.h"
#include "payables/common/payables_profile.h"
#include "purchasing/common/order_layout.h"
#include "payables/common/supplier_labels.h"
#include "purchasing/common/purchase_stats.h"
#include "purchasing/common/purchasing_tables.h"
#include "purchasing/common/receipt_labels.h"
#include "receivables/common/client_labels.h"
#include "receivables/common/receivables_profile.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/books/company_tables.h"
#include "runtime/db/locked_write.h"
#include "runtime/report/layout_document.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"
#include "shell/core/root_tables.h"
#include "shell/core/user_setup.h"

namespace {

struct TText {
  const char* en;
  const char* fr;
  QString In(int language) const { return QString::fromUtf8(language == 2 ? fr : en); }
};

struct TSampleAccount {
  int account;
  TText description;
  int currency = 0;  // the accounts of the US dollar currency are 1
};

// Bank, taxes, payables and expenses.
const TSampleAccount kAccounts[] = {
    {1010, {"Bank - chequing account", "Banque - compte courant"}},
    {1020, {"Bank - US dollar account", "Banque - compte en dollars américains"}, 1},
    {1300, {"GST/HST paid on purchases", "TPS/TVH payée sur les achats"}},
    {1310, {"PST/QST paid on purchases", "TVP/TVQ payée sur les achats"}},
    {2100, {"Accounts payable", "Comptes fournisseurs"}},
    {2110, {"Accounts payable - US dollars", "Comptes fournisseurs - dollars américains"}, 1},
    {2300, {"GST/HST collected", "TPS/TVH perçue"}},
    {2310, {"PST/QST collected", "TVP/TVQ perçue"}},
    {5010, {"Purchases - goods for resale", "Achats - marchandises"}},
    {5020, {"Freight in", "Transport sur achats"}},
    {5100, {"Office supplies", "Fournitures de bureau"}},
    {5200, {"Rent", "Loyer"}},
    {5300, {"Telephone and Internet", "Téléphone et Internet"}},
    {5400, {"Vehicle and fuel", "Véhicules et carburant"}},
    {5500, {"Repairs and maintenance", "Réparations et entretien"}},
    {5600, {"Bank charges", "Frais bancaires"}},
    {1200, {"Accounts receivable", "Comptes clients"}},
    {1210, {"Accounts receivable - US dollars", "Comptes clients - dollars américains"}, 1},
    {4010, {"Sales - goods", "Ventes - marchandises"}},
    {4020, {"Sales - services", "Ventes - services"}},
    {4030, {"Freight billed", "Transport facturé"}},
};

// The control record's eight default purchase accounts.
const int kPurchaseAccounts[] = {5010, 5020, 1300, 1310, 5100, 5200, 5300, 5400};
// And its default sales accounts (0: none).
const int kSalesAccounts[] = {4010, 4020, 4030, 2300, 2310, 0, 0, 0};

// A supplier or a client: the fields both files have.
struct TSampleSupplier {
  const char* code;
  const char* name;
  const char* address;
  const char* city;
  const char* province;
  const char* country;
  const char* postalCode;
  const char* telephone;
  const char* email;
  int currency;  // 0 home, 1 US dollars
  int dueDays;
  int account1;
  int bank = 0;  // suppliers: the bank account their cheques are drawn on
};

const TSampleSupplier kSuppliers[] = {
    {"BUREAU", "Bureau Plus Office Supplies", "1250 rue Sherbrooke Ouest", "Montréal", "QC", "Canada", "H3G 1H7",
     "514 555-0142", "ventes@bureauplus.example", 0, 30, 5100, 1010},
    {"FRETNORD", "Northern Freight Lines", "88 Industrial Road", "Sudbury", "ON", "Canada", "P3A 4R7",
     "705 555-0190", "billing@northernfreight.example", 0, 15, 5020, 1010},
    {"TELCO", "Telco North Communications", "400 King Street", "Toronto", "ON", "Canada", "M5V 1K4",
     "416 555-0111", "accounts@telconorth.example", 0, 920, 5300, 1010},
    {"ACMEUS", "Acme Industrial Supply Inc.", "2100 Elmwood Avenue", "Buffalo", "NY", "USA", "14207",
     "716 555-0178", "ar@acmeindustrial.example", 1, 30, 5010, 1020},
};

const TSampleSupplier kClients[] = {
    {"DUPONT", "Dupont Hardware Stores", "77 rue Principale", "Sherbrooke", "QC", "Canada", "J1H 2B3", "819 555-0123",
     "achats@dupont.example", 0, 30, 4010},
    {"HARBOR", "Harbor Marine Supply LLC", "15 Harbor Drive", "Erie", "PA", "USA", "16507", "814 555-0160",
     "orders@harbormarine.example", 1, 30, 4010},
};

// New and sample clients need a sales representative and terms; the
// territory is optional. Terms and territories are shared by every company
// of the data folder.
struct TSampleClientFile {
  const char* client;
  const char* territory;
};
const TSampleClientFile kClientFiles[] = {{"DUPONT", "QC"}, {"HARBOR", "USNE"}};
const char* const kSalesrep = "HOUSE";
const int kTermsCode = 30;
const struct {
  const char* code;
  TText name;
} kTerritories[] = {{"QC", {"Quebec", "Québec"}}, {"USNE", {"Northeastern United States", "Nord-est des États-Unis"}}};

// Purchasing: one store and three stocked products of ACMEUS; the nuts are
// also found by their bar code (alternate key 2); the washers have fallen
// below their minimum, so a new order of ACMEUS is proposed them.
struct TSampleProduct {
  const char *line, *item;
  TText description;
  double cost;
  const char *barCode, *bin;
  int inStock, minimum, maximum, minOrder, leadDays;
};
const TSampleProduct kProducts[] = {
    {"BOL", "B100", {"Bolts 1/4 in x 2 in", "Boulons 1/4 po x 2 po"}, 0.25, "", "A-01", 120, 50, 500, 100, 7},
    {"NUT", "N100", {"Nuts 1/4 in", "Écrous 1/4 po"}, 0.10, "0123456789012", "A-02", 40, 50, 500, 200, 7},
    {"WAS", "W100", {"Washers 1/4 in", "Rondelles 1/4 po"}, 0.05, "", "A-03", 30, 100, 400, 50, 7},
};

// Two purchase orders still expected, numbered so that a list in the
// text order of the numbers shows "10" before "9": ACMEUS's bolts and nuts
// (part received) and BUREAU's non-stock paper with a comment line.
struct TSampleOrderLine {
  const char* order;
  const char *line, *item;
  TText description;
  double ordered, received, price;
};
const struct {
  const char* number;
  const char* supplier;
  int daysAgo;
} kOrders[] = {{"9", "ACMEUS", 12}, {"10", "BUREAU", 5}};
const TSampleOrderLine kOrderLines[] = {
    {"9", "BOL", "B100", {"Bolts 1/4 in x 2 in", "Boulons 1/4 po x 2 po"}, 400, 100, 0.25},
    {"9", "NUT", "N100", {"Nuts 1/4 in", "Écrous 1/4 po"}, 500, 0, 0.10},
    {"10", "N", "PAPER", {"Printer paper, 10 boxes", "Papier d'imprimante, 10 boîtes"}, 10, 0, 42.50},
    {"10", "", "", {"Deliver to the back door", "Livrer à la porte arrière"}, 0, 0, 0},
};

const TText kPeriodNames[] = {
    {"Opening", "Ouverture"},     {"January", "Janvier"},  {"February", "Février"}, {"March", "Mars"},
    {"April", "Avril"},           {"May", "Mai"},          {"June", "Juin"},        {"July", "Juillet"},
    {"August", "Août"},           {"September", "Septembre"}, {"October", "Octobre"}, {"November", "Novembre"},
    {"December", "Décembre"},     {"Year end", "Fin d'exercice"},
};

void Set(Table& t, const char* field, const QString& value) { t.FieldByName(QLatin1String(field)).SetAsString(value); }
void Set(Table& t, const char* field, const char* value) { Set(t, field, QString::fromUtf8(value)); }
void SetInt(Table& t, const QString& field, int value) { t.FieldByName(field).SetAsInteger(value); }

// Suppliers or clients: the same fields under each file's prefix, the four
// money fields 0.
void AddParties(Database& company, const char* table, const char* prefix, std::span<const TSampleSupplier> parties,
                const std::array<const char*, 4>& money, const QDate& today) {
  Table t(company, QLatin1String(table));
  t.Open();
  const auto field = [prefix](const char* name) { return QLatin1String(prefix) + QLatin1String(name); };
  for (const TSampleSupplier& s : parties) {
    t.Append();
    t.FieldByName(field("code")).SetAsString(QString::fromUtf8(s.code));
    t.FieldByName(field("name")).SetAsString(QString::fromUtf8(s.name));
    t.FieldByName(field("adr1")).SetAsString(QString::fromUtf8(s.address));
    t.FieldByName(field("city")).SetAsString(QString::fromUtf8(s.city));
    t.FieldByName(field("prov")).SetAsString(QString::fromUtf8(s.province));
    t.FieldByName(field("country")).SetAsString(QString::fromUtf8(s.country));
    t.FieldByName(field("postal_code")).SetAsString(QString::fromUtf8(s.postalCode));
    t.FieldByName(field("tel")).SetAsString(QString::fromUtf8(s.telephone));
    t.FieldByName(field("email")).SetAsString(QString::fromUtf8(s.email));
    t.FieldByName(field("date_created")).SetAsDate(today);
    SetInt(t, field("currency"), s.currency);
    SetInt(t, field("du_days"), s.dueDays);
    SetInt(t, field("accnt1"), s.account1);
    if (s.bank != 0) SetInt(t, field("bank_account"), s.bank);
    for (const char* m : money) t.FieldByName(field(m)).SetAsCurrency(Currency());
    t.Post();
  }
}

// The terms and territories the sample's clients use, each added where the
// data folder lacks it.
void AddSharedClientFiles(Database& dataRoot, int language) {
  TAtomicWrite scope(dataRoot);
  Table arterms(dataRoot, QStringLiteral("arterms"));
  arterms.Open();
  if (!arterms.FindKey({kTermsCode})) {
    arterms.Append();
    SetInt(arterms, QStringLiteral("Arterms_code"), kTermsCode);
    Set(arterms, "Arterms_desc", TText{"Net 30 days", "Net 30 jours"}.In(language));
    SetInt(arterms, QStringLiteral("Arterms_days"), 30);
    arterms.Post();
  }
  Table arterr(dataRoot, QStringLiteral("arterr"));
  arterr.Open();
  for (const auto& t : kTerritories) {
    if (arterr.FindKey({QString::fromLatin1(t.code)})) continue;
    arterr.Append();
    Set(arterr, "Arterr_code", t.code);
    Set(arterr, "Arterr_desc", t.name.In(language));
    arterr.Post();
  }
  scope.Commit();
}

// The sample's sales representative, and each client's representative,
// terms and territory.
void AddClientFiles(Database& company, int language) {
  Table slsm(company, QStringLiteral("slsm"));
  slsm.Open();
  slsm.Append();
  Set(slsm, "Slsm_code", kSalesrep);
  Set(slsm, "Slsm_name", TText{"House account", "Compte maison"}.In(language));
  slsm.FieldByName(QStringLiteral("Slsm_vente_mois")).SetAsCurrency(Currency());
  slsm.Post();
  Table cli(company, QStringLiteral("cli"));
  cli.Open();
  for (const TSampleClientFile& c : kClientFiles) {
    if (!cli.FindKey({QString::fromLatin1(c.client)})) continue;
    cli.Edit();
    Set(cli, "Cli_salesrep", kSalesrep);
    Set(cli, "Cli_terr", c.territory);
    SetInt(cli, QStringLiteral("Cli_terms"), kTermsCode);
    cli.Post();
  }
}

// The client inquiry's sales statistics (periods 1 to 12 of both clients)
// and gas-cylinder movements: DUPONT's opening quantity of 5 bolts' boxes
// and an invoiced delivery of 3 with 1 returned; HARBOR's delivery of nuts.
void AddClientInquiryData(Database& company) {
  Table stats(company, QStringLiteral("svstatc"));
  stats.Open();
  for (int c = 0; c < 2; ++c) {
    stats.Append();
    Set(stats, "Svstatc_client", kClients[c].code);
    for (int m = 1; m <= 12; ++m) {
      const qint64 sold = (c + 1) * (1000 + 125 * m);
      stats.FieldByName(QStringLiteral("Svstatc_dols%1").arg(m)).SetAsCurrency(Currency::FromCount(sold * 10000));
      stats.FieldByName(QStringLiteral("Svstatc_cost%1").arg(m)).SetAsCurrency(Currency::FromCount(sold * 6000));
      stats.FieldByName(QStringLiteral("Svstatc_Qty%1").arg(m)).SetAsFloat(static_cast<double>(10 * m + c));
    }
    stats.Post();
  }
  Table cylinders(company, QStringLiteral("FaCylinder"));
  cylinders.Open();
  struct TMove {
    const TSampleSupplier& client;
    const TSampleProduct& product;
    const char* invoice;
    double delivered, received, opening;
  };
  for (const TMove& m : {TMove{kClients[0], kProducts[0], "", 0, 0, 5}, TMove{kClients[0], kProducts[0], "1001", 3, 1, 0},
                         TMove{kClients[1], kProducts[1], "1002", 4, 0, 0}}) {
    cylinders.Append();
    Set(cylinders, "FaCylinder_Client", m.client.code);
    Set(cylinders, "FaCylinder_Line_Code", m.product.line);
    Set(cylinders, "FaCylinder_Item_Code", m.product.item);
    SetInt(cylinders, QStringLiteral("FaCylinder_Store"), 1);
    Set(cylinders, "FaCylinder_Invoice", m.invoice);
    for (const auto& [field, value] : {std::pair{"FaCylinder_Delivered", m.delivered},
                                       std::pair{"FaCylinder_Received", m.received},
                                       std::pair{"FaCylinder_Opening", m.opening}})
      cylinders.FieldByName(QLatin1String(field)).SetAsFloat(value);
    cylinders.Post();
  }
}

// An invoice of the invoicing module (outside this system) with its row in
// the client's transactions, and a row carried from former books with no
// document behind it: what the client inquiry's reprints show.
void AddSampleInvoices(Database& company, int language, const QDate& today) {
  const QString client = QLatin1String(kClients[1].code);
  const QDate date = today.addDays(-3);
  struct TInvoiceLine {
    const TSampleProduct* product;
    TText description;
    double quantity, price;
    qint64 total, cost;  // cents
  };
  const TInvoiceLine lines[] = {
      {&kProducts[0], kProducts[0].description, 400, 0.45, 18000, 10000},
      {&kProducts[1], kProducts[1].description, 200, 0.20, 4000, 2000},
      {nullptr, {"Delivered to the loading dock", "Livré au quai de chargement"}, 0, 0, 0, 0}};
  Table det(company, QStringLiteral("fadet"));
  det.Open();
  qint64 total = 0, tax1 = 0;
  for (const TInvoiceLine& l : lines) {
    det.Append();
    Set(det, "Fadet_doc", "1");
    Set(det, "Fadet_invoice", "F-2001");
    Set(det, "Fadet_line_code", l.product ? l.product->line : "");
    Set(det, "Fadet_item_code", l.product ? l.product->item : "");
    Set(det, "Fadet_desc", l.description.In(language));
    for (const char* f : {"Fadet_qty_order", "Fadet_qty_ship"}) det.FieldByName(QLatin1String(f)).SetAsFloat(l.quantity);
    det.FieldByName(QStringLiteral("Fadet_price")).SetAsFloat(l.price);
    det.FieldByName(QStringLiteral("Fadet_total")).SetAsCurrency(Currency::FromCount(l.total * 100));
    det.FieldByName(QStringLiteral("Fadet_cost")).SetAsCurrency(Currency::FromCount(l.cost * 100));
    det.FieldByName(QStringLiteral("Fadet_tax1")).SetAsCurrency(Currency::FromCount(l.total * 5));
    det.FieldByName(QStringLiteral("Fadet_tax2")).SetAsCurrency(Currency());
    det.Post();
    total += l.total * 100;
    tax1 += l.total * 5;
  }
  Table hdr(company, QStringLiteral("fahdr"));
  hdr.Open();
  hdr.Append();
  Set(hdr, "Fahdr_doc", "1");
  Set(hdr, "Fahdr_invoice", "F-2001");
  Set(hdr, "Fahdr_client", client);
  hdr.FieldByName(QStringLiteral("Fahdr_date")).SetAsDate(date);
  hdr.FieldByName(QStringLiteral("Fahdr_du_date")).SetAsDate(date.addDays(30));
  Set(hdr, "Fahdr_user", "ADMIN");
  hdr.FieldByName(QStringLiteral("Fahdr_stamp")).SetAsDateTime(QDateTime(date, QTime(10, 15)));
  SetInt(hdr, QStringLiteral("Fahdr_store"), 1);
  hdr.FieldByName(QStringLiteral("Fahdr_total")).SetAsCurrency(Currency::FromCount(total));
  hdr.FieldByName(QStringLiteral("Fahdr_tax1")).SetAsCurrency(Currency::FromCount(tax1));
  hdr.FieldByName(QStringLiteral("Fahdr_g_total")).SetAsCurrency(Currency::FromCount(total + tax1));
  hdr.Post();
  // The invoice's row, and the balance carried from the former books.
  Table car(company, QStringLiteral("car"));
  car.Open();
  const struct {
    const char *invoice, *ref, *type;
    QDate date;
    qint64 amount;
  } rows[] = {{"F-2001", "", "1", date, total + tax1}, {"F-0990", "OPEN", "3", today.addDays(-120), 1250000}};
  qint64 added = 0;
  for (const auto& r : rows) {
    car.Append();
    Set(car, "Car_client", client);
    Set(car, "Car_invoice", r.invoice);
    Set(car, "Car_ref", r.ref);
    Set(car, "Car_type", r.type);
    car.FieldByName(QStringLiteral("Car_date")).SetAsDate(r.date);
    car.FieldByName(QStringLiteral("Car_du_date")).SetAsDate(r.date.addDays(30));
    car.FieldByName(QStringLiteral("Car_amount")).SetAsCurrency(Currency::FromCount(r.amount));
    car.Post();
    added += r.amount;
  }
  Table cli(company, QStringLiteral("cli"));
  cli.Open();
  if (cli.FindKey({client})) {
    cli.Edit();
    TField& balance = cli.FieldByName(QStringLiteral("Cli_current_bal"));
    balance.SetAsCurrency(balance.AsCurrency() + Currency::FromCount(added));
    cli.Post();
  }
}

void FillControlRecord(Database& company, int language, int period) {
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  if (ctrl.IsEmpty())
    ctrl.Append();
  else
    ctrl.Edit();
  SetInt(ctrl, QStringLiteral("Ctrl_periods"), 12);
  for (const char* ledger : {"gl", "ar", "ap"})
    SetInt(ctrl, QStringLiteral("Ctrl_%1_period").arg(QLatin1String(ledger)), period);
  SetInt(ctrl, QStringLiteral("Ctrl_ap_accnt"), 2100);
  SetInt(ctrl, QStringLiteral("Ctrl_ap_curr2"), 2110);  // currency 1, US dollars
  for (int k = 0; k < 8; ++k) SetInt(ctrl, QStringLiteral("Ctrl_ap_purch_accnt%1").arg(k + 1), kPurchaseAccounts[k]);
  // Disbursements: the chequing account and bank charges.
  SetInt(ctrl, QStringLiteral("Ctrl_ap_disb_accnt1"), 1010);
  SetInt(ctrl, QStringLiteral("Ctrl_ap_disb_accnt2"), 5600);
  SetInt(ctrl, QStringLiteral("Ctrl_ApCopies"), 1);
  SetInt(ctrl, QStringLiteral("Ctrl_ar_accnt"), 1200);
  SetInt(ctrl, QStringLiteral("Ctrl_ar_curr2"), 1210);  // currency 1, US dollars
  // Receipts: deposited in the chequing account (in the US dollar account
  // for a client in US dollars, by the bank account of its currency).
  SetInt(ctrl, QStringLiteral("Ctrl_cr_accnt1"), 1010);
  for (int k = 0; k < 8; ++k) SetInt(ctrl, QStringLiteral("Ctrl_sales_accnt%1").arg(k + 1), kSalesAccounts[k]);
  SetInt(ctrl, QStringLiteral("Ctrl_bank_accnt1"), 1010);
  SetInt(ctrl, QStringLiteral("Ctrl_bank_accnt2"), 1020);
  SetInt(ctrl, QStringLiteral("Ctrl_fed_tax_accnt"), 2300);
  SetInt(ctrl, QStringLiteral("Ctrl_Pro_tax_accnt"), 2310);
  ctrl.FieldByName(QStringLiteral("Ctrl_fed_rate")).SetAsFloat(5);
  ctrl.FieldByName(QStringLiteral("Ctrl_pro_rate1")).SetAsFloat(9.975);
  Set(ctrl, "Ctrl_curr1_name", TText{"US dollars", "Dollars américains"}.In(language));
  ctrl.FieldByName(QStringLiteral("Ctrl_curr1_rate")).SetAsFloat(1.35);
  Set(ctrl, "Ctrl_curr1_sign", "US");
  Set(ctrl, "Ctrl_dollars1", "Dollars");
  Set(ctrl, "Ctrl_cents1", "Cents");
  // The aging columns of the payables and their names; "older than" the
  // last column means past the fourth limit.
  const int agingDays[] = {30, 60, 90, 120, 120};
  const TText agingNames[] = {{"Current", "Courant"}, {"31-60", "31-60"}, {"61-90", "61-90"},
                              {"91-120", "91-120"},   {"Over 120", "Plus de 120"}};
  for (int k = 0; k < 5; ++k) {
    SetInt(ctrl, QStringLiteral("Ctrl_ap_days%1").arg(k + 1), agingDays[k]);
    ctrl.FieldByName(QStringLiteral("Ctrl_ap_dname%1").arg(k + 1)).SetAsString(agingNames[k].In(language));
  }
  ctrl.Post();
}

// The sample's books: purchases and sales of the last four months, some
// paid, posted through the ledgers' own engines so that balances, journals
// and statistics add up as real postings would. `daysAgo` dates a document
// from the day the sample is made; `paidDaysAgo` 0 leaves it open, else a
// payment of its whole amount is posted that day under `payment`.
struct TSampleDocument {
  const char* party;
  const char* invoice;
  int daysAgo;
  int account;
  const char *net, *tax1, *tax2;
  int paidDaysAgo;
  const char* payment;
};

// Purchases: the taxes paid go to 1300 and 1310.
const TSampleDocument kPurchases[] = {
    {"BUREAU", "B-2201", 110, 5100, "250.00", "12.50", "24.94", 80, "1001"},
    {"BUREAU", "B-2274", 75, 5100, "180.00", "9.00", "17.96", 0, ""},
    {"BUREAU", "B-2350", 45, 5100, "95.50", "4.78", "9.53", 0, ""},
    {"FRETNORD", "F-0815", 100, 5020, "420.00", "21.00", "0", 85, "1002"},
    {"FRETNORD", "F-0907", 20, 5020, "310.00", "15.50", "0", 0, ""},
    {"TELCO", "T-0901", 90, 5300, "120.00", "6.00", "11.97", 62, "1003"},
    {"TELCO", "T-1001", 60, 5300, "120.00", "6.00", "11.97", 32, "1004"},
    {"TELCO", "T-1101", 30, 5300, "120.00", "6.00", "11.97", 0, ""},
    {"ACMEUS", "A-5501", 105, 5010, "150.00", "0", "0", 70, "2001"},
    {"ACMEUS", "A-5560", 65, 5010, "95.00", "0", "0", 0, ""},
    {"ACMEUS", "A-5620", 35, 5010, "175.00", "0", "0", 0, ""},
};

// Sales: the taxes collected go to 2300 and 2310.
const TSampleDocument kSales[] = {
    {"DUPONT", "F-1001", 95, 4010, "800.00", "40.00", "79.80", 70, "CHQ-4471"},
    {"DUPONT", "F-1002", 65, 4010, "450.00", "22.50", "44.89", 35, "CHQ-4502"},
    {"DUPONT", "F-1003", 35, 4020, "620.00", "31.00", "61.85", 0, ""},
    {"DUPONT", "F-1004", 10, 4010, "275.00", "13.75", "27.43", 0, ""},
    {"HARBOR", "F-1005", 80, 4010, "1200.00", "0", "0", 50, "WIRE-0311"},
    {"HARBOR", "F-1006", 40, 4010, "900.00", "0", "0", 0, ""},
};

// The goods received with ACMEUS's invoices, at the products' cost, for
// the purchase statistics.
const struct {
  const char* invoice;
  int product;  // in kProducts
  int quantity;
} kReceiptLines[] = {
    {"A-5501", 0, 400}, {"A-5501", 1, 500}, {"A-5560", 0, 380}, {"A-5620", 0, 300}, {"A-5620", 1, 1000},
};

// Which accounts a ledger's documents use, in the home currency (0) and in
// US dollars (1).
struct TSampleLedger {
  const TLedgerProfile& entry;
  const TPaymentProfile& payment;
  std::span<const TSampleSupplier> parties;
  std::array<int, 2> control, bank, tax;
  bool partyDebit;  // a sale debits the client's account; a purchase credits the supplier's
};

Currency Amount(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// A debit (`debit`) or a credit of `amount` on `account`.
TEntryLine EntryLine(int account, const QString& text, Currency amount, bool debit) {
  return {account, text, debit ? amount : Currency(), debit ? Currency() : amount};
}

// Nobody else is on a company being made: a record held means another
// station opened it meanwhile; wait for it a few seconds, then give up.
class TSampleWait : public TRetryWait {
 public:
  bool Pause() override {
    QThread::msleep(100);
    return ++pauses_ < 50;
  }

 private:
  int pauses_ = 0;
};

const TSampleSupplier& PartyOf(std::span<const TSampleSupplier> parties, const char* code) {
  for (const TSampleSupplier& p : parties)
    if (qstrcmp(p.code, code) == 0) return p;
  throw Exception(QStringLiteral("sample party %1 is missing").arg(QLatin1String(code)));
}

void PostDocument(Database& company, const TSampleLedger& ledger, const TSampleDocument& d, const QDate& today,
                  TRetryWait& wait) {
  const TSampleSupplier& party = PartyOf(ledger.parties, d.party);
  const int c = party.currency;
  const QString name = QString::fromUtf8(party.name);
  TEntryDocument doc;
  doc.PartyCode = QString::fromLatin1(d.party);
  doc.Type = TEntryType::Purchase;
  doc.Invoice = QString::fromLatin1(d.invoice);
  doc.Date = today.addDays(-d.daysAgo);
  doc.DueDate = DueDateFromDays(party.dueDays, doc.Date).value_or(doc.Date);
  doc.Period = doc.Date.month();
  const Currency net = Amount(d.net), tax1 = Amount(d.tax1), tax2 = Amount(d.tax2);
  doc.Lines[0] = EntryLine(ledger.control[c], name, net + tax1 + tax2, ledger.partyDebit);
  doc.Lines[1] = EntryLine(d.account, name, net, !ledger.partyDebit);
  doc.Lines[2] = EntryLine(ledger.tax[0], name, tax1, !ledger.partyDebit);
  doc.Lines[3] = EntryLine(ledger.tax[1], name, tax2, !ledger.partyDebit);
  TEntryPosting posting(company, ledger.entry);
  const TEntryCheck check = posting.Check(doc, false);
  if (!check.Ok()) throw EEntryRefused(check);
  posting.Post(doc, wait);
}

// The payment of the whole of `d` on the day it was paid, from or to the
// bank account of the party's currency.
void PostPayment(Database& company, const TSampleLedger& ledger, const TSampleDocument& d, const QDate& today,
                 TRetryWait& wait) {
  const TSampleSupplier& party = PartyOf(ledger.parties, d.party);
  const int c = party.currency;
  const QString name = QString::fromUtf8(party.name);
  const Currency total = Amount(d.net) + Amount(d.tax1) + Amount(d.tax2);
  TPaymentWork work(company, ledger.payment, 0);
  work.FillOpenDocuments(QString::fromLatin1(d.party));
  Table& open = work.OpenDocuments();
  if (!open.FindKey({QString::fromLatin1(d.invoice)}))
    throw Exception(QStringLiteral("sample invoice %1 is not open").arg(QLatin1String(d.invoice)));
  open.Edit();
  open.FieldByName(QStringLiteral("Car_Payment")).SetAsCurrency(total);
  open.Post();
  work.AddLine(ledger.control[c], name, ledger.partyDebit ? Currency() : total, ledger.partyDebit ? total : Currency());
  work.AddLine(ledger.bank[c], name, ledger.partyDebit ? total : Currency(), ledger.partyDebit ? Currency() : total);
  TPaymentDocument doc;
  doc.PartyCode = QString::fromLatin1(d.party);
  doc.Reference = QString::fromLatin1(d.payment);
  doc.Date = today.addDays(-d.paidDaysAgo);
  doc.Period = doc.Date.month();
  TPaymentPosting posting(company, ledger.payment);
  const TPaymentCheck check = posting.Check(doc, work, false);
  if (!check.Ok()) throw EPaymentRefused(check);
  posting.Post(doc, work, wait);
}

// The goods of ACMEUS's invoices into the purchase statistics, one write
// per invoice.
void PostReceiptStatistics(Database& company, const QDate& today, TRetryWait& wait) {
  TPurchaseStats stats(company);
  for (const TSampleDocument& d : kPurchases) {
    QList<TReceiptStatsLine> lines;
    Currency running;
    for (const auto& r : kReceiptLines) {
      if (qstrcmp(r.invoice, d.invoice) != 0) continue;
      const TSampleProduct& p = kProducts[r.product];
      TReceiptStatsLine l;
      l.Supplier = QString::fromLatin1(d.party);
      l.SupplierCurrency = PartyOf(kSuppliers, d.party).currency;
      l.Store = 1;
      l.LineCode = QString::fromLatin1(p.line);
      l.ItemCode = QString::fromLatin1(p.item);
      l.Date = today.addDays(-d.daysAgo);
      l.Qty = r.quantity;
      l.Price = Currency::FromDouble(p.cost);
      l.LineTotal = Currency::FromDouble(p.cost * r.quantity);
      running += l.LineTotal;
      l.ReceiptTotal = running;
      lines << l;
    }
    if (lines.isEmpty()) continue;
    TLockedWrite write(company, wait);
    write.Run(
        [&] {
          for (const TReceiptStatsLine& l : lines) stats.Lock(write, l);
        },
        [&] {
          for (const TReceiptStatsLine& l : lines) stats.Post(write, l);
        });
  }
}

// Every document of both ledgers in date order, each payment on its day,
// then the purchase statistics.
void PostSampleBooks(Database& company, const QDate& today) {
  const TSampleLedger payables{PayablesProfile(), PayablesPaymentProfile(), kSuppliers, {2100, 2110}, {1010, 1020},
                               {1300, 1310},      false};
  const TSampleLedger receivables{ReceivablesProfile(), ReceivablesPaymentProfile(), kClients, {1200, 1210},
                                  {1010, 1020},         {2300, 2310},               true};
  struct TStep {
    int daysAgo;
    const TSampleLedger* ledger;
    const TSampleDocument* document;
    bool payment;
  };
  QList<TStep> steps;
  using TDocuments = std::span<const TSampleDocument>;
  for (const auto& [ledger, documents] :
       {std::pair{&payables, TDocuments(kPurchases)}, std::pair{&receivables, TDocuments(kSales)}})
    for (const TSampleDocument& d : documents) {
      steps << TStep{d.daysAgo, ledger, &d, false};
      if (d.paidDaysAgo != 0) steps << TStep{d.paidDaysAgo, ledger, &d, true};
    }
  std::stable_sort(steps.begin(), steps.end(), [](const TStep& a, const TStep& b) { return a.daysAgo > b.daysAgo; });
  TSampleWait wait;
  for (const TStep& step : steps) {
    try {
      (step.payment ? PostPayment : PostDocument)(company, *step.ledger, *step.document, today, wait);
    } catch (const Exception& e) {
      throw Exception(QStringLiteral("%1 %2: %3")
                          .arg(QLatin1String(step.document->party), QLatin1String(step.document->invoice), e.Message()));
    }
  }
  PostReceiptStatistics(company, today, wait);
}

// Rows of a sample layout: a text in both languages, or a field code, at
// (line, pos) inches; size in points, style 1 bold, 2 underlined, width in
// 1/96 inch.
class TSampleLayoutRows {
 public:
  TSampleLayoutRows(std::vector<TLayoutRow>& rows, int language) : rows_(rows), language_(language) {}
  void operator()(const TText& field, const char* band, double line, double pos, int size = 9, int style = 0,
                  int width = 0) const {
    rows_.push_back({0, field.In(language_), QString::fromLatin1(band), line, pos, TLayoutFont{size, style, width}});
  }
  void operator()(const char* code, const char* band, double line, double pos, int size = 9, int style = 0,
                  int width = 0) const {
    (*this)(TText{code, code}, band, line, pos, size, style, width);
  }

 private:
  std::vector<TLayoutRow>& rows_;
  int language_;
};

// Labels of name, address and city three across, for the suppliers (the
// data root's layout, left as it is when a company already set one) and
// the clients of this company.
void AddLabelLayouts(Database& dataRoot, Database& company) {
  const TLabelBoxes boxes{{2, QStringLiteral("1")},  {4, QStringLiteral("2")},  {6, QStringLiteral("3")},
                          {7, QStringLiteral("4")},  {kLabelAcrossCode, QStringLiteral("3")},
                          {kLabelLinesCode, QStringLiteral("6")}, {kLabelGapCode, QStringLiteral("12")}};
  TSampleWait wait;
  if (dataRoot.TableExists(QStringLiteral("aplabs")) && ReadLabelLayout(dataRoot, SupplierLabelProfile()).isEmpty())
    WriteLabelLayout(dataRoot, SupplierLabelProfile(), boxes, wait);
  WriteLabelLayout(company, ClientLabelProfile(), boxes, wait);
}

// The receivables' aging limits and a small account statement layout (the
// tables `arecfrm`, `arecfrm1`, `arecfrm2`, written once): the company and
// the client in the header with the print date and the page, one line per
// transaction (date, invoice, debit, credit, running balance), and the
// five age buckets, the interest and the total due in the footer.
void AddStatementLayout(Database& company, int language) {
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  const TText agingNames[] = {{"Current", "Courant"}, {"31-60", "31-60"}, {"61-90", "61-90"},
                              {"91-120", "91-120"},   {"Over 120", "Plus de 120"}};
  for (int k = 0; k < 5; ++k) {
    SetInt(ctrl, QStringLiteral("Ctrl_ar_days%1").arg(k + 1), 30 * std::min(k + 1, 4));
    ctrl.FieldByName(QStringLiteral("Ctrl_ar_dname%1").arg(k + 1)).SetAsString(agingNames[k].In(language));
  }
  ctrl.Post();
  const TLayoutTables tables = LayoutTablesNamed(QStringLiteral("arecfrm"), QStringLiteral("Arecfrm"));
  if (company.TableExists(tables.Items)) return;
  std::vector<TLayoutRow> rows;
  const TSampleLayoutRows add(rows, language);
  const TSampleLayoutRows& code = add;
  code("01", "H", 0.4, 0.5, 13, 1);
  code("02", "H", 0.65, 0.5);
  code("04", "H", 0.82, 0.5);
  code("07", "H", 0.99, 0.5);
  add({"STATEMENT OF ACCOUNT", "ÉTAT DE COMPTE"}, "H", 0.4, 5.0, 13, 1);
  add({"Date:", "Date :"}, "H", 0.75, 5.0);
  code("16", "H", 0.75, 6.0);
  add({"Page:", "Page :"}, "H", 0.92, 5.0);
  code("34", "H", 0.92, 6.0);
  code("08", "H", 1.35, 0.5, 9, 1);
  code("09", "H", 1.52, 0.5, 10, 1);
  code("10", "H", 1.69, 0.5);
  code("12", "H", 1.86, 0.5);
  code("13", "H", 1.86, 2.3);
  code("14", "H", 2.03, 0.5);
  add({"Date", "Date"}, "H", 2.4, 0.5, 9, 2);
  add({"Invoice", "Facture"}, "H", 2.4, 1.5, 9, 2);
  add({"Debit", "Débit"}, "H", 2.4, 3.7, 9, 2);
  add({"Credit", "Crédit"}, "H", 2.4, 4.7, 9, 2);
  add({"Balance", "Solde"}, "H", 2.4, 6.0, 9, 2);
  code("18", "D", 0, 0.5);
  code("19", "D", 0, 1.5);
  code("20", "D", 0, 3.2, 9, 0, 96);
  code("21", "D", 0, 4.2, 9, 0, 96);
  code("23", "D", 0, 5.5, 9, 0, 106);
  // A title must not begin with two digits: it would read as a field code.
  const TText bucketTitles[] = {{"Current", "Courant"},      {"Days 31-60", "De 31 à 60"}, {"Days 61-90", "De 61 à 90"},
                                {"Days 91-120", "De 91 à 120"}, {"Over 120", "Plus de 120"}};
  for (int k = 0; k < 5; ++k) {
    add(bucketTitles[k], "F", 0.15, 0.55 + 1.2 * k, 9, 2);
    code(QByteArray::number(26 + k).constData(), "F", 0.35, 0.3 + 1.2 * k, 9, 0, 100);
  }
  add({"Interest", "Intérêts"}, "F", 0.7, 3.9);
  code("33", "F", 0.7, 5.1, 9, 0, 106);
  add({"Total due", "Total dû"}, "F", 0.9, 3.9, 10, 1);
  code("31", "F", 0.9, 5.1, 10, 1, 106);
  WriteLayout(company, tables, TLayoutPage{11, 8.5, 2.6, 6.4, 1.4}, rows);
}

// The purchase order layouts, paper and e-mail alike (written once): the
// company, the order's number, date and page, the supplier and the ship-to
// in the header; one line per order line (product, description, unit,
// quantity, price, total); the order's total and a word of thanks in the
// footer. Letter, portrait.
void AddPurchaseOrderLayouts(Database& company, int language) {
  std::vector<TLayoutRow> rows;
  const TSampleLayoutRows add(rows, language);
  const TSampleLayoutRows& code = add;
  code("27", "H", 0.4, 0.5, 13, 1);
  code("28", "H", 0.65, 0.5);
  code("30", "H", 0.82, 0.5);
  code("32", "H", 0.99, 0.5);
  add({"PURCHASE ORDER", "BON DE COMMANDE"}, "H", 0.4, 5.0, 13, 1);
  add({"Order:", "Commande :"}, "H", 0.75, 5.0);
  code("01", "H", 0.75, 6.2, 9, 1);
  add({"Date:", "Date :"}, "H", 0.92, 5.0);
  code("02", "H", 0.92, 6.2);
  add({"Page:", "Page :"}, "H", 1.09, 5.0);
  code("45", "H", 1.09, 6.2);
  add({"Supplier", "Fournisseur"}, "H", 1.5, 0.5, 9, 1);
  add({"Ship to", "Expédier à"}, "H", 1.5, 4.5, 9, 1);
  const char* supplier[] = {"15", "16", "18", "20"};
  const char* shipTo[] = {"05", "06", "08", "10"};
  for (int k = 0; k < 4; ++k) {
    code(supplier[k], "H", 1.7 + 0.17 * k, 0.5);
    code(shipTo[k], "H", 1.7 + 0.17 * k, 4.5);
  }
  const std::pair<TText, double> headings[] = {{{"Product", "Produit"}, 0.5},  {{"Description", "Description"}, 1.7},
                                               {{"Unit", "Unité"}, 4.3},      {{"Quantity", "Quantité"}, 4.95},
                                               {{"Price", "Prix"}, 6.1},      {{"Total", "Total"}, 7.25}};
  for (const auto& [title, pos] : headings) add(title, "H", 2.9, pos, 9, 2);
  code("23", "D", 0, 0.5);
  code("24", "D", 0, 1.7, 9, 0, 250);
  code("44", "D", 0, 4.3);
  code("25", "D", 0, 4.9, 9, 0, 72);
  code("26", "D", 0, 5.85, 9, 0, 72);
  code("43", "D", 0, 6.7, 9, 0, 96);
  code("33", "F", 0.2, 0.5);
  add({"Order total", "Total de la commande"}, "F", 0.2, 4.9, 10, 1);
  code("13", "F", 0.2, 6.7, 10, 1, 96);
  const QStringList texts{TText{"Thank you.", "Merci."}.In(language)};
  for (const TLayoutTables& tables : {OrderLayoutTables(), OrderMailLayoutTables()})
    if (!company.TableExists(tables.Items)) WriteOrderLayout(company, tables, TLayoutPage{11, 8.5, 3.2, 0, 1}, texts, rows);
}

// The e-mailed statements' layout (the tables `Earecfrm`, `Earecfrm1`,
// `Earecfrm2`, written once): the printed statement's rows.
// The freight line takes its purchase orders by e-mail (the e-mail layout
// of the orders is the company's): its orders go to its address once the
// mail settings name a server.
void AddEmailedOrderSupplier(Database& company, int language) {
  Table sup(company, QStringLiteral("sup"));
  sup.Open();
  if (!sup.FindKey({QStringLiteral("FRETNORD")})) return;
  sup.Edit();
  sup.FieldByName(QStringLiteral("Sup_email_po")).SetAsBoolean(true);
  Set(sup, "Sup_contact", TText{"Dispatch office", "Bureau de répartition"}.In(language));
  sup.Post();
}

void AddEmailStatementLayout(Database& company) {
  const TLayoutTables tables = LayoutTablesNamed(QStringLiteral("Earecfrm"), QStringLiteral("Arecfrm"));
  if (company.TableExists(tables.Items)) return;
  const TLayout printed = ReadLayout(company, LayoutTablesNamed(QStringLiteral("arecfrm"), QStringLiteral("Arecfrm")));
  if (printed.Page) WriteLayout(company, tables, *printed.Page, printed.Rows);
}

// The standard cheque layout: the cheque in part 1 (number, date, amount,
// amount in words, payee and address), two stubs of the same items on
// their rows (the heading line carries the cheque's number, date, supplier
// and amount; the invoice lines their invoice, dates and amounts); and the
// next cheque number.
void AddChequeLayout(Database& company) {
  QList<TChequeLayoutItem> items{{"01", "1", 0.3, 0.5}, {"15", "1", 0.3, 6.5}, {"16", "1", 0.7, 6.5},
                                 {"17", "1", 1.1, 6.5}, {"18", "1", 1.5, 0.5}, {"02", "1", 2.0, 0.5},
                                 {"03", "1", 2.2, 0.5}, {"04", "1", 2.4, 0.5}, {"05", "1", 2.6, 0.5},
                                 {"06", "1", 2.6, 2.5}, {"08", "1", 2.6, 3.5}, {"07", "1", 2.8, 0.5}};
  const TChequeLayoutItem stub[] = {{"15", "", 0, 0.3}, {"16", "", 0, 1.2}, {"01", "", 0, 2.3}, {"02", "", 0, 3.4},
                                    {"17", "", 0, 7.0}, {"09", "", 0, 0.3}, {"10", "", 0, 1.4}, {"11", "", 0, 2.5},
                                    {"12", "", 0, 3.7}, {"13", "", 0, 5.0}, {"14", "", 0, 6.3}};
  for (const char* band : {"2", "3"})
    for (TChequeLayoutItem item : stub) {
      item.Band = band;
      items << item;
    }
  // The cheque in part 1; one heading line, the first.
  WriteChequeLayout(company, {11, 8.5, 3.5, 3.5, 3.5}, {0, 1, 1, 1, 1}, items);
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  SetInt(ctrl, QStringLiteral("Ctrl_ap_chqno1"), 1101);
  ctrl.Post();
}

// What a sample whose books failed leaves: every company table empty but
// the control records, so that the company takes the sample again.
void EmptySample(Database& company) {
  TAtomicWrite scope(company);
  for (const TTableDef& def : CompanyTableDefs())
    if (def.Name.compare(QLatin1String("ctrl"), Qt::CaseInsensitive) != 0 &&
        def.Name.compare(QLatin1String("ivctrl"), Qt::CaseInsensitive) != 0 && company.TableExists(def.Name))
      company.EmptyTable(def.Name);
  scope.Commit();
}

// The open orders, their quantities on order in store 1, and the order
// number taken last (written by statements: the company is new, so no
// record is locked inside the sample's write).
void AddSampleOpenOrders(Database& company, int language, const QDate& today) {
  Table cfhdr(company, QStringLiteral("cfhdr"));
  Table cfdet(company, QStringLiteral("cfdet"));
  Table cfpkey(company, QStringLiteral("cfpkey"));
  Table ivinv(company, QStringLiteral("ivinv"));
  for (Table* t : {&cfhdr, &cfdet, &cfpkey, &ivinv}) t->Open();
  for (const auto& o : kOrders) {
    Currency total, received;
    for (const TSampleOrderLine& l : kOrderLines) {
      if (qstrcmp(l.order, o.number) != 0) continue;
      const Currency lineTotal = Currency::FromDouble(l.price * l.ordered);
      total += lineTotal;
      received += Currency::FromDouble(l.price * l.received);
      cfdet.Append();
      Set(cfdet, "Cfdet_doc", kPurchaseOrderDoc);
      Set(cfdet, "Cfdet_order_number", o.number);
      Set(cfdet, "Cfdet_line_code", l.line);
      Set(cfdet, "Cfdet_item_code", l.item);
      Set(cfdet, "Cfdet_desc", l.description.In(language));
      cfdet.FieldByName(QStringLiteral("Cfdet_qty_order")).SetAsFloat(l.ordered);
      cfdet.FieldByName(QStringLiteral("Cfdet_qty_received")).SetAsFloat(l.received);
      cfdet.FieldByName(QStringLiteral("Cfdet_price")).SetAsFloat(l.price);
      cfdet.FieldByName(QStringLiteral("Cfdet_discount")).SetAsFloat(0);
      cfdet.FieldByName(QStringLiteral("Cfdet_total")).SetAsCurrency(lineTotal);
      if (l.ordered > 0) cfdet.FieldByName(QStringLiteral("Cfdet_ant_del_date")).SetAsDate(today.addDays(7));
      cfdet.Post();
      if (!ivinv.FindKey({QString::fromLatin1(l.line), QString::fromLatin1(l.item), 1})) continue;
      const double expected = l.ordered - l.received;
      cfpkey.Append();
      Set(cfpkey, "Cfpkey_line_code", l.line);
      Set(cfpkey, "Cfpkey_item_code", l.item);
      SetInt(cfpkey, QStringLiteral("Cfpkey_store"), 1);
      Set(cfpkey, "Cfpkey_order", o.number);
      SetInt(cfpkey, QStringLiteral("Cfpkey_line"), 0);
      Set(cfpkey, "Cfpkey_supplier", o.supplier);
      cfpkey.FieldByName(QStringLiteral("Cfpkey_qty")).SetAsFloat(expected);
      cfpkey.FieldByName(QStringLiteral("Cfpkey_cost")).SetAsFloat(l.price);
      cfpkey.FieldByName(QStringLiteral("Cfpkey_date")).SetAsDate(today.addDays(-o.daysAgo));
      cfpkey.Post();
      Query onOrder(company, QStringLiteral("UPDATE ivinv SET ivinv_on_order = :q WHERE ivinv_line_code = :l"
                                            " AND ivinv_item_code = :i AND ivinv_store = 1"));
      onOrder.SetParam(QStringLiteral("q"), expected);
      onOrder.SetParam(QStringLiteral("l"), QString::fromLatin1(l.line));
      onOrder.SetParam(QStringLiteral("i"), QString::fromLatin1(l.item));
      onOrder.ExecSql();
    }
    cfhdr.Append();
    Set(cfhdr, "Cfhdr_doc", kPurchaseOrderDoc);
    Set(cfhdr, "Cfhdr_order_number", o.number);
    Set(cfhdr, "Cfhdr_supplier", o.supplier);
    cfhdr.FieldByName(QStringLiteral("Cfhdr_date")).SetAsDate(today.addDays(-o.daysAgo));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_date_req")).SetAsDate(today.addDays(7));
    Set(cfhdr, "Cfhdr_shp_nom", TText{"Main warehouse", "Entrepôt principal"}.In(language));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_total")).SetAsCurrency(total);
    cfhdr.FieldByName(QStringLiteral("Cfhdr_total_received")).SetAsCurrency(received);
    SetInt(cfhdr, QStringLiteral("Cfhdr_store"), 1);
    cfhdr.FieldByName(QStringLiteral("Cfhdr_UpdatedJC")).SetAsBoolean(false);
    cfhdr.Post();
  }
  Query(company, QStringLiteral("UPDATE ivctrl SET ivctrl_po_number = 10")).ExecSql();
}

// The receipt of the part of order 9 already received (its bolts), five
// days ago in store 1, unless the order has a receipt already: the list of
// orders received shows it under its order.
void AddSampleOrderReceipt(Database& company, int language, const QDate& today) {
  Table cfrhd(company, QStringLiteral("cfrhd"));
  Table cfrdet(company, QStringLiteral("cfrdet"));
  Table cfhdr(company, QStringLiteral("cfhdr"));
  for (Table* t : {&cfrhd, &cfrdet, &cfhdr}) t->Open();
  cfrhd.SetIndexName(QStringLiteral("ByOrder"));
  if (cfrhd.FindKey({QStringLiteral("9")})) return;
  if (!cfhdr.FindKey({QString::fromLatin1(kPurchaseOrderDoc), QStringLiteral("9")})) return;
  const TSampleOrderLine& l = kOrderLines[0];
  const Currency received = Currency::FromDouble(l.price * l.received);
  cfrhd.Append();
  Set(cfrhd, "Cfrhd_packing_slip", "PS-9001");
  Set(cfrhd, "Cfrhd_order_number", "9");
  Set(cfrhd, "Cfrhd_supplier", cfhdr.FieldByName(QStringLiteral("Cfhdr_supplier")).AsString());
  cfrhd.FieldByName(QStringLiteral("Cfrhd_date")).SetAsDate(cfhdr.FieldByName(QStringLiteral("Cfhdr_date")).AsDate());
  cfrhd.FieldByName(QStringLiteral("Cfhrd_date_received")).SetAsDate(today.addDays(-5));
  Set(cfrhd, "Cfrhd_shp_nom", cfhdr.FieldByName(QStringLiteral("Cfhdr_shp_nom")).AsString());
  cfrhd.FieldByName(QStringLiteral("Cfrhd_total")).SetAsCurrency(cfhdr.FieldByName(QStringLiteral("Cfhdr_total")).AsCurrency());
  cfrhd.FieldByName(QStringLiteral("Cfrhd_total_received")).SetAsCurrency(received);
  SetInt(cfrhd, QStringLiteral("Cfrhd_store"), 1);
  cfrhd.Post();
  cfrdet.Append();
  Set(cfrdet, "Cfrdet_paking_slip", "PS-9001");
  Set(cfrdet, "Cfrdet_order_number", "9");
  Set(cfrdet, "Cfrdet_line_code", l.line);
  Set(cfrdet, "Cfrdet_item_code", l.item);
  Set(cfrdet, "Cfrdet_desc", l.description.In(language));
  for (const TSampleProduct& p : kProducts)
    if (qstrcmp(p.item, l.item) == 0) Set(cfrdet, "Cfrdet_bin_loc", p.bin);
  cfrdet.FieldByName(QStringLiteral("Cfrdet_qty_order")).SetAsFloat(l.ordered);
  cfrdet.FieldByName(QStringLiteral("Cfrdet_qty_received")).SetAsFloat(l.received);
  cfrdet.FieldByName(QStringLiteral("Cfrdet_price")).SetAsFloat(l.price);
  cfrdet.FieldByName(QStringLiteral("Cfrdet_discount")).SetAsFloat(0);
  cfrdet.FieldByName(QStringLiteral("Cfrdet_total")).SetAsCurrency(received);
  cfrdet.FieldByName(QStringLiteral("Cfrdet_from_po")).SetAsBoolean(true);
  SetInt(cfrdet, QStringLiteral("Cfrdet_CylindersReceived"), 0);
  cfrdet.Post();
}


// The receipt labels' sample (the labels of receipt PS-9001 of order 9,
// written by AddSampleOrderReceipt): the products' bar codes, and a label
// format of three labels across, two inches high, with the bar code.
void AddReceiptLabelSample(Database& company) {
  // The labels print the products' bar codes: those the sample keeps in
  // the second alternate key.
  Query(company, QStringLiteral("UPDATE ivprod SET ivprod_upc = ivprod_alt_key2 WHERE ivprod_alt_key2 <> ''")).ExecSql();
  const TLabelBoxes boxes{{kRcvNumberCode, QStringLiteral("1")}, {kRcvProductCode, QStringLiteral("2")},
                          {kRcvDescriptionCode, QStringLiteral("3")}, {kRcvBinCode, QStringLiteral("4")},
                          {kRcvPriceCode, QStringLiteral("5")}, {kRcvGapCode, QStringLiteral("12")},
                          {kRcvBarWidthCode, QStringLiteral("1")}, {kRcvBarTopCode, QStringLiteral("105")},
                          {kRcvBarLeftCode, QStringLiteral("10")}, {kRcvBarHeightCode, QStringLiteral("40")},
                          {kRcvAcrossCode, QStringLiteral("3")}, {kRcvLinesCode, QStringLiteral("12")}};
  TSampleWait wait;
  WriteLabelLayout(company, ReceiptLabelProfile(), boxes, wait);
}

// A cheque's header appended to `head` (pending or recurring), left in
// insert for its words: every number 0, then its number, date, payee (the
// party's code, name and address), amount and the first slots of its
// distribution (account, amount).
void AppendChequeHeader(Table& head, int seq, const QDate& date, const TSampleSupplier& payee, Currency amount,
                        std::span<const std::pair<int, Currency>> distribution) {
  head.Append();
  for (int i = 0; i < head.FieldCount(); ++i)
    if (head.Fields(i).DataType() == TFieldType::Money || head.Fields(i).DataType() == TFieldType::Long)
      head.Fields(i).SetAsInteger(0);
  SetInt(head, QStringLiteral("Apchqh_seq"), seq);
  Set(head, "Apchqh_fou", payee.code);
  head.FieldByName(QStringLiteral("Apchqh_date_imp")).SetAsDate(date);
  Set(head, "Apchqh_nom", payee.name);
  Set(head, "Apchqh_adr1", payee.address);
  Set(head, "Apchqh_city", payee.city);
  Set(head, "Apchqh_prov", payee.province);
  Set(head, "Apchqh_country", payee.country);
  Set(head, "Apchqh_code_postal", payee.postalCode);
  head.FieldByName(QStringLiteral("Apchqh_Montant")).SetAsCurrency(amount);
  for (size_t k = 0; k < distribution.size(); ++k) {
    SetInt(head, QStringLiteral("Apchqh_accnt%1").arg(k + 1), distribution[k].first);
    head.FieldByName(QStringLiteral("Apchqh_dist%1").arg(k + 1)).SetAsCurrency(distribution[k].second);
  }
}

// A cheque's line paid in full (no discount), posted.
void AppendChequeLine(Table& line, int seq, const QString& supplier, const QString& invoice, const QDate& date,
                      const QDate& due, Currency amount) {
  line.Append();
  SetInt(line, QStringLiteral("Apchqd_seq"), seq);
  Set(line, "Apchqd_fou", supplier);
  Set(line, "Apchqd_invoice", invoice);
  line.FieldByName(QStringLiteral("Apchqd_date")).SetAsDate(date);
  line.FieldByName(QStringLiteral("Apchqd_du_date")).SetAsDate(due);
  line.FieldByName(QStringLiteral("Apchqd_montant")).SetAsCurrency(amount);
  line.FieldByName(QStringLiteral("Apchqd_esc")).SetAsCurrency(Currency());
  line.FieldByName(QStringLiteral("Apchqd_payment")).SetAsCurrency(amount);
  line.Post();
}

// A pending cheque waiting to be printed: TELCO's open invoice paid in full
// from the chequing account, its distribution balanced and its words set.
void AddPendingCheques(Database& company, int language) {
  const QString supplier = QStringLiteral("TELCO"), invoice = QStringLiteral("T-1101");
  Table cap(company, QStringLiteral("cap"));
  cap.Open();
  cap.SetRange({supplier, invoice}, {supplier, invoice});
  Currency owed;
  QDate date, due;
  for (cap.First(); !cap.Eof(); cap.Next()) {
    if (!date.isValid()) {
      date = cap.FieldByName(QStringLiteral("Cap_date")).AsDate();
      due = cap.FieldByName(QStringLiteral("Cap_du_date")).AsDate();
    }
    owed += cap.FieldByName(QStringLiteral("Cap_amount")).AsCurrency();
  }
  Table ctrl(company, QStringLiteral("ctrl")), glm(company, QStringLiteral("glm"));
  ctrl.Open();
  glm.Open();
  ctrl.First();
  const QList<TBankAccount> banks = BankAccounts(ctrl, glm);
  const TBankAccount* bank = FindBankAccount(banks, 1010);
  TAtomicWrite scope(company);
  Table head(company, QStringLiteral("apchqh")), line(company, QStringLiteral("apchqd"));
  head.Open();
  line.Open();
  const std::array<std::pair<int, Currency>, 3> accounts{{{2100, owed}, {1010, -owed}, {5600, Currency()}}};
  AppendChequeHeader(head, 1, due, PartyOf(std::span(kSuppliers), "TELCO"), owed, accounts);
  GetAmtDesc(TChequeWordsCopy::Edit, head, ctrl, 0, bank, language);
  head.Post();
  AppendChequeLine(line, 1, supplier, invoice, date, due, owed);
  scope.Commit();
}

// A recurring cheque: the monthly rent and parking paid to the landlord (a
// payee without a supplier code) from the chequing account, in two lines,
// the lines' total on slot 4 (rent) against the bank on slot 2.
void AddRecurringCheques(Database& company, int language) {
  static const TSampleSupplier kLandlord[] = {
      {"", "Harbourview Properties", "200 Harbour Road", "Halifax", "NS", "Canada", "B3J 1S9", "", "", 0, 0, 0},
      {"", "Immeubles Vue-du-Port", "200, chemin du Port", "Québec", "QC", "Canada", "G1K 4A1", "", "", 0, 0, 0}};
  const Currency rent = Currency::Parse(QStringLiteral("1200.00")), parking = Currency::Parse(QStringLiteral("150.00"));
  const Currency amount = rent + parking;
  Table ctrl(company, QStringLiteral("ctrl")), glm(company, QStringLiteral("glm"));
  ctrl.Open();
  glm.Open();
  ctrl.First();
  const QList<TBankAccount> banks = BankAccounts(ctrl, glm);
  const QDate day(QDate::currentDate().year(), QDate::currentDate().month(), 1);
  TAtomicWrite scope(company);
  Table head(company, QStringLiteral("recchqh")), line(company, QStringLiteral("recchqd"));
  head.Open();
  line.Open();
  const std::array<std::pair<int, Currency>, 4> distribution{{{0, Currency()}, {1010, -amount}, {5600, Currency()}, {5200, amount}}};
  AppendChequeHeader(head, 1, day, kLandlord[language == 2 ? 1 : 0], amount, distribution);
  GetAmtDesc(TChequeWordsCopy::Recurring, head, ctrl, 0, FindBankAccount(banks, 1010), language);
  head.Post();
  AppendChequeLine(line, 1, QString(), TText{"RENT", "LOYER"}.In(language), day, day, rent);
  AppendChequeLine(line, 1, QString(), TText{"PARKING", "STATIONN"}.In(language), day, day, parking);
  scope.Commit();
}

// One project of the job-cost module, so that a purchase order can be
// charged to it while job costing is in use.
void AddSampleProject(Database& company, int language) {
  Table jcproject(company, QStringLiteral("jcproject"));
  jcproject.Open();
  jcproject.Append();
  Set(jcproject, "JcProject_no", "P7");
  Set(jcproject, "JcProject_desc", TText{"Warehouse extension", "Agrandissement de l'entrepôt"}.In(language));
  jcproject.Post();
}

// The words of the US dollar account's currency (bank slot 2), so that a
// recurring cheque drawn on it says its amount in its own currency.
void AddUsDollarChequeWords(Database& company, int language) {
  TAtomicWrite scope(company);
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  Set(ctrl, "Ctrl_dollars2", TText{"US Dollars", "Dollars US"}.In(language));
  Set(ctrl, "Ctrl_cents2", "Cents");
  ctrl.Post();
  scope.Commit();
}
// The undo of payables transactions is reached from the Tools menu (no
// module menu lists it): its item, once, with the rights of the maintenance
// of parameters.
void AddUndoTool(Database& dataRoot) {
  EnsureAppsTable(dataRoot);
  Table apps(dataRoot, QStringLiteral("apps.db"));
  apps.Open();
  apps.SetFilter(QStringLiteral("Application_pgm = ?"), {QStringLiteral("payundo")});
  if (!apps.IsEmpty()) return;
  apps.SetFilter(QString());
  apps.Append();
  Set(apps, "Application_name", "Undo A/P transactions");
  Set(apps, "Application_name_fr", "Annulation de transactions des comptes fournisseurs");
  Set(apps, "Application_pgm", "payundo");
  Set(apps, "Application_about", "Removes a posted payables document and keeps what it removed");
  Set(apps, "Application_about_fr", "Supprime un document fournisseur reporté et conserve ce qu'il a supprimé");
  Set(apps, "Application_security", "settingsmaint");
  apps.FieldByName(QStringLiteral("Application_type")).SetAsBoolean(true);
  apps.Post();
}

}  // namespace

bool CompanyHasData(Database& company) {
  for (const TTableDef& def : CompanyTableDefs()) {
    // The control records every new company gets are not data.
    if (def.Name.compare(QLatin1String("ctrl"), Qt::CaseInsensitive) == 0 ||
        def.Name.compare(QLatin1String("ivctrl"), Qt::CaseInsensitive) == 0 || !company.TableExists(def.Name))
      continue;
    Table t(company, def.Name);
    t.Open();
    if (!t.IsEmpty()) return true;
  }
  return false;
}

bool CreateSampleCompany(Database& dataRoot, const TDbConfig& config, const QString& dataDir, int code,
                         int language, const QDate& today, QString& error) {
  int next = 1;
  bool listed = false;
  {
    Table comp(dataRoot, QStringLiteral("comp.db"));
    comp.Open();
    listed = comp.FindKey({code});
    if (!comp.IsEmpty()) {
      comp.Last();
      next = comp.FieldByName(QStringLiteral("Comp_Code")).AsInteger() + 1;
    }
  }
  if (!listed && code != next) {
    error = QStringLiteral("company %1 does not exist; the next new company is %2.").arg(code).arg(next);
    return false;
  }
  const QString folder = dataDir + QString::number(code);
  // A company that exists may hold data (on PostgreSQL it has no local
  // folder: it is listed in comp.db).
  if (listed || QDir(folder).exists()) {
    Database existing(config, folder);
    if (CompanyHasData(existing)) {
      error = QStringLiteral("company %1 already holds data: the sample company goes only into an empty company.")
                  .arg(code);
      return false;
    }
  }
  if (!listed)
    AddCompany(dataRoot, config, dataDir,
               TText{"Sample Distribution Ltd.", "Distribution Exemple ltée"}.In(language));

  AddSharedClientFiles(dataRoot, language);
  AddUndoTool(dataRoot);
  Database company(config, folder);
  CreateCompanyTables(company);
  // The whole sample or nothing.
  TAtomicWrite scope(company);
  FillControlRecord(company, language, today.month());
  Table periods(company, QStringLiteral("Periods"));
  periods.Open();
  for (int p = 0; p <= 13; ++p) {
    periods.Append();
    SetInt(periods, QStringLiteral("Period_no"), p);
    Set(periods, "Period_mth", kPeriodNames[p].In(language));
    periods.Post();
  }
  Table glm(company, QStringLiteral("glm"));
  glm.Open();
  for (const TSampleAccount& a : kAccounts) {
    glm.Append();
    SetInt(glm, QStringLiteral("Glm_account"), a.account);
    Set(glm, "Glm_description", a.description.In(language));
    SetInt(glm, QStringLiteral("Glm_currency"), a.currency);
    glm.Post();
  }
  AddParties(company, "sup", "Sup_", std::span(kSuppliers), {"current_bal", "last_purch", "purch_mth", "purch_ytd"},
             today);
  AddParties(company, "cli", "Cli_", std::span(kClients), {"current_bal", "last_sale", "sales_mth", "sales_ytd"}, today);
  AddClientFiles(company, language);
  Table ivmag(company, QStringLiteral("ivmag"));
  ivmag.Open();
  ivmag.Append();
  SetInt(ivmag, QStringLiteral("Ivmag_store_number"), 1);
  Set(ivmag, "Ivmag_store_name", TText{"Main warehouse", "Entrepôt principal"}.In(language));
  ivmag.Post();
  Table ivprod(company, QStringLiteral("ivprod"));
  Table ivinv(company, QStringLiteral("ivinv"));
  ivprod.Open();
  ivinv.Open();
  for (const TSampleProduct& p : kProducts) {
    ivprod.Append();
    Set(ivprod, "Ivprod_line_code", p.line);
    Set(ivprod, "Ivprod_item_code", p.item);
    Set(ivprod, "Ivprod_desc_1", p.description.In(language));
    Set(ivprod, "Ivprod_um", language == 2 ? "UN" : "EA");
    Set(ivprod, "Ivprod_sup1", "ACMEUS");
    Set(ivprod, "Ivprod_alt_key2", p.barCode);
    ivprod.FieldByName(QStringLiteral("Ivprod_std_cost")).SetAsFloat(p.cost);
    ivprod.FieldByName(QStringLiteral("Ivprod_price_unit")).SetAsFloat(0);
    ivprod.FieldByName(QStringLiteral("Ivprod_kit")).SetAsBoolean(false);
    ivprod.Post();
    ivinv.Append();
    Set(ivinv, "Ivinv_Line_Code", p.line);
    Set(ivinv, "Ivinv_item_code", p.item);
    SetInt(ivinv, QStringLiteral("Ivinv_store"), 1);
    Set(ivinv, "Ivinv_bin", p.bin);
    for (const char* f : {"Ivinv_qty2", "Ivinv_qty3", "Ivinv_qty4", "Ivinv_qty5", "Ivinv_on_order", "Ivinv_cli_order",
                          "Ivinv_mth_purch", "Ivinv_ytd_purch", "Ivinv_mth_rec", "Ivinv_ytd_rec"})
      SetInt(ivinv, QString::fromLatin1(f), 0);
    SetInt(ivinv, QStringLiteral("Ivinv_qty1"), p.inStock);
    ivinv.FieldByName(QStringLiteral("Ivinv_cost1")).SetAsFloat(p.cost);
    SetInt(ivinv, QStringLiteral("Ivinv_min"), p.minimum);
    SetInt(ivinv, QStringLiteral("Ivinv_max"), p.maximum);
    SetInt(ivinv, QStringLiteral("Ivinv_min_order"), p.minOrder);
    SetInt(ivinv, QStringLiteral("Ivinv_lead_days"), p.leadDays);
    ivinv.Post();
  }
  AddChequeLayout(company);
  AddSampleOpenOrders(company, language, today);
  AddSampleOrderReceipt(company, language, today);
  AddSampleProject(company, language);
  AddClientInquiryData(company);
  scope.Commit();
  AddStatementLayout(company, language);
  AddPurchaseOrderLayouts(company, language);
  AddEmailStatementLayout(company);
  AddEmailedOrderSupplier(company, language);
  AddLabelLayouts(dataRoot, company);
  AddReceiptLabelSample(company);
  // Each document and payment posts in a write of its own.
  try {
    PostSampleBooks(company, today);
    AddSampleInvoices(company, language, today);
    AddPendingCheques(company, language);
    AddUsDollarChequeWords(company, language);
    AddRecurringCheques(company, language);
  } catch (const Exception& e) {
    error = QStringLiteral("the sample's books could not be posted: %1").arg(e.Message());
    EmptySample(company);
    return false;
  }
  return true;
}
