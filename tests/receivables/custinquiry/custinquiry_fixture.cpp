#include "tests/receivables/custinquiry/custinquiry_fixture.h"

#include <QDate>

#include "receivables/common/client_inquiry.h"
#include "runtime/db/table.h"
#include "tests/receivables/common/receivables_fixture.h"

namespace {

struct TRow {
  const char *client, *invoice, *ref;
  QDate date;
  const char *type, *amount;
};

// Transactions of `table` (car or carh) through the inquiry profile's
// fields; the due date 30 days after the date.
void AddTransactions(Database& db, const char* table, std::initializer_list<TRow> rows) {
  const auto& f = ReceivablesInquiryProfile().sourceFields;
  Table t(db, QLatin1String(table));
  t.Open();
  for (const TRow& r : rows) {
    t.Append();
    const std::pair<TInquirySourceField, QVariant> values[] = {
        {isParty, QString::fromLatin1(r.client)}, {isInvoice, QString::fromLatin1(r.invoice)}, {isRef, QString::fromLatin1(r.ref)},
        {isDate, r.date}, {isDueDate, r.date.addDays(30)}, {isType, QString::fromLatin1(r.type)}};
    for (const auto& [field, value] : values) t.FieldByName(f[field]).SetValue(value);
    t.FieldByName(f[isAmount]).SetAsCurrency(Currency::Parse(QLatin1String(r.amount)));
    t.Post();
  }
}

void Set(Table& t, const char* field, const QVariant& value) { t.FieldByName(QLatin1String(field)).SetValue(value); }

}  // namespace

void CreateClientInquiryCompany(Database& db) {
  CreateReceivablesCompany(db);
  {
    Table cli(db, QStringLiteral("cli"));
    cli.Open();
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
    for (const C& c : {C{"AGED", "Aged Accounts", QDate()}, C{"OBR", "O'Brien & Sons", QDate(2000, 6, 1)},
                       C{"PCT", "100% Pure", QDate(2001, 1, 20)}, C{"UND", "a_b Trading", QDate(2001, 2, 28)},
                       C{"M14", "March Fourteen", QDate(2001, 3, 14)}, C{"M15", "March Fifteen", QDate(2001, 3, 15)},
                       C{"M16", "March Sixteen", QDate(2001, 3, 16)}, C{"SM1", "Blacksmith Ltd", QDate()},
                       C{"SM2", "Goldsmiths", QDate()}, C{"SM3", "Smith Hardware", QDate()}}) {
      cli.Append();
      Set(cli, "Cli_code", QLatin1String(c.code));
      Set(cli, "Cli_name", QString::fromUtf8(c.name));
      if (c.created.isValid()) cli.FieldByName(QStringLiteral("Cli_date_created")).SetAsDate(c.created);
      Set(cli, "Cli_credit_limit", 1000);
      cli.Post();
    }
  }
  {
    Table ctrl(db, QStringLiteral("ctrl"));
    ctrl.Open();
    ctrl.First();
    ctrl.Edit();
    // Limits of 30 days a column.
    const TInquiryProfile& p = ReceivablesInquiryProfile();
    const QStringList names{QStringLiteral("Current"), QStringLiteral("31-60"), QStringLiteral("61-90"),
                            QStringLiteral("91-120"), QStringLiteral("Over 120")};
    for (int k = 1; k <= 5; ++k) {
      ctrl.FieldByName(p.agingNames + QString::number(k)).SetAsString(names[k - 1]);
      if (k < 5) ctrl.FieldByName(p.agingDays + QString::number(k)).SetAsInteger(30 * k);
    }
    Set(ctrl, "Ctrl_pl_name3", QStringLiteral("Wholesale"));
    ctrl.Post();
  }
  AddTransactions(db, "car",
          {{"BOWEN", "B2", "", QDate(2026, 1, 10), "1", "50"},
           {"BOWEN", "B1", "", QDate(2026, 3, 1), "1", "20"},
           {"EUROC", "E1", "", QDate(2026, 2, 1), "1", "100.0000"},
           {"EUROC", "E1", "PAY", QDate(2026, 2, 15), "2", "-100.0000"},
           {"AGED", "A1", "", QDate(2026, 3, 6), "1", "1500"},
           {"AGED", "A1", "PAY", QDate(2026, 4, 10), "2", "-265.44"},
           {"AGED", "A0", "", QDate(2025, 10, 2), "1", "50"}});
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
  Table prod(db, QStringLiteral("ivprod"));
  prod.Open();
  prod.Append();
  Set(prod, "Ivprod_line_code", QStringLiteral("GAS"));
  Set(prod, "Ivprod_item_code", QStringLiteral("OX40"));
  Set(prod, "Ivprod_desc_1", QStringLiteral("Oxygen 40"));
  prod.Post();
}
