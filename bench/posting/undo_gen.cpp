/*
 * Writes supplier payments that each settle a set number of invoices, as rows in payables,
 * journals, payment and reconciliation tables. Every statement is prepared once with named
 * parameters and rebound for each row; the entry and capRow lambdas bind and run the repeated
 * journal and payables rows. Each payment, with all its invoices, is written inside its own
 * TAtomicWrite committed after its last row.
 */
#include "bench/posting/undo_gen.h"

#include <functional>

#include "bench/posting/company_gen.h"
#include "runtime/db/query.h"

namespace {

// Invoices debit purchases and credit payables; payments debit payables and credit the bank.
constexpr int kPayablesAccount = 2100, kPurchasesAccount = 5001, kBankAccount = 1000;

}  // namespace

// Prefix, P and the payment padded to four digits: prefix X and payment 7 give XP0007.
QString GeneratedPaymentReference(const TGeneratedPayments& size, int payment) {
  return QStringLiteral("%1P%2").arg(size.Prefix).arg(payment, 4, 10, QLatin1Char('0'));
}

// Prefix, payment padded to four digits, a dash and the invoice padded to two: invoice 3 of
// payment 7 with prefix X is X0007-03.
QString GeneratedPaymentInvoice(const TGeneratedPayments& size, int payment, int invoice) {
  return QStringLiteral("%1%2-%3").arg(size.Prefix).arg(payment, 4, 10, QLatin1Char('0')).arg(invoice, 2, 10, QLatin1Char('0'));
}

// Payments cycle over the first Suppliers suppliers; a count below 1 counts as 1, sending every
// payment to supplier 0.
QString GeneratedPaymentSupplier(const TGeneratedPayments& size, int payment) {
  return GeneratedSupplierCode(payment % std::max(1, size.Suppliers));
}

void GeneratePayments(Database& db, const TGeneratedPayments& size) {
  // The unique_ptrs keep the prepared statements alive through both loops.
  const auto q = [&](const char* sql) { return std::make_unique<Query>(db, QString::fromLatin1(sql)); };
  // cap_stamp reuses the date parameter and cap_memo is empty.
  auto cap = q("INSERT INTO cap (cap_supplier, cap_invoice, cap_ref, cap_date, cap_type, cap_du_date, cap_amount, cap_memo, "
               "cap_user, cap_stamp) VALUES (:s, :i, :r, :d, :t, :due, :a, '', 'GEN', :d)");
  // Total debit and total credit both take the entry total; the period is fixed at 4.
  auto header = q("INSERT INTO tjlh (tjlh_period, tjlh_journal, tjlh_reference, tjlh_date, tjlh_tot_debit, tjlh_tot_credit, "
                  "tjlh_memo, tjlh_user) VALUES (4, :j, :r, :d, :a, :a, 'Generated', 'GEN')");
  auto line = q("INSERT INTO tjld (tjld_period, tjld_journal, tjld_reference, tjld_date, tjld_account, tjld_debit, "
                "tjld_credit, tjld_description) VALUES (4, :j, :r, :d, :acc, :dr, :cr, 'Generated')");
  auto apori = q("INSERT INTO apori (reference, supplier, date) VALUES (:r, :s, :d)");
  // Reconciliation rows are type 2 against account 1000, the bank account above.
  auto concil = q("INSERT INTO concil (concil_type, concil_reference, concil_fou_cli_emp, concil_nom, concil_date, "
                  "concil_montant, concil_tag, concil_account) VALUES (2, :r, :s, 'Generated', :d, :a, :f, 1000)");
  auto hdr = q("INSERT INTO cdorihdr (reference, supplier, date, comments) VALUES (:r, :s, :d, 'Generated')");
  // invoice_amount and invoice_payment both take :a, so each invoice is paid in full.
  auto det = q("INSERT INTO cdoridet (reference, supplier, date, header_seq, invoice, invoice_date, invoice_amount, "
               "invoice_payment) VALUES (:r, :s, :d, 0, :i, :id, :a, :a)");
  const Currency amount = Currency::FromCount(1000000);
  const QVariant zero = MoneyParam(db, Currency());
  // Writes a balanced entry: a header with the total, then a debit line on debitAccount and a
  // credit line on creditAccount, each zero on its other side.
  const auto entry = [&](int journal, const QString& ref, const QDate& date, Currency total, int debitAccount,
                         int creditAccount) {
    header->SetParam(QStringLiteral("j"), journal);
    header->SetParam(QStringLiteral("r"), ref);
    header->SetParam(QStringLiteral("d"), date);
    header->SetParam(QStringLiteral("a"), MoneyParam(db, total));
    header->ExecSql();
    for (const auto& [account, debit] : {std::pair{debitAccount, true}, std::pair{creditAccount, false}}) {
      line->SetParam(QStringLiteral("j"), journal);
      line->SetParam(QStringLiteral("r"), ref);
      line->SetParam(QStringLiteral("d"), date);
      line->SetParam(QStringLiteral("acc"), account);
      line->SetParam(QStringLiteral("dr"), debit ? MoneyParam(db, total) : zero);
      line->SetParam(QStringLiteral("cr"), debit ? zero : MoneyParam(db, total));
      line->ExecSql();
    }
  };
  // One payables row, due 30 days after its date.
  const auto capRow = [&](const QString& s, const QString& i, const QString& r, const QDate& d, const char* type,
                          Currency a) {
    cap->SetParam(QStringLiteral("s"), s);
    cap->SetParam(QStringLiteral("i"), i);
    cap->SetParam(QStringLiteral("r"), r);
    cap->SetParam(QStringLiteral("d"), d);
    cap->SetParam(QStringLiteral("t"), QLatin1String(type));
    cap->SetParam(QStringLiteral("due"), d.addDays(30));
    cap->SetParam(QStringLiteral("a"), MoneyParam(db, a));
    cap->ExecSql();
  };
  // Payments are dated the day after the invoices.
  const QDate paid = size.Date.addDays(1);
  for (int p = 0; p < size.Payments; ++p) {
    TAtomicWrite scope(db);
    const QString supplier = GeneratedPaymentSupplier(size, p);
    const QString ref = GeneratedPaymentReference(size, p);
    for (int k = 1; k <= size.Invoices; ++k) {
      const QString invoice = GeneratedPaymentInvoice(size, p, k);
      // Invoice row: type 1, no payment reference, the positive amount.
      capRow(supplier, invoice, QStringLiteral(""), size.Date, "1", amount);
      entry(3, invoice, size.Date, amount, kPurchasesAccount, kPayablesAccount);
      apori->SetParam(QStringLiteral("r"), invoice);
      apori->SetParam(QStringLiteral("s"), supplier);
      apori->SetParam(QStringLiteral("d"), size.Date);
      apori->ExecSql();
      // The same invoice's payment row: type 2, the payment reference, the amount negated.
      capRow(supplier, invoice, ref, paid, "2", Currency() - amount);
      det->SetParam(QStringLiteral("r"), ref);
      det->SetParam(QStringLiteral("s"), supplier);
      det->SetParam(QStringLiteral("d"), paid);
      det->SetParam(QStringLiteral("i"), invoice);
      det->SetParam(QStringLiteral("id"), size.Date);
      det->SetParam(QStringLiteral("a"), MoneyParam(db, amount));
      det->ExecSql();
    }
    // amount times Invoices; 0 when there are no invoices.
    const Currency total = Currency::FromCount(amount.Count() * size.Invoices);
    entry(4, ref, paid, total, kPayablesAccount, kBankAccount);
    concil->SetParam(QStringLiteral("r"), ref);
    concil->SetParam(QStringLiteral("s"), supplier);
    concil->SetParam(QStringLiteral("d"), paid);
    // The bank side records the negated total, untagged.
    concil->SetParam(QStringLiteral("a"), MoneyParam(db, Currency() - total));
    concil->SetParam(QStringLiteral("f"), false);
    concil->ExecSql();
    hdr->SetParam(QStringLiteral("r"), ref);
    hdr->SetParam(QStringLiteral("s"), supplier);
    hdr->SetParam(QStringLiteral("d"), paid);
    // The cdorihdr header follows its cdoridet rows.
    hdr->ExecSql();
    scope.Commit();
  }
}
