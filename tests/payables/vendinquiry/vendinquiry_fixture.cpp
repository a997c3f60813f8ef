/*
 * Builds the supplier inquiry's test company on top of the payables fixture, which runs first so
 * that the tables and supplier ACME exist before anything here edits them. It gives ACME an e-mail
 * address and a copy count, appends eight suppliers for the search, and writes the aging limits
 * and column names into the control row. It then adds current transactions to cap and history to
 * caph through AddRows, and one statistics row for ACME.
 */
#include "tests/payables/vendinquiry/vendinquiry_fixture.h"

#include <QDate>

#include "runtime/db/table.h"
#include "tests/payables/common/payables_fixture.h"

namespace {

// One transaction row; the amount stays text until posting so it can be parsed exactly.
struct TRow {
  const char *supplier, *invoice, *ref;
  QDate date;
  const char *type, *amount;
};

// Writes the same Cap_ field names into whichever table is named, which is how cap and caph share
// this helper.
void AddRows(Database& db, const char* table, std::initializer_list<TRow> rows) {
  Table t(db, QLatin1String(table));
  t.Open();
  for (const TRow& r : rows) {
    t.Append();
    t.FieldByName(QStringLiteral("Cap_supplier")).SetAsString(QLatin1String(r.supplier));
    t.FieldByName(QStringLiteral("Cap_invoice")).SetAsString(QLatin1String(r.invoice));
    t.FieldByName(QStringLiteral("Cap_ref")).SetAsString(QLatin1String(r.ref));
    t.FieldByName(QStringLiteral("Cap_date")).SetAsDate(r.date);
    // The due date is always thirty days after the transaction date, for example 2026-03-01 gives
    // 2026-03-31.
    t.FieldByName(QStringLiteral("Cap_du_date")).SetAsDate(r.date.addDays(30));
    t.FieldByName(QStringLiteral("Cap_type")).SetAsString(QLatin1String(r.type));
    // Parsing the text keeps every decimal, so "100.1234" is stored with all four places.
    t.FieldByName(QStringLiteral("Cap_amount")).SetAsCurrency(Currency::Parse(QLatin1String(r.amount)));
    t.Post();
  }
}

}  // namespace

void CreateInquiryCompany(Database& db) {
  CreatePayablesCompany(db);
  {
    Table sup(db, QStringLiteral("sup"));
    sup.Open();
    // ACME is changed only if the payables fixture created it; otherwise this step is skipped
    // without error.
    if (sup.FindKey({QStringLiteral("ACME")})) {
      sup.Edit();
      sup.FieldByName(QStringLiteral("Sup_email")).SetAsString(QStringLiteral("a@b.ca"));
      sup.FieldByName(QStringLiteral("Sup_copies")).SetAsInteger(3);
      sup.Post();
    }
    struct S {
      const char *code, *name;
      QDate created, paid;
    };
    for (const S& s : {S{"OBR", "O'Brien & Sons", QDate(2000, 6, 1), QDate(2001, 3, 15)},
                       S{"PCT", "100% Pure", QDate(2001, 1, 20), QDate()},
                       S{"UND", "a_b Trading", QDate(2001, 2, 28), QDate()},
                       S{"M14", "March Fourteen", QDate(2001, 3, 14), QDate()},
                       S{"M15", "March Fifteen", QDate(2001, 3, 15), QDate(2001, 3, 16)},
                       S{"M16", "March Sixteen", QDate(2001, 3, 16), QDate()},
                       S{"APR", "April", QDate(2001, 4, 1), QDate()},
                       S{"Y02", "Next Year", QDate(2002, 1, 1), QDate()}}) {
      sup.Append();
      sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(QLatin1String(s.code));
      sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(QString::fromUtf8(s.name));
      sup.FieldByName(QStringLiteral("Sup_date_created")).SetAsDate(s.created);
      // An invalid date leaves the last payment unset, so only OBR and M15 get one.
      if (s.paid.isValid()) sup.FieldByName(QStringLiteral("Sup_date_last_pmt")).SetAsDate(s.paid);
      sup.FieldByName(QStringLiteral("Sup_credit_limit")).SetAsInteger(1000);
      sup.Post();
    }
  }
  {
    Table ctrl(db, QStringLiteral("ctrl"));
    ctrl.Open();
    // Edits the first control row, so the payables fixture must already have created one.
    ctrl.First();
    ctrl.Edit();
    const int days[] = {30, 60, 90, 120};
    const char* names[] = {"Current", "31-60", "61-90", "91-120", "Over 120"};
    // There are five names but only four limits, so k = 5 sets just Ctrl_ap_dname5, "Over 120".
    for (int k = 1; k <= 5; ++k) {
      if (k <= 4) ctrl.FieldByName(QStringLiteral("Ctrl_ap_days%1").arg(k)).SetAsInteger(days[k - 1]);
      ctrl.FieldByName(QStringLiteral("Ctrl_ap_dname%1").arg(k)).SetAsString(QLatin1String(names[k - 1]));
    }
    ctrl.Post();
  }
  // The rows are not in invoice order, and INV2 is dated before INV1.
  AddRows(db, "cap",
          {{"ACME", "INV2", "", QDate(2026, 1, 10), "1", "250"},
           {"ACME", "INV2", "CHQ1", QDate(2026, 2, 1), "2", "-250"},
           {"ACME", "INV1", "", QDate(2026, 3, 1), "1", "100.1234"},
           {"ACME", "INV0", "", QDate(2025, 12, 20), "5", "-12.75"},
           {"EURO", "P1", "", QDate(2026, 3, 5), "1", "250.0000"},
           {"EURO", "P1", "PAY1", QDate(2026, 3, 6), "2", "-250.0000"}});
  AddRows(db, "caph",
          {{"ACME", "OLD1", "", QDate(2020, 5, 5), "1", "75.50"}, {"ACME", "OLD1", "CHQ0", QDate(2020, 6, 5), "2", "-75.50"}});
  Table stats(db, QStringLiteral("sastats"));
  stats.Open();
  stats.Append();
  stats.FieldByName(QStringLiteral("Supplier")).SetAsString(QStringLiteral("ACME"));
  stats.FieldByName(QStringLiteral("Cost1")).SetAsCurrency(Currency::Parse(QStringLiteral("10.10")));
  stats.FieldByName(QStringLiteral("Cost2")).SetAsCurrency(Currency::Parse(QStringLiteral("0.20")));
  stats.FieldByName(QStringLiteral("Qty1")).SetAsFloat(1.1);
  stats.FieldByName(QStringLiteral("Qty2")).SetAsFloat(2.2);
  stats.Post();
}
