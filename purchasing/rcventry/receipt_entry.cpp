/*
 * Holds one stock receipt in memory until Accept posts it. Open creates the session's work tables,
 * opens every table, wires the line rules into the `Lines` events and field bindings, then starts
 * a blank receipt, so it must run before any other call. The form then calls TakeSupplier or
 * TakeOrder, EnterSlip, ChooseStore, LeaveSlip and ReceiveFromOrder in the order the header is
 * filled. Line callbacks share `pending_`, the amount the current line's changes have added to the
 * header total, while `codeEvents_`, `descriptionEvent_` and `skipChange_` mute rules during the
 * entry's own writes. Post builds a TReceiptDocument from a second cursor over the lines and hands
 * it to the poster.
 */
#include "purchasing/rcventry/receipt_entry.h"

#include <QHash>
#include <QScopedValueRollback>

#include "purchasing/common/document_lines.h"
#include "purchasing/common/line_editing.h"

#include "purchasing/common/purchasing_tables.h"
#include "runtime/db/db_error.h"
#include "runtime/db/work_table.h"

namespace {

// Every field name in this file is an ASCII literal, so Latin-1 conversion is exact.
QString S(const char* name) { return QString::fromLatin1(name); }

// First key part of `cfhdr` and `cfdet` lookups, paired with the order number.
const QString kDoc = QString::fromLatin1(kPurchaseOrderDoc);
// The fields of a receipt line that name its product.
constexpr TLineProductFields kProductFields{"Cfrdet_line_code", "Cfrdet_item_code"};

// The serial rows of the receipt being entered.
TTableDef SerialWorkDef(const QString& name) {
  // Size defaults to 0 for types that take no length.
  auto f = [](const char* n, TFieldType t, int size = 0) { return TFieldDef{S(n), t, size}; };
  using T = TFieldType;
  // The key ends in the autoincrement sequence, so several serial rows can share one line and item
  // code.
  TTableDef def{name,
                {f("Ivserin_line_code", T::Text, 3), f("Ivserin_item_code", T::Text, 20), f("Ivserin_seq", T::Autoinc),
                 f("Ivserin_serial", T::Text, 40), f("Ivserin_store", T::Long), f("Ivserin_PO", T::Text, 10),
                 f("Ivserin_supplier", T::Text, 10), f("Ivserin_date", T::Date), f("Ivserin_qty", T::Number),
                 f("Ivserin_comments", T::Memo), f("Ivserin_type", T::Logical), f("Ivserin_Count", T::Long)},
                {S("Ivserin_line_code"), S("Ivserin_item_code"), S("Ivserin_seq")},
                {}};
  // Marked as a work table, like the line table made in Open.
  def.Work = true;
  return def;
}

}  // namespace

const QList<QPair<QString, QString>>& OrderToReceiptHeaderMap() {
  // Built once, on the first call. It holds 21 pairs: 14 plain prefix swaps, the received date, 5
  // more swaps and the project. The received-date and project targets are spelled as they stand
  // here, not by the plain swap.
  static const QList<QPair<QString, QString>> map = [] {
    QList<QPair<QString, QString>> m;
    for (const char* suffix : {"order_number", "supplier", "date", "date_req", "date_prom", "shp_to", "shp_nom",
                               "shp_adr1", "shp_adr2", "shp_city", "shp_prov", "shp_cp", "shp_country", "shp_tel"})
      m.append({S("Cfhdr_") + S(suffix), S("Cfrhd_") + S(suffix)});
    m.append({S("Cfhdr_date_received"), S("Cfhrd_date_received")});
    for (const char* suffix : {"ship_via", "total", "total_received", "memo", "store"})
      m.append({S("Cfhdr_") + S(suffix), S("Cfrhd_") + S(suffix)});
    m.append({S("Cfhdr_project"), S("Cfrhd_Project")});
    return m;
  }();
  return map;
}

// Example: " 12 " gives 12, while "" or "12a" give none; a leading sign is accepted, so "-3" gives
// -3.
std::optional<int> CylinderCount(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

QString ReceiptLineTableName(int sessionNo) { return SessionTableName(S("cfrdettmp"), sessionNo); }

// Both data sources are children of this object and have no data set until Open.
TReceiptEntry::TReceiptEntry(TReceiptDatabases dbs, TReceiptSession session, QObject* parent)
    : QObject(parent), dbs_(dbs), session_(std::move(session)) {
  Header = new TDataSource(this);
  Lines = new TDataSource(this);
}

// Pending line changes are cancelled before the header's insert. Errors are only logged, so
// destruction never throws.
TReceiptEntry::~TReceiptEntry() {
  try {
    if (lines_ && lines_->Active() && lines_->State() != dsBrowse) lines_->Cancel();
    if (cfrhd_ && cfrhd_->Active() && cfrhd_->State() != dsBrowse) cfrhd_->Cancel();
  } catch (const std::exception& e) {
    qWarning("The receipt was not cancelled: %s", e.what());
  }
  // Sources are detached first, so none still points at a table being closed.
  for (TDataSource* s : {Header, Lines}) s->SetDataSet(nullptr);
  for (auto& t : tables_) {
    // Close errors are swallowed, so every owned table still gets its close.
    try {
      t->Close();
    } catch (...) {
    }
  }
}

// `tables_` owns every table. The returned pointer stays valid even when the vector grows, because
// the Table itself never moves.
Table* TReceiptEntry::Own(Database& db, const QString& name) {
  tables_.push_back(std::make_unique<Table>(db, name));
  return tables_.back().get();
}

// Both read the current record: the header in insert, or the current work line. Valid only after
// Open.
TField& TReceiptEntry::H(const char* name) { return cfrhd_->FieldByName(S(name)); }
TField& TReceiptEntry::L(const char* name) { return lines_->FieldByName(S(name)); }

void TReceiptEntry::Open() {
  // The work lines: the template's fields and the order line they come from.
  TTableDef lineDef = dbs_.DataRoot.TableDef(S("cfrdet01"));
  // The template's definition is renamed to this session's table, so each session has its own
  // lines.
  lineDef.Name = ReceiptLineTableName(session_.SessionNo);
  lineDef.Fields << TFieldDef{S("Cfrdet_po_line"), TFieldType::Long, 0};
  lineDef.Work = true;
  lineTable_ = lineDef.Name;
  serialTable_ = SessionTableName(S("ivserintmp"), session_.SessionNo);
  for (const TTableDef& def : {lineDef, SerialWorkDef(serialTable_)}) {
    // A disk table left under the work name is dropped before the memory table is created.
    if (!dbs_.NoLock.MemoryTableExists(def.Name) && dbs_.NoLock.TableExists(def.Name)) dbs_.NoLock.DropTable(def.Name);
    dbs_.NoLock.CreateMemoryTable(def);
  }
  Database& c = dbs_.Company;
  // The header is opened through NoLock because it stays in insert. `slips_` is the same table on
  // the company database, read only, and is used to find slip numbers already on file.
  cfrhd_ = Own(dbs_.NoLock, S("cfrhd"));
  slips_ = Own(c, S("cfrhd"));
  sup_ = Own(c, S("sup"));
  cfhdr_ = Own(c, S("cfhdr"));
  cfdet_ = Own(c, S("cfdet"));
  ivprod_ = Own(c, S("ivprod"));
  ivinv_ = Own(c, S("ivinv"));
  ivmag_ = Own(c, S("ivmag"));
  lines_ = Own(dbs_.NoLock, lineTable_);
  // A second cursor over the work lines. CylinderQuestions and Document walk it without moving the
  // grid's current line.
  linesWalk_ = Own(dbs_.NoLock, lineTable_);
  serials_ = Own(dbs_.NoLock, serialTable_);
  for (Table* t : {slips_, sup_, cfhdr_, cfdet_, ivprod_, ivinv_, ivmag_}) t->SetReadOnly(true);
  for (Table* t : {lines_, linesWalk_, serials_}) t->SetExclusive(true);
  for (auto& t : tables_) t->Open();
  // This index lets ReceiveFromOrder's range on (document, number) select one order's lines.
  cfdet_->SetIndexName(S("ByOrder"));
  alternateKeys_ = std::make_unique<TAlternateKeys>(c);
  poster_ = std::make_unique<TReceiptPoster>(c);
  poster_->Language = session_.Language;

  stores_.clear();
  // Stores keep `ivmag`'s order; store 3 named "Main" becomes "3 - Main".
  for (ivmag_->First(); !ivmag_->Eof(); ivmag_->Next()) {
    const int n = ivmag_->FieldByName(S("Ivmag_store_number")).AsInteger();
    stores_.append({n, QString::number(n) + QStringLiteral(" - ") + ivmag_->FieldByName(S("Ivmag_store_name")).AsString()});
  }
  preselected_ = -1;
  // `preselected_` is an index into `stores_`, not a store number. It stays -1 when the user has
  // no store or the store is not listed.
  if (const std::optional<int> store = UserStore(dbs_.DataRoot, session_.UserDisplayName))
    for (int i = 0; i < stores_.size(); ++i)
      if (stores_[i].Number == *store) preselected_ = i;

  // Bind needs the line source's bindings, so it runs after the data sets are attached; NewReceipt
  // then inserts the header.
  Header->SetDataSet(cfrhd_);
  Lines->SetDataSet(lines_);
  Bind();
  NewReceipt();
}

void TReceiptEntry::Bind() {
  TDataSetEvents& e = Lines->Events();
  e.OnNewRecord = [this] { NewLine(); };
  // Each insert or edit starts `pending_` at zero, so it counts only this line's changes.
  e.AfterInsert = [this] { pending_ = Currency(); };
  e.BeforeEdit = [this] { pending_ = Currency(); };
  e.AfterPost = [this] {
    pending_ = Currency();
    SetEnabled(true);
  };
  // Takes back what the line's changes added. If an edit raised the total from 100 to 130,
  // `pending_` is 30 and the total returns to 100. It is cleared again afterwards because
  // AddToTotal adds the delta to it.
  e.BeforeCancel = [this] {
    const Currency back = pending_;
    pending_ = Currency();
    AddToTotal(-back);
    pending_ = Currency();
  };
  e.AfterCancel = [this] {
    // Accept is disabled once a cancel leaves no lines.
    if (lines_->IsEmpty()) SetEnabled(false);
  };
  e.BeforeDelete = [this] {
    // A line still in insert is not in the table and added nothing that was posted.
    if (lines_->State() == dsInsert) return;
    if (L("Cfrdet_from_po").AsBoolean()) {
      if (Say) Say(kRcvOrderLine);
      // Throwing EAbandon stops the delete.
      throw EAbandon();
    }
    // Cancelling the edit first takes back its pending changes; the line's posted total is then
    // subtracted.
    if (lines_->State() == dsEdit) Lines->Cancel();
    AddToTotal(-L("Cfrdet_total").AsCurrency());
    pending_ = Currency();
  };
  e.AfterDelete = [this] {
    if (lines_->IsEmpty()) SetEnabled(false);
  };
  Lines->Binding(S("Cfrdet_line_code"))->OnValidate = [this](TField& f) {
    // The rules only act while `codeEvents_` is set; ReceiveFromOrder and PostQuietly clear it
    // around their own writes.
    if (!codeEvents_) return;
    if (L("Cfrdet_from_po").AsBoolean()) {
      if (Say) Say(kRcvOrderLine);
      throw EAbandon();
    }
    (void)f;
    LineCodeValidated();
  };
  Lines->Binding(S("Cfrdet_item_code"))->OnValidate = [this](TField& f) {
    if (codeEvents_) ItemCodeValidated(f);
  };
  Lines->Binding(S("Cfrdet_item_code"))->OnChange = [this](TField&) {
    if (!codeEvents_) return;
    // Set by ItemCodeValidated after it starts a new line, so one change notification is
    // swallowed.
    if (skipChange_) {
      skipChange_ = false;
      return;
    }
    ItemCodeChanged();
  };
  for (const char* f : {"Cfrdet_qty_received", "Cfrdet_price"})
    Lines->Binding(S(f))->OnChange = [this](TField&) { RecomputeLineTotal(); };
  Lines->Binding(S("Cfrdet_desc"))->OnChange = [this](TField&) {
    if (descriptionEvent_) DescriptionChanged();
  };
}

// ---------------------------------------------------------------- receipt

void TReceiptEntry::SetEnabled(bool enabled) {
  // Without a callback this does nothing.
  if (AcceptEnabled) AcceptEnabled(enabled);
}

// A line still in insert counts although it is not yet in the table.
bool TReceiptEntry::HasLines() { return lines_->State() == dsInsert || !lines_->IsEmpty(); }
Currency TReceiptEntry::Total() const { return cfrhd_->FieldByName(S("Cfrhd_total")).AsCurrency(); }
QString TReceiptEntry::Slip() const { return cfrhd_->FieldByName(S("Cfrhd_packing_slip")).AsString(); }
QString TReceiptEntry::OrderNumber() const { return cfrhd_->FieldByName(S("Cfrhd_order_number")).AsString(); }
int TReceiptEntry::Store() const { return cfrhd_->FieldByName(S("Cfrhd_store")).AsInteger(); }

void TReceiptEntry::AddToTotal(Currency delta) {
  // A zero delta returns before marking the header changed.
  if (delta == Currency()) return;
  TField& total = H("Cfrhd_total");
  total.SetAsCurrency(total.AsCurrency() + delta);
  pending_ += delta;
  Header->DataChanged(TDataChange::Record);
}

void TReceiptEntry::NewReceipt() {
  // A pending line is cancelled before the table it belongs to is emptied.
  if (lines_->State() != dsBrowse) lines_->Cancel();
  orderChoiceClosed_ = false;
  dbs_.NoLock.EmptyTable(lineTable_);
  dbs_.NoLock.EmptyTable(serialTable_);
  Lines->DataChanged(TDataChange::Reset);
  if (cfrhd_->State() != dsBrowse) cfrhd_->Cancel();
  cfrhd_->Insert();
  for (int i = 0; i < cfrhd_->FieldCount(); ++i) {
    TField& f = cfrhd_->Fields(i);
    // Long and Money fields are set to 0; other fields keep their insert values.
    if (f.DataType() == TFieldType::Long || f.DataType() == TFieldType::Money) f.SetAsInteger(0);
  }
  H("Cfrhd_date").SetAsDate(QDate::currentDate());
  Header->DataChanged(TDataChange::Reset);
  pending_ = Currency();
  SetEnabled(false);
}

bool TReceiptEntry::TakeSupplier(const QString& code) {
  // An empty code is reported like an unknown one.
  if (code.isEmpty() || !sup_->FindKey({code})) {
    if (Say) Say(kRcvSupplierUnknown);
    return false;
  }
  H("Cfrhd_supplier").SetAsString(sup_->FieldByName(S("Sup_code")).AsString());
  SelectCurrency(sup_->FieldByName(S("Sup_currency")).AsInteger());
  H("Cfrhd_date").SetAsDate(QDate::currentDate());
  Header->DataChanged(TDataChange::Record);
  return true;
}

bool TReceiptEntry::TakeOrder(const QString& number) {
  if (number.isEmpty()) {
    // An empty number closes the order choice, which turns on the line-total updates in
    // RecomputeLineTotal.
    orderChoiceClosed_ = true;
    return true;
  }
  orderChoiceClosed_ = false;
  if (!cfhdr_->FindKey({kDoc, number})) {
    if (Say) Say(kRcvOrderUnknown);
    return false;
  }
  H("Cfrhd_order_number").SetAsString(number);
  Header->DataChanged(TDataChange::Record);
  return true;
}

TReceiptEntry::TSlipEntry TReceiptEntry::EnterSlip() {
  // Returns SupplierFirst without a supplier or order, and Nothing once an order or store is set.
  // Two or more stores ask the user; otherwise the single store is taken, or store 0 when the list
  // is empty.
  if (H("Cfrhd_supplier").AsString().isEmpty() && OrderNumber().isEmpty()) return TSlipEntry::SupplierFirst;
  if (!OrderNumber().isEmpty() || Store() != 0) return TSlipEntry::Nothing;
  if (stores_.size() >= 2) return TSlipEntry::AskStore;
  ChooseStore(stores_.isEmpty() ? 0 : stores_.first().Number);
  return TSlipEntry::StoreTaken;
}

void TReceiptEntry::ChooseStore(int number) {
  H("Cfrhd_store").SetAsInteger(number);
  // Choosing the store also closes the order choice.
  orderChoiceClosed_ = true;
  Header->DataChanged(TDataChange::Record);
}

TReceiptEntry::TSlipLeave TReceiptEntry::LeaveSlip(const QString& slip) {
  // Loaded means the order's lines are already on the screen.
  if (orderChoiceClosed_ && !OrderNumber().isEmpty()) return TSlipLeave::Loaded;
  if (slip.isEmpty()) return TSlipLeave::Empty;
  // A slip number already on file is reported and cleared.
  if (slips_->FindKey({slip})) {
    if (Say) Say(kRcvSlipOnFile);
    H("Cfrhd_packing_slip").SetAsString(QString());
    Header->DataChanged(TDataChange::Record);
    return TSlipLeave::OnFile;
  }
  H("Cfrhd_packing_slip").SetAsString(slip);
  Header->DataChanged(TDataChange::Record);
  // Typed is a receipt without an order; ReceiveFromOrder tells the form to ask how the order is
  // received.
  return OrderNumber().isEmpty() ? TSlipLeave::Typed : TSlipLeave::ReceiveFromOrder;
}

void TReceiptEntry::ReceiveFromOrder(bool complete) {
  const QString number = OrderNumber();
  if (number.isEmpty() || !cfhdr_->FindKey({kDoc, number})) return;
  const QString slip = Slip();
  // Copies the 21 mapped header fields, overwriting the supplier, store, dates and total with the
  // order's values.
  for (const auto& [from, to] : OrderToReceiptHeaderMap()) H(to.toLatin1().constData()).SetValue(cfhdr_->FieldByName(from).Value());
  if (sup_->FindKey({H("Cfrhd_supplier").AsString()})) SelectCurrency(sup_->FieldByName(S("Sup_currency")).AsInteger());
  H("Cfrhd_total").SetAsInteger(0);
  const int store = Store();
  Currency total;
  {
    // Rules stay muted for the whole load, and the flag is restored even if an insert throws.
    const QScopedValueRollback quiet(codeEvents_, false);
    cfdet_->SetRange({kDoc, number}, {kDoc, number});
    for (cfdet_->First(); !cfdet_->Eof(); cfdet_->Next()) {
      auto d = [&](const char* f) -> TField& { return cfdet_->FieldByName(S(f)); };
      const double ordered = d("Cfdet_qty_order").AsFloat();
      const double received = d("Cfdet_qty_received").AsFloat();
      // Order lines with nothing ordered, or already fully received, are skipped.
      if (ordered == 0 || received >= ordered) continue;
      const double remaining = ordered - received;
      // Net unit price, e.g. price 50 with discount 10 gives 50 − 50 × 10 / 100 = 45.
      const double price = d("Cfdet_price").AsFloat() - d("Cfdet_price").AsFloat() * d("Cfdet_discount").AsFloat() / 100;
      double unit = 0;
      if (FindProduct(d("Cfdet_line_code").AsString(), d("Cfdet_item_code").AsString()))
        unit = ivprod_->FieldByName(S("Ivprod_price_unit")).AsFloat();
      Lines->Insert();
      L("Cfrdet_paking_slip").SetAsString(slip);
      L("Cfrdet_order_number").SetAsString(number);
      // Copies 9 fields by matching suffix; the quantities, price and total are then overwritten
      // below.
      for (const char* f : {"line_code", "item_code", "desc", "qty_order", "qty_received", "price", "discount", "total",
                            "bin_loc"})
        L((QByteArray("Cfrdet_") + f).constData()).SetValue(d((QByteArray("Cfdet_") + f).constData()).Value());
      // Example: ordered 10 and received 4 gives 6 still to receive.
      L("Cfrdet_qty_order").SetAsFloat(remaining);
      L("Cfrdet_price").SetAsFloat(price);
      L("Cfrdet_from_po").SetAsBoolean(true);
      L("Cfrdet_po_line").SetAsInteger(d("Cfdet_line").AsInteger());
      // Complete receives the whole remainder at its computed total; item by item receives 0 with
      // total 0.
      const Currency lineTotal = complete ? ReceiptLineTotal(remaining, price, unit) : Currency();
      L("Cfrdet_qty_received").SetAsFloat(complete ? remaining : 0.0);
      L("Cfrdet_total").SetAsCurrency(lineTotal);
      total += lineTotal;
      // Each post fires AfterPost, which resets `pending_` and enables Accept.
      Lines->Post();
    }
    cfdet_->CancelRange();
  }
  (void)store;
  // The sum of the loaded line totals replaces the total copied from the order.
  H("Cfrhd_total").SetAsCurrency(total);
  // After the copy, Cfrhd_date holds the order's date; it moves into the received-date field and
  // the date becomes today.
  H("Cfhrd_date_received").SetValue(H("Cfrhd_date").Value());
  H("Cfrhd_date").SetAsDate(QDate::currentDate());
  pending_ = Currency();
  orderChoiceClosed_ = true;
  Header->DataChanged(TDataChange::Record);
  if (!lines_->IsEmpty()) {
    Lines->First();
    SetEnabled(true);
  }
}

// ---------------------------------------------------------------- lines

void TReceiptEntry::AppendLine() {
  // The current line is posted first, so its changes are kept before the new insert.
  PostLine();
  Lines->Insert();
}

void TReceiptEntry::SetLineField(const QString& field, const QVariant& value) {
  ::SetLineField(*Lines, *lines_, field, value);
}

void TReceiptEntry::PostLine() {
  // A line in browse is left as it is.
  if (lines_->State() == dsEdit || lines_->State() == dsInsert) Lines->Post();
}
void TReceiptEntry::CancelLine() { Lines->Cancel(); }
void TReceiptEntry::DeleteLine() { Lines->Delete(); }

bool TReceiptEntry::FindProduct(const QString& line, const QString& item) { return ivprod_->FindKey({line, item}); }

void TReceiptEntry::NewLine() {
  // Called from OnNewRecord: numbers 0, not from the order, and the header's slip.
  ZeroNumberFields(*lines_);
  L("Cfrdet_from_po").SetAsBoolean(false);
  L("Cfrdet_paking_slip").SetAsString(Slip());
}

void TReceiptEntry::DeleteCurrentLine() { ::DeleteCurrentLine(*Lines, *lines_); }

void TReceiptEntry::LineCodeValidated() {
  ::LineCodeValidated(
      *Lines, *lines_, kProductFields, [this](const QString& line, const QString& item) { return FindProduct(line, item); },
      [this] { ItemCodeChanged(); },
      [this] {
        if (Say) Say(kRcvNoProduct);
      });
}

void TReceiptEntry::ItemCodeValidated(TField& item) {
  const QString code = item.AsString();
  // Any item-code validation that reaches a line from the order is refused.
  if (L("Cfrdet_from_po").AsBoolean()) {
    // A line from the order keeps its product.
    if (Say) Say(kRcvOrderLine);
    throw EAbandon();
  }
  const QString line = L("Cfrdet_line_code").AsString();
  if (code.isEmpty() || FindProduct(line, code)) return;
  // An alternate key replaces both codes with the product's own.
  if (const std::optional<TProductCodes> own = alternateKeys_->Find(line, code)) {
    L("Cfrdet_line_code").SetAsString(own->LineCode);
    item.SetAsString(own->ItemCode);
    return;
  }
  if (NonStockLine(line)) return;  // a non-stock line names no product
  if (Say) Say(kRcvNoProduct);
  DeleteCurrentLine();
  Lines->Insert();
  // Set after the new insert, so the item code's change that follows this validation does not run
  // ItemCodeChanged on the new line.
  skipChange_ = true;
}

void TReceiptEntry::ItemCodeChanged() {
  // Only a line being edited or inserted takes a product's fill.
  if (lines_->State() != dsEdit && lines_->State() != dsInsert) return;
  const QString line = L("Cfrdet_line_code").AsString();
  const QString item = L("Cfrdet_item_code").AsString();
  if (item.isEmpty() || !FindProduct(line, item)) return;
  if (ivprod_->FieldByName(S("Ivprod_kit")).AsBoolean()) {
    if (Say) Say(kRcvKit);
    // Cancelling a kit line also takes back its pending totals through BeforeCancel.
    Lines->Cancel();
    return;
  }
  const QString desc = ivprod_->FieldByName(S("Ivprod_desc_1")).AsString();
  const double cost = ivprod_->FieldByName(S("Ivprod_std_cost")).AsFloat();
  auto set = [&](const char* field, const QVariant& v) {
    Lines->Binding(S(field))->Apply([&] { L(field).SetValue(v); });
  };
  {
    // The description is written with its rule off, so DescriptionChanged cannot post the line
    // mid-fill.
    const QScopedValueRollback quiet(descriptionEvent_, false);
    set("Cfrdet_desc", desc);
  }
  set("Cfrdet_price", cost);
  // The stock row is keyed by line, item and the receipt's store. Its bin is cut to 6 characters.
  if (ivinv_->FindKey({line, item, Store()})) {
    L("Cfrdet_bin_loc").SetAsString(ivinv_->FieldByName(S("Ivinv_bin")).AsString().left(6));
    // The minimum order fills both quantities only while nothing is received; writing the received
    // quantity recomputes the totals.
    if (L("Cfrdet_qty_received").AsFloat() == 0) {
      const double minOrder = ivinv_->FieldByName(S("Ivinv_min_order")).AsInteger();
      L("Cfrdet_qty_order").SetAsFloat(minOrder);
      set("Cfrdet_qty_received", minOrder);
    }
  }
  PostQuietly();
}

void TReceiptEntry::PostQuietly() {
  {
    // Posting with both rules muted keeps the post from running them again.
    const QScopedValueRollback quietCodes(codeEvents_, false);
    const QScopedValueRollback quietDescription(descriptionEvent_, false);
    Lines->Post();
  }
  // The line goes back into edit so the user continues on it; BeforeEdit resets `pending_`.
  Lines->Edit();
  SetEnabled(true);
}

void TReceiptEntry::RecomputeLineTotal() {
  // No line totals are computed until the order choice is closed.
  if (!orderChoiceClosed_) return;
  const Currency before = L("Cfrdet_total").AsCurrency();
  double unit = 0;
  if (FindProduct(L("Cfrdet_line_code").AsString(), L("Cfrdet_item_code").AsString()))
    unit = ivprod_->FieldByName(S("Ivprod_price_unit")).AsFloat();
  const Currency total = ReceiptLineTotal(L("Cfrdet_qty_received").AsFloat(), L("Cfrdet_price").AsFloat(), unit);
  L("Cfrdet_total").SetAsCurrency(total);
  // Only the difference reaches the header: a line moving from 20 to 35 adds 15 to the total and
  // to `pending_`.
  AddToTotal(total - before);
}

void TReceiptEntry::DescriptionChanged() {
  // Applies only to a non-stock line with a description and nothing received, while it is being
  // edited or inserted.
  if (!NonStockLine(L("Cfrdet_line_code").AsString()) || L("Cfrdet_desc").AsString().isEmpty()) return;
  if (L("Cfrdet_qty_received").AsFloat() != 0) return;
  if (lines_->State() != dsEdit && lines_->State() != dsInsert) return;
  PostQuietly();
}

// ---------------------------------------------------------------- accept

bool TReceiptEntry::CheckAccept() {
  // A slip of only blanks counts as none.
  if (!Slip().trimmed().isEmpty()) return true;
  if (Say) Say(kRcvNoSlip);
  return false;
}

QList<TCylinderQuestion> TReceiptEntry::CylinderQuestions() {
  // The current line is posted and the cursor refreshed, so the walk sees it.
  PostLine();
  QList<TCylinderQuestion> questions;
  int index = 0;
  // The index counts every line, skipped ones too, so it matches Document's index.
  for (linesWalk_->Refresh(), linesWalk_->First(); !linesWalk_->Eof(); linesWalk_->Next(), ++index) {
    auto w = [&](const char* f) -> TField& { return linesWalk_->FieldByName(S(f)); };
    if (w("Cfrdet_qty_received").AsFloat() == 0) continue;
    if (FindProduct(w("Cfrdet_line_code").AsString(), w("Cfrdet_item_code").AsString()) &&
        ivprod_->FieldByName(S("Ivprod_VolumeProduct")).AsBoolean())
      questions.append({index, ivprod_->FieldByName(S("Ivprod_desc_1")).AsString()});
  }
  return questions;
}

TReceiptDocument TReceiptEntry::Document(const QHash<int, int>& cylinders) {
  PostLine();
  TReceiptDocument doc;
  // Header values are taken in field order, every field included.
  for (int i = 0; i < cfrhd_->FieldCount(); ++i) doc.Header << cfrhd_->Fields(i).Value();
  int index = 0;
  for (linesWalk_->Refresh(), linesWalk_->First(); !linesWalk_->Eof(); linesWalk_->Next(), ++index) {
    auto w = [&](const char* f) -> TField& { return linesWalk_->FieldByName(S(f)); };
    TReceiptLine l;
    l.OrderNumber = w("Cfrdet_order_number").AsString();
    l.LineCode = w("Cfrdet_line_code").AsString();
    l.ItemCode = w("Cfrdet_item_code").AsString();
    l.Desc = w("Cfrdet_desc").AsString();
    l.Bin = w("Cfrdet_bin_loc").AsString();
    l.QtyOrder = w("Cfrdet_qty_order").AsFloat();
    l.Qty = w("Cfrdet_qty_received").AsFloat();
    l.Price = w("Cfrdet_price").AsFloat();
    l.Discount = w("Cfrdet_discount").AsFloat();
    l.Total = w("Cfrdet_total").AsCurrency();
    l.FromOrder = w("Cfrdet_from_po").AsBoolean();
    l.OrderLine = l.FromOrder ? w("Cfrdet_po_line").AsInteger() : 0;
    l.Cylinders = cylinders.value(index, 0);
    doc.Lines << l;
  }
  // Period 0 when no project dialog has been accepted.
  doc.JobCostPeriod = jobCostPeriod_.value_or(0);
  return doc;
}

void TReceiptEntry::Post(TRetryWait& wait, const QHash<int, int>& cylinders) {
  // Refused before anything is built or written.
  if (!CheckAccept()) throw EReceiptRefused(kRcvNoSlip);
  const TReceiptDocument doc = Document(cylinders);
  // NewReceipt runs only when posting returns, so a throw from the poster leaves the receipt on
  // the screen.
  poster_->Post(doc, wait);
  NewReceipt();
}
