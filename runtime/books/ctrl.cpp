/*
 * Builds the field layouts of the control table `ctrl` and of `Periods`, and reads single values
 * from whatever row the caller has positioned `ctrl` on: ledger periods, bank accounts, and
 * currency rates and signs. Period captions chain PeriodName, a primary-index lookup in `Periods`,
 * into PeriodNameIn, which swaps a standard English or French name for the session language's line
 * at the same position. The currency helpers rebuild the `Ctrl_curr%1_*` names that CtrlTableDef
 * declares, so a rename must change both places.
 */
#include "runtime/books/ctrl.h"

#include "runtime/lang/language_db.h"
#include "runtime/link/linku.h"
#include "runtime/settings/currency.h"

namespace {

void Add(TTableDef& def, const QString& name, TFieldType type, int size = 0) { def.Fields << TFieldDef{name, type, size}; }

// name1 .. nameN (or from `first`).
void AddNumbered(TTableDef& def, const QString& stem, int first, int last, TFieldType type, int size = 0) {
  // Both ends are inclusive, and `first` > `last` adds nothing: stem "Ctrl_ar_days" with 1..5
  // gives Ctrl_ar_days1 to Ctrl_ar_days5.
  for (int i = first; i <= last; ++i) Add(def, stem + QString::number(i), type, size);
}

// Reads the field on the table's current row, so the caller must position the cursor first.
QString Text(Table& t, const QString& field) { return t.FieldByName(field).AsString(); }

}  // namespace

TTableDef CtrlTableDef() {
  constexpr auto Long = TFieldType::Long;
  constexpr auto Logical = TFieldType::Logical;
  constexpr auto Number = TFieldType::Number;
  // Inside this function `Text` names this enum value and hides the namespace helper Text(Table&,
  // …), so that helper cannot be called here.
  constexpr auto Text = TFieldType::Text;
  TTableDef def;
  def.Name = QStringLiteral("ctrl");
  // Periods.
  Add(def, QStringLiteral("Ctrl_periods"), Long);
  // Gives Ctrl_gl_period, Ctrl_ar_period, Ctrl_ap_period and Ctrl_fa_period; LedgerPeriod reads
  // two of them by name.
  for (const char* ledger : {"gl", "ar", "ap", "fa"}) Add(def, QStringLiteral("Ctrl_%1_period").arg(QLatin1String(ledger)), Long);
  for (const char* ledger : {"gl", "ar", "ap", "fa", "pa"}) Add(def, QStringLiteral("Ctrl_eom_%1").arg(QLatin1String(ledger)), Logical);
  // Aging.
  AddNumbered(def, QStringLiteral("Ctrl_ar_days"), 1, 5, Long);
  AddNumbered(def, QStringLiteral("Ctrl_ap_days"), 1, 5, Long);
  AddNumbered(def, QStringLiteral("Ctrl_ar_dname"), 1, 5, Text, 12);
  AddNumbered(def, QStringLiteral("Ctrl_ap_dname"), 1, 5, Text, 12);
  // Accounts.
  for (const char* name : {"Ctrl_ar_accnt", "Ctrl_ap_accnt", "Ctrl_fed_tax_accnt", "Ctrl_Pro_tax_accnt", "Ctrl_general_sales_accnt"})
    Add(def, QLatin1String(name), Long);
  for (const char* stem : {"Ctrl_sales_accnt", "Ctrl_cr_accnt", "Ctrl_ap_purch_accnt", "Ctrl_ap_disb_accnt"})
    AddNumbered(def, QLatin1String(stem), 1, 8, Long);
  AddNumbered(def, QStringLiteral("Ctrl_bank_accnt"), 1, 5, Long);
  AddNumbered(def, QStringLiteral("Ctrl_pmt_accnt"), 1, 10, Long);
  AddNumbered(def, QStringLiteral("Ctrl_pmt_name"), 1, 10, Text, 15);
  AddNumbered(def, QStringLiteral("Ctrl_pro_tax_accnt"), 1, 9, Long);
  // Numbering starts at 2, giving the four fields Ctrl_ar_curr2 to Ctrl_ar_curr5, and none ending
  // in 1.
  AddNumbered(def, QStringLiteral("Ctrl_ar_curr"), 2, 5, Long);
  AddNumbered(def, QStringLiteral("Ctrl_ap_curr"), 2, 5, Long);
  AddNumbered(def, QStringLiteral("Ctrl_cash"), 1, 10, Long);
  AddNumbered(def, QStringLiteral("Ctrl_desc"), 1, 10, Text, 30);
  // Taxes (rates in percent).
  Add(def, QStringLiteral("Ctrl_fed_rate"), Number);
  AddNumbered(def, QStringLiteral("Ctrl_pro_rate"), 1, 10, Number);
  Add(def, QStringLiteral("Ctrl_pro_rate02"), Number);
  Add(def, QStringLiteral("Ctrl_fed_tax_no"), Text, 20);
  Add(def, QStringLiteral("Ctrl_pro_tax_no"), Text, 20);
  // The four foreign currencies: name, rate in home currency, symbol.
  for (int c = 1; c <= 4; ++c) Add(def, QStringLiteral("Ctrl_curr%1_name").arg(c), Text, 30);
  for (int c = 1; c <= 4; ++c) Add(def, QStringLiteral("Ctrl_curr%1_rate").arg(c), Number);
  for (int c = 1; c <= 4; ++c) Add(def, QStringLiteral("Ctrl_curr%1_sign").arg(c), Text, 2);
  // Numbering.
  AddNumbered(def, QStringLiteral("Ctrl_ap_chqno"), 1, 5, Long);
  for (const char* name : {"Ctrl_ar_invoiceno", "Ctrl_fa_invoice", "Ctrl_fa_order", "Ctrl_fa_quote", "Ctrl_fa_backorder",
                           "Ctrl_recuring_doc", "Ctrl_record_no"})
    Add(def, QLatin1String(name), Long);
  for (const char* name : {"Ctrl_Manual_Numbering", "Ctrl_Manual_Numbering_O", "Ctrl_Manual_Numbering_Q"})
    Add(def, QLatin1String(name), Logical);
  // Cheque words.
  AddNumbered(def, QStringLiteral("Ctrl_dollars"), 1, 5, Text, 20);
  AddNumbered(def, QStringLiteral("Ctrl_cents"), 1, 5, Text, 20);
  // Other.
  Add(def, QStringLiteral("Ctrl_ar_bal_for"), Long);
  Add(def, QStringLiteral("Ctrl_ar_histo"), Logical);
  Add(def, QStringLiteral("Ctrl_ap_histo"), Logical);
  Add(def, QStringLiteral("Ctrl_date_fmt"), Long);
  Add(def, QStringLiteral("Ctrl_alt_key1"), Text, 15);
  Add(def, QStringLiteral("Ctrl_alt_key2"), Text, 15);
  AddNumbered(def, QStringLiteral("Ctrl_pl_name"), 1, 5, Text, 15);
  Add(def, QStringLiteral("Ctrl_payroll_start_date"), TFieldType::Date);
  Add(def, QStringLiteral("Ctrl_ApCopies"), Long);
  Add(def, QStringLiteral("Ctrl_ArCopies"), Long);
  Add(def, QStringLiteral("Ctrl_IncludeAp"), Logical);
  return def;
}

TTableDef PeriodsTableDef() {
  // Name, two fields, the primary key Period_no, and no secondary indexes.
  return TTableDef{QStringLiteral("Periods"),
                   {{QStringLiteral("Period_no"), TFieldType::Long}, {QStringLiteral("Period_mth"), TFieldType::Text, 20}},
                   {QStringLiteral("Period_no")},
                   {}};
}

int LedgerPeriod(Table& ctrl, TLedger ledger) {
  // Every value other than Payables reads Ctrl_ar_period.
  return ctrl.FieldByName(ledger == TLedger::Payables ? QStringLiteral("Ctrl_ap_period") : QStringLiteral("Ctrl_ar_period"))
      .AsInteger();
}

QString PeriodName(Table& periods, int period) {
  // Clearing the index makes FindKey search on Period_no; the table stays on its primary index
  // afterwards, which matters to callers that had set another index.
  if (!periods.IndexName().isEmpty()) periods.SetIndexName(QString());
  // On success the cursor rests on the found row, and the name is read from it.
  if (!periods.FindKey({period})) return QString();
  return periods.FieldByName(QStringLiteral("Period_mth")).AsString();
}

QString PeriodNameIn(const QString& stored, const QStringList& english, const QStringList& french,
                     const QStringList& session) {
  // The trimmed text is used only for matching; a name with no match comes back as stored, spaces
  // included.
  const QString name = stored.trimmed();
  // English is tried before French, and the first match wins. A match at an index past the end of
  // `session` is skipped and the search goes on.
  for (const QStringList* standard : {&english, &french})
    for (qsizetype k = 0; k < standard->size(); ++k)
      if (k < session.size() && name.compare(standard->at(k), Qt::CaseInsensitive) == 0) return session.at(k);
  return stored;
}

QString SessionPeriodCaption(Table& periods, const QString& prefix, int period, bool plainZero) {
  // Returns before any table or language lookup: with prefix "Period " this gives "Period 0".
  if (period == 0 && plainZero) return prefix + QStringLiteral("0");
  const auto names = [](const QString& langCode) {
    return LanguageTableLines(kRuntimeLanguageCode, langCode, QStringLiteral("Periods"), QStringLiteral("PeriodNames"));
  };
  // Loads the standard lines three times: English, French and the session language. Prefix "Period
  // " with period 5 named "May" gives "Period 5 : May"; when `Periods` has no row for the period,
  // the caption ends in " : ".
  const QString name = PeriodNameIn(PeriodName(periods, period), names(QStringLiteral("en")), names(QStringLiteral("fr")),
                                    names(SafeLangCode(LinkSection.LangCode)));
  return prefix + QString::number(period) + QStringLiteral(" : ") + name;
}

QString ZeroLedgerPeriodCaption(const QString& prefix, const QString& afterZero, int period) {
  // Prefix "P", afterZero " > " and period 3 give "P0 > 3".
  return prefix + QStringLiteral("0") + afterZero + QString::number(period);
}

void SetRatesFromCtrl(Table& ctrl) {
  auto rate = [&](int c) { return ctrl.FieldByName(QStringLiteral("Ctrl_curr%1_rate").arg(c)).AsFloat(); };
  // The home currency's rate is always 1.0; rates 1 to 4 follow in that order, from the current
  // row.
  SetRates(1.0, rate(1), rate(2), rate(3), rate(4));
}

void InitCurrenciesFromCtrl(Table& ctrl) {
  auto sign = [&](int c) { return Text(ctrl, QStringLiteral("Ctrl_curr%1_sign").arg(c)); };
  InitCurrencies(sign(1), sign(2), sign(3), sign(4));
}

std::array<int, 5> BankAccountSlots(Table& ctrl) {
  // Starts as five zeros.
  std::array<int, 5> accounts{};
  // Slot k holds Ctrl_bank_accnt(k+1), so slot 0 is Ctrl_bank_accnt1, the account of currency 0.
  for (int k = 0; k < 5; ++k) accounts[static_cast<size_t>(k)] = ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt%1").arg(k + 1)).AsInteger();
  return accounts;
}
