#include "ledger/entry.h"

#include <QDateTime>
#include <algorithm>

#include "ledger/entry_tables.h"
#include "runtime/db/db_error.h"
#include "runtime/db/query.h"
#include "runtime/db/locked_write.h"
#include "runtime/link/linku.h"

namespace {

TField& F(Table& t, const QString& name) { return t.FieldByName(name); }

bool IsControl(const std::array<int, 5>& accounts, int account) {
  return account != 0 && std::find(accounts.begin(), accounts.end(), account) != accounts.end();
}

// The party a document's invoice is checked under: none for a direct one.
QString PartyOf(const TEntryDocument& doc) { return doc.Direct ? QString() : doc.PartyCode; }

void CancelIfEditing(Table& t) {
  if (t.Active() && (t.State() == dsEdit || t.State() == dsInsert)) t.Cancel();
}

}  // namespace

QString EntryTypeCode(TEntryType type) {
  switch (type) {
    case TEntryType::Purchase: return QStringLiteral("1");
    case TEntryType::Debit: return QStringLiteral("4");
    case TEntryType::Credit: return QStringLiteral("5");
    case TEntryType::Adjustment: return QStringLiteral("3");
  }
  return QString();
}

Currency TEntryDocument::TotalDebit() const {
  Currency sum;
  for (const TEntryLine& line : Lines) sum = sum + line.Debit;
  return sum;
}

Currency TEntryDocument::TotalCredit() const {
  Currency sum;
  for (const TEntryLine& line : Lines) sum = sum + line.Credit;
  return sum;
}

EEntryRefused::EEntryRefused(TEntryCheck check)
    : Exception(QStringLiteral("The document was refused (check %1, line %2); nothing was posted.")
                    .arg(static_cast<int>(check.Refusal))
                    .arg(check.Line)),
      Check(check) {}

EEntryRefused::~EEntryRefused() = default;

std::optional<QDate> DueDateFromDays(int days, const QDate& from) {
  if (!from.isValid()) return std::nullopt;
  if (days < 900) return from.addDays(days);
  const QDate next = QDate(from.year(), from.month(), 1).addMonths(1);
  const QDate due(next.year(), next.month(), days - 900);
  if (!due.isValid()) return std::nullopt;
  return due;
}

std::array<int, 5> ControlAccounts(Table& ctrl, const TLedgerProfile& profile) {
  std::array<int, 5> accounts{};
  accounts[0] = F(ctrl, profile.ControlAccount).AsInteger();
  for (int c = 1; c <= 4; ++c) accounts[c] = F(ctrl, profile.ControlCurrencyStem + QString::number(c + 1)).AsInteger();
  return accounts;
}

namespace {

bool CountsAny(Query& q) {
  q.Open();
  const bool any = q.AsInteger(QStringLiteral("n")) > 0;
  q.Close();
  return any;
}

// How many invoices of the party carry the number, in one statement. A
// note counts the ledger's rows only: it needs its invoice still open there.
// A new invoice also counts the document copies, which keep the numbers of
// invoices that a month end removed from the ledger.
TLockedCount InvoiceCount(Table& trx, Table& ori, const TLedgerProfile& profile, const QString& party, const QString& invoice,
                          TEntryType type) {
  const QString purchase = EntryTypeCode(TEntryType::Purchase);
  TLockedCount count;
  count.sql = QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ? AND %4 = ?)")
                  .arg(profile.TrxTable, profile.TrxParty, profile.TrxInvoice, profile.TrxType);
  count.values = {party, invoice.left(F(trx, profile.TrxInvoice).Size()), purchase};
  if (!party.isEmpty() && type == TEntryType::Purchase) {
    count.sql += QStringLiteral(" + (SELECT COUNT(*) FROM %1 WHERE Reference = ? AND %2 = ? AND Trx_type = ?)")
                     .arg(profile.OriTable, profile.OriParty);
    count.values << invoice.left(F(ori, QStringLiteral("Reference")).Size()) << party << purchase;
  }
  return count;
}

TEntryRefusal InvoiceRefusal(qint64 count, TEntryType type) {
  if (type == TEntryType::Adjustment) return TEntryRefusal::None;
  if (type == TEntryType::Purchase) return count > 0 ? TEntryRefusal::InvoiceExists : TEntryRefusal::None;
  return count > 0 ? TEntryRefusal::None : TEntryRefusal::NoSuchInvoice;
}

}  // namespace

TEntryRefusal CheckInvoiceNumber(Table& trx, Table& ori, const TLedgerProfile& profile, const QString& party,
                                 const QString& invoice, TEntryType type) {
  if (type == TEntryType::Adjustment) return TEntryRefusal::None;
  return InvoiceRefusal(CountNow(trx.Db(), InvoiceCount(trx, ori, profile, party, invoice, type)), type);
}

bool PurchaseOrderExists(Database& db, const QString& order) {
  if (!db.TableExists(QStringLiteral("cfhdr"))) return false;
  Query q(db, QStringLiteral("SELECT COUNT(*) AS n FROM cfhdr WHERE cfhdr_doc = :doc AND cfhdr_order_number = :order"));
  q.SetParam(QStringLiteral("doc"), QStringLiteral("2"));
  q.SetParam(QStringLiteral("order"), order);
  return CountsAny(q);
}

TEntryPosting::TEntryPosting(Database& db, const TLedgerProfile& profile)
    : db_(db),
      profile_(profile),
      ctrl_(db, QStringLiteral("ctrl")),
      glm_(db, QStringLiteral("glm")),
      party_(db, profile.PartyTable),
      trx_(db, profile.TrxTable),
      ori_(db, profile.OriTable),
      tjlh_(db, QStringLiteral("tjlh")),
      tjld_(db, QStringLiteral("tjld")) {
  // The control record and the chart are only read: no table locks.
  ctrl_.SetReadOnly(true);
  glm_.SetReadOnly(true);
  // The party and the journal headers are searched for to be locked, then
  // edited, and the edit reads the whole record: the search reads only what
  // the checks and the locks before the write need (the party's currency
  // and hold, a header's key).
  QStringList partyFields{profile.PartyCurrency};
  if (!profile.PartyHold.isEmpty()) partyFields << profile.PartyHold;
  party_.SetFieldsRead(partyFields);
  tjlh_.SetFieldsRead({QStringLiteral("Tjlh_period")});
  for (Table* t : {&ctrl_, &glm_, &party_, &trx_, &ori_, &tjlh_, &tjld_}) t->Open();
  // The invoice number goes to the transaction row, the document's copy and
  // the journal, the Dr/Cr reference to the first two: one that some of
  // them would cut is refused, so that every table stores it whole.
  invoiceWidth_ = std::min({F(trx_, profile.TrxInvoice).Size(), F(ori_, QStringLiteral("Reference")).Size(),
                            F(tjlh_, QStringLiteral("Tjlh_reference")).Size()});
  referenceWidth_ = std::min(F(trx_, profile.TrxRef).Size(), F(ori_, QStringLiteral("Dr_cr_reference")).Size());
}

const std::array<int, 5>& TEntryPosting::Control() {
  if (!control_) control_ = ControlAccounts(ctrl_, profile_);
  return *control_;
}

TEntryPosting::~TEntryPosting() = default;

QSet<int> TEntryPosting::AccountsInChart(const TEntryDocument& doc) {
  QList<int> wanted;
  for (const TEntryLine& line : doc.Lines)
    if (line.HasAmount() && line.Account != 0 && !wanted.contains(line.Account)) wanted.append(line.Account);
  QSet<int> found;
  if (wanted.isEmpty()) return found;
  QStringList marks;
  for (int i = 0; i < wanted.size(); ++i) marks << QStringLiteral(":a%1").arg(i);
  Query q(db_, QStringLiteral("SELECT glm_account AS a FROM glm WHERE glm_account IN (%1)").arg(marks.join(QLatin1Char(','))));
  for (int i = 0; i < wanted.size(); ++i) q.SetParam(QStringLiteral("a%1").arg(i), wanted[i]);
  q.Open();
  for (; !q.Eof(); q.Next()) found.insert(static_cast<int>(q.AsInteger(QStringLiteral("a"))));
  return found;
}

int TEntryPosting::JournalOf(int currency) const { return JournalNumber(profile_.Journal, currency); }

TEntryCheck TEntryPosting::Check(const TEntryDocument& doc, bool commentsConfirmed) {
  return CheckDocument(doc, commentsConfirmed, true);
}

TEntryCheck TEntryPosting::CheckDocument(const TEntryDocument& doc, bool commentsConfirmed, bool partyChecks) {
  using R = TEntryRefusal;
  const bool totalsFirst = profile_.CheckOrder == TEntryCheckOrder::TotalsFirst;
  // The Dr/Cr reference, then a direct document without comments.
  const auto headerChecks = [&]() -> TEntryCheck {
    if (doc.Type != TEntryType::Purchase && doc.Reference.trimmed().isEmpty()) return {R::ReferenceRequired};
    if (doc.Reference.size() > referenceWidth_) return {R::ReferenceTooLong, 0, QString::number(referenceWidth_)};
    if (doc.Direct && doc.Comments.trimmed().isEmpty() && !commentsConfirmed) return {R::DirectWithoutComments};
    return {};
  };
  if (doc.Invoice.trimmed().isEmpty()) return {R::InvoiceRequired};
  if (doc.Invoice.size() > invoiceWidth_) return {R::InvoiceTooLong, 0, QString::number(invoiceWidth_)};
  if (!totalsFirst)
    if (const TEntryCheck c = headerChecks(); !c.Ok()) return c;
  if (!doc.Date.isValid() || !doc.DueDate.isValid()) return {R::InvalidDates};
  for (int k = 0; k < kEntryLines; ++k)
    if (doc.Lines[k].Debit != Currency() && doc.Lines[k].Credit != Currency()) return {R::BothAmounts, k + 1};
  if (doc.TotalDebit() != doc.TotalCredit()) return {R::TotalsDiffer};
  if (totalsFirst)
    if (const TEntryCheck c = headerChecks(); !c.Ok()) return c;
  if (!doc.Order.isEmpty() && !PurchaseOrderExists(db_, doc.Order)) return {R::UnknownOrder};
  const std::array<int, 5>& control = Control();
  const QSet<int> inChart = AccountsInChart(doc);
  for (int k = 0; k < kEntryLines; ++k) {
    const TEntryLine& line = doc.Lines[k];
    if (doc.Direct && IsControl(control, line.Account) && line.HasAmount()) return {R::ControlAccountOnDirect, k + 1};
    // A line with an amount has an account of the chart: the journal takes
    // only lines with an account.
    if (line.HasAmount() && (line.Account == 0 || !inChart.contains(line.Account))) return {R::AccountNotInChart, k + 1};
  }
  if (partyChecks) {
    if (!doc.Direct && (doc.PartyCode.isEmpty() || !party_.FindKey({doc.PartyCode}))) return {R::UnknownParty};
    if (!doc.Direct && PartyOnHold(party_)) return {R::PartyOnHold};
    const R invoice = CheckInvoiceNumber(trx_, ori_, profile_, PartyOf(doc), doc.Invoice, doc.Type);
    if (invoice != R::None) return {invoice};
  }
  return {};
}

bool TEntryPosting::PartyOnHold(Table& party) const {
  return !profile_.PartyHold.isEmpty() && F(party, profile_.PartyHold).AsBoolean();
}

QList<TJournalLine> TEntryPosting::JournalLines(const TEntryDocument& doc, int journal, const QString& memo) const {
  QList<TJournalLine> lines;
  for (const TEntryLine& line : doc.Lines) {
    if (line.Account == 0 || !line.HasAmount()) continue;
    TJournalLine jl;
    jl.Period = doc.Period;
    jl.Journal = journal;
    jl.Reference = doc.Invoice;
    jl.Date = doc.Date;
    jl.Memo = memo;
    jl.Account = line.Account;
    jl.Description = line.Description;
    jl.Debit = line.Debit;
    jl.Credit = line.Credit;
    lines.append(jl);
  }
  if (journalHook_) journalHook_(lines);
  return lines;
}

void TEntryPosting::Post(const TEntryDocument& doc, TRetryWait& wait) {
  // The party and the invoice are checked inside the atomic write, under
  // the party's lock.
  if (!doc.Direct && doc.PartyCode.isEmpty()) throw EEntryRefused({TEntryRefusal::UnknownParty});
  const TEntryCheck check = CheckDocument(doc, true, false);
  if (!check.Ok()) throw EEntryRefused(check);
  const std::array<int, 5> control = Control();
  const QString typeCode = EntryTypeCode(doc.Type);
  const QDateTime now = QDateTime::currentDateTime();
  TLockedWrite write(db_, wait);
  // Before the write: the party record, and the journal header when it
  // exists (its journal from the party's currency as read now; a currency
  // changed meanwhile only makes the write lock its header inside). The
  // party is found once per document: an attempt after a wait locks the
  // record found before, and its lock reads it as it is now (a record gone
  // meanwhile is refused by the write's read).
  bool partyFound = false;
  int partyLock = -1;
  bool counted = false;
  QList<QVariantList> absentHeaders;
  const auto prepare = [&] {
    int currency = 0;
    partyLock = -1;
    counted = false;
    if (!doc.Direct) {
      if (!partyFound && !party_.FindKey({doc.PartyCode})) throw EEntryRefused({TEntryRefusal::UnknownParty});
      partyFound = true;
      // The party is held shared: postings for one party go on together,
      // each adding to its figures, while an edit of the party keeps them
      // out. The invoice is checked under the lock of the party's invoice
      // number (as the payables rows store it): two postings of one invoice
      // take turns.
      if (doc.Type == TEntryType::Adjustment) {
        partyLock = write.LockShared(party_);
      } else {
        partyLock = write.LockShared(party_, InvoiceCount(trx_, ori_, profile_, doc.PartyCode, doc.Invoice, doc.Type),
                                     {doc.PartyCode, doc.Invoice.left(F(trx_, profile_.TrxInvoice).Size())});
        counted = true;
      }
      currency = F(party_, profile_.PartyCurrency).AsInteger();
    }
    LockJournalHeaders(write, tjlh_, JournalLines(doc, JournalOf(currency), QString()), &absentHeaders);
  };
  const auto post = [&] {
    int currency = 0;
    QString memo = doc.Comments;
    if (!doc.Direct) {
      // The party as read with its lock.
      write.Read(party_, partyLock);
      // The party as it is now: a hold set since the screen read it refuses
      // the document.
      if (PartyOnHold(party_)) throw EEntryRefused({TEntryRefusal::PartyOnHold});
      currency = F(party_, profile_.PartyCurrency).AsInteger();
      memo = F(party_, profile_.PartyName).AsString();
      if (!doc.Comments.isEmpty()) memo += QLatin1Char('\r') + doc.Comments;
    }
    const TEntryRefusal invoice = counted ? InvoiceRefusal(write.LockedCount(partyLock), doc.Type)
                                                 : CheckInvoiceNumber(trx_, ori_, profile_, PartyOf(doc), doc.Invoice, doc.Type);
    if (invoice != TEntryRefusal::None) throw EEntryRefused({invoice});
    // The journal lines, the party, its transaction and the document's copy
    // go to the backend together once the headers are written.
    write.Scope().Together([&] {
      std::optional<Currency> partyAmount;
      const QList<TJournalLine> lines = JournalLines(doc, JournalOf(currency), memo);
      PostJournalLines(write, tjlh_, tjld_, lines, &absentHeaders);
      for (const TJournalLine& jl : lines) {
        if (!partyAmount && IsControl(control, jl.Account)) {
          const Currency net = jl.Debit - jl.Credit;
          partyAmount = profile_.Sign > 0 ? net : Currency() - net;
        }
      }
      if (midHook_) midHook_();
      if (!doc.Direct && partyAmount) {
        const Currency amount = *partyAmount;
        // Added to the figures as they are when the write reaches them:
        // other postings for the party may add to them meanwhile.
        const QVariant count = QVariant::fromValue(amount.Count());
        QList<TLockedWrite::TFieldChange> changes;
        if (doc.Type == TEntryType::Purchase) {
          changes.append({profile_.PartyLastDate, doc.Date, false});
          changes.append({profile_.PartyLast, count, !profile_.LastReplaced});
          changes.append({profile_.PartyMonth, count, true});
          changes.append({profile_.PartyYear, count, true});
        }
        changes.append({profile_.PartyBalance, count, true});
        write.ChangeFields(party_, partyLock, changes);
        trx_.Append();
        F(trx_, profile_.TrxParty).SetAsString(doc.PartyCode);
        F(trx_, profile_.TrxInvoice).SetAsString(doc.Invoice);
        F(trx_, profile_.TrxRef).SetAsString(doc.Type == TEntryType::Purchase ? QString() : doc.Reference);
        F(trx_, profile_.TrxDate).SetAsDate(doc.Date);
        F(trx_, profile_.TrxType).SetAsString(typeCode);
        F(trx_, profile_.TrxDueDate).SetAsDate(doc.DueDate);
        F(trx_, profile_.TrxAmount).SetAsCurrency(amount);
        F(trx_, profile_.TrxMemo).SetAsString(doc.Comments);
        F(trx_, profile_.TrxUser).SetAsString(LinkSection.UserName);
        F(trx_, profile_.TrxStamp).SetAsDateTime(now);
        for (const auto& [trxField, partyField] : profile_.TrxFromParty)
          F(trx_, trxField).SetAsString(F(party_, partyField).AsString());
        for (const QString& field : profile_.TrxZero) F(trx_, field).SetAsCurrency(Currency());
        // Only a row whose key exists falls back to the reference "adj"; a
        // second clash, or any other error, abandons the document. A
        // purchase's row has none: the invoice check above, under the lock
        // of the party's invoice, found no purchase of this invoice for it.
        if (doc.Type == TEntryType::Purchase) {
          trx_.Post();
        } else if (!trx_.PostUnlessKeyExists()) {
          F(trx_, profile_.TrxRef).SetAsString(QStringLiteral("adj"));
          trx_.Post();
        }
      }
      ori_.Append();
      F(ori_, QStringLiteral("Reference")).SetAsString(doc.Invoice);
      F(ori_, profile_.OriParty).SetAsString(doc.Direct ? QString() : doc.PartyCode);
      F(ori_, QStringLiteral("Date")).SetAsDate(doc.Date);
      F(ori_, QStringLiteral("Due_date")).SetAsDate(doc.DueDate);
      F(ori_, profile_.OriDirect).SetAsBoolean(doc.Direct);
      F(ori_, QStringLiteral("Trx_type")).SetAsString(typeCode);
      F(ori_, QStringLiteral("Dr_cr_reference")).SetAsString(doc.Reference);
      F(ori_, QStringLiteral("Comments")).SetAsString(doc.Comments);
      if (!profile_.OriOrder.isEmpty()) F(ori_, profile_.OriOrder).SetAsString(doc.Order);
      F(ori_, QStringLiteral("Stamp")).SetAsDateTime(now);
      F(ori_, QStringLiteral("User")).SetAsString(LinkSection.UserName);
      F(ori_, QStringLiteral("DebitCredit")).SetAsBoolean(doc.Type != TEntryType::Purchase);
      for (int k = 1; k <= kDocumentSlots; ++k) {
        const TEntryLine blank;
        const TEntryLine& line = k <= kEntryLines ? doc.Lines[k - 1] : blank;
        SetDocumentSlot(ori_, k, line.Account, line.Debit, line.Credit);
      }
      ori_.Post();
    });
  };
  try {
    write.Run(prepare, post);
  } catch (...) {
    for (Table* t : {&party_, &trx_, &ori_, &tjlh_, &tjld_}) CancelIfEditing(*t);
    throw;
  }
}
