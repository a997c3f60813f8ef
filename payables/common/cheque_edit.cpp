/*
 * Edits cheques, each a header row with its lines, under a policy that picks the tables, whether
 * cheques carry a supplier and which refusal numbers the line checks give. Lines are edited in a
 * per-session memory table: loading a cheque copies its stored lines in, and storing it deletes
 * the stored lines and copies the memory rows back, together with the header, in one atomic write.
 * The header and line data sources call the editor's event methods, which check, recompute the
 * amount, its words and the distribution, and refuse by throwing. Public operations go through
 * Run, which turns a refusal into a returned outcome. With suppliers, invoices are checked against
 * the payables file and a picker table lists the supplier's open ones.
 */
#include "payables/common/cheque_edit.h"

#include <QDateTime>
#include <QScopeGuard>
#include <algorithm>

#include "ledger/payment_work.h"
#include "payables/common/cheque_tables.h"
#include "payables/common/payables_profile.h"
#include "runtime/books/ctrl.h"
#include "runtime/db/db_error.h"
#include "runtime/db/dialect.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"
#include "runtime/settings/regional.h"

namespace {

const QString kSeq = QStringLiteral("Apchqh_seq");
const QString kSupplier = QStringLiteral("Apchqh_fou");
const QString kAmount = QStringLiteral("Apchqh_Montant");
const QString kLineSeq = QStringLiteral("Apchqd_seq");
const QString kLineKey = QStringLiteral("Apchqd_inc");
const QString kInvoice = QStringLiteral("Apchqd_invoice");
const QString kLineAmount = QStringLiteral("Apchqd_montant");
const QString kDiscount = QStringLiteral("Apchqd_esc");
const QString kPayment = QStringLiteral("Apchqd_payment");

// Slot k of the distribution is the pair Apchqh_accnt<k>/Apchqh_dist<k>. Slot 1 takes the payables
// account, slot 2 the bank, slot 3 the discount, and with no supplier slot 4 takes the line
// amounts.
QString Account(int k) { return QStringLiteral("Apchqh_accnt%1").arg(k); }
QString Dist(int k) { return QStringLiteral("Apchqh_dist%1").arg(k); }
QString Q(const QString& name) { return TSqlDialect::QuoteName(name); }
// A table counts as being edited in both the edit and the insert state; many checks below treat
// the two alike.
bool InEdit(const Table& t) { return t.State() == dsEdit || t.State() == dsInsert; }

// A store refused because the cheque is no longer in the list.
struct TChequeGone {};

}  // namespace

TChequeEditPolicy PendingChequePolicy() { return {}; }

// Recurring cheques use their own tables and carry no supplier, so the refusals that only supplier
// checks raise get -1. Negative line values are replaced and reported under their own number, and
// the words follow the bank entry's currency.
TChequeEditPolicy RecurringChequePolicy() {
  TChequeEditPolicy p;
  p.HeaderTable = QStringLiteral("recchqh");
  p.LineTable = QStringLiteral("recchqd");
  p.Supplier = false;
  p.RefuseNegative = true;
  p.Words = TChequeWordsCopy::Recurring;
  p.Lines.NotSupplierInvoice = p.Lines.InvoiceOnCheque = p.Lines.UnknownSupplier = p.Lines.Overpaid = -1;
  p.Lines.Negative = 13;
  return p;
}

// Memory table names carry the session number so that two sessions on one database each get their
// own. The constructor must finish wiring the data source events before it attaches the data sets.
TChequeEditor::TChequeEditor(Database& db, TChequeEditPolicy policy, int sessionNo, TChequeEditSources sources,
                             int language, TDataSource::TEditWait wait)
    : db_(db),
      policy_(std::move(policy)),
      sources_(sources),
      language_(language),
      wait_(std::move(wait)),
      linesName_(QStringLiteral("apchqdtmp%1").arg(sessionNo)),
      pickerName_(QStringLiteral("car_temp%1").arg(sessionNo)),
      header_(db, policy_.HeaderTable),
      last_(db, policy_.HeaderTable),
      stored_(db, policy_.LineTable),
      lines_(db),
      scan_(db),
      picker_(db),
      sup_(db, QStringLiteral("sup")),
      cap_(db, QStringLiteral("cap")),
      ctrl_(db, QStringLiteral("ctrl")),
      glm_(db, QStringLiteral("glm")) {
  // The run's own tables: nothing stored under these names is touched.
  // No primary key: rows keep the order they were added in, and adding
  // one checks no key against the others.
  db_.CreateMemoryTable(TTableDef{linesName_, ChequeLineFields(), {}, {}});
  // lines_ is the cursor the user edits; scan_ runs over the same rows for totals and for storing,
  // so summing never moves the user's current line.
  lines_.SetTableName(linesName_);
  scan_.SetTableName(linesName_);
  for (Table* t : {&header_, &last_, &lines_, &scan_, &ctrl_, &glm_}) t->Open();
  // The picker table copies the open-documents layout without its primary key, so rows keep the
  // order they are appended in, and it is sorted through the Invoice index.
  if (policy_.Supplier) {
    TTableDef docs = OpenDocumentsTableDef();
    docs.Name = pickerName_;
    docs.PrimaryKey.clear();
    db_.CreateMemoryTable(docs);
    picker_.SetTableName(pickerName_);
    for (Table* t : {&picker_, &sup_, &cap_}) t->Open();
    picker_.SetIndexName(QStringLiteral("Invoice"));
  } else {
    SelectCurrency(-1);
  }
  stored_.Open();
  stored_.SetIndexName(QStringLiteral("BySeq"));
  // The control row must be current before the bank list, the bank slots and the payables accounts
  // are read from it.
  ctrl_.First();
  banks_ = BankAccounts(ctrl_, glm_);
  bankSlots_ = BankAccountSlots(ctrl_);
  // apAccounts_ is indexed by currency: slot 0 holds Ctrl_ap_accnt for currency 0, and slots 1 to
  // 4 hold Ctrl_ap_curr2 to Ctrl_ap_curr5.
  apAccounts_[0] = ctrl_.FieldByName(QStringLiteral("Ctrl_ap_accnt")).AsInteger();
  for (int k = 2; k <= 5; ++k)
    apAccounts_[static_cast<size_t>(k - 1)] = ctrl_.FieldByName(QStringLiteral("Ctrl_ap_curr%1").arg(k)).AsInteger();

  TDataSetEvents& h = sources_.Header.Events();
  h.BeforeInsert = [this] { BeforeInsert(); };
  h.OnNewRecord = [this] { OnNewRecord(); };
  h.AfterInsert = [this] { AfterInsert(); };
  h.BeforeEdit = [this] { BeforeEdit(); };
  h.BeforePost = [this] { BeforePost(); };
  h.WritePost = [this] { WritePost(); };
  h.AfterPost = [this] { AfterPost(); };
  h.AfterCancel = [this] { AfterCancel(); };
  h.WriteDelete = [this] { WriteDelete(); };
  h.AfterScroll = [this] { AfterScroll(); };
  sources_.Header.SetEditWait([this] { return Wait(); });
  // A change of the supplier field sets the payables account. SetSupplier only writes the field
  // when it differs, so this handler does not fire itself again.
  sources_.Header.Binding(kSupplier)->OnChange = [this](TField&) { SetSupplier(header_.FieldByName(kSupplier).AsString()); };
  TDataSetEvents& l = sources_.Lines.Events();
  l.OnNewRecord = [this] { LineNewRecord(); };
  l.BeforePost = [this] { LineBeforePost(); };
  l.AfterPost = [this] { LineAfterPost(); };
  l.BeforeDelete = [this] { LineBeforeDelete(); };
  l.AfterDelete = [this] { LineAfterDelete(); };
  l.AfterCancel = [this] {
    if (Editing()) Recompute();
  };
  l.AfterScroll = [this] { LineAfterScroll(); };
  // The amount and the discount share one validator, which keeps the line's payment and the cheque
  // total up to date.
  for (const QString& field : {kLineAmount, kDiscount})
    sources_.Lines.Binding(field)->OnValidate = [this](TField& f) { ValidateLineValue(f); };

  sources_.Header.SetDataSet(&header_);
  sources_.Lines.SetDataSet(&lines_);
  header_.First();
  sources_.Header.DataChanged(TDataChange::Scroll);
}

// Handlers are detached before the memory tables go, so no event can reach an editor that is being
// destroyed.
TChequeEditor::~TChequeEditor() {
  for (TDataSource* s : {&sources_.Header, &sources_.Lines}) {
    s->Events() = TDataSetEvents{};
    s->SetEditWait({});
    s->SetDataSet(nullptr);
  }
  try {
    db_.DropTable(linesName_);
    if (policy_.Supplier) db_.DropTable(pickerName_);
  } catch (...) {
    // They go with the database anyway.
  }
}

// ---------------------------------------------------------------- plumbing

std::unique_ptr<TRetryWait> TChequeEditor::Wait() const { return wait_(); }

void TChequeEditor::Present(const TChequeOutcome& outcome) {
  if (show_) show_(outcome);
}

// Must only run inside the operation of Run, or inside an event that the operation triggers; Run
// alone catches EAbandon, and it then returns refusal_.
void TChequeEditor::Refuse(const TChequeOutcome& outcome) {
  refusal_ = outcome;
  Present(outcome);
  throw EAbandon();
}

// Only EAbandon is caught. Any other exception, including a database error, reaches the caller.
TChequeOutcome TChequeEditor::Run(const std::function<void()>& operation) {
  refusal_.reset();
  try {
    operation();
  } catch (const EAbandon&) {
    // An abandon without a recorded refusal comes out as a refusal numbered -1.
    TChequeOutcome refused = refusal_.value_or(TChequeOutcome::Refusal(-1));
    refusal_.reset();
    return refused;
  }
  // A value refused and replaced (a negative line amount) is said without
  // abandoning the operation.
  TChequeOutcome done = refusal_.value_or(TChequeOutcome::Done());
  refusal_.reset();
  return done;
}

bool TChequeEditor::Editing() const { return InEdit(header_); }

// A cheque has a supplier only when the policy allows suppliers, a record exists or is being
// inserted, and its code is not empty.
bool TChequeEditor::HasSupplier() {
  return policy_.Supplier && header_.Active() && (Editing() || !header_.IsEmpty()) &&
         !header_.FieldByName(kSupplier).AsString().isEmpty();
}

bool TChequeEditor::HasLines() { return !lines_.IsEmpty() || lines_.State() == dsEdit; }

Currency TChequeEditor::Money(const QString& field) { return header_.FieldByName(field).AsCurrency(); }

void TChequeEditor::SetMoney(const QString& field, Currency value) { header_.FieldByName(field).SetAsCurrency(value); }

// ---------------------------------------------------------------- moves

TChequeOutcome TChequeEditor::First() {
  return Run([&] { sources_.Header.First(); });
}
TChequeOutcome TChequeEditor::Prior() {
  return Run([&] { sources_.Header.Prior(); });
}
TChequeOutcome TChequeEditor::Next() {
  return Run([&] { sources_.Header.Next(); });
}
TChequeOutcome TChequeEditor::Last() {
  return Run([&] { sources_.Header.Last(); });
}
TChequeOutcome TChequeEditor::Insert() {
  return Run([&] { sources_.Header.Insert(); });
}

// A cheque deleted by another station gives the policy's Gone refusal; any other engine error goes
// on.
TChequeOutcome TChequeEditor::Edit() {
  return Run([&] {
    try {
      sources_.Header.Edit();
    } catch (const EDBEngineError& e) {
      if (e.LastCode() != kDbRecordDeleted) throw;
      Refuse(TChequeOutcome::Refusal(policy_.Lines.Gone));
    }
  });
}

TChequeOutcome TChequeEditor::Store() {
  TChequeOutcome o = Run([&] { sources_.Header.Post(); });
  if (!o.Refused) o.Page = TChequePage::General;
  return o;
}

TChequeOutcome TChequeEditor::Cancel() {
  return Run([&] { sources_.Header.Cancel(); });
}

TChequeOutcome TChequeEditor::Delete() {
  return Run([&] {
    if (!header_.IsEmpty()) sources_.Header.Delete();
  });
}

// ---------------------------------------------------------------- header events

// The number under which the cheque is stored; -1 for a new one (another
// station's cheque may hold the number it will take).
int TChequeEditor::StoredNumber() {
  // OpenAmounts and FillPicker use this number as :seq to leave out the cheque's own stored lines.
  // With -1 no stored cheque is left out.
  return header_.State() == dsInsert ? -1 : header_.FieldByName(kSeq).AsInteger();
}

// The refresh brings in cheques stored by other stations. An empty table gives 1; a last cheque
// numbered 41 gives 42.
int TChequeEditor::NextNumber() {
  last_.Refresh();
  last_.Last();
  return last_.Eof() && last_.Bof() ? 1 : last_.FieldByName(kSeq).AsInteger() + 1;
}

// The currency string is saved so that AfterCancel can restore it, whatever the currency selection
// does while the cheque is edited.
void TChequeEditor::BeforeInsert() {
  savedCurrency_ = FormatSettings().CurrencyString;
  lastNumber_ = NextNumber() - 1;
}

// Every money and long field starts at 0. The accounts then come from the first bank entry and the
// control record: slot 3 from Ctrl_ap_disb_accnt2, and slots 4 to 9 from Ctrl_ap_disb_accnt3 to 8.
void TChequeEditor::OnNewRecord() {
  for (int i = 0; i < header_.FieldCount(); ++i) {
    TField& f = header_.Fields(i);
    if (f.DataType() == TFieldType::Money || f.DataType() == TFieldType::Long) f.SetAsInteger(0);
  }
  header_.FieldByName(kSeq).SetAsInteger(lastNumber_ + 1);
  if (!banks_.isEmpty()) header_.FieldByName(Account(2)).SetAsInteger(banks_.first().Account);
  header_.FieldByName(Account(3)).SetAsInteger(ctrl_.FieldByName(QStringLiteral("Ctrl_ap_disb_accnt2")).AsInteger());
  for (int k = 4; k <= 9; ++k)
    header_.FieldByName(Account(k))
        .SetAsInteger(ctrl_.FieldByName(QStringLiteral("Ctrl_ap_disb_accnt%1").arg(k - 1)).AsInteger());
  // With an empty bank list no bank is selected (-1), and UpdateWords then passes a null bank.
  bankIndex_ = banks_.isEmpty() ? -1 : 0;
  invoices_.clear();
}

// Any lines left from the previous cheque are cleared, so the new cheque starts with none.
void TChequeEditor::AfterInsert() {
  header_.FieldByName(QStringLiteral("Apchqh_date_imp")).SetAsDate(QDate::currentDate());
  sources_.Header.DataChanged(TDataChange::Record);  // the date shows at once
  EmptyLines();
  linesChanged_ = false;
  distributionShown_ = false;
}

void TChequeEditor::BeforeEdit() {
  savedCurrency_ = FormatSettings().CurrencyString;
  distributionShown_ = false;
}

void TChequeEditor::AfterScroll() {
  linesChanged_ = false;
  if (header_.IsEmpty()) {
    EmptyLines();
    return;
  }
  SelectBankOf(header_.FieldByName(Account(2)).AsInteger());
  SelectDisplayCurrency();
  LoadLines();
}

// Edits are dropped by reloading the stored lines. The bank selection goes back to the stored
// account's entry, or to -1 when the list has no such entry.
void TChequeEditor::AfterCancel() {
  FormatSettings().CurrencyString = savedCurrency_;
  if (InEdit(lines_)) lines_.Cancel();
  if (!header_.IsEmpty()) LoadLines();
  else EmptyLines();
  const int account = header_.IsEmpty() ? 0 : header_.FieldByName(Account(2)).AsInteger();
  const TBankAccount* bank = FindBankAccount(banks_, account);
  bankIndex_ = bank ? static_cast<int>(bank - banks_.constData()) : -1;
  distributionShown_ = false;
}

void TChequeEditor::AfterPost() {
  distributionShown_ = false;
  linesChanged_ = false;
  sources_.Lines.DataChanged(TDataChange::Reset);
}

// The checks before a cheque is stored, in order; the first refusal stops it.
void TChequeEditor::BeforePost() {
  // The policy's refusal numbers used for the checks below.
  const TChequeEditLines& m = policy_.Lines;
  // A line still being typed is stored first, under its checks.
  if (InEdit(lines_)) {
    // A line still being typed but with no invoice is dropped rather than refused.
    if (lines_.FieldByName(kInvoice).AsString().isEmpty()) {
      sources_.Lines.Cancel();
    } else {
      sources_.Lines.Post();
      if (HasSupplier() && !InvoiceOfSupplier(lines_.FieldByName(kInvoice).AsString()))
        Refuse(TChequeOutcome::Refusal(m.NotSupplierInvoice, TChequePage::General, kInvoice));
    }
  }
  // Changed lines rebuild the distribution. Without a supplier the first Store is refused so the
  // user can review the Distribution page; distributionShown_ lets the next Store pass.
  if (!distributionShown_ && linesChanged_) {
    Fix_distribution();
    if (!HasSupplier()) {
      distributionShown_ = true;
      TChequeOutcome o = TChequeOutcome::Refusal(-1, TChequePage::Distribution);
      o.CheckDistribution = true;
      Refuse(o);
    }
  }
  // Account 0 is no account (line NoAccount below), not an unknown one.
  for (int k = 3; k <= kChequeSlots; ++k)
    if (const int account = header_.FieldByName(Account(k)).AsInteger();
        Money(Dist(k)) != Currency() && account != 0 && !glm_.FindKey({account}))
      Refuse(TChequeOutcome::Refusal(m.UnknownAccount, TChequePage::Distribution, Account(k)));
  // Slot 1 is the payables side, so an amount there needs a supplier.
  if (Money(Dist(1)) != Currency() && header_.FieldByName(kSupplier).AsString().isEmpty())
    Refuse(TChequeOutcome::Refusal(m.PayablesWithoutSupplier, TChequePage::Distribution, Dist(1)));
  for (int k = 1; k <= kChequeSlots; ++k)
    if (Money(Dist(k)) != Currency() && header_.FieldByName(Account(k)).AsInteger() == 0)
      Refuse(TChequeOutcome::Refusal(m.NoAccount, TChequePage::Distribution, Account(k)));
  // Debits and credits must net to zero. Lines of 100.00 with a 2.00 discount give 100.00, -98.00
  // and -2.00, which sum to 0.
  Currency sum;
  for (int k = 1; k <= kChequeSlots; ++k) sum += Money(Dist(k));
  if (sum != Currency()) Refuse(TChequeOutcome::Refusal(m.Unbalanced, TChequePage::Distribution));
  // Another station may have paid an invoice meanwhile: the lines added
  // or changed are checked again, in one statement.
  if (HasSupplier() && !changedLines_.isEmpty()) {
    QList<std::pair<QString, Currency>> paid;
    QStringList invoices;
    scan_.Refresh();
    for (scan_.First(); !scan_.Eof(); scan_.Next()) {
      const Currency amount = scan_.FieldByName(kLineAmount).AsCurrency();
      // Lines not changed in this edit, and lines of zero or less, cannot overpay, so they are
      // skipped.
      if (!changedLines_.contains(scan_.FieldByName(kLineKey).AsLargeInt()) || amount <= Currency()) continue;
      paid.append({scan_.FieldByName(kInvoice).AsString(), amount});
      invoices << paid.last().first;
    }
    const QHash<QString, Currency> open = OpenAmounts(invoices);
    // An invoice missing from the result has an open amount of zero, so any positive line on it is
    // refused.
    for (const auto& [invoice, amount] : paid)
      if (amount > open.value(invoice))
        Refuse(TChequeOutcome::Refusal(policy_.Lines.Overpaid, TChequePage::General, kLineAmount,
                                       {invoice, FormatCurrency(open.value(invoice))}));
  }
}

// Runs inside one TAtomicWrite, which is committed only after the lines and the header are posted.
// When editing, a cheque deleted meanwhile by another station is caught before anything is
// written.
void TChequeEditor::WritePost() {
  const bool inserting = header_.State() == dsInsert;
  const int seq = header_.FieldByName(kSeq).AsInteger();
  try {
    TAtomicWrite write(db_);
    if (!inserting) {
      Query exists(db_, QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2 = :seq")
                            .arg(Q(TableKey(policy_.HeaderTable)), Q(kSeq)));
      exists.SetParam(QStringLiteral("seq"), seq);
      exists.Open();
      const bool gone = exists.AsInteger(QStringLiteral("n")) == 0;
      exists.Close();
      if (gone) throw TChequeGone{};
    }
    // Stored lines are deleted, then every memory row is copied back under this number. Rows
    // deleted in the editor thus disappear, and a cheque moved to a new number by Renumber takes
    // its lines along.
    RemoveStoredLines(seq);
    if (storeHook_) storeHook_();
    scan_.Refresh();
    for (scan_.First(); !scan_.Eof(); scan_.Next()) {
      stored_.Append();
      CopyChequeRecord(scan_, stored_, true);
      stored_.FieldByName(kLineSeq).SetAsInteger(seq);
      stored_.Post();
    }
    header_.Post();
    write.Commit();
  } catch (const TChequeGone&) {
    Refuse(TChequeOutcome::Refusal(policy_.Lines.Gone));
  } catch (const EDBEngineError& e) {
    // A half-written stored line is cancelled before the error is handled.
    if (InEdit(stored_)) stored_.Cancel();
    if (e.LastCode() == kDbRecordDeleted) Refuse(TChequeOutcome::Refusal(policy_.Lines.Gone));
    // A key violation on an edit, or any other engine error, is passed on unchanged.
    if (e.LastCode() != kDbKeyViolation || !inserting) throw;
    // Another station stored a cheque of this number meanwhile: the cheque
    // stays as typed, under the next free number for the next try.
    TChequeOutcome o = TChequeOutcome::Refusal(-1, TChequePage::General);
    o.Error = e.Message();
    Renumber();
    Refuse(o);
  } catch (...) {
    if (InEdit(stored_)) stored_.Cancel();
    throw;
  }
}

void TChequeEditor::RemoveStoredLines(int seq) {
  Query remove(db_, QStringLiteral("DELETE FROM %1 WHERE %2 = :seq").arg(Q(TableKey(policy_.LineTable)), Q(kLineSeq)));
  remove.SetParam(QStringLiteral("seq"), seq);
  remove.ExecSql();
}

// Only the number in the header buffer changes; the lines take it when they are copied at the next
// store.
void TChequeEditor::Renumber() {
  const int seq = NextNumber();
  header_.FieldByName(kSeq).SetAsInteger(seq);
  sources_.Header.DataChanged(TDataChange::Record);
}

// EditWithRetry waits while another station holds the cheque. The lines and the header are then
// removed in one write, and on failure the lock taken for the delete is released.
void TChequeEditor::WriteDelete() {
  const int seq = header_.FieldByName(kSeq).AsInteger();
  const std::unique_ptr<TRetryWait> wait = Wait();
  EditWithRetry(header_, *wait);  // held by another station: the notice, before the write
  try {
    TAtomicWrite write(db_);
    RemoveStoredLines(seq);
    header_.Delete();
    write.Commit();
  } catch (...) {
    if (header_.State() == dsEdit) header_.Cancel();
    throw;
  }
}

// ---------------------------------------------------------------- lines

void TChequeEditor::EmptyLines() {
  if (InEdit(lines_)) lines_.Cancel();
  changedLines_.clear();
  db_.EmptyTable(linesName_);
  lines_.Refresh();
  invoices_.clear();
  currentInvoice_.clear();
  sources_.Lines.DataChanged(TDataChange::Reset);
}

// Every stored line is copied; a line whose invoice no longer checks is
// said once and kept, so that storing the cheque keeps it too.
void TChequeEditor::LoadLines() {
  // loading_ keeps the line validators and LineBeforePost quiet while stored lines are copied in.
  loading_ = true;
  EmptyLines();
  const int seq = header_.FieldByName(kSeq).AsInteger();
  const bool supplier = HasSupplier();
  bool unknown = false;
  // The BySeq range limits stored_ to this cheque's lines.
  stored_.SetRange({seq}, {seq});
  for (stored_.First(); !stored_.Eof(); stored_.Next()) {
    lines_.Append();
    CopyChequeRecord(stored_, lines_, false);
    lines_.Post();
    const QString invoice = stored_.FieldByName(kInvoice).AsString();
    if (supplier) {
      // invoices_ lists each invoice of the cheque once; InvoiceExit and Pick check it to refuse a
      // second line for the same invoice.
      if (!invoices_.contains(invoice)) invoices_ << invoice;
      if (!InvoiceOfSupplier(invoice)) unknown = true;
    }
  }
  stored_.CancelRange();
  lines_.First();
  loading_ = false;
  sources_.Lines.DataChanged(TDataChange::Reset);
  currentInvoice_ = lines_.IsEmpty() ? QString() : lines_.FieldByName(kInvoice).AsString();
  if (unknown) Present(TChequeOutcome::Refusal(policy_.Lines.NotSupplierInvoice, TChequePage::General, kInvoice));
}

// Without a supplier there is no invoice to date the line from, so both dates start at today.
void TChequeEditor::LineNewRecord() {
  currentInvoice_.clear();  // the new line is the current one
  if (!HasSupplier()) {
    lines_.FieldByName(QStringLiteral("Apchqd_date")).SetAsDate(QDate::currentDate());
    lines_.FieldByName(QStringLiteral("Apchqd_du_date")).SetAsDate(QDate::currentDate());
  }
  lines_.FieldByName(kLineSeq).SetAsInteger(header_.FieldByName(kSeq).AsInteger());
  for (const QString& f : {kLineAmount, kDiscount, kPayment}) lines_.FieldByName(f).SetAsCurrency(Currency());
}

// With an open amount of 150.00, a line of 200.00 is refused and the message carries the invoice
// and "150.00". Lines of zero or less are never refused here.
std::optional<TChequeOutcome> TChequeEditor::OverpaidLine(const QString& invoice, Currency amount) {
  if (!HasSupplier() || amount <= Currency()) return std::nullopt;
  const Currency open = OpenAmount(invoice);
  if (amount <= open) return std::nullopt;
  return TChequeOutcome::Refusal(policy_.Lines.Overpaid, TChequePage::General, kLineAmount,
                                 {invoice, FormatCurrency(open)});
}

// A negative value on a policy that refuses negatives becomes 0 and is reported without
// abandoning. Run still returns that refusal because refusal_ stays set.
void TChequeEditor::ValidateLineValue(TField& field) {
  if (loading_) return;
  Currency value = field.AsCurrency();
  if (policy_.RefuseNegative && value < Currency()) {
    value = Currency();
    field.SetAsCurrency(value);
    refusal_ = TChequeOutcome::Refusal(policy_.Lines.Negative, TChequePage::General, field.FieldName());
    Present(*refusal_);
  }
  // Only the amount can overpay; a discount is never checked against the open amount.
  if (NameKey(field.FieldName()) == NameKey(kLineAmount))
    if (auto refused = OverpaidLine(lines_.FieldByName(kInvoice).AsString(), value)) Refuse(*refused);
  linesChanged_ = true;
  // Payment is amount less discount: an amount of 100.00 with a 2.00 discount pays 98.00.
  lines_.FieldByName(kPayment).SetAsCurrency(lines_.FieldByName(kLineAmount).AsCurrency() -
                                             lines_.FieldByName(kDiscount).AsCurrency());
  Recompute();
}

void TChequeEditor::LineBeforePost() {
  if (loading_) return;
  const QString invoice = lines_.FieldByName(kInvoice).AsString();
  // A line with no invoice is refused with -1.
  if (invoice.isEmpty()) Refuse(TChequeOutcome::Refusal(-1));
  if (HasSupplier()) {
    if (!InvoiceOfSupplier(invoice))
      Refuse(TChequeOutcome::Refusal(policy_.Lines.NotSupplierInvoice, TChequePage::General, kInvoice));
    if (auto refused = OverpaidLine(invoice, lines_.FieldByName(kLineAmount).AsCurrency())) Refuse(*refused);
  }
}

void TChequeEditor::LineAfterPost() {
  const QString invoice = lines_.FieldByName(kInvoice).AsString();
  // Apchqd_inc identifies the line, so BeforePost only rechecks the lines whose keys were recorded
  // here.
  changedLines_.insert(lines_.FieldByName(kLineKey).AsLargeInt());
  if (HasSupplier() && !invoices_.contains(invoice)) invoices_ << invoice;
  currentInvoice_ = invoice;
}

void TChequeEditor::LineBeforeDelete() {
  if (HasSupplier()) invoices_.removeOne(lines_.FieldByName(kInvoice).AsString());
}

void TChequeEditor::LineAfterDelete() {
  linesChanged_ = true;
  if (Editing()) Recompute();
}

void TChequeEditor::LineAfterScroll() {
  currentInvoice_ = lines_.Active() && !lines_.IsEmpty() ? lines_.FieldByName(kInvoice).AsString() : QString();
}

// scan_ sees only posted rows, so a line in edit still has its old payment there. That row is
// skipped by key and the buffer's payment is added instead; in insert no key is skipped, and the
// new line's buffer is added.
void TChequeEditor::Recompute() {
  Currency total;
  const bool current = InEdit(lines_);
  const qint64 editedKey = lines_.State() == dsEdit ? lines_.FieldByName(kLineKey).AsLargeInt() : -1;
  scan_.Refresh();
  for (scan_.First(); !scan_.Eof(); scan_.Next())
    if (scan_.FieldByName(kLineKey).AsLargeInt() != editedKey) total += scan_.FieldByName(kPayment).AsCurrency();
  if (current) total += lines_.FieldByName(kPayment).AsCurrency();
  SetMoney(kAmount, total);
  UpdateWords();
  sources_.Header.DataChanged(TDataChange::Record);
}

// An index outside the bank list passes a null bank, which gives the words no bank currency.
void TChequeEditor::UpdateWords() {
  const TBankAccount* bank = bankIndex_ >= 0 && bankIndex_ < banks_.size() ? &banks_[bankIndex_] : nullptr;
  GetAmtDesc(policy_.Words, header_, ctrl_, SupplierCurrency(), bank, language_);
}

// A data source that cannot begin a change means nothing is being edited, and the set is refused
// with an exception rather than a refusal.
void TChequeEditor::SetFieldValue(TDataSource& source, const QString& field, const std::function<void(TField&)>& set) {
  if (!source.BeginChange()) throw Exception(QStringLiteral("The cheque is not being edited."));
  TField& f = source.DataSet()->FieldByName(field);
  source.Binding(field)->Apply([&] { set(f); });
  source.DataChanged(TDataChange::Record);
}

// A line being typed is posted, under its checks, before a new one starts.
TChequeOutcome TChequeEditor::NewLine() {
  return Run([&] {
    if (InEdit(lines_)) sources_.Lines.Post();
    sources_.Lines.Insert();
  });
}

TChequeOutcome TChequeEditor::SetLineInvoice(const QString& invoice) {
  return Run([&] { SetFieldValue(sources_.Lines, kInvoice, [&](TField& f) { f.SetAsString(invoice); }); });
}

TChequeOutcome TChequeEditor::SetLineAmount(Currency amount) {
  return Run([&] { SetFieldValue(sources_.Lines, kLineAmount, [&](TField& f) { f.SetAsCurrency(amount); }); });
}

TChequeOutcome TChequeEditor::SetLineDiscount(Currency discount) {
  return Run([&] { SetFieldValue(sources_.Lines, kDiscount, [&](TField& f) { f.SetAsCurrency(discount); }); });
}

TChequeOutcome TChequeEditor::PostLine() {
  return Run([&] { sources_.Lines.Post(); });
}

TChequeOutcome TChequeEditor::CancelLine() {
  return Run([&] { sources_.Lines.Cancel(); });
}

// Cancelling first means the line deleted is a stored row, never an unposted buffer.
TChequeOutcome TChequeEditor::DeleteLine() {
  return Run([&] {
    if (InEdit(lines_)) sources_.Lines.Cancel();
    if (!lines_.IsEmpty()) sources_.Lines.Delete();
  });
}

// Only applies when a line with a supplier is being edited. An unknown invoice drops the whole
// line, and a known one dates the line from the payables file.
TChequeOutcome TChequeEditor::InvoiceExit() {
  return Run([&] {
    if (!HasSupplier() || !InEdit(lines_)) return;
    const QString invoice = lines_.FieldByName(kInvoice).AsString();
    QDate date, due;
    if (!InvoiceOfSupplier(invoice, &date, &due)) {
      sources_.Lines.Cancel();
      Refuse(TChequeOutcome::Refusal(policy_.Lines.NotSupplierInvoice, TChequePage::General, kInvoice));
    }
    lines_.FieldByName(QStringLiteral("Apchqd_date")).SetAsDate(date);
    lines_.FieldByName(QStringLiteral("Apchqd_du_date")).SetAsDate(due);
    sources_.Lines.DataChanged(TDataChange::Record);
    // A new line may not repeat an invoice already on the cheque. Its own current invoice is
    // exempt, so leaving the field twice does not refuse it.
    if (lines_.State() == dsInsert && invoice != currentInvoice_ && invoices_.contains(invoice)) {
      lines_.FieldByName(kInvoice).SetAsString(QString());
      sources_.Lines.DataChanged(TDataChange::Record);
      Refuse(TChequeOutcome::Refusal(policy_.Lines.InvoiceOnCheque, TChequePage::General, kInvoice));
    }
  });
}

// ---------------------------------------------------------------- supplier, bank

bool TChequeEditor::FindSupplier(const QString& code) { return !code.isEmpty() && sup_.FindKey({code}); }

// Without supplier cheques, or with an unknown supplier, currency 0 is used.
int TChequeEditor::SupplierCurrency() {
  if (!policy_.Supplier || !FindSupplier(header_.FieldByName(kSupplier).AsString())) return 0;
  return sup_.FieldByName(QStringLiteral("Sup_currency")).AsInteger();
}

// An account missing from the bank list leaves the previous selection as it was.
void TChequeEditor::SelectBankOf(int account) {
  const TBankAccount* bank = FindBankAccount(banks_, account);
  if (bank) bankIndex_ = static_cast<int>(bank - banks_.constData());
}

// A supplier's currency outside 0 to 4 shows amounts in the home currency.
void TChequeEditor::SelectDisplayCurrency() {
  if (HasSupplier()) {
    const int currency = SupplierCurrency();
    SelectCurrency(currency >= 0 && currency <= 4 ? currency : 0);
  } else {
    SelectCurrency(bankIndex_ >= 0 && bankIndex_ < banks_.size() ? banks_[bankIndex_].Currency() : -1);
  }
}

// The payables account follows the supplier's currency through apAccounts_. An unknown supplier
// counts as currency 0, a currency outside 0 to 4 gives account 0, and so does an empty code.
TChequeOutcome TChequeEditor::SetSupplier(const QString& code) {
  return Run([&] {
    if (!Editing()) return;
    int account = 0;
    if (!code.isEmpty()) {
      const int currency = FindSupplier(code) ? sup_.FieldByName(QStringLiteral("Sup_currency")).AsInteger() : 0;
      if (currency >= 0 && currency <= 4) account = apAccounts_[static_cast<size_t>(currency)];
    }
    if (header_.FieldByName(kSupplier).AsString() != code) header_.FieldByName(kSupplier).SetAsString(code);
    header_.FieldByName(Account(1)).SetAsInteger(account);
    sources_.Header.DataChanged(TDataChange::Record);
  });
}

// When the supplier file was not open, it is opened here and closed again on every return path.
bool TChequeEditor::CopyAddress(const QString& code) {
  // Without suppliers on the cheques the supplier file is open only here.
  const bool opened = !sup_.Active();
  if (opened) sup_.Open();
  const auto close = qScopeGuard([&] {
    if (opened) sup_.Close();
  });
  if (!FindSupplier(code) || !Editing()) return false;
  static const std::array<std::pair<const char*, const char*>, 7> kAddress{{{"Sup_name", "Apchqh_nom"},
                                                                            {"Sup_adr1", "Apchqh_adr1"},
                                                                            {"Sup_adr2", "Apchqh_adr2"},
                                                                            {"Sup_city", "Apchqh_city"},
                                                                            {"Sup_postal_code", "Apchqh_code_postal"},
                                                                            {"Sup_prov", "Apchqh_prov"},
                                                                            {"Sup_country", "Apchqh_country"}}};
  for (const auto& [from, to] : kAddress)
    header_.FieldByName(QString::fromLatin1(to)).SetAsString(sup_.FieldByName(QString::fromLatin1(from)).AsString());
  sources_.Header.DataChanged(TDataChange::Record);
  return true;
}

// An unknown code is cleared together with the payables account, then refused. The address is only
// copied when the code differs from `entered`, so an unchanged code keeps the address already on
// the cheque.
TSupplierExit TChequeEditor::SupplierExit(const QString& entered) {
  TSupplierExit result;
  result.Outcome = Run([&] {
    if (!Editing()) return;
    const QString code = header_.FieldByName(kSupplier).AsString();
    if (code.isEmpty()) return;
    if (!FindSupplier(code)) {
      header_.FieldByName(kSupplier).SetAsString(QString());
      header_.FieldByName(Account(1)).SetAsInteger(0);
      sources_.Header.DataChanged(TDataChange::Record);
      Refuse(TChequeOutcome::Refusal(policy_.Lines.UnknownSupplier, TChequePage::General, kSupplier));
    }
    result.Found = true;
    if (code != entered) CopyAddress(code);
    // A supplier's bank missing from the list leaves the cheque's bank and
    // the combo as they are, for the user to choose.
    const TBankAccount* bank = FindBankAccount(banks_, sup_.FieldByName(QStringLiteral("Sup_bank_account")).AsInteger());
    // A supplier's bank found in the list is selected and reported as locked to the caller.
    if (bank) {
      bankIndex_ = static_cast<int>(bank - banks_.constData());
      header_.FieldByName(Account(2)).SetAsInteger(bank->Account);
      result.BankLocked = true;
    }
    SetSupplier(code);
    SelectDisplayCurrency();
    UpdateWords();
    sources_.Header.DataChanged(TDataChange::Record);
  });
  return result;
}

// The index is kept even outside editing, so the shown bank can follow. Inside editing the header
// takes the bank's account.
void TChequeEditor::ChooseBank(int index) {
  if (index < 0 || index >= banks_.size()) return;
  bankIndex_ = index;
  if (!Editing()) return;
  header_.FieldByName(Account(2)).SetAsInteger(banks_[index].Account);
  // Without suppliers the bank decides the currency and the words; errors there are ignored so
  // that choosing a bank still succeeds.
  if (!policy_.Supplier) {
    try {
      SelectDisplayCurrency();
      UpdateWords();
    } catch (const Exception&) {
      // The bank is taken whatever the currency and the words make of it.
    }
  } else if (header_.FieldByName(kSupplier).AsString().isEmpty()) {
    SelectDisplayCurrency();
    UpdateWords();
  }
  sources_.Header.DataChanged(TDataChange::Record);
}

// ---------------------------------------------------------------- distribution

void TChequeEditor::Fix_distribution() {
  // Every slot is zeroed, then rebuilt from all posted lines. With lines of 100.00 and 50.00 and
  // discounts of 2.00 and 0.00, the debit is 150.00, the bank -148.00 and the discount -2.00.
  for (int k = 1; k <= kChequeSlots; ++k) SetMoney(Dist(k), Currency());
  const bool supplier = !header_.FieldByName(kSupplier).AsString().isEmpty();
  Currency debit, bank, discount;
  const auto add = [&](Table& t) {
    debit += t.FieldByName(kLineAmount).AsCurrency();
    bank -= t.FieldByName(kPayment).AsCurrency();
    discount -= t.FieldByName(kDiscount).AsCurrency();
  };
  scan_.Refresh();
  for (scan_.First(); !scan_.Eof(); scan_.Next()) add(scan_);
  SetMoney(Dist(supplier ? 1 : 4), debit);
  SetMoney(Dist(2), bank);
  SetMoney(Dist(3), discount);
  sources_.Header.DataChanged(TDataChange::Record);
}

// Once the page is seen, BeforePost no longer sends the user there. Without a supplier the
// payables account is cleared.
void TChequeEditor::DistributionPageShown() {
  distributionShown_ = true;
  if (!linesChanged_ || !Editing()) return;
  if (header_.FieldByName(kSupplier).AsString().isEmpty()) header_.FieldByName(Account(1)).SetAsInteger(0);
  Fix_distribution();
}

// An account is a control account when it appears among the bank slots or the payables accounts; 0
// never counts as one.
bool TChequeEditor::IsControlAccount(int account) const {
  const auto in = [account](const std::array<int, 5>& list) {
    return std::find(list.begin(), list.end(), account) != list.end();
  };
  return account != 0 && (in(bankSlots_) || in(apAccounts_));
}

// Empty, "0" or non-numeric text is left unchecked. An unknown account is refused, and a control
// account is cleared before it is refused.
TChequeOutcome TChequeEditor::AccountExit(int slot, const QString& text) {
  return Run([&] {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("0")) return;
    bool number = false;
    const int account = trimmed.toInt(&number);
    if (!number) return;
    if (!glm_.FindKey({account}))
      Refuse(TChequeOutcome::Refusal(policy_.Lines.UnknownAccount, TChequePage::Distribution, Account(slot)));
    if (IsControlAccount(account)) {
      if (Editing()) {
        header_.FieldByName(Account(slot)).Clear();
        sources_.Header.DataChanged(TDataChange::Record);
      }
      Refuse(TChequeOutcome::Refusal(policy_.Lines.ControlAccount, TChequePage::Distribution, Account(slot)));
    }
  });
}

// ---------------------------------------------------------------- invoices

bool TChequeEditor::InvoiceOfSupplier(const QString& invoice, QDate* date, QDate* due) {
  const QString supplier = header_.FieldByName(kSupplier).AsString();
  if (invoice.isEmpty()) return false;
  // FindNearest on (supplier, invoice) can land on another row, so the found row must match both
  // fields exactly.
  cap_.FindNearest({supplier, invoice});
  if (cap_.Eof() || cap_.FieldByName(QStringLiteral("Cap_supplier")).AsString() != supplier ||
      cap_.FieldByName(QStringLiteral("Cap_invoice")).AsString() != invoice)
    return false;
  if (date) *date = cap_.FieldByName(QStringLiteral("Cap_date")).AsDate();
  if (due) *due = cap_.FieldByName(QStringLiteral("Cap_du_date")).AsDate();
  return true;
}

namespace {

// The amounts of a supplier's invoices on its pending cheques other than
// cheque `:seq`, one row per invoice (`inv_`, `pending_`).
QString PendingAmounts(Database& db, const TChequeEditPolicy& p, const QString& invoiceCondition) {
  // Sums each invoice's line amounts across the supplier's stored cheques. The h.seq <> :seq test
  // leaves out this cheque's own stored lines, which the edit replaces.
  const TSqlDialect& d = db.Dialect();
  return QStringLiteral("SELECT l.%1 AS inv_, %2 AS pending_ FROM %3 l JOIN %4 h ON h.%5 = l.%6 "
                        "WHERE h.%7 = :supplier AND h.%5 <> :seq%8 GROUP BY l.%1")
      .arg(Q(kInvoice), d.MoneyCount(QStringLiteral("SUM(l.%1)").arg(Q(kLineAmount))), Q(TableKey(p.LineTable)),
           Q(TableKey(p.HeaderTable)), Q(kSeq), Q(kLineSeq), Q(kSupplier), invoiceCondition);
}

}  // namespace

// An invoice that is not in the payables file gets a default value, which BeforePost's check
// treats as zero.
Currency TChequeEditor::OpenAmount(const QString& invoice) { return OpenAmounts({invoice}).value(invoice); }

// One statement for the invoices: their payables rows summed, less their
// amounts on the supplier's other pending cheques.
QHash<QString, Currency> TChequeEditor::OpenAmounts(const QStringList& invoices) {
  // Each invoice gets its own named parameter (:i0, :i1, ...) inside IN. An invoice owing 500.00
  // with 200.00 on other pending cheques is open for 300.00. Invoices with no pending lines have a
  // NULL pending amount and count as 0.
  QHash<QString, Currency> open;
  if (invoices.isEmpty()) return open;
  const TSqlDialect& d = db_.Dialect();
  QStringList marks;
  for (int i = 0; i < invoices.size(); ++i) marks << QStringLiteral(":i%1").arg(i);
  const QString in = marks.join(QLatin1Char(','));
  Query q(db_, QStringLiteral("SELECT o.inv_ AS inv_, o.owed_ AS owed_, p.pending_ AS pending_ FROM "
                              "(SELECT c.%1 AS inv_, %2 AS owed_ FROM %3 c WHERE c.%4 = :supplier AND c.%1 IN (%5) "
                              "GROUP BY c.%1) o LEFT JOIN (%6) p ON p.inv_ = o.inv_")
                   .arg(Q(QStringLiteral("Cap_invoice")),
                        d.MoneyCount(QStringLiteral("SUM(c.%1)").arg(Q(QStringLiteral("Cap_amount")))),
                        Q(QStringLiteral("cap")), Q(QStringLiteral("Cap_supplier")), in,
                        PendingAmounts(db_, policy_, QStringLiteral(" AND l.%1 IN (%2)").arg(Q(kInvoice), in))));
  q.SetParam(QStringLiteral("supplier"), header_.FieldByName(kSupplier).AsString());
  q.SetParam(QStringLiteral("seq"), StoredNumber());
  for (int i = 0; i < invoices.size(); ++i) q.SetParam(QStringLiteral("i%1").arg(i), invoices[i]);
  q.Open();
  for (q.First(); !q.Eof(); q.Next())
    open.insert(q.AsString(QStringLiteral("inv_")),
                Currency::FromCount(q.AsMoneyCount(QStringLiteral("owed_")) -
                                    (q.IsNull(QStringLiteral("pending_")) ? 0 : q.AsMoneyCount(QStringLiteral("pending_")))));
  q.Close();
  return open;
}

// Only supplier cheques have a picker. It is emptied first, so a cheque without a supplier shows
// no invoices.
void TChequeEditor::FillPicker() {
  if (!policy_.Supplier) return;
  db_.EmptyTable(pickerName_);
  picker_.Refresh();
  if (!HasSupplier()) return;
  const TOpenDocumentsSelect docs = OpenDocumentsSelect(db_, PayablesPaymentProfile());
  const TSqlDialect& d = db_.Dialect();
  Query q(db_, QStringLiteral("SELECT o.*, %1 AS owed_, p.pending_ FROM (%2) o LEFT JOIN (%3) p ON p.inv_ = o.%4")
                   .arg(d.MoneyCount(QStringLiteral("o.%1").arg(Q(QStringLiteral("Car_amount")))), docs.Select,
                        PendingAmounts(db_, policy_, QString()), Q(QStringLiteral("Car_invoice"))));
  // Both parameters take the supplier code: :partner is for the open-documents select, and
  // :supplier for the pending amounts.
  q.SetParam(QStringLiteral("partner"), header_.FieldByName(kSupplier).AsString());
  q.SetParam(QStringLiteral("supplier"), header_.FieldByName(kSupplier).AsString());
  q.SetParam(QStringLiteral("seq"), StoredNumber());
  q.Open();
  // The rows with something open, written in one go.
  const int amount = static_cast<int>(docs.Columns.indexOf(QStringLiteral("Car_amount")));
  // The first pass keeps only the rows still open. Rows owing 100.00 with 100.00 pending are
  // skipped, while rows owing 80.00 with nothing pending are kept with 80.00.
  std::vector<std::pair<int, qint64>> open;  // (row of the query, open amount)
  int row = 0;
  for (q.First(); !q.Eof(); q.Next(), ++row) {
    const qint64 left = q.AsMoneyCount(QStringLiteral("owed_")) -
                        (q.IsNull(QStringLiteral("pending_")) ? 0 : q.AsMoneyCount(QStringLiteral("pending_")));
    if (left > 0) open.emplace_back(row, left);
  }
  std::vector<TField*> fields;
  for (const QString& column : docs.Columns) fields.push_back(&picker_.FieldByName(column));
  // The second pass rewinds and steps forward to each kept row, in increasing row order.
  // Car_amount is written with the open amount rather than the document's.
  q.First();
  row = 0;
  picker_.AppendRecords(static_cast<int>(open.size()), [&](int i) {
    for (; row < open[static_cast<size_t>(i)].first; ++row) q.Next();
    for (int c = 0; c < static_cast<int>(fields.size()); ++c)
      if (c != amount) fields[static_cast<size_t>(c)]->SetValue(q.Value(c));
    fields[static_cast<size_t>(amount)]->SetMoneyCount(open[static_cast<size_t>(i)].second);
  });
  q.Close();
  picker_.First();
}

TChequeOutcome TChequeEditor::Pick() {
  return Run([&] {
    if (!policy_.Supplier || picker_.IsEmpty() || !Editing()) return;
    const QString invoice = picker_.FieldByName(QStringLiteral("Car_invoice")).AsString();
    // An invoice already on the cheque is refused before anything changes.
    if (invoices_.contains(invoice)) Refuse(TChequeOutcome::Refusal(policy_.Lines.InvoiceOnCheque));
    if (InEdit(lines_)) sources_.Lines.Cancel();
    sources_.Lines.Insert();
    lines_.FieldByName(kLineSeq).SetAsInteger(header_.FieldByName(kSeq).AsInteger());
    lines_.FieldByName(QStringLiteral("Apchqd_fou")).SetAsString(header_.FieldByName(kSupplier).AsString());
    lines_.FieldByName(kInvoice).SetAsString(invoice);
    lines_.FieldByName(QStringLiteral("Apchqd_date")).SetAsDate(picker_.FieldByName(QStringLiteral("Car_date")).AsDate());
    lines_.FieldByName(QStringLiteral("Apchqd_du_date"))
        .SetAsDate(picker_.FieldByName(QStringLiteral("Car_du_date")).AsDate());
    const Currency open = picker_.FieldByName(QStringLiteral("Car_amount")).AsCurrency();
    // The amount and the discount go through their bindings. The amount takes the invoice's open
    // amount from the picker and the discount starts at 0, before LineBeforePost checks the line
    // on Post.
    sources_.Lines.Binding(kLineAmount)->Apply([&] { lines_.FieldByName(kLineAmount).SetAsCurrency(open); });
    sources_.Lines.Binding(kDiscount)->Apply([&] { lines_.FieldByName(kDiscount).SetAsCurrency(Currency()); });
    sources_.Lines.Post();
    currentInvoice_ = invoice;
  });
}
