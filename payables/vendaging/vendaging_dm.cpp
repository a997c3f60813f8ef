/*
 * Ages each supplier's transactions in one forward pass over two cursors. Start opens and filters
 * `sup` and `cap` (or `caph`). Next reads one supplier and calls ReadRows, which moves the
 * transaction cursor up to and through that supplier's code. Both cursors must follow the code
 * order that CodeBefore uses, because ReadRows skips ahead only while a transaction code sorts
 * before the supplier's. Next decides whether the supplier prints and adds its sums to the running
 * totals, and Start, which resets both, must come before Next.
 */
#include "payables/vendaging/vendaging_dm.h"

#include <QByteArray>

#include "ledger/aging.h"
#include "runtime/db/code_range.h"

// Reads `Ctrl_ap_days1` to `Ctrl_ap_days5` from whatever row `ctrl` is on, so the caller has to
// position it first.
std::array<int, 5> AgingLimits(Table& ctrl) {
  std::array<int, 5> limits{};
  for (int k = 0; k < 5; ++k) limits[k] = ctrl.FieldByName(QStringLiteral("Ctrl_ap_days%1").arg(k + 1)).AsInteger();
  return limits;
}

// Reads the same five numbered fields as titles, from the current row, and always returns five
// entries.
QStringList AgingColumnNames(Table& ctrl) {
  QStringList names;
  for (int k = 1; k <= 5; ++k) names << ctrl.FieldByName(QStringLiteral("Ctrl_ap_dname%1").arg(k)).AsString();
  return names;
}

namespace {

// Supplier codes in the order of the tables' keys: the bytes of their UTF-8.
bool CodeBefore(const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }

// Each name's index here is its index into TCursors' `s` and `c`, which Next and ReadRows read by
// number (s[3] is the balance, c[6] the amount), so this order must not change.
const QStringList kSupFields = {QStringLiteral("Sup_code"), QStringLiteral("Sup_name"), QStringLiteral("Sup_comments"),
                                QStringLiteral("Sup_current_bal"), QStringLiteral("Sup_currency")};
const QStringList kCapFields = {QStringLiteral("Cap_supplier"), QStringLiteral("Cap_invoice"), QStringLiteral("Cap_ref"),
                                QStringLiteral("Cap_date"),     QStringLiteral("Cap_type"),    QStringLiteral("Cap_du_date"),
                                QStringLiteral("Cap_amount")};

}  // namespace

// An empty code is an open end, so a range is reversed only when both codes are given.
bool SupplierRangeReversed(const QString& from, const QString& to) {
  return !from.isEmpty() && !to.isEmpty() && CodeBefore(to, from);
}

// Both cursors, and their fields found once.
struct AgingEngine::TCursors {
  TCursors(Database& db, const QString& transactions) : sup(db, QStringLiteral("sup")), cap(db, transactions) {}
  Table sup, cap;
  std::array<TField*, 5> s{};
  std::array<TField*, 7> c{};
};

AgingEngine::AgingEngine(Database& db, TAgingOptions options) : db_(db), options_(std::move(options)) {}
AgingEngine::~AgingEngine() = default;

void AgingEngine::Start() {
  totals_ = {};
  current_ = {};
  // History switches the transaction table; the cursors are rebuilt on each Start, so a second
  // Start reruns from the first supplier.
  cursors_ = std::make_unique<TCursors>(db_, options_.History ? QStringLiteral("caph") : QStringLiteral("cap"));
  const QString& from = options_.FromSupplier;
  const QString& to = options_.ToSupplier;
  // A reversed range holds no supplier.
  reversed_ = SupplierRangeReversed(from, to);
  // Nothing is opened; Next sees reversed_ and returns null at once.
  if (reversed_) return;
  // The range on each table's order of codes (SetCodeRange).
  auto range = [&](Table& t, const QString& field, QStringList& conditions, QVariantList& params) {
    SetCodeRange(t, field, from, to, conditions, params);
  };
  Table& sup = cursors_->sup;
  sup.SetFieldsRead(kSupFields);
  sup.Open();
  QStringList supConditions, capConditions;
  QVariantList supParams, capParams;
  range(sup, QStringLiteral("Sup_code"), supConditions, supParams);
  if (!supConditions.isEmpty()) sup.SetFilter(supConditions.join(QLatin1String(" AND ")), supParams);
  Table& cap = cursors_->cap;
  cap.SetFieldsRead(kCapFields);
  cap.Open();
  cap.SetIndexName(QStringLiteral("BySupplier"));
  range(cap, QStringLiteral("Cap_supplier"), capConditions, capParams);
  // Rows dated after the report date never count, unless asked for.
  if (!options_.IncludeSubsequent) {
    // Rows with no date are kept.
    capConditions << QStringLiteral("(Cap_date IS NULL OR Cap_date <= ?)");
    capParams << options_.ReportDate;
  }
  if (!capConditions.isEmpty()) cap.SetFilter(capConditions.join(QLatin1String(" AND ")), capParams);
  for (int i = 0; i < kSupFields.size(); ++i) cursors_->s[i] = &sup.FieldByName(kSupFields[i]);
  for (int i = 0; i < kCapFields.size(); ++i) cursors_->c[i] = &cap.FieldByName(kCapFields[i]);
  sup.First();
  cap.First();
}

const TAgingSupplier* AgingEngine::Next() {
  if (!cursors_ || reversed_ || cursors_->sup.Eof()) return nullptr;
  Table& sup = cursors_->sup;
  const auto& s = cursors_->s;
  current_.Code = s[0]->AsString();
  current_.Name = s[1]->AsString();
  current_.Comments = s[2]->AsString();
  const Currency currentBalance = s[3]->AsCurrency();
  current_.CurrencyNumber = s[4]->AsInteger();
  ReadRows(current_);
  sup.Next();

  // A PrintCurrency of -1 keeps every currency.
  const bool currencyKept = options_.PrintCurrency < 0 || options_.PrintCurrency == current_.CurrencyNumber;
  bool balanceKept = true;
  if (!options_.ZeroBalance && !options_.History) {
    Currency balance;
    // On today's date the stored current balance is used. On any other date the balance is the sum
    // of the kept rows' raw amounts, which already passed the date and older-than tests.
    if (options_.ReportDate == options_.Today) {
      balance = currentBalance;
    } else {
      // The supplier's own amounts, before any conversion.
      for (const TAgingRow& r : current_.Rows) balance += r.Amount;
    }
    balanceKept = balance != Currency();
  }
  // A supplier with no kept rows never prints, even with ZeroBalance on.
  current_.Prints = currencyKept && balanceKept && !current_.Rows.empty();
  if (current_.Prints)
    for (int k = 0; k < 6; ++k) totals_[k] += current_.Sums[k];
  return &current_;
}

const TAgingSupplier* AgingEngine::NextPrinted() {
  for (const TAgingSupplier* s = Next(); s; s = Next())
    if (s->Prints) return s;
  return nullptr;
}

void AgingEngine::ReadRows(TAgingSupplier& s) {
  s.Rows.clear();
  s.Sums = {};
  Table& cap = cursors_->cap;
  const auto& c = cursors_->c;
  // Rows of codes that no supplier of the range has come first.
  while (!cap.Eof()) {
    const QString code = c[0]->AsString();
    // Breaks when the transaction code equals or sorts after the supplier's. Example: for supplier
    // "B" with transactions "A", "A", "B", both "A" rows are skipped, and a code after "B" is left
    // for a later supplier.
    if (code == s.Code || !CodeBefore(code, s.Code)) break;
    cap.Next();
  }
  const QDate d = options_.ReportDate;
  const int older = options_.OlderThanColumn;
  const std::array<int, 4> limits{options_.Limits[0], options_.Limits[1], options_.Limits[2], options_.Limits[3]};
  bool remembered = false;
  QString rememberedInvoice;
  QDate rememberedFrom;
  for (; !cap.Eof() && c[0]->AsString() == s.Code; cap.Next()) {
    TAgingRow r;
    r.Invoice = c[1]->AsString();
    r.Date = c[3]->AsDate();
    r.DueDate = c[5]->AsDate();
    const QDate ownFrom = options_.UseDueDate && r.DueDate.isValid() ? r.DueDate : r.Date;
    // Example: invoice "100" is dated 90 days before the report date, and the next row, also
    // "100", 20 days before it. That row matches the remembered invoice, so it also gets 90 days.
    // Any other invoice in between replaces the remembered one.
    const bool ownReference = !remembered || r.Invoice != rememberedInvoice;
    const QDate from = ownReference ? ownFrom : rememberedFrom;
    // A missing date on either side gives 0 days.
    r.Days = from.isValid() && d.isValid() ? static_cast<int>(from.daysTo(d)) : 0;
    // Example: with OlderThanColumn 2 and Limits[1] = 60, a row of 60 days is dropped and one of
    // 61 is kept. A dropped row never becomes the remembered invoice.
    if (older >= 1 && older <= 5 && r.Days <= options_.Limits[older - 1]) continue;
    if (ownReference) {
      remembered = true;
      rememberedInvoice = r.Invoice;
      rememberedFrom = ownFrom;
    }
    r.Ref = c[2]->AsString();
    r.Type = c[4]->AsString();
    // Type "1" gives index 0 and "5" gives index 4; any other type gets no abbreviation.
    const int type = r.Type.size() == 1 ? r.Type.at(0).unicode() - '1' : -1;
    if (type >= 0 && type < options_.TypeTexts.size()) r.Abrev = options_.TypeTexts[type];
    const Currency amount = c[6]->AsCurrency();
    // Amount keeps the stored value for the balance test, while Cols hold the shown, possibly
    // converted, value.
    const Currency shown = options_.ConvertTarget != 0 ? ConvertAmount(options_.ConvertTarget, s.CurrencyNumber, amount) : amount;
    r.Column = AgingColumn(r.Days, limits);
    r.Amount = amount;
    r.Cols[0] = shown;
    // The amount goes into column 0 and into its aging column, so each row adds to the supplier's
    // total and to one column's sum.
    r.Cols[r.Column] = shown;
    for (int k = 0; k < 6; ++k) s.Sums[k] += r.Cols[k];
    s.Rows.push_back(std::move(r));
  }
}

Tvendaging_dm::Tvendaging_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("vendaging_dm")); }
Tvendaging_dm::~Tvendaging_dm() = default;

// Only the control table is held here; the engine opens its own cursors on the database it is
// given.
void Tvendaging_dm::CreateTables() { Table1 = AddTable(QStringLiteral("ctrl")); }
