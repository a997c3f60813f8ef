/*
 * Builds the company the cheque-list tests run on and reads the finished list back.
 * CreateChequeListCompany must run first: it lays down the payables books and bank accounts, then
 * sets control fields and adds a chart entry. AddChequeSupplier and AddCapRow then append supplier
 * and payables rows. SampleRequest gives a fixed request against bank account 1000. ReadChequeList
 * walks the apchqh headers and gathers each header's apchqd lines by matching sequence number.
 */
#include "tests/payables/chqduelist/chqduelist_fixture.h"

#include "runtime/db/table.h"
#include "tests/payables/common/payables_fixture.h"

void CreateChequeListCompany(Database& db) {
  CreatePayablesBooks(db);
  AddBankAccounts(db);
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  // Only the first ctrl record is edited, so CreatePayablesBooks must already have created one; on
  // an empty table there is nothing to position on.
  ctrl.First();
  ctrl.Edit();
  // 4200 is also appended to glm below, so the discount account this points at exists in the
  // chart.
  ctrl.FieldByName(QStringLiteral("Ctrl_ap_disb_accnt2")).SetAsInteger(4200);
  ctrl.FieldByName(QStringLiteral("Ctrl_ap_disb_accnt3")).SetAsInteger(4300);
  // Currency words for the amount written out on each cheque.
  ctrl.FieldByName(QStringLiteral("Ctrl_dollars1")).SetAsString(QStringLiteral("Dollars"));
  ctrl.FieldByName(QStringLiteral("Ctrl_cents1")).SetAsString(QStringLiteral("Cents"));
  ctrl.Post();
  Table glm(db, QStringLiteral("glm"));
  glm.Open();
  glm.Append();
  glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(4200);
  glm.FieldByName(QStringLiteral("Glm_description")).SetAsString(QStringLiteral("Discounts"));
  glm.Post();
}

void AddChequeSupplier(Database& db, const QString& code, int bank, double pmtDiscount, int currency) {
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  sup.Append();
  sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(code);
  sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("Supplier ") + code);
  sup.FieldByName(QStringLiteral("Sup_adr1")).SetAsString(QStringLiteral("1 Main Street"));
  sup.FieldByName(QStringLiteral("Sup_city")).SetAsString(QStringLiteral("Springfield"));
  sup.FieldByName(QStringLiteral("Sup_currency")).SetAsInteger(currency);
  sup.FieldByName(QStringLiteral("Sup_bank_account")).SetAsInteger(bank);
  sup.FieldByName(QStringLiteral("Sup_pmt_discount")).SetAsFloat(pmtDiscount);
  sup.Post();
}

void AddCapRow(Database& db, const QString& supplier, const QString& invoice, const QString& ref, Currency amount,
               const QDate& due, const QDate& date) {
  Table cap(db, QStringLiteral("cap"));
  cap.Open();
  cap.Append();
  cap.FieldByName(QStringLiteral("Cap_supplier")).SetAsString(supplier);
  cap.FieldByName(QStringLiteral("Cap_invoice")).SetAsString(invoice);
  cap.FieldByName(QStringLiteral("Cap_ref")).SetAsString(ref);
  cap.FieldByName(QStringLiteral("Cap_date")).SetAsDate(date);
  // The type follows the sign of the amount: C("-50") is below Currency() and gets "5", while zero
  // or C("1000") gets "1".
  cap.FieldByName(QStringLiteral("Cap_type")).SetAsString(amount < Currency() ? QStringLiteral("5") : QStringLiteral("1"));
  cap.FieldByName(QStringLiteral("Cap_du_date")).SetAsDate(due);
  cap.FieldByName(QStringLiteral("Cap_amount")).SetAsCurrency(amount);
  cap.Post();
}

TChequeListRequest SampleRequest() {
  TChequeListRequest r;
  r.PrintingDate = QDate(2024, 3, 1);
  r.DueBefore = QDate(2024, 3, 31);
  r.Bank.Account = 1000;
  r.Bank.Slot = 1;
  r.Bank.Description = QStringLiteral("Account 1000");
  return r;
}

std::vector<TListedCheque> ReadChequeList(Database& db) {
  std::vector<TListedCheque> list;
  Table h(db, QStringLiteral("apchqh")), d(db, QStringLiteral("apchqd"));
  h.Open();
  d.Open();
  // The BySeq index lets SetRange below select detail rows by sequence number alone.
  d.SetIndexName(QStringLiteral("BySeq"));
  for (h.First(); !h.Eof(); h.Next()) {
    TListedCheque c;
    c.Seq = h.FieldByName(QStringLiteral("Apchqh_seq")).AsInteger();
    c.Supplier = h.FieldByName(QStringLiteral("Apchqh_fou")).AsString();
    c.PrintingDate = h.FieldByName(QStringLiteral("Apchqh_date_imp")).AsDate();
    c.Amount = h.FieldByName(QStringLiteral("Apchqh_Montant")).AsCurrency();
    // The ten numbered slots are 1-based in the table and 0-based in the arrays: k = 0 reads
    // Apchqh_accnt1 and Apchqh_dist1.
    for (int k = 0; k < 10; ++k) {
      c.Accounts[static_cast<size_t>(k)] = h.FieldByName(QStringLiteral("Apchqh_accnt%1").arg(k + 1)).AsInteger();
      c.Dist[static_cast<size_t>(k)] = h.FieldByName(QStringLiteral("Apchqh_dist%1").arg(k + 1)).AsCurrency();
    }
    c.Words = h.FieldByName(QStringLiteral("Apchqh_desc")).AsString();
    // Each header resets the range to its own sequence, so lines never leak from one cheque into
    // the next; a header with no lines gets an empty Lines.
    d.SetRange({c.Seq}, {c.Seq});
    for (d.First(); !d.Eof(); d.Next()) {
      TListedLine l;
      l.Seq = c.Seq;
      l.Supplier = d.FieldByName(QStringLiteral("Apchqd_fou")).AsString();
      l.Invoice = d.FieldByName(QStringLiteral("Apchqd_invoice")).AsString();
      l.Date = d.FieldByName(QStringLiteral("Apchqd_date")).AsDate();
      l.DueDate = d.FieldByName(QStringLiteral("Apchqd_du_date")).AsDate();
      l.Amount = d.FieldByName(QStringLiteral("Apchqd_montant")).AsCurrency();
      l.Discount = d.FieldByName(QStringLiteral("Apchqd_esc")).AsCurrency();
      l.Payment = d.FieldByName(QStringLiteral("Apchqd_payment")).AsCurrency();
      c.Lines.push_back(l);
    }
    list.push_back(std::move(c));
  }
  return list;
}
