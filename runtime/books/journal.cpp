#include "runtime/books/journal.h"

#include <QDateTime>
#include <algorithm>
#include <tuple>
#include <vector>

#include "runtime/db/db_error.h"
#include "runtime/link/linku.h"
#include "runtime/settings/exception.h"

namespace {

// How many times a header is looked for again after another station
// appended it at the same moment (and deleted it again before it was found).
constexpr int kHeaderRounds = 3;

// A held record restarts the whole write: no second try inside it.
bool RetriedAfter(const EDBEngineError& e) { return e.LastCode() != kDbRecordLocked; }

// Leaves the cursor out of edit or insert when `work` fails.
void CancelOnFailure(Table& t, const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    if (t.State() == dsEdit || t.State() == dsInsert) t.Cancel();
    throw;
  }
}

TField& F(Table& t, const char* name) { return t.FieldByName(QLatin1String(name)); }

QVariantList HeaderKey(const TJournalLine& line) { return {line.Period, line.Journal, line.Reference, line.Date}; }

void AddTo(TField& total, Currency amount) { total.SetAsCurrency(total.AsCurrency() + amount); }

// The lines of one header within a document, and their sums.
struct THeaderPart {
  QVariantList key;
  const TJournalLine* first = nullptr;  // gives the memo of a new header
  Currency debit, credit;
};

// Appends the header with the sums of its lines; false when it exists
// already (another station appended it meanwhile, or an earlier document):
// nothing is then written. A key that exists fails nothing, so the append
// needs no savepoint.
// With `keyExists` (a header found missing before the write): the append
// goes with the write's other writes, and a header written meanwhile by
// another station calls it and starts the write again.
bool AppendHeader(Table& tjlh, const THeaderPart& part, const std::function<void()>& keyExists = {}) {
  const TJournalLine& line = *part.first;
  tjlh.Append();
  bool appended = false;
  CancelOnFailure(tjlh, [&] {
    F(tjlh, "Tjlh_period").SetAsInteger(line.Period);
    F(tjlh, "Tjlh_journal").SetAsInteger(line.Journal);
    F(tjlh, "Tjlh_reference").SetAsString(line.Reference);
    F(tjlh, "Tjlh_date").SetAsDate(line.Date);
    F(tjlh, "Tjlh_memo").SetAsString(line.Memo);
    F(tjlh, "Tjlh_user").SetAsString(LinkSection.UserName);
    F(tjlh, "Tjlh_stamp").SetAsDateTime(QDateTime::currentDateTime());
    if (part.debit != Currency()) F(tjlh, "Tjlh_tot_debit").SetAsCurrency(part.debit);
    if (part.credit != Currency()) F(tjlh, "Tjlh_tot_credit").SetAsCurrency(part.credit);
    if (keyExists) {
      tjlh.PostNew(keyExists);
      appended = true;
      return;
    }
    appended = tjlh.PostUnlessKeyExists();
    if (!appended) tjlh.Cancel();
  });
  return appended;
}

// Adds the sums to the header found: its lock was taken before the write
// (the edit only re-reads it then), or is tried now; held by another
// station, the record-lock error restarts the whole write outside. Nothing
// here can fail alone, so it needs no savepoint.
void AddToHeader(Table& tjlh, const THeaderPart& part) {
  tjlh.Edit();
  CancelOnFailure(tjlh, [&] {
    if (part.debit != Currency()) AddTo(F(tjlh, "Tjlh_tot_debit"), part.debit);
    if (part.credit != Currency()) AddTo(F(tjlh, "Tjlh_tot_credit"), part.credit);
    tjlh.Post();
  });
}

void CheckLine(const TJournalLine& line) {
  if (line.Debit != Currency() && line.Credit != Currency())
    throw Exception(QStringLiteral("The journal line of account %1 has both a debit (%2) and a credit (%3): a line takes one of them.")
                        .arg(line.Account)
                        .arg(line.Debit.ToString(), line.Credit.ToString()));
  if (!line.Date.isValid())
    throw Exception(QStringLiteral("The journal line of reference \"%1\" has no valid date.").arg(line.Reference));
}

// The references of a document's lines, each once, in their order.
QString DocumentName(const QList<TJournalLine>& lines) {
  QStringList references;
  for (const TJournalLine& line : lines)
    if (!references.contains(line.Reference)) references << line.Reference;
  return references.join(QStringLiteral(", "));
}

}  // namespace

EJournalUnbalanced::EJournalUnbalanced(const QString& document, Currency debit, Currency credit)
    : Exception(QStringLiteral("The journal of document \"%1\" does not balance (debits %2, credits %3): nothing was posted.")
                    .arg(document, debit.ToString(), credit.ToString())),
      Document(document),
      Debit(debit),
      Credit(credit) {}

EJournalUnbalanced::~EJournalUnbalanced() = default;

TTableDef TjlhTableDef() {
  return TTableDef{QStringLiteral("tjlh"),
                   {{QStringLiteral("Tjlh_period"), TFieldType::Long},
                    {QStringLiteral("Tjlh_journal"), TFieldType::Long},
                    {QStringLiteral("Tjlh_reference"), TFieldType::Text, 30},
                    {QStringLiteral("Tjlh_date"), TFieldType::Date},
                    {QStringLiteral("Tjlh_type"), TFieldType::Text, 30},
                    {QStringLiteral("Tjlh_tot_debit"), TFieldType::Money},
                    {QStringLiteral("Tjlh_tot_credit"), TFieldType::Money},
                    {QStringLiteral("Tjlh_memo"), TFieldType::Memo},
                    {QStringLiteral("Tjlh_user"), TFieldType::Text, 10},
                    {QStringLiteral("Tjlh_stamp"), TFieldType::Timestamp}},
                   {QStringLiteral("Tjlh_period"), QStringLiteral("Tjlh_journal"), QStringLiteral("Tjlh_reference"),
                    QStringLiteral("Tjlh_date")},
                   // The headers of one document's reference and date, whatever the journal.
                   {{QStringLiteral("ByReference"), {QStringLiteral("Tjlh_reference"), QStringLiteral("Tjlh_date")}, 0}}};
}

TTableDef TjldTableDef() {
  return TTableDef{QStringLiteral("tjld"),
                   {{QStringLiteral("Tjld_period"), TFieldType::Long},
                    {QStringLiteral("Tjld_journal"), TFieldType::Long},
                    {QStringLiteral("Tjld_reference"), TFieldType::Text, 30},
                    {QStringLiteral("Tjld_date"), TFieldType::Date},
                    {QStringLiteral("Tjld_autoinc"), TFieldType::Autoinc},
                    {QStringLiteral("Tjld_account"), TFieldType::Long},
                    {QStringLiteral("Tjld_debit"), TFieldType::Money},
                    {QStringLiteral("Tjld_credit"), TFieldType::Money},
                    {QStringLiteral("Tjld_description"), TFieldType::Text, 60}},
                   {QStringLiteral("Tjld_autoinc")},
                   {{QStringLiteral("ByHeader"),
                     {QStringLiteral("Tjld_period"), QStringLiteral("Tjld_journal"), QStringLiteral("Tjld_reference"),
                      QStringLiteral("Tjld_date")},
                     0}}};
}

int JournalNumber(TJournal journal, int currency) {
  const int j = static_cast<int>(journal);
  if (currency == 0) return j;
  if (currency < 1 || currency > 4)
    throw Exception(QStringLiteral("Currency %1 is not one of the company's currencies (0 to 4): no journal takes its entries.").arg(currency));
  return 10 * j + 1 + currency;
}

void PostOnceMore(TAtomicWrite& scope, const std::function<void()>& post) {
  try {
    scope.Savepoint(post);
    return;
  } catch (const EDBEngineError& e) {
    if (!RetriedAfter(e)) throw;
  } catch (...) {
  }
  scope.Savepoint(post);
}

void LockJournalHeaders(TLockedWrite& write, Table& tjlh, const QList<TJournalLine>& lines, QList<QVariantList>* absent) {
  if (!tjlh.IndexName().isEmpty()) tjlh.SetIndexName(QString());
  QList<QVariantList> keys;
  for (const TJournalLine& line : lines) {
    const QVariantList key = HeaderKey(line);
    if (keys.contains(key)) continue;
    keys.append(key);
    if (absent && absent->contains(key)) continue;
    if (tjlh.FindKey(key)) write.Lock(tjlh);
    else if (absent) absent->append(key);
  }
}

void PostJournalLines(TLockedWrite& write, Table& tjlh, Table& tjld, const QList<TJournalLine>& lines,
                      QList<QVariantList>* absent) {
  Currency debit, credit;
  for (const TJournalLine& line : lines) {
    CheckLine(line);
    debit += line.Debit;
    credit += line.Credit;
  }
  if (debit != credit) throw EJournalUnbalanced(DocumentName(lines), debit, credit);
  if (lines.isEmpty()) return;
  write.Scope();  // only inside the write
  if (!tjlh.IndexName().isEmpty()) tjlh.SetIndexName(QString());
  std::vector<THeaderPart> parts;
  for (const TJournalLine& line : lines) {
    const QVariantList key = HeaderKey(line);
    auto it = std::find_if(parts.begin(), parts.end(), [&](const THeaderPart& p) { return p.key == key; });
    if (it == parts.end()) it = parts.insert(parts.end(), THeaderPart{key, &line, {}, {}});
    it->debit = it->debit + line.Debit;
    it->credit = it->credit + line.Credit;
  }
  // Each header once, with the sums of its lines, in the order of their
  // keys: two stations creating the same new headers insert them in the
  // same order, so neither waits for the other's insert of a second one.
  // The lines then take the key as the header stores it.
  std::sort(parts.begin(), parts.end(), [](const THeaderPart& a, const THeaderPart& b) {
    const TJournalLine& x = *a.first;
    const TJournalLine& y = *b.first;
    return std::make_tuple(x.Period, x.Journal, x.Reference.toUtf8(), x.Date.toJulianDay()) <
           std::make_tuple(y.Period, y.Journal, y.Reference.toUtf8(), y.Date.toJulianDay());
  });
  std::vector<QVariantList> stored;
  // A document's headers are usually new (its own reference): the append
  // comes first, and a header that exists is then found and added to.
  for (const THeaderPart& part : parts) {
    // Found missing before the write: appended without a look at the key
    // first. Written meanwhile by another station, it is no longer counted
    // missing and the write starts again.
    if (absent && absent->contains(part.key)) {
      AppendHeader(tjlh, part, [absent, key = part.key] { absent->removeAll(key); });
      stored.push_back({F(tjlh, "Tjlh_journal").AsInteger(), F(tjlh, "Tjlh_reference").AsString(), F(tjlh, "Tjlh_date").AsDate()});
      continue;
    }
    for (int round = 0;; ++round) {
      if (AppendHeader(tjlh, part)) break;
      if (tjlh.FindKey(part.key)) {
        AddToHeader(tjlh, part);
        break;
      }
      if (round + 1 == kHeaderRounds)
        throw EDBEngineError(kDbKeyViolation, QStringLiteral("The journal header %1/%2/%3 could not be written.")
                                                  .arg(part.first->Period)
                                                  .arg(part.first->Journal)
                                                  .arg(part.first->Reference));
    }
    stored.push_back({F(tjlh, "Tjlh_journal").AsInteger(), F(tjlh, "Tjlh_reference").AsString(), F(tjlh, "Tjlh_date").AsDate()});
  }
  // The lines in one statement, in their order, each with its header's key
  // as the header stores it.
  tjld.AppendRecords(static_cast<int>(lines.size()), [&](int i) {
    const TJournalLine& line = lines[i];
    const QVariantList key = HeaderKey(line);
    const auto at = std::find_if(parts.begin(), parts.end(), [&](const THeaderPart& p) { return p.key == key; }) - parts.begin();
    const QVariantList& header = stored[static_cast<size_t>(at)];
    F(tjld, "Tjld_period").SetAsInteger(line.Period);
    F(tjld, "Tjld_journal").SetAsInteger(header[0].toInt());
    F(tjld, "Tjld_reference").SetAsString(header[1].toString());
    F(tjld, "Tjld_date").SetAsDate(header[2].toDate());
    F(tjld, "Tjld_account").SetAsInteger(line.Account);
    F(tjld, "Tjld_description").SetAsString(line.Description);
    F(tjld, "Tjld_debit").SetAsCurrency(line.Debit);
    F(tjld, "Tjld_credit").SetAsCurrency(line.Credit);
  });
}
