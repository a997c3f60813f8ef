/*
 * Holds the inquiry's data: the orders table behind Orders, their lines behind Lines, and the
 * supplier and control tables, with calculated fields that format amounts, dates and line values
 * and look up the order's supplier. Any change of Orders other than a record-level one runs
 * FollowOrder, which narrows the lines to the current order. Supplier records and names are kept
 * per code and forgotten on each setup, search and page change; the names the list shows are read
 * in one statement for many orders. Each line's view is built once and reused while its line
 * number stays the same.
 */
#include "purchasing/poinquiry/poinquiry_dm.h"

#include "purchasing/common/purchasing_tables.h"
#include "runtime/books/ctrl.h"
#include "runtime/books/number_text.h"
#include "runtime/db/db_error.h"
#include "runtime/db/inquiry_search.h"
#include "runtime/db/query.h"
#include "runtime/report/report_format.h"
#include "runtime/settings/regional.h"

namespace {

// What the search gives when the typed value is no date.
const QDate kZeroDate(1899, 12, 30);
// Suppliers kept at most between two readings of the list.
constexpr int kSuppliersKept = 1024;
// Orders whose suppliers' names the list reads together (a window of its grid).
constexpr int kNamesAhead = 64;

QString Amount(Currency value) { return FormatCurrency(value); }

// Uses the regional decimal and thousand separators; costs pass a three-decimal mask.
QString Number(double value, const char* mask = "") {
  const TFormatSettings& fs = FormatSettings();
  return FormatFloatMask(QLatin1String(mask), value, fs.DecimalSeparator, fs.ThousandSeparator);
}

QString ShortDate(const QDate& date) { return DateText(date, FormatSettings().ShortDateFormat); }

}  // namespace

// Received value is price times received, e.g. price 2.5 with 4 received gives 10.00, and it is
// set even on a comment line (0 there, since nothing was received).
TOrderLineView OrderLineView(const QString& lineCode, double ordered, double received, double price, Currency total,
                             const QDate& anticipated) {
  TOrderLineView v;
  v.ReceivedValue = Currency::FromDouble(price * received);
  // A comment line is one whose line code is blank or all spaces and whose ordered and received
  // quantities are both 0; it keeps the default date, totals and quantities.
  v.Comment = lineCode.trimmed().isEmpty() && received == 0 && ordered == 0;
  if (v.Comment) return v;
  v.Date = anticipated;
  v.TotalCost = total;
  v.Ordered = ordered;
  v.Received = received;
  v.Cost = price;
  return v;
}

Tpoinquiry_dm::Tpoinquiry_dm(QObject* owner) : TModuleData(owner) {
  setObjectName(QStringLiteral("poinquiry_dm"));
  Orders = new TDataSource(this);
  Orders->setObjectName(QStringLiteral("DataSource1"));
  Orders->SetAutoEdit(false);
  Lines = new TDataSource(this);
  Lines->setObjectName(QStringLiteral("DataSource2"));
  Lines->SetAutoEdit(false);
  AddCalculatedFields();
  // A record-level change does not move the lines; any other change of Orders (a move or a reset)
  // makes the lines follow the current order.
  connect(Orders, &TDataSource::dataChanged, this, [this](TDataChange change) {
    if (change != TDataChange::Record) FollowOrder();
  });
  // Lines read again may hold other values.
  connect(Lines, &TDataSource::dataChanged, this, [this] { lineKnown_ = false; });
}

Tpoinquiry_dm::~Tpoinquiry_dm() = default;

// Built once and kept for the run; InquirySearch gets it with each search's column index.
const QStringList& Tpoinquiry_dm::SearchFields() {
  static const QStringList fields = {
      QStringLiteral("Cfhdr_doc"),         QStringLiteral("Cfhdr_order_number"), QStringLiteral("Cfhdr_supplier"),
      QStringLiteral("Cfhdr_date"),        QStringLiteral("Cfhdr_date_req"),     QStringLiteral("Cfhdr_date_prom"),
      QStringLiteral("Cfhdr_shp_to"),      QStringLiteral("Cfhdr_shp_nom"),      QStringLiteral("Cfhdr_shp_adr1"),
      QStringLiteral("Cfhdr_shp_adr2"),    QStringLiteral("Cfhdr_shp_city"),     QStringLiteral("Cfhdr_shp_prov"),
      QStringLiteral("Cfhdr_shp_cp"),      QStringLiteral("Cfhdr_shp_country"),  QStringLiteral("Cfhdr_shp_tel"),
      QStringLiteral("Cfhdr_date_received"), QStringLiteral("Cfhdr_ship_via"),   QStringLiteral("Cfhdr_total"),
      QStringLiteral("Cfhdr_total_received"), QStringLiteral("Cfhdr_memo")};
  return fields;
}

void Tpoinquiry_dm::CreateTables() {
  // FollowOrder does nothing while either is null, so changes signalled while the tables are being
  // added read no lines.
  Cfhdr = Cfdet = nullptr;  // until both are made
  Sup = AddTable(QStringLiteral("sup"));
  // A supplier is read for what the pages show of it (SupplierOf).
  Sup->SetFieldsRead({QStringLiteral("Sup_name"), QStringLiteral("Sup_adr1"), QStringLiteral("Sup_adr2"),
                      QStringLiteral("Sup_city"), QStringLiteral("Sup_prov"), QStringLiteral("Sup_country"),
                      QStringLiteral("Sup_contact"), QStringLiteral("Sup_tel"), QStringLiteral("Sup_email"),
                      QStringLiteral("Sup_currency")});
  Cfdet = AddTable(QStringLiteral("cfdet"), Lines);
  Cfdet->SetKeysetOnly(true);
  // A line is read for what the "Detail" page shows of it.
  Cfdet->SetFieldsRead({QStringLiteral("Cfdet_line_code"), QStringLiteral("Cfdet_item_code"), QStringLiteral("Cfdet_desc"),
                        QStringLiteral("Cfdet_qty_order"), QStringLiteral("Cfdet_qty_received"),
                        QStringLiteral("Cfdet_price"), QStringLiteral("Cfdet_total"), QStringLiteral("Cfdet_ant_del_date")});
  Cfhdr = AddTable(QStringLiteral("cfhdr"), Orders);
  // An order is read for what the list and the order's pages show of it.
  Cfhdr->SetFieldsRead({QStringLiteral("Cfhdr_supplier"), QStringLiteral("Cfhdr_date"), QStringLiteral("Cfhdr_date_req"),
                        QStringLiteral("Cfhdr_date_prom"), QStringLiteral("Cfhdr_shp_nom"), QStringLiteral("Cfhdr_shp_adr1"),
                        QStringLiteral("Cfhdr_shp_adr2"), QStringLiteral("Cfhdr_shp_city"), QStringLiteral("Cfhdr_shp_cp"),
                        QStringLiteral("Cfhdr_date_received"), QStringLiteral("Cfhdr_ship_via"), QStringLiteral("Cfhdr_total"),
                        QStringLiteral("Cfhdr_total_received"), QStringLiteral("Cfhdr_memo"), QStringLiteral("Cfhdr_store")});
  // Opened, ordered and narrowed without a read: the first read is the
  // list's first window, or the current order's lines.
  Cfhdr->SetKeysetOnly(true);
  Ctrl = AddTable(QStringLiteral("ctrl"));
  // Every cache belongs to the previous connection's tables: supplier records, names, the line
  // view and the line field positions are all dropped.
  ForgetSuppliers();
  linesSet_ = false;
  lineKnown_ = false;
  lineFields_.clear();
  namesQuery_.reset();  // of the previous connection
}

void Tpoinquiry_dm::AddCalculatedFields() {
  // The order's supplier.
  const QStringList supplierField{QStringLiteral("Cfhdr_supplier")};
  // Each field reads one member of the current order's supplier through a pointer to member, e.g.
  // &TOrderSupplier::City gives CurrentSupplier().City.
  auto supplier = [this, supplierField](const char* name, QString TOrderSupplier::*value) {
    new TCalculatedField(Orders, QLatin1String(name), [this, value] { return CurrentSupplier().*value; }, supplierField);
  };
  // The name goes through CurrentSupplierName, which reads names in batches for the list's rows;
  // the other supplier fields read the whole supplier record.
  new TCalculatedField(Orders, QStringLiteral("name"), [this] { return CurrentSupplierName(); }, supplierField);
  supplier("addr1", &TOrderSupplier::Addr1);
  supplier("addr2", &TOrderSupplier::Addr2);
  supplier("city", &TOrderSupplier::City);
  supplier("province", &TOrderSupplier::Province);
  supplier("country", &TOrderSupplier::Country);
  supplier("contact", &TOrderSupplier::Contact);
  supplier("tel", &TOrderSupplier::Tel);
  // The order's amounts in the page's currency.
  for (const char* field : {"Cfhdr_total", "Cfhdr_total_received"}) {
    const QString name = QLatin1String(field);
    new TCalculatedField(Orders, name, [this, name] { return Amount(Cfhdr->FieldByName(name).AsCurrency()); }, {name});
  }
  for (const char* field : {"Cfhdr_date", "Cfhdr_date_req", "Cfhdr_date_prom", "Cfhdr_date_received"})
    new TDateField(Orders, QLatin1String(field));

  // The line's values; blank on a comment line.
  const QStringList lineFields{QStringLiteral("Cfdet_line_code"), QStringLiteral("Cfdet_qty_order"),
                               QStringLiteral("Cfdet_qty_received"), QStringLiteral("Cfdet_price"),
                               QStringLiteral("Cfdet_total"), QStringLiteral("Cfdet_ant_del_date")};
  // Every column builds its text from CurrentLine, which makes the view once per line number, so
  // the columns of one row share a single read of the line's fields.
  auto line = [this, lineFields](const char* name, std::function<QString(const TOrderLineView&)> text) {
    new TCalculatedField(Lines, QLatin1String(name), [this, text] {
      const TOrderLineView v = CurrentLine();
      return v.Comment ? QString() : text(v);
    }, lineFields);
  };
  line("date", [](const TOrderLineView& v) { return ShortDate(v.Date); });
  line("tot_cost", [](const TOrderLineView& v) { return Amount(v.TotalCost); });
  line("qty", [](const TOrderLineView& v) { return Number(v.Ordered); });
  line("qty_rec", [](const TOrderLineView& v) { return Number(v.Received); });
  line("cost", [](const TOrderLineView& v) { return Number(v.Cost, "###,##0.000"); });
  // dol_rec is shown on comment lines too; there it is the formatted 0 set by OrderLineView.
  new TCalculatedField(Lines, QStringLiteral("dol_rec"), [this] { return Amount(CurrentLine().ReceivedValue); }, lineFields);
  // Made under the table field's own name and read straight from the field, so the price shows
  // even on a comment line, unlike cost.
  new TCalculatedField(Lines, QStringLiteral("Cfdet_price"),
                       [this] { return Number(Cfdet->FieldByName(QStringLiteral("Cfdet_price")).AsFloat(), "###,##0.000"); },
                       {QStringLiteral("Cfdet_price")});
}

// Expects the tables open. Currency -1 is the one ShowPage uses for the orders page.
void Tpoinquiry_dm::Setup() {
  OrderNewestFirst();
  Cfhdr->First();
  // The control record's cursor stands on it since the table opened.
  InitCurrenciesFromCtrl(*Ctrl);
  SelectCurrency(-1);
  ForgetSuppliers();
  // The lines from the first one again, which the lines' grid then takes.
  linesSet_ = false;
  // A reset is not a record-level change, so FollowOrder runs and, with linesSet_ cleared, narrows
  // the lines to the first order.
  Orders->DataChanged(TDataChange::Reset);
}

void Tpoinquiry_dm::OrderNewestFirst() {
  Cfhdr->SetIndexFieldNames({QStringLiteral("Cfhdr_order_number")}, kNumberTextOrder | ixDescending);
}

// InvalidDate only reports the typed value; the search still runs with the condition built. A
// closed Cfhdr, as a failed search leaves it, is opened and ordered again first.
Tpoinquiry_dm::TSearchOutcome Tpoinquiry_dm::Search(int column, int op, const QString& value) {
  TSearchOutcome outcome;
  const TInquiryRequest request{column, op, value, FormatSettings().ShortDateFormat, kZeroDate};
  const TInquiryCondition condition =
      InquirySearch(request, CfhdrTableDef(), SearchFields(), Db()->Backend(), {QStringLiteral("Cfhdr_order_number")});
  outcome.InvalidDate = condition.InvalidDate;
  // The new list may show other orders, so supplier records and names are read again.
  ForgetSuppliers();
  if (!Cfhdr->Active()) {
    Cfhdr->Open();
    OrderNewestFirst();
  }
  outcome.Opened = ApplyInquiryFilter(*Cfhdr, condition, [this] { Cfhdr->First(); });
  // A filter that fails leaves Cfhdr closed, so the pages show no orders; either way Orders is
  // reset so the grids and lines follow.
  if (!outcome.Opened) Cfhdr->Close();
  Orders->DataChanged(TDataChange::Reset);
  return outcome;
}

// A code is kept whether found or not, so a missing supplier is looked up once. An empty code or a
// closed Sup table gives a record without Found set.
TOrderSupplier Tpoinquiry_dm::SupplierOf(const QString& code) {
  if (auto it = suppliers_.constFind(code); it != suppliers_.constEnd()) return *it;
  TOrderSupplier s;
  if (!code.isEmpty() && Sup->Active() && Sup->FindKey({code})) {
    auto text = [this](const char* field) { return Sup->FieldByName(QLatin1String(field)).AsString(); };
    s.Found = true;
    s.Name = text("Sup_name");
    s.Addr1 = text("Sup_adr1");
    s.Addr2 = text("Sup_adr2");
    s.City = text("Sup_city");
    s.Province = text("Sup_prov");
    s.Country = text("Sup_country");
    s.Contact = text("Sup_contact");
    s.Tel = text("Sup_tel");
    s.Email = text("Sup_email");
    s.CurrencyNo = Sup->FieldByName(QStringLiteral("Sup_currency")).AsInteger();
  }
  // The cache is emptied when full, before the insert, so it never holds more than 1024 suppliers.
  if (suppliers_.size() >= kSuppliersKept) suppliers_.clear();
  suppliers_.insert(code, s);
  return s;
}

// Looked up among full supplier records first, then among names. A code in neither sets off a
// batched read, after which the code is in names_, as blank when not on file.
QString Tpoinquiry_dm::CurrentSupplierName() {
  if (!Cfhdr->Active() || Cfhdr->Eof() || Cfhdr->IsEmpty()) return {};
  const QString code = Cfhdr->FieldByName(QStringLiteral("Cfhdr_supplier")).AsString();
  if (code.isEmpty()) return {};
  if (auto it = suppliers_.constFind(code); it != suppliers_.constEnd()) return it->Name;
  if (auto it = names_.constFind(code); it != names_.constEnd()) return *it;
  ReadNamesFrom(code);
  return names_.value(code);
}

void Tpoinquiry_dm::ReadNamesFrom(const QString& code) {
  // The list asks for the names of the orders it shows one after the other:
  // those of the orders from the current one on that the cursor holds (the
  // window the list is reading) are read together, in one statement, not
  // one per supplier.
  QStringList codes{code};
  // Blank, repeated and already known codes are left out, e.g. held suppliers A, B, A with B
  // already known add only A.
  for (const QVariant& v : Cfhdr->HeldValues(QStringLiteral("Cfhdr_supplier"), kNamesAhead)) {
    const QString c = v.toString();
    if (!c.isEmpty() && !codes.contains(c) && !names_.contains(c) && !suppliers_.contains(c)) codes << c;
  }
  // names_ is emptied when the new codes would take it past 1024, before they are entered.
  if (names_.size() + codes.size() > kSuppliersKept) names_.clear();
  // Not on file: no name.
  for (const QString& c : std::as_const(codes)) names_.insert(c, QString());
  // The statement is made once per connection (CreateTables drops it) with 64 parameters; each
  // bound as null matches no row, since IN never matches null.
  if (!namesQuery_) {
    QStringList marks;
    for (int i = 0; i < kNamesAhead; ++i) marks << QStringLiteral(":c%1").arg(i);
    namesQuery_ = std::make_unique<Query>(
        *Db(), QStringLiteral("SELECT sup_code, sup_name FROM sup WHERE sup_code IN (%1)").arg(marks.join(QLatin1Char(','))));
  }
  for (int i = 0; i < kNamesAhead; ++i)
    namesQuery_->SetParam(QStringLiteral("c%1").arg(i), i < codes.size() ? QVariant(codes[i]) : QVariant());
  namesQuery_->Open();
  for (; !namesQuery_->Eof(); namesQuery_->Next())
    names_.insert(namesQuery_->AsString(QStringLiteral("sup_code")), namesQuery_->AsString(QStringLiteral("sup_name")));
  namesQuery_->Close();
}

void Tpoinquiry_dm::ForgetSuppliers() {
  suppliers_.clear();
  names_.clear();
}

TOrderSupplier Tpoinquiry_dm::CurrentSupplier() {
  if (!Cfhdr->Active() || Cfhdr->Eof() || Cfhdr->IsEmpty()) return {};
  return SupplierOf(Cfhdr->FieldByName(QStringLiteral("Cfhdr_supplier")).AsString());
}

// Though const, it fills the field positions and the cached view, so those members are mutable.
// Position 0 is the line number that identifies the cached view.
TOrderLineView Tpoinquiry_dm::CurrentLine() const {
  Table& t = *Cfdet;
  if (!t.Active() || t.Eof()) return {};
  // The line's fields by position, found once by name for the tables of
  // this connection (the grid asks for every column of every line).
  if (lineFields_.empty()) {
    for (const char* name : {"Cfdet_line", "Cfdet_line_code", "Cfdet_qty_order", "Cfdet_qty_received", "Cfdet_price",
                             "Cfdet_total", "Cfdet_ant_del_date"})
      lineFields_.push_back(t.FieldByName(QLatin1String(name)).Index());
  }
  auto field = [&](int i) -> TField& { return t.Fields(lineFields_[static_cast<size_t>(i)]); };
  // The line's columns each ask for the view of the same line in turn:
  // it is made once per line (a line is known by its number).
  const qint64 id = field(0).AsLargeInt();
  // lineKnown_ is cleared on every change of Lines, so a line read again is rebuilt even under the
  // same number.
  if (lineKnown_ && id == lineId_) return line_;
  line_ = OrderLineView(field(1).AsString(), field(2).AsFloat(), field(3).AsFloat(), field(4).AsFloat(),
                        field(5).AsCurrency(), field(6).AsDate());
  lineId_ = id;
  lineKnown_ = true;
  return line_;
}

// Amounts follow the supplier's currency only off the orders page, when the supplier is found and
// its number indexes CurrencySymbols, e.g. 2 with three symbols is used, while 3 gives -1.
void Tpoinquiry_dm::ShowPage(TPoinquiryPage page) {
  ForgetSuppliers();
  int currency = -1;
  if (page != TPoinquiryPage::Orders) {
    const TOrderSupplier s = CurrentSupplier();
    if (s.Found && s.CurrencyNo >= 0 && s.CurrencyNo < static_cast<int>(CurrencySymbols.size())) currency = s.CurrencyNo;
  }
  SelectCurrency(currency);
  // Cfhdr is read again and Orders reset so the texts are made again in the chosen currency.
  if (Cfhdr->Active()) Cfhdr->Refresh();
  Orders->DataChanged(TDataChange::Reset);
}

// With no current order (Orders inactive, not on Cfhdr, empty or at end), the lines are closed and
// reset. Otherwise the lines are keyed by document and number joined by a newline. A new key, or a
// table just opened, sets the ByOrder index and the range (D, N)..(D, N) for document D and number
// N; the same order again only refreshes.
void Tpoinquiry_dm::FollowOrder() {
  if (!Cfdet || !Cfhdr || !Db()) return;
  const bool current = Orders->Active() && Orders->DataSet() == Cfhdr && !Cfhdr->Eof() && !Cfhdr->IsEmpty();
  if (!current) {
    if (Cfdet->Active()) Cfdet->Close();
    linesSet_ = false;
    Lines->DataChanged(TDataChange::Reset);
    return;
  }
  const QString doc = Cfhdr->FieldByName(QStringLiteral("Cfhdr_doc")).AsString();
  const QString number = Cfhdr->FieldByName(QStringLiteral("Cfhdr_order_number")).AsString();
  const QString key = doc + QLatin1Char('\n') + number;
  if (!Cfdet->Active()) {
    Cfdet->Open();
    linesSet_ = false;
  }
  if (!linesSet_ || key != linesOf_) {
    // The index is set only when it differs, compared without regard to case.
    if (Cfdet->IndexName().compare(QLatin1String("ByOrder"), Qt::CaseInsensitive) != 0)
      Cfdet->SetIndexName(QStringLiteral("ByOrder"));
    Cfdet->SetRange({doc, number}, {doc, number});
    Cfdet->First();
    linesOf_ = key;
    linesSet_ = true;
  } else {
    Cfdet->Refresh();
  }
  Lines->DataChanged(TDataChange::Reset);
}
