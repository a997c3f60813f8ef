/*
 * Builds the data for account statements. It checks the typed rate, minimum and print date,
 * selects clients by code range, territory, minimum balance and currency, and computes each
 * client's rows with a running balance, an aging column and overdue interest. StatementEngine is
 * started with Start and then read with Next, which returns one selected client at a time until it
 * returns null. Its cli and car cursors advance together, so ReadRows relies on each client's car
 * rows being contiguous and in the same byte order of codes as cli.
 */
#include "receivables/custstmt/custstmt_dm.h"

#include <QDir>
#include <QHash>

#include "ledger/aging.h"
#include "runtime/db/code_range.h"
#include "runtime/settings/regional.h"

namespace {

// Client codes and references in the order of the tables' keys: the bytes
// of their UTF-8.
bool CodeBefore(const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }

// The enum indexes this list and TCursors::c, so both must keep the same seven names in the same
// order. The list also limits which car columns are read.
const QStringList kCarFields = {QStringLiteral("Car_client"), QStringLiteral("Car_invoice"), QStringLiteral("Car_ref"),
                                QStringLiteral("Car_date"),   QStringLiteral("Car_type"),    QStringLiteral("Car_du_date"),
                                QStringLiteral("Car_amount")};
enum TCarField { CarClient, CarInvoice, CarRef, CarDate, CarType, CarDueDate, CarAmount };

// A typed number: spaces around it ignored, '.' or the session's decimal
// separator; none when it is not a number.
std::optional<Currency> TypedNumber(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  try {
    const std::optional<double> value = ParseCurrencyFieldText(text);
    if (!value) return std::nullopt;
    return Currency::FromDouble(*value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The key order of an invoice's rows after the client and the invoice.
struct TRowKey {
  QByteArray ref;
  QDate date;
  QByteArray type;
  bool operator<(const TRowKey& o) const {
    if (ref != o.ref) return ref < o.ref;
    if (date != o.date) return !date.isValid() || (o.date.isValid() && date < o.date);
    return type < o.type;
  }
};

}  // namespace

TLayoutTables StatementLayoutTables() { return LayoutTablesNamed(QStringLiteral("arecfrm"), QStringLiteral("Arecfrm")); }

TLayoutTables EmailStatementLayoutTables() {
  // The same fields as the printed layout's, in tables of other names.
  return LayoutTablesNamed(QStringLiteral("Earecfrm"), QStringLiteral("Arecfrm"));
}

QString StatementLogoListFile(const QString& companyFolder) {
  return QDir(companyFolder).filePath(QStringLiteral("arecfrmI.dat"));
}

// A layout counts as present only when all three tables exist and its page table holds at least
// one row.
bool HasStatementLayout(Database& company, const TLayoutTables& tables) {
  for (const QString& table : {tables.Items, tables.Page, tables.Fonts})
    if (!company.TableExists(table)) return false;
  Table page(company, tables.Page);
  page.Open();
  return !page.IsEmpty();
}

// Position i holds the field whose code is i + 1 in StatementSourceNames, so both lists must stay
// 35 long and aligned.
QStringList StatementFieldNames() {
  return {QStringLiteral("Comp_name"),    QStringLiteral("Comp_adr1"),      QStringLiteral("Comp_adr2"),
          QStringLiteral("Comp_city"),    QStringLiteral("Comp_prov"),      QStringLiteral("Comp_postal_code"),
          QStringLiteral("Comp_telephone"), QStringLiteral("Cli_Code"),     QStringLiteral("Cli_name"),
          QStringLiteral("Cli_Adr1"),     QStringLiteral("Cli_adr2"),       QStringLiteral("Cli_city"),
          QStringLiteral("Cli_prov"),     QStringLiteral("Cli_postal_code"), QStringLiteral("Cli_territory"),
          QStringLiteral("Cli_date"),     QStringLiteral("Cli_fax"),        QStringLiteral("Car_date"),
          QStringLiteral("Car_Invoice"),  QStringLiteral("Car_Debit"),      QStringLiteral("Car_credit"),
          QStringLiteral("Car_Amount"),   QStringLiteral("Car_Balance"),    QStringLiteral("Car_tax1"),
          QStringLiteral("Car_tax2"),     QStringLiteral("curr_1"),         QStringLiteral("curr_2"),
          QStringLiteral("curr_3"),       QStringLiteral("curr_4"),         QStringLiteral("curr_5"),
          QStringLiteral("Curr_6"),       QStringLiteral("Car_interest"),   QStringLiteral("Curr_7"),
          QStringLiteral("Curr_8"),       QStringLiteral("Cli_country")};
}

// Codes 1 to 7 read table4; 8 to 17 and 35 read table2; 26 to 31, 33 and 34 read virmem; the rest
// read table3. So Cli_Code (code 8) comes from table2, Car_date (18) from table3, curr_1 (26) from
// virmem and Car_interest (32) from table3.
QStringList StatementSourceNames() {
  QStringList sources;
  for (int code = 1; code <= 35; ++code) {
    if (code <= 7)
      sources << QStringLiteral("table4");
    else if (code <= 17 || code == 35)
      sources << QStringLiteral("table2");
    else if ((code >= 26 && code <= 31) || code == 33 || code == 34)
      sources << QStringLiteral("virmem");
    else
      sources << QStringLiteral("table3");
  }
  return sources;
}

// The rate must always parse, but the minimum only when one is typed; when both fail, the rate is
// the field refused. An unreadable print date is refused only when subsequent rows are included;
// otherwise today's date is used.
TStatementChecked CheckStatementInput(const TStatementInput& input) {
  TStatementChecked c;
  const std::optional<Currency> rate = TypedNumber(input.Rate);
  const std::optional<Currency> minimum = TypedNumber(input.Minimum);
  if (!rate || (!input.Minimum.trimmed().isEmpty() && !minimum)) {
    c.Refused = rate ? TStatementField::Minimum : TStatementField::Rate;
    c.Line = kStatementNumbersLine;
    return c;
  }
  c.Rate = *rate;
  c.Minimum = minimum;
  c.PrintDate = DateFromText(input.PrintDate, input.DateFormat);
  if (!c.PrintDate.isValid()) {
    if (input.IncludeSubsequent) {
      c.Refused = TStatementField::PrintDate;
      c.Line = kStatementDateLine;
      return c;
    }
    c.PrintDate = input.Today;
  }
  return c;
}

// The product is formed in 128 bits so large balances cannot overflow before the division. With
// counts in 1/10000, 1000.00 at 18% for 30 days gives 1000*18*30/365 = 1479.45 cents, which rounds
// to 1479 and is returned as 14.79. A product that is zero or negative gives zero interest.
Currency StatementInterest(Currency base, Currency ratePercent, int days) {
  // base and rate in 1/10000, the result in cents: one division, rounded
  // half away from zero.
  __extension__ using TWide = __int128;
  const TWide numerator = static_cast<TWide>(base.Count()) * ratePercent.Count() * days;
  const TWide denominator = static_cast<TWide>(36500) * Currency::kScale * 100;
  if (numerator <= 0) return Currency();
  const TWide cents = (numerator + denominator / 2) / denominator;
  return Currency::FromCount(static_cast<std::int64_t>(cents) * 100);
}

// An empty from code never sorts after any code, so it sets no lower bound, and both bounds are
// inclusive. With a minimum of 0, a balance of -50 is kept and a balance of 0 is dropped; with a
// minimum of 100, 99.99 is dropped. A negative PrintCurrency accepts every currency.
bool StatementClientSelected(const TStatementOptions& o, const QString& code, const QString& territory,
                             int currency, Currency currentBalance) {
  if (CodeBefore(code, o.FromClient)) return false;
  if (!o.ToClient.isEmpty() && CodeBefore(o.ToClient, code)) return false;
  if (!o.Territory.isEmpty() && territory != o.Territory) return false;
  // A minimum given leaves out a zero balance; a minimum other than 0, a
  // balance below it (a minimum of 0 keeps credit balances).
  if (o.Minimum && currentBalance == Currency()) return false;
  if (o.Minimum && *o.Minimum != Currency() && currentBalance < *o.Minimum) return false;
  return o.PrintCurrency < 0 || currency == o.PrintCurrency;
}

// Both cursors, and the fields found once.
struct StatementEngine::TCursors {
  explicit TCursors(Database& db) : cli(db, QStringLiteral("cli")), car(db, QStringLiteral("car")) {}
  Table cli, car;
  std::array<TField*, 7> c{};
  TField *code = nullptr, *terr = nullptr, *currency = nullptr, *balance = nullptr;
};

StatementEngine::StatementEngine(Database& db, TStatementOptions options) : db_(db), options_(std::move(options)) {}

StatementEngine::~StatementEngine() = default;

// Start may be called again: it clears the current client and replaces both cursors. A to code
// that sorts before the from code leaves the cursors unopened, and Next then returns null.
// clientFields_ lists cli's columns in the same order Next stores their values. Each table gets a
// filter only when SetCodeRange produced conditions, joined with AND, and car's columns are
// limited before it is opened.
void StatementEngine::Start() {
  current_ = {};
  cursors_ = std::make_unique<TCursors>(db_);
  const QString& from = options_.FromClient;
  const QString& to = options_.ToClient;
  reversed_ = !from.isEmpty() && !to.isEmpty() && CodeBefore(to, from);
  if (reversed_) return;
  // The range on each table's order of codes (SetCodeRange).
  auto range = [&](Table& t, const QString& field, QStringList& conditions, QVariantList& params) {
    SetCodeRange(t, field, from, to, conditions, params);
  };
  Table& cli = cursors_->cli;
  cli.Open();
  clientFields_.clear();
  for (int i = 0; i < cli.FieldCount(); ++i) clientFields_ << cli.Fields(i).FieldName();
  QStringList cliConditions, carConditions;
  QVariantList cliParams, carParams;
  range(cli, QStringLiteral("Cli_code"), cliConditions, cliParams);
  if (!cliConditions.isEmpty()) cli.SetFilter(cliConditions.join(QLatin1String(" AND ")), cliParams);
  Table& car = cursors_->car;
  car.SetFieldsRead(kCarFields);
  car.Open();
  car.SetIndexName(options_.ByInvoiceDate ? QStringLiteral("trxDate") : QStringLiteral("ByClient"));
  range(car, QStringLiteral("Car_client"), carConditions, carParams);
  // Without interest the rows after the print date count for nothing; with
  // it they belong to their invoice's base.
  if (options_.Rate == Currency()) {
    carConditions << QStringLiteral("(Car_date IS NULL OR Car_date <= ?)");
    carParams << options_.PrintDate;
  }
  if (!carConditions.isEmpty()) car.SetFilter(carConditions.join(QLatin1String(" AND ")), carParams);
  // The field pointers are looked up once, after the filters are set, and are reused for every
  // row.
  for (int i = 0; i < kCarFields.size(); ++i) cursors_->c[static_cast<size_t>(i)] = &car.FieldByName(kCarFields[i]);
  cursors_->code = &cli.FieldByName(QStringLiteral("Cli_code"));
  cursors_->terr = &cli.FieldByName(QStringLiteral("Cli_terr"));
  cursors_->currency = &cli.FieldByName(QStringLiteral("Cli_currency"));
  cursors_->balance = &cli.FieldByName(QStringLiteral("Cli_current_bal"));
  cli.First();
  car.First();
}

// Clients that fail the selection are skipped. Money columns that are not null are stored as
// Currency, and all others as their raw value. cli is advanced before returning, so the next call
// starts on the following client; the returned pointer is current_, which the next Next or Start
// overwrites.
const TStatementClient* StatementEngine::Next() {
  if (!cursors_ || reversed_) return nullptr;
  Table& cli = cursors_->cli;
  for (; !cli.Eof(); cli.Next()) {
    const QString code = cursors_->code->AsString();
    const int currency = cursors_->currency->AsInteger();
    if (!StatementClientSelected(options_, code, cursors_->terr->AsString(), currency,
                                 cursors_->balance->AsCurrency()))
      continue;
    current_.Code = code;
    current_.CurrencyNumber = currency;
    current_.Values.clear();
    for (int i = 0; i < cli.FieldCount(); ++i) {
      TField& f = cli.Fields(i);
      current_.Values << (f.DataType() == TFieldType::Money && !f.IsNull() ? QVariant::fromValue(f.AsCurrency()) : f.Value());
    }
    ReadRows(current_);
    cli.Next();
    return &current_;
  }
  return nullptr;
}

// Rows after the print date still add to their invoice's base, which interest is charged on, but
// they are left off the statement. They reach this method only when a rate is set, because Start
// filters them out otherwise. Among the kept rows, the smallest key of each invoice gives the date
// that every row of that invoice is aged from.
void StatementEngine::ReadRows(TStatementClient& s) {
  s.Rows.clear();
  s.Buckets = {};
  s.Interest = s.Total = Currency();
  Table& car = cursors_->car;
  const auto& c = cursors_->c;
  // Rows of codes that no selected client has come first.
  const QByteArray code = s.Code.toUtf8();
  while (!car.Eof() && c[CarClient]->AsString().toUtf8() < code) car.Next();

  const QDate d = options_.PrintDate;
  // A ConvertTarget of 0 keeps amounts in the client's currency; any other target converts each
  // row from the client's currency number.
  auto convert = [&](Currency amount) {
    return options_.ConvertTarget != 0 ? ConvertAmount(options_.ConvertTarget, s.CurrencyNumber, amount) : amount;
  };
  // Each invoice's base (its converted rows of every date) and first row
  // among the rows kept.
  struct TInvoice {
    Currency base;
    std::optional<TRowKey> first;
    QDate firstDate;
  };
  QHash<QString, TInvoice> invoices;
  for (; !car.Eof() && c[CarClient]->AsString() == s.Code; car.Next()) {
    TStatementRow r;
    r.Invoice = c[CarInvoice]->AsString();
    r.Date = c[CarDate]->AsDate();
    r.Amount = c[CarAmount]->AsCurrency();
    r.Converted = convert(r.Amount);
    TInvoice& invoice = invoices[r.Invoice];
    invoice.base += r.Converted;
    if (r.Date.isValid() && r.Date > d) continue;
    r.Ref = c[CarRef]->AsString();
    r.Type = c[CarType]->AsString();
    r.DueDate = c[CarDueDate]->AsDate();
    const TRowKey key{r.Ref.toUtf8(), r.Date, r.Type.toUtf8()};
    if (!invoice.first || key < *invoice.first) {
      invoice.first = key;
      invoice.firstDate = r.Date;
    }
    s.Rows.push_back(std::move(r));
  }

  const std::array<int, 4>& limits = options_.Limits;
  Currency balance;
  // For example, an invoice first dated 40 days before the print date ages all its rows at 40
  // days, payments included. Interest applies only to type "1" rows past their due date, and only
  // when the rate is positive; it is charged on the invoice's whole converted base for the days
  // overdue. Buckets are indexed by Column - 1.
  for (TStatementRow& r : s.Rows) {
    const TInvoice& invoice = invoices[r.Invoice];
    if (r.Converted >= Currency())
      r.Debit = r.Converted;
    else
      r.Credit = -r.Converted;
    balance += r.Converted;
    r.Balance = balance;
    r.Days = invoice.firstDate.isValid() && d.isValid() ? static_cast<int>(invoice.firstDate.daysTo(d)) : 0;
    r.Column = AgingColumn(r.Days, limits);
    if (options_.Rate > Currency() && r.Type == QLatin1String("1") && r.DueDate.isValid() && d > r.DueDate)
      r.Interest = StatementInterest(invoice.base, options_.Rate, static_cast<int>(r.DueDate.daysTo(d)));
    s.Buckets[static_cast<size_t>(r.Column - 1)] += r.Converted;
    s.Interest += r.Interest;
    s.Total += r.Converted + r.Interest;
  }
}

Tcuststmt_dm::Tcuststmt_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("custstmt_dm")); }
Tcuststmt_dm::~Tcuststmt_dm() = default;

// The statement module reads only ctrl from the company database.
void Tcuststmt_dm::CreateTables() { Table1 = AddTable(QStringLiteral("ctrl")); }

Tcuststmt_root_dm::Tcuststmt_root_dm(QObject* owner) : TModuleData(owner, TDataFolder::DataRoot) {
  setObjectName(QStringLiteral("custstmt_root_dm"));
}
Tcuststmt_root_dm::~Tcuststmt_root_dm() = default;
