/*
 * Checks a payment entry and writes it to the books. ReadLines takes the distribution rows from
 * the work tables, Chart looks their accounts up in glm, and CheckLines refuses on the first rule
 * broken. Post runs the same check again, then reads the partner's open documents being paid.
 * Inside a TLockedWrite, prepare locks the partner row and the journal headers, and post writes
 * the journal, the bank rows, the document header, the payment rows and the document lines, then
 * moves the partner's balance. The three statements are built once and kept until the work table
 * or the number of places changes.
 */
#include "ledger/payment_posting.h"

#include <QDateTime>
#include <algorithm>

#include "ledger/cash_documents.h"
#include "ledger/entry_tables.h"
#include "runtime/books/ctrl.h"
#include "runtime/books/journal.h"
#include "runtime/db/db_error.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"
#include "runtime/link/linku.h"

namespace {

TField& F(Table& t, const QString& name) { return t.FieldByName(name); }
// The literal-name form of F, so field names written in the code need no QString.
TField& F(Table& t, const char* name) { return t.FieldByName(QLatin1String(name)); }

// Account 0 never matches, so unused zero slots of the five-account arrays never make an empty
// account count as control or bank. For example, with {1100,0,0,0,0}, account 0 gives false and
// 1100 gives true.
bool IsOneOf(const std::array<int, 5>& accounts, int account) {
  return account != 0 && std::find(accounts.begin(), accounts.end(), account) != accounts.end();
}

// Only a line that has an account and an amount reaches the journal, the bank rows and the control
// totals; blank or zero-account lines are skipped.
bool Posted(const TPaymentLine& line) { return !line.Blank && line.Account != 0 && line.HasAmount(); }

// Returns a table left in edit or insert to browse, dropping the unposted row; inactive tables are
// left alone.
void CancelIfEditing(Table& t) {
  if (t.Active() && (t.State() == dsEdit || t.State() == dsInsert)) t.Cancel();
}

}  // namespace

// One row of the work table whose payment is not zero. Amount is the document's amount, with null
// read as 0, and Payment is what this entry pays on it.
struct TPaymentPosting::TOpenPayment {
  QString Party, Invoice;
  QDate Date, DueDate;
  Currency Amount, Payment;
  QVariantList Extras;  // the profile's PaymentRowFields
};

// The message carries the refusal number and line; Check keeps the whole result for whoever
// catches it.
EPaymentRefused::EPaymentRefused(TPaymentCheck check)
    : Exception(QStringLiteral("The payment was refused (check %1, line %2); nothing was posted.")
                    .arg(static_cast<int>(check.Refusal))
                    .arg(check.Line)),
      Check(check) {}

EPaymentRefused::~EPaymentRefused() = default;

TPaymentPosting::TPaymentPosting(Database& db, const TPaymentProfile& profile)
    : db_(db),
      profile_(profile),
      ctrl_(db, QStringLiteral("ctrl")),
      party_(db, profile.Ledger.PartyTable),
      trx_(db, profile.Ledger.TrxTable),
      concil_(db, QStringLiteral("concil")),
      header_(db, profile.HeaderTable),
      lines_(db, profile.LineTable),
      tjlh_(db, QStringLiteral("tjlh")),
      tjld_(db, QStringLiteral("tjld")) {
  // All eight tables stay open for the life of the object.
  for (Table* t : {&ctrl_, &party_, &trx_, &concil_, &header_, &lines_, &tjlh_, &tjld_}) t->Open();
  // The control and bank accounts as the screen takes them, once.
  ctrl_.First();
  control_ = ControlAccounts(ctrl_, profile_.Ledger);
  bank_ = BankAccountSlots(ctrl_);
  // The reference goes to the payment rows (and as the invoice of the
  // remainder), the bank rows, the cash document and the journal: one that
  // some of them would cut is refused, so that every table stores it whole.
  const TLedgerProfile& l = profile_.Ledger;
  // For example, if the journal reference holds 15 characters and every other field holds more,
  // referenceWidth_ is 15, and CheckLines refuses a 16-character reference with ReferenceTooLong.
  QList<int> widths{F(trx_, l.TrxRef).Size(), F(trx_, l.TrxInvoice).Size(), F(concil_, "Concil_reference").Size(),
                    F(header_, "Reference").Size(), F(lines_, "Reference").Size(), F(tjlh_, "Tjlh_reference").Size()};
  referenceWidth_ = *std::min_element(widths.begin(), widths.end());
}

TPaymentPosting::~TPaymentPosting() = default;

// One TPaymentLine per distribution row, in table order. A null account marks the line Blank; its
// account is still read with AsInteger.
QList<TPaymentLine> TPaymentPosting::ReadLines(TPaymentWork& work) {
  Table& t = work.Distribution();
  QList<TPaymentLine> lines;
  for (t.First(); !t.Eof(); t.Next()) {
    TField& account = F(t, "Tmp_account");
    lines.append({account.AsInteger(), account.IsNull(), F(t, "Tmp_desc").AsString(), F(t, "Tmp_debit").AsCurrency(),
                  F(t, "Tmp_credit").AsCurrency()});
  }
  return lines;
}

// Reads the paid rows ordered by invoice and sequence. Money goes through the dialect's MoneyCount
// and back through Currency::FromCount, and the profile's extra fields come back as x0, x1 and so
// on, in profile order.
QList<TPaymentPosting::TOpenPayment> TPaymentPosting::ReadPayments(TPaymentWork& work) {
  // Prepared once per work table: each posting runs it again.
  if (!payments_ || paymentsTable_ != work.OpenDocumentsName()) {
    const TSqlDialect& d = db_.Dialect();
    QString extras;
    for (int k = 0; k < profile_.PaymentRowFields.size(); ++k)
      extras += QStringLiteral(", %1 AS x%2").arg(TSqlDialect::QuoteName(profile_.PaymentRowFields[k].second)).arg(k);
    paymentsTable_ = work.OpenDocumentsName();
    payments_ = std::make_unique<Query>(
        db_, QStringLiteral("SELECT car_client AS p, car_invoice AS i, car_date AS d, car_du_date AS u, %1 AS a, %2 AS y%3 "
                            "FROM %4 WHERE car_payment <> 0 ORDER BY car_invoice, car_seq")
                 .arg(d.MoneyCount(QStringLiteral("COALESCE(car_amount, 0)")), d.MoneyCount(QStringLiteral("car_payment")),
                      extras, TSqlDialect::QuoteName(TableKey(paymentsTable_))));
  }
  Query& q = *payments_;
  q.Open();
  QList<TOpenPayment> payments;
  for (; !q.Eof(); q.Next()) {
    TOpenPayment p{q.AsString(QStringLiteral("p")),
                   q.AsString(QStringLiteral("i")),
                   q.AsDate(QStringLiteral("d")),
                   q.AsDate(QStringLiteral("u")),
                   Currency::FromCount(q.AsMoneyCount(QStringLiteral("a"))),
                   Currency::FromCount(q.AsMoneyCount(QStringLiteral("y"))),
                   {}};
    for (int k = 0; k < profile_.PaymentRowFields.size(); ++k) p.Extras << q.Value(QStringLiteral("x%1").arg(k));
    payments.append(p);
  }
  q.Close();
  return payments;
}

// Compares the amount the screen showed for each paid document with the sum of the partner's
// transaction amounts now stored for that invoice. It returns the first invoice, in invoice order,
// that differs, or an empty string. For example, if the screen showed 100 but another payment of
// 40 since left 60, that invoice is returned.
QString TPaymentPosting::ChangedDocument(TPaymentWork& work, const QString& party) {
  if (!changed_ || changedTable_ != work.OpenDocumentsName()) {
    const TLedgerProfile& l = profile_.Ledger;
    const TSqlDialect& d = db_.Dialect();
    const QString q = TSqlDialect::QuoteName(TableKey(l.TrxTable));
    changedTable_ = work.OpenDocumentsName();
    changed_ = std::make_unique<Query>(
        db_, QStringLiteral("SELECT w.car_invoice AS i, %1 AS a, %2 AS n FROM %3 w WHERE w.car_payment <> 0 ORDER BY w.car_invoice")
                 .arg(d.MoneyCount(QStringLiteral("COALESCE(w.car_amount, 0)")),
                      d.MoneyCount(QStringLiteral("COALESCE((SELECT SUM(t.%1) FROM %2 t WHERE t.%3 = :party AND t.%4 = w.car_invoice), 0)")
                                       .arg(TSqlDialect::QuoteName(l.TrxAmount), q, TSqlDialect::QuoteName(l.TrxParty),
                                            TSqlDialect::QuoteName(l.TrxInvoice))),
                      TSqlDialect::QuoteName(TableKey(changedTable_))));
  }
  Query& q = *changed_;
  q.SetParam(QStringLiteral("party"), party);
  q.Open();
  QString changed;
  for (; !q.Eof() && changed.isEmpty(); q.Next())
    if (q.AsMoneyCount(QStringLiteral("a")) != q.AsMoneyCount(QStringLiteral("n"))) changed = q.AsString(QStringLiteral("i"));
  q.Close();
  return changed;
}

// Maps each account typed on the distribution lines to its glm currency, looking each distinct
// account up once. Accounts not in glm are absent from the result, which is how CheckLines finds
// them missing.
QHash<int, int> TPaymentPosting::Chart(const QList<TPaymentLine>& lines) {
  QList<int> wanted;
  for (const TPaymentLine& line : lines)
    if (!line.Blank && !wanted.contains(line.Account)) wanted.append(line.Account);
  QHash<int, int> chart;
  if (wanted.isEmpty()) return chart;
  // One statement prepared once for the accounts of up to 20 lines (the
  // unused places repeat the first account).
  const int places = std::max(static_cast<int>(wanted.size()), kDistributionLines);
  if (!chart_ || chartPlaces_ != places) {
    QStringList marks;
    for (int i = 0; i < places; ++i) marks << QStringLiteral(":a%1").arg(i);
    chartPlaces_ = places;
    chart_ = std::make_unique<Query>(
        db_, QStringLiteral("SELECT glm_account AS a, glm_currency AS c FROM glm WHERE glm_account IN (%1)")
                 .arg(marks.join(QLatin1Char(','))));
  }
  Query& q = *chart_;
  for (int i = 0; i < places; ++i) q.SetParam(QStringLiteral("a%1").arg(i), wanted.value(i, wanted[0]));
  q.Open();
  for (; !q.Eof(); q.Next())
    chart.insert(static_cast<int>(q.AsInteger(QStringLiteral("a"))), static_cast<int>(q.AsInteger(QStringLiteral("c"))));
  q.Close();
  return chart;
}

// The screen's check, honouring whether the user has already accepted a partnerless entry without
// a comment.
TPaymentCheck TPaymentPosting::Check(const TPaymentDocument& doc, TPaymentWork& work, bool commentConfirmed) {
  const QList<TPaymentLine> lines = ReadLines(work);
  return CheckLines(doc, lines, commentConfirmed, Chart(lines));
}

TPaymentCheck TPaymentPosting::CheckLines(const TPaymentDocument& doc, const QList<TPaymentLine>& lines,
                                          bool commentConfirmed, const QHash<int, int>& chart) {
  using R = TPaymentRefusal;
  if (doc.Reference.trimmed().isEmpty()) return {R::ReferenceRequired};
  if (doc.Reference.size() > referenceWidth_) return {R::ReferenceTooLong, 0, QString::number(referenceWidth_)};
  if (doc.PartyCode.isEmpty() && doc.Comment.trimmed().isEmpty() && !commentConfirmed) return {R::NoPartyWithoutComment};
  Currency debit, credit;
  for (int k = 0; k < lines.size(); ++k) {
    const TPaymentLine& line = lines[k];
    debit += line.Debit;
    credit += line.Credit;
    // An account typed is in the chart (0 is not); a line with an amount,
    // of either sign, has one: the journal takes only lines with an
    // account, and must take every amount of the totals.
    if (!line.Blank && !chart.contains(line.Account)) return {R::AccountMissing, k + 1};
    if (line.HasAmount() && (line.Blank || line.Account == 0)) return {R::AccountMissing, k + 1};
  }
  // The totals are compared only after every line has passed, so a missing account on any line is
  // reported before a difference in totals.
  if (debit != credit) return {R::TotalsDiffer};
  // A posted line on a control account needs a partner, whose rows that account moves.
  if (doc.PartyCode.isEmpty())
    for (int k = 0; k < lines.size(); ++k)
      if (Posted(lines[k]) && IsOneOf(control_, lines[k].Account)) return {R::ControlAccountWithoutParty, k + 1};
  if (!doc.Date.isValid()) return {R::InvalidDate};
  return {};
}

// The journal follows the partner's currency. Without a partner, it follows the glm currency of
// the first non-blank bank line, using 0 when there is no such line or its account is not in the
// chart.
int TPaymentPosting::JournalOf(const TPaymentDocument& doc, int partyCurrency, const QList<TPaymentLine>& lines,
                               const QHash<int, int>& chart, const std::array<int, 5>& bank) const {
  if (!doc.PartyCode.isEmpty()) return JournalNumber(profile_.Journal, partyCurrency);
  // Not tied to a partner: the currency of the first line on a bank account.
  for (const TPaymentLine& line : lines)
    if (!line.Blank && IsOneOf(bank, line.Account)) return JournalNumber(profile_.Journal, chart.value(line.Account, 0));
  return JournalNumber(profile_.Journal, 0);
}

// Fills the new row that trx_ is on, zeroed first, so fields the profile does not set start empty.
void TPaymentPosting::FillPaymentRow(const TPaymentDocument& doc, const QString& party, const QString& invoice,
                                     const QDate& due, const QString& type, Currency amount, const QDateTime& now) {
  const TLedgerProfile& l = profile_.Ledger;
  ZeroNewRow(trx_);
  F(trx_, l.TrxParty).SetAsString(party);
  F(trx_, l.TrxInvoice).SetAsString(invoice);
  F(trx_, l.TrxRef).SetAsString(doc.Reference);
  F(trx_, l.TrxDate).SetAsDate(doc.Date);
  F(trx_, l.TrxType).SetAsString(type);
  F(trx_, l.TrxDueDate).SetAsDate(due);
  F(trx_, l.TrxAmount).SetAsCurrency(amount);
  F(trx_, l.TrxMemo).SetAsString(doc.Comment);
  F(trx_, l.TrxUser).SetAsString(LinkSection.UserName);
  F(trx_, l.TrxStamp).SetAsDateTime(now);
}

// Throws EPaymentRefused on any refusal. Other errors pass through after the open edits are
// cancelled.
void TPaymentPosting::Post(const TPaymentDocument& doc, TPaymentWork& work, TRetryWait& wait) {
  const TLedgerProfile& l = profile_.Ledger;
  const QList<TPaymentLine> lines = ReadLines(work);
  const QHash<int, int> chart = Chart(lines);
  // The check runs again with the comment taken as confirmed, so only the other rules can refuse
  // here.
  const TPaymentCheck check = CheckLines(doc, lines, true, chart);
  if (!check.Ok()) throw EPaymentRefused(check);
  const bool toParty = !doc.PartyCode.isEmpty();
  const QList<TOpenPayment> payments = toParty ? ReadPayments(work) : QList<TOpenPayment>();
  // Every paid document must belong to the entry's partner.
  for (const TOpenPayment& p : payments)
    if (p.Party != doc.PartyCode) throw EPaymentRefused({TPaymentRefusal::OtherPartysDocument, 0, p.Invoice});
  const std::array<int, 5>& control = control_;
  const std::array<int, 5>& bank = bank_;
  const QDateTime now = QDateTime::currentDateTime();
  // Built twice: in prepare with no memo, only to find the journal headers, and in post with the
  // memo. journalHook_ may change the list both times.
  const auto journalLines = [&](int journal, const QString& memo) {
    QList<TJournalLine> out;
    for (const TPaymentLine& line : lines)
      if (Posted(line))
        out.append({doc.Period, journal, doc.Reference, doc.Date, memo, line.Account, line.Description, line.Debit, line.Credit});
    if (journalHook_) journalHook_(out);
    return out;
  };
  TLockedWrite write(db_, wait);
  // Before the write: the partner's row, and the journal headers that
  // exist already (their journal from the partner's currency as read now).
  // Headers found missing are not looked for again when the write starts
  // again after a wait.
  QList<QVariantList> absentHeaders;
  // Runs before the write: an unknown partner code is refused before anything is locked or
  // written.
  const auto prepare = [&] {
    int currency = 0;
    if (toParty) {
      if (!party_.FindKey({doc.PartyCode})) throw EPaymentRefused({TPaymentRefusal::UnknownParty});
      write.Lock(party_);
      currency = F(party_, l.PartyCurrency).AsInteger();
    }
    LockJournalHeaders(write, tjlh_, journalLines(JournalOf(doc, currency, lines, chart, bank), QString()), &absentHeaders);
  };
  // May run more than once when the write starts again after a wait. Everything it reads is
  // therefore read inside it, and it edits again the partner row that prepare locked.
  const auto post = [&] {
    // A write started again after a wait begins with no row half entered.
    for (Table* t : {&trx_, &concil_, &header_, &lines_}) CancelIfEditing(*t);
    TPaymentRun run{doc, control, bank, doc.Flags, {}, {}, {}, {}};
    int currency = 0;
    QString name, memo = doc.Comment;
    if (toParty) {
      party_.Edit();  // re-reads the row locked before the write
      // Under the partner's lock, before anything is written: the open
      // documents paid are as the screen read them.
      const QString changed = ChangedDocument(work, doc.PartyCode);
      if (!changed.isEmpty()) throw EPaymentRefused({TPaymentRefusal::PaidMeanwhile, 0, changed});
      currency = F(party_, l.PartyCurrency).AsInteger();
      name = F(party_, l.PartyName).AsString();
      // The partner's name alone, or the name, a carriage return and then the comment.
      memo = doc.Comment.isEmpty() ? name : name + QLatin1Char('\r') + doc.Comment;
    }
    PostJournalLines(write, tjlh_, tjld_, journalLines(JournalOf(doc, currency, lines, chart, bank), memo), &absentHeaders);
    for (const TPaymentLine& line : lines) {
      if (!Posted(line)) continue;
      // A bank line also gets a reconciliation row holding the signed amount debit − credit. For
      // example, a debit of 50 gives 50, and a credit of 50 gives −50.
      if (IsOneOf(bank, line.Account)) {
        concil_.Append();
        ZeroNewRow(concil_);
        F(concil_, "Concil_account").SetAsInteger(line.Account);
        F(concil_, "Concil_type").SetAsInteger(profile_.ConcilType);
        F(concil_, "Concil_reference").SetAsString(doc.Reference);
        F(concil_, "Concil_fou_cli_emp").SetAsString(doc.PartyCode);
        F(concil_, "Concil_nom").SetAsString(toParty ? name : doc.Comment);
        F(concil_, "Concil_date").SetAsDate(doc.Date);
        F(concil_, "Concil_montant").SetAsCurrency(line.Debit - line.Credit);
        concil_.Post();
      }
      if (IsOneOf(control, line.Account)) {
        run.ControlDebit += line.Debit;
        run.ControlCredit += line.Credit;
      }
      if (profile_.AfterLine) profile_.AfterLine(line, run);
    }
    header_.Append();
    ZeroNewRow(header_);
    F(header_, "Reference").SetAsString(doc.Reference);
    F(header_, profile_.DocumentParty).SetAsString(doc.PartyCode);
    F(header_, "Date").SetAsDate(doc.Date);
    F(header_, profile_.NoPartyFlag).SetAsBoolean(!toParty);
    for (auto it = doc.Flags.cbegin(); it != doc.Flags.cend(); ++it) F(header_, it.key()).SetAsBoolean(it.value());
    F(header_, "Comments").SetAsString(doc.Comment);
    // Slot k is 1-based and is set for every line, blank ones included, so the header keeps the
    // grid's layout.
    for (int k = 1; k <= lines.size(); ++k) {
      const TPaymentLine& line = lines[k - 1];
      SetDocumentSlot(header_, k, line.Account, line.Debit, line.Credit);
    }
    F(header_, "Stamp").SetAsDateTime(now);
    F(header_, "User").SetAsString(LinkSection.UserName);
    header_.Post();
    // Read after Post; the document lines below link to the header through it.
    const int headerSeq = F(header_, "Seq").AsInteger();
    if (stepHook_) stepHook_(TPaymentStep::HeaderPosted);
    // A payment with no partner ends with the header: it has no payment rows, document lines or
    // balance.
    if (!toParty) return;
    // The payment rows, then the document's lines for payments above 0,
    // each set in one statement.
    Currency written;  // the sum of the payment rows' amounts
    QList<const TOpenPayment*> paid;
    // Each payment row stores −Payment, so written is the sum of those stored amounts. Only
    // payments above 0 get a document line.
    for (const TOpenPayment& p : payments) {
      written += -p.Payment;
      run.Rows.append({p.Invoice, p.Date, p.Payment});
      if (p.Payment > Currency()) paid.append(&p);
    }
    // The partner's rows move by the net of the control lines, as the
    // journal does: what the payment rows leave is the remainder.
    const Currency d = run.ControlDebit, c = run.ControlCredit;
    // For example, with Sign > 0, a control debit of 0 and a credit of 300, Net is −300. With
    // payments of 100 and 150, written is −250, so the remainder is −50; as only the credit side
    // moved, its type is CreditRemainderType.
    run.Net = l.Sign > 0 ? d - c : c - d;
    const Currency remainder = run.Net - written;
    QString remainderType;
    if (remainder != Currency()) {
      if (d != Currency() && c == Currency()) remainderType = profile_.DebitRemainderType;
      else if (c != Currency() && d == Currency()) remainderType = profile_.CreditRemainderType;
      else remainderType = remainder > Currency() ? QStringLiteral("4") : QStringLiteral("5");
    }
    // One row per payment, plus one for the remainder when it is not zero.
    const int rows = static_cast<int>(payments.size()) + (remainderType.isEmpty() ? 0 : 1);
    // A payment row whose key exists: the reference was used for the
    // invoice and date already (the write is abandoned with it).
    try {
      trx_.AppendRecords(rows, [&](int i) {
        // The index just past the payments is the remainder row. It is written last, under the
        // reference as its invoice and the entry's date as its due date.
        if (i == static_cast<int>(payments.size())) {
          FillPaymentRow(doc, doc.PartyCode, doc.Reference, doc.Date, remainderType, remainder, now);
          return;
        }
        const TOpenPayment& p = payments[i];
        // Payment rows take type "2", and the invoice's due date only when the profile asks for
        // it.
        FillPaymentRow(doc, p.Party, p.Invoice, profile_.DueDateFromInvoice ? p.DueDate : doc.Date, QStringLiteral("2"),
                       -p.Payment, now);
        for (int k = 0; k < profile_.PaymentRowFields.size(); ++k)
          F(trx_, profile_.PaymentRowFields[k].first).SetValue(p.Extras.value(k));
      });
    } catch (const EDBEngineError& e) {
      // Any other database error passes on unchanged.
      if (e.LastCode() != kDbKeyViolation) throw;
      throw EPaymentRefused({TPaymentRefusal::ReferenceUsed, 0, doc.Reference});
    }
    lines_.AppendRecords(static_cast<int>(paid.size()), [&](int i) {
      const TOpenPayment& p = *paid[i];
      ZeroNewRow(lines_);
      F(lines_, "Reference").SetAsString(doc.Reference);
      F(lines_, profile_.DocumentParty).SetAsString(doc.PartyCode);
      F(lines_, "Date").SetAsDate(doc.Date);
      F(lines_, "Header_seq").SetAsInteger(headerSeq);
      F(lines_, "Invoice").SetAsString(p.Invoice);
      F(lines_, "Invoice_date").SetAsDate(p.Date);
      F(lines_, "Invoice_due_date").SetAsDate(p.DueDate);
      F(lines_, "Invoice_amount").SetAsCurrency(p.Amount);
      F(lines_, "Invoice_payment").SetAsCurrency(p.Payment);
    });
    TField& balance = F(party_, l.PartyBalance);
    // The balance moves by the same net as the control lines, whatever part of it went to the
    // remainder row.
    balance.SetAsCurrency(balance.AsCurrency() + run.Net);
    F(party_, profile_.PartyLastPayment).SetAsDate(doc.Date);
    if (profile_.BeforePartyPost) profile_.BeforePartyPost(party_, run);
    party_.Post();
  };
  // On any failure, including a refusal thrown inside the write, each table's pending edit is
  // cancelled so that none is left in edit or insert.
  try {
    write.Run(prepare, post);
  } catch (...) {
    for (Table* t : {&party_, &trx_, &concil_, &header_, &lines_, &tjlh_, &tjld_}) CancelIfEditing(*t);
    throw;
  }
}
