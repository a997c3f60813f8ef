#include "runtime/books/journal.h"

#include <QDateTime>

#include "runtime/db/db_error.h"
#include "runtime/forms/db_retry.h"
#include "runtime/link/linku.h"
#include "runtime/settings/exception.h"

namespace {

// How many times a header is looked for again after another station
// appended it at the same moment (and deleted it again before it was found).
constexpr int kHeaderRounds = 3;

// PostOnceMore, except that an engine error of code `finalCode` is not
// tried again.
void PostOnceMoreUnless(TAtomicWrite& scope, const std::function<void()>& post, int finalCode) {
  try {
    scope.Savepoint(post);
    return;
  } catch (const EDBEngineError& e) {
    if (e.LastCode() == finalCode) throw;
  } catch (...) {
  }
  scope.Savepoint(post);
}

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

void AddTo(TField& total, Currency amount) { total.SetAsCurrency(total.AsCurrency() + amount); }

// Appends the header with the line's amount; false when another station
// has appended it meanwhile (nothing is then written).
bool AppendHeader(TAtomicWrite& scope, Table& tjlh, const TJournalLine& line, const QString& reference) {
  tjlh.Append();
  bool appended = false;
  CancelOnFailure(tjlh, [&] {
    F(tjlh, "Tjlh_period").SetAsInteger(line.Period);
    F(tjlh, "Tjlh_journal").SetAsInteger(line.Journal);
    F(tjlh, "Tjlh_reference").SetAsString(reference);
    F(tjlh, "Tjlh_date").SetAsDate(line.Date);
    F(tjlh, "Tjlh_memo").SetAsString(line.Memo);
    F(tjlh, "Tjlh_user").SetAsString(LinkSection.UserName);
    F(tjlh, "Tjlh_stamp").SetAsDateTime(QDateTime::currentDateTime());
    if (line.Debit != Currency()) F(tjlh, "Tjlh_tot_debit").SetAsCurrency(line.Debit);
    else F(tjlh, "Tjlh_tot_credit").SetAsCurrency(line.Credit);
    try {
      PostOnceMoreUnless(scope, [&] { tjlh.Post(); }, kDbKeyViolation);
      appended = true;
    } catch (const EDBEngineError& e) {
      if (e.LastCode() != kDbKeyViolation) throw;
      tjlh.Cancel();
    }
  });
  return appended;
}

void AddToHeader(TAtomicWrite& scope, Table& tjlh, const TJournalLine& line, TRetryWait* wait) {
  EditWithRetry(tjlh, wait);
  CancelOnFailure(tjlh, [&] {
    if (line.Debit != Currency()) AddTo(F(tjlh, "Tjlh_tot_debit"), line.Debit);
    else AddTo(F(tjlh, "Tjlh_tot_credit"), line.Credit);
    PostOnceMore(scope, [&] { tjlh.Post(); });
  });
}

}  // namespace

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
                   {}};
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

void PostOnceMore(TAtomicWrite& scope, const std::function<void()>& post) { PostOnceMoreUnless(scope, post, 0); }

void PostJournalLine(TAtomicWrite& scope, Table& tjlh, Table& tjld, const TJournalLine& line, TRetryWait* wait) {
  if (line.Debit != Currency() && line.Credit != Currency())
    throw Exception(QStringLiteral("The journal line of account %1 has both a debit (%2) and a credit (%3): a line takes one of them.")
                        .arg(line.Account)
                        .arg(line.Debit.ToString(), line.Credit.ToString()));
  if (!line.Date.isValid())
    throw Exception(QStringLiteral("The journal line of reference \"%1\" has no valid date.").arg(line.Reference));
  if (!tjlh.IndexName().isEmpty()) tjlh.SetIndexName(QString());
  // The key is cut to the fields' widths like the stored header's.
  const QString& reference = line.Reference;
  const QVariantList key{line.Period, line.Journal, reference, line.Date};
  for (int round = 0;; ++round) {
    if (tjlh.FindKey(key)) {
      AddToHeader(scope, tjlh, line, wait);
      break;
    }
    if (AppendHeader(scope, tjlh, line, reference)) break;
    if (round + 1 == kHeaderRounds)
      throw EDBEngineError(kDbKeyViolation,
                           QStringLiteral("The journal header %1/%2/%3 could not be written.").arg(line.Period).arg(line.Journal).arg(reference));
  }
  tjld.Append();
  CancelOnFailure(tjld, [&] {
    F(tjld, "Tjld_period").SetAsInteger(line.Period);
    F(tjld, "Tjld_journal").SetAsInteger(F(tjlh, "Tjlh_journal").AsInteger());
    F(tjld, "Tjld_reference").SetAsString(F(tjlh, "Tjlh_reference").AsString());
    F(tjld, "Tjld_date").SetAsDate(F(tjlh, "Tjlh_date").AsDate());
    F(tjld, "Tjld_account").SetAsInteger(line.Account);
    F(tjld, "Tjld_description").SetAsString(line.Description);
    if (line.Debit != Currency()) {
      F(tjld, "Tjld_debit").SetAsCurrency(line.Debit);
      F(tjld, "Tjld_credit").SetAsCurrency(Currency());
    } else {
      F(tjld, "Tjld_credit").SetAsCurrency(line.Credit);
      F(tjld, "Tjld_debit").SetAsCurrency(Currency());
    }
    PostOnceMore(scope, [&] { tjld.Post(); });
  });
}
