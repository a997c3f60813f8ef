#include "purchasing/poentry/order_entry.h"

#include <QHash>
#include <QPair>
#include <algorithm>
#include <cmath>

#include "purchasing/common/document_lines.h"
#include "purchasing/common/line_editing.h"
#include "purchasing/common/order_numbers.h"
#include "purchasing/common/product_keys.h"
#include "purchasing/common/purchasing_tables.h"
#include "runtime/db/db_error.h"
#include "runtime/db/locked_write.h"
#include "runtime/settings/exception.h"

namespace {

const QString kDoc = QString::fromLatin1(kPurchaseOrderDoc);
// The fields of an order line that name its product.
constexpr TLineProductFields kProductFields{"Cfdet_line_code", "Cfdet_item_code"};

QString S(const char* name) { return QString::fromLatin1(name); }

// "General" float text: the shortest that reads back.
QString General(double v) { return QString::number(v, 'g', 15); }

// Runs `body` with a flag set, and puts it back whatever happens.
template <class F>
void With(bool& flag, bool value, F body) {
  const bool saved = flag;
  flag = value;
  try {
    body();
  } catch (...) {
    flag = saved;
    throw;
  }
  flag = saved;
}

}  // namespace

// Opened by every event that reads product or stock rows; the outermost
// one starts a new action unless it continues the one before: the item
// code's change after its validation, and every change of a line that the
// product fill put back into edit, until that edit ends.
class TOrderEntry::TAction {
 public:
  explicit TAction(TOrderEntry& e, bool continues = false) : e_(e) {
    if (e_.actionDepth_ == 0) {
      if (!(continues && e_.itemValidated_) && !e_.fillEdit_) ++e_.action_;
      e_.itemValidated_ = false;
    }
    ++e_.actionDepth_;
  }
  ~TAction() { --e_.actionDepth_; }
  TAction(const TAction&) = delete;
  TAction& operator=(const TAction&) = delete;

 private:
  TOrderEntry& e_;
};

double OutstandingQuantity(double ordered, double received) { return std::max(0.0, ordered - received); }

TOrderEntry::TOrderEntry(TOrderDatabases dbs, TOrderSession session, QObject* parent)
    : QObject(parent), dbs_(dbs), session_(std::move(session)) {
  Header = new TDataSource(this);
  Lines = new TDataSource(this);
  Products = new TDataSource(this);
  Suppliers = new TDataSource(this);
}

TOrderEntry::~TOrderEntry() {
  try {
    if (lines_ && lines_->Active() && lines_->State() != dsBrowse) lines_->Cancel();
    if (dbs_.Order.InTransaction()) {
      if (cfhdr_ && cfhdr_->Active() && cfhdr_->State() != dsBrowse) cfhdr_->Cancel();
      dbs_.Order.Rollback();
    }
  } catch (const std::exception& e) {
    qWarning("The purchase order was not rolled back: %s", e.what());
  }
  for (TDataSource* s : {Header, Lines, Products, Suppliers}) s->SetDataSet(nullptr);
  for (auto& t : tables_) {
    try {
      t->Close();
    } catch (...) {
    }
  }
}

Table* TOrderEntry::Own(Database& db, const QString& name) {
  tables_.push_back(std::make_unique<Table>(db, name));
  return tables_.back().get();
}

TField& TOrderEntry::H(const char* name) { return cfhdr_->FieldByName(S(name)); }
TField& TOrderEntry::L(const char* name) { return lines_->FieldByName(S(name)); }

void TOrderEntry::Open() {
  // The session without a transaction writes the line table, scratch rows
  // of this session, and takes order numbers, which a saved order's commit
  // (on the order's session, waiting for the disk) flushes with it: its
  // commits need not each wait for the disk.
  dbs_.NoLock.SetFlushEachCommit(false);
  lineTable_ = PrepareOrderLineTable(dbs_.NoLock, dbs_.DataRoot, session_.SessionNo);
  Database& o = dbs_.Order;
  cfhdr_ = Own(o, S("cfhdr"));
  cfhdrOld_ = Own(o, S("cfhdr"));
  cfdet_ = Own(o, S("cfdet"));
  cfpkey_ = Own(o, S("cfpkey"));
  cfpkeyOrder_ = Own(o, S("cfpkey"));
  sup_ = Own(o, S("sup"));
  orderSup_ = Own(o, S("sup"));
  ivprod_ = Own(o, S("ivprod"));
  ivinv_ = Own(o, S("ivinv"));
  ivmag_ = Own(o, S("ivmag"));
  cli_ = Own(o, S("cli"));
  ivctrl_ = Own(dbs_.NoLock, S("ivctrl"));
  lines_ = Own(dbs_.NoLock, lineTable_);
  linesWalk_ = Own(dbs_.NoLock, lineTable_);
  // The session's own line table: no other session writes it, so its
  // records need no locks.
  lines_->SetExclusive(true);
  linesWalk_->SetExclusive(true);
  xferHdr_ = Own(dbs_.Xfer, S("cfhdr"));
  xferDet_ = Own(dbs_.Xfer, S("cfdet"));
  comp_ = Own(dbs_.DataRoot, S("comp"));
  for (auto& t : tables_) t->Open();
  alternateKeys_ = std::make_unique<TAlternateKeys>(o);
  cfdet_->SetIndexName(S("ByOrder"));
  cfpkeyOrder_->SetIndexName(S("ByOrder"));
  xferDet_->SetIndexName(S("ByOrder"));

  // Stores, and the user's (found by the exact display name).
  stores_.clear();
  for (ivmag_->First(); !ivmag_->Eof(); ivmag_->Next()) {
    const int n = ivmag_->FieldByName(S("Ivmag_store_number")).AsInteger();
    stores_.append({n, QString::number(n) + QStringLiteral(" - ") + ivmag_->FieldByName(S("Ivmag_store_name")).AsString()});
  }
  storeIndex_ = -1;
  if (const std::optional<int> store = UserStore(dbs_.DataRoot, session_.UserDisplayName))
    for (int i = 0; i < stores_.size(); ++i)
      if (stores_[i].Number == *store) storeIndex_ = i;

  Header->SetDataSet(cfhdr_);
  Lines->SetDataSet(lines_);
  Products->SetDataSet(ivprod_);
  Suppliers->SetDataSet(sup_);
  Bind();
}

void TOrderEntry::Bind() {
  TDataSetEvents& e = Lines->Events();
  e.OnNewRecord = [this] {
    fillEdit_ = false;
    NewLine();
  };
  e.AfterInsert = [this] { pending_ = Currency(); };
  e.BeforeEdit = [this] {
    fillEdit_ = false;
    pending_ = Currency();
  };
  e.AfterPost = [this] {
    fillEdit_ = false;
    pending_ = Currency();
  };
  // A line's changes cancelled: what they added to the order total goes.
  e.BeforeCancel = [this] {
    fillEdit_ = false;
    AddToTotal(-pending_);
    pending_ = Currency();
  };
  e.BeforeDelete = [this] {
    fillEdit_ = false;
    if (lines_->State() == dsInsert) return;
    AddToTotal(-L("Cfdet_total").AsCurrency());
    pending_ = Currency();
  };
  e.AfterDelete = [this] {
    if (lines_->IsEmpty()) {
      ClearAvailability();
      SetEnabled(false);
    }
  };
  e.AfterScroll = [this] {
    fillEdit_ = false;
    TAction action(*this);
    if (availability_.Shown) ShowAvailability();
  };
  Lines->Binding(S("Cfdet_line_code"))->OnValidate = [this](TField&) {
    TAction action(*this);
    if (codeEvents_) LineCodeValidated();
  };
  // The item code's change follows its validation in the same action: the
  // product found there is not read again.
  Lines->Binding(S("Cfdet_item_code"))->OnValidate = [this](TField& f) {
    {
      TAction action(*this);
      if (codeEvents_) ItemCodeValidated(f);
    }
    itemValidated_ = codeEvents_ && actionDepth_ == 0;
  };
  Lines->Binding(S("Cfdet_item_code"))->OnChange = [this](TField&) {
    TAction action(*this, true);
    if (!codeEvents_) return;
    if (fillSkipped_) {
      fillSkipped_ = false;
      return;
    }
    ItemCodeChanged();
  };
  for (const char* f : {"Cfdet_qty_order", "Cfdet_price", "Cfdet_discount"})
    Lines->Binding(S(f))->OnChange = [this](TField&) {
      TAction action(*this);
      RecomputeLineTotal();
    };
  Lines->Binding(S("Cfdet_desc"))->OnChange = [this](TField&) {
    if (descriptionEvent_) DescriptionChanged();
  };
}

// ---------------------------------------------------------------- order

int TOrderEntry::Store() const { return storeIndex_ >= 0 && storeIndex_ < stores_.size() ? stores_[storeIndex_].Number : -1; }

bool TOrderEntry::SelectStore(int index) {
  if (index == storeIndex_) return true;
  if (HasLines()) {
    if (Say) Say(kLineStoreFixed);
    return false;
  }
  storeIndex_ = index;
  return true;
}

bool TOrderEntry::InTransaction() const { return dbs_.Order.InTransaction(); }

bool TOrderEntry::HasLines() { return lines_->State() == dsInsert || !lines_->IsEmpty(); }

Currency TOrderEntry::Total() const { return cfhdr_->FieldByName(S("Cfhdr_total")).AsCurrency(); }

void TOrderEntry::SetEnabled(bool enabled) {
  if (AcceptEnabled) AcceptEnabled(enabled);
}

void TOrderEntry::AddToTotal(Currency delta) {
  if (delta == Currency()) return;
  TField& total = H("Cfhdr_total");
  total.SetAsCurrency(total.AsCurrency() + delta);
  pending_ += delta;
  Header->DataChanged(TDataChange::Record);
}

void TOrderEntry::FillShipToFromCompany() {
  H("Cfhdr_shp_to").SetAsString(session_.CompanyCode);
  if (!comp_->FindKey({session_.CompanyCode.toInt()})) return;
  const char* pairs[][2] = {{"Cfhdr_shp_nom", "Comp_Name"},        {"Cfhdr_shp_adr1", "Comp_Adr1"},
                            {"Cfhdr_shp_adr2", "Comp_adr2"},       {"Cfhdr_shp_city", "Comp_city"},
                            {"Cfhdr_shp_prov", "Comp_Prov"},       {"Cfhdr_shp_country", "Comp_Country"},
                            {"Cfhdr_shp_cp", "Comp_Postal_code"}, {"Cfhdr_shp_tel", "Comp_telephone"}};
  for (const auto& p : pairs) H(p[0]).SetAsString(comp_->FieldByName(S(p[1])).AsString());
}

void TOrderEntry::NewOrder() {
  if (lines_->State() != dsBrowse) lines_->Cancel();
  if (dbs_.Order.InTransaction()) {
    if (cfhdr_->State() != dsBrowse) cfhdr_->Cancel();
    dbs_.Order.Rollback();
  }
  // The line table emptied (in memory: nothing is sent); its cursors stand
  // on no line.
  dbs_.NoLock.EmptyTable(lineTable_);
  Lines->DataChanged(TDataChange::Reset);

  dbs_.Order.StartTransaction();
  cfhdr_->Insert();
  for (const char* f : {"Cfhdr_total", "Cfhdr_total_received", "Cfhdr_store"}) H(f).SetAsInteger(0);
  const QDate today = QDate::currentDate();
  for (const char* f : {"Cfhdr_date", "Cfhdr_date_req", "Cfhdr_date_prom"}) H(f).SetAsDate(today);
  FillShipToFromCompany();
  Header->DataChanged(TDataChange::Reset);
  loaded_ = false;
  loading_ = false;
  fillEdit_ = false;
  pending_ = Currency();
  ClearAvailability();
  SetEnabled(false);
}

bool TOrderEntry::FindSupplier(const QString& code) { return !code.isEmpty() && sup_->FindKey({code}); }

bool TOrderEntry::TakeSupplier(int* copies) {
  if (copies) *copies = sup_->FieldByName(S("Sup_copies")).AsInteger();
  if (sup_->FieldByName(S("Sup_email_po")).AsBoolean() && EmailCheck && !EmailCheck(*sup_)) return false;
  H("Cfhdr_supplier").SetAsString(sup_->FieldByName(S("Sup_code")).AsString());
  SelectCurrency(sup_->FieldByName(S("Sup_currency")).AsInteger());
  Header->DataChanged(TDataChange::Record);
  return true;
}

bool TOrderEntry::ShipTo(const QString& code) {
  if (!code.isEmpty() && cli_->FindKey({code})) {
    const char* pairs[][2] = {{"Cfhdr_shp_to", "Cli_code"},         {"Cfhdr_shp_nom", "Cli_name"},
                              {"Cfhdr_shp_adr1", "Cli_adr1"},       {"Cfhdr_shp_adr2", "Cli_adr2"},
                              {"Cfhdr_shp_city", "Cli_city"},       {"Cfhdr_shp_prov", "Cli_prov"},
                              {"Cfhdr_shp_country", "Cli_country"}, {"Cfhdr_shp_cp", "Cli_postal_code"},
                              {"Cfhdr_shp_tel", "Cli_tel"},         {"Cfhdr_ship_via", "Cli_ship_via"}};
    for (const auto& p : pairs) H(p[0]).SetAsString(cli_->FieldByName(S(p[1])).AsString());
  } else if (code == session_.CompanyCode) {
    FillShipToFromCompany();
  } else {
    return false;
  }
  Header->DataChanged(TDataChange::Record);
  return true;
}

// ---------------------------------------------------------------- lines

void TOrderEntry::AppendLine() { Lines->Insert(); }

void TOrderEntry::SetLineField(const QString& field, const QVariant& value) {
  ::SetLineField(*Lines, *lines_, field, value);
}

void TOrderEntry::PostLine() { Lines->Post(); }
void TOrderEntry::CancelLine() { Lines->Cancel(); }
void TOrderEntry::DeleteLine() { Lines->Delete(); }

void TOrderEntry::SetLineTotal(Currency total) {
  if (!Lines->BeginChange()) return;
  L("Cfdet_total").SetAsCurrency(total);
}

bool TOrderEntry::FindOnce(Table& table, TRead& read, const QVariantList& key) {
  if (actionDepth_ > 0 && read.action == action_ && read.key == key && (!read.found || table.OrderKey() == read.at))
    return read.found;
  const bool found = table.FindKey(key);
  read = TRead{actionDepth_ > 0 ? action_ : 0, key, found, found ? table.OrderKey() : QList<QVariant>()};
  return found;
}

bool TOrderEntry::FindProduct(const QString& line, const QString& item) {
  if (!FindOnce(*ivprod_, productRead_, {line, item})) return false;
  lastUm_ = ivprod_->FieldByName(S("Ivprod_um")).AsString();
  return true;
}

bool TOrderEntry::FindStock(const QString& line, const QString& item) {
  return FindOnce(*ivinv_, stockRead_, {line, item, Store()});
}

void TOrderEntry::NewLine() {
  ZeroNumberFields(*lines_);
  L("Cfdet_doc").SetAsString(kDoc);
  L("Cfdet_order_number").SetAsString(H("Cfhdr_order_number").AsString());
  SetEnabled(true);
}

void TOrderEntry::DeleteCurrentLine() { ::DeleteCurrentLine(*Lines, *lines_); }

void TOrderEntry::LineCodeValidated() {
  ::LineCodeValidated(
      *Lines, *lines_, kProductFields, [this](const QString& line, const QString& item) { return FindProduct(line, item); },
      [this] { ItemCodeChanged(); },
      [this] {
        if (Say) Say(kLineNoProduct);
      });
}

void TOrderEntry::ItemCodeValidated(TField& item) {
  const QString code = item.AsString();
  const QString line = L("Cfdet_line_code").AsString();
  if (FindProduct(line, code) || code.isEmpty()) return;
  if (const std::optional<TProductCodes> own = alternateKeys_->Find(line, code)) {
    const QString ownLine = own->LineCode;
    const QString ownItem = own->ItemCode;
    if (!FindStock(ownLine, ownItem)) {
      if (Say) Say(kLineNoStockRow);
      L("Cfdet_line_code").SetAsString(QString());
      item.SetAsString(QString());
      throw EAbandon();
    }
    // The product's own codes; the product fill runs here, then its
    // minimum order, and the line is posted.
    L("Cfdet_line_code").SetAsString(ownLine);
    item.SetAsString(ownItem);
    FindProduct(ownLine, ownItem);
    ItemCodeChanged();
    fillSkipped_ = true;
    if (lines_->State() == dsEdit || lines_->State() == dsInsert) {
      if (FindStock(ownLine, ownItem))
        Lines->Binding(S("Cfdet_qty_order"))->Apply([&] {
          L("Cfdet_qty_order").SetAsFloat(ivinv_->FieldByName(S("Ivinv_min_order")).AsInteger());
        });
      PostQuietly(true);
    }
    return;
  }
  if (Say) Say(kLineNoProduct);
  DeleteCurrentLine();
  Lines->Insert();
  // The new line's item code stays blank: nothing follows for it.
  fillSkipped_ = true;
}

void TOrderEntry::ItemCodeChanged() {
  ShowAvailability();
  if (loading_ || (lines_->State() != dsEdit && lines_->State() != dsInsert)) return;
  if (!FindProduct(L("Cfdet_line_code").AsString(), L("Cfdet_item_code").AsString())) return;
  if (ivprod_->FieldByName(S("Ivprod_kit")).AsBoolean()) {
    if (Say) Say(kLineKit);
    Lines->Cancel();
    return;
  }
  // Copied before the settings below move the product cursor.
  const QString desc = ivprod_->FieldByName(S("Ivprod_desc_1")).AsString();
  const double cost = ivprod_->FieldByName(S("Ivprod_std_cost")).AsFloat();
  auto set = [&](const char* field, const QVariant& v) {
    Lines->Binding(S(field))->Apply([&] { L(field).SetValue(v); });
  };
  With(descriptionEvent_, false, [&] { set("Cfdet_desc", desc); });
  set("Cfdet_price", cost);
  set("Cfdet_discount", OrderSupplierDiscount());
  if (FindStock(L("Cfdet_line_code").AsString(), L("Cfdet_item_code").AsString())) {
    const QString bin = ivinv_->FieldByName(S("Ivinv_bin")).AsString().left(6);
    const int minOrder = ivinv_->FieldByName(S("Ivinv_min_order")).AsInteger();
    const int lead = ivinv_->FieldByName(S("Ivinv_lead_days")).AsInteger();
    L("Cfdet_bin_loc").SetAsString(bin);
    set("Cfdet_qty_order", static_cast<double>(minOrder));
    L("Cfdet_ant_del_date").SetAsDate(QDate::currentDate().addDays(lead));
  }
  ShowAvailability();
  if (lines_->State() == dsEdit || lines_->State() == dsInsert) PostQuietly(true);
}

double TOrderEntry::OrderSupplierDiscount() {
  // A cursor of its own: the supplier file's cursor is the list tab's,
  // wherever the user left it.
  const QString code = H("Cfhdr_supplier").AsString();
  if (code.isEmpty() || !orderSup_->FindKey({code})) return 0;
  return orderSup_->FieldByName(S("Sup_purch_discount")).AsFloat();
}

void TOrderEntry::PostQuietly(bool withDescriptionEvent) {
  With(codeEvents_, false, [&] {
    With(descriptionEvent_, withDescriptionEvent && descriptionEvent_, [&] { Lines->Post(); });
  });
  Lines->Edit();
  // The line's product and stock row stand for the rest of this edit.
  fillEdit_ = true;
}

void TOrderEntry::RecomputeLineTotal() {
  const Currency before = L("Cfdet_total").AsCurrency();
  double unit = 0;
  if (FindProduct(L("Cfdet_line_code").AsString(), L("Cfdet_item_code").AsString()))
    unit = ivprod_->FieldByName(S("Ivprod_price_unit")).AsFloat();
  const Currency total = OrderLineTotal(L("Cfdet_qty_order").AsFloat(), L("Cfdet_price").AsFloat(),
                                        L("Cfdet_discount").AsFloat(), unit);
  L("Cfdet_total").SetAsCurrency(total);
  AddToTotal(total - before);
}

void TOrderEntry::DescriptionChanged() {
  if (!NonStockLine(L("Cfdet_line_code").AsString()) || L("Cfdet_desc").AsString().isEmpty()) return;
  if (lines_->State() != dsEdit && lines_->State() != dsInsert) return;
  L("Cfdet_ant_del_date").SetAsDate(QDate::currentDate());
  With(descriptionEvent_, false, [&] { PostQuietly(false); });
}

void TOrderEntry::ShowAvailability() {
  if (!FindStock(L("Cfdet_line_code").AsString(), L("Cfdet_item_code").AsString())) return;
  auto n = [&](const char* f) { return ivinv_->FieldByName(S(f)).AsFloat(); };
  const double available = n("Ivinv_qty1") + n("Ivinv_qty2") + n("Ivinv_qty3") + n("Ivinv_qty4") + n("Ivinv_qty5") +
                           n("Ivinv_on_order") - n("Ivinv_cli_order");
  const double toMin = n("Ivinv_min") - available;
  const double toMax = n("Ivinv_max") - available;
  availability_ = {true, General(available), toMin > 0 ? General(toMin) : S("0"), toMax > 0 ? General(toMax) : S("0"),
                   lastUm_};
  if (AvailabilityChanged) AvailabilityChanged();
}

void TOrderEntry::ClearAvailability() {
  availability_ = TAvailability{};
  if (AvailabilityChanged) AvailabilityChanged();
}

// ---------------------------------------------------------------- loading

TOrderEntry::TLoad TOrderEntry::LoadOrder(const QString& number, TRetryWait& wait, int* copies) {
  if (number.isEmpty() || !xferHdr_->FindKey({kDoc, number})) return TLoad::NotFound;
  const QString supplier = xferHdr_->FieldByName(S("Cfhdr_supplier")).AsString();
  const bool supplierFound = sup_->FindKey({supplier});
  if (supplierFound) {
    if (copies) *copies = sup_->FieldByName(S("Sup_copies")).AsInteger();
    if (sup_->FieldByName(S("Sup_email_po")).AsBoolean() && EmailCheck && !EmailCheck(*sup_)) return TLoad::Refused;
  }
  loaded_ = true;
  // The header, every field but the document kind.
  for (int i = 0; i < xferHdr_->FieldCount(); ++i) {
    TField& from = xferHdr_->Fields(i);
    if (from.FieldName().compare(QLatin1String("Cfhdr_doc"), Qt::CaseInsensitive) == 0) continue;
    if (TField* to = cfhdr_->FindField(from.FieldName())) to->SetValue(from.Value());
  }
  if (supplierFound) SelectCurrency(sup_->FieldByName(S("Sup_currency")).AsInteger());
  H("Cfhdr_total").SetAsInteger(0);
  const int store = H("Cfhdr_store").AsInteger();
  storeIndex_ = stores_.isEmpty() ? -1 : 0;
  for (int i = 0; i < stores_.size(); ++i)
    if (stores_[i].Number == store) storeIndex_ = i;
  Header->DataChanged(TDataChange::Record);

  // The lines as stored: copied without the code events (a product that
  // has since left the file, or codes that spell another product's
  // alternate key, would drop or recode the line); the quantity, price and
  // discount rebuild the order total, then the stored line total is kept.
  With(loading_, true, [&] {
    With(codeEvents_, false, [&] {
      xferDet_->SetRange({kDoc, number}, {kDoc, number});
      for (xferDet_->First(); !xferDet_->Eof(); xferDet_->Next()) {
        Lines->Insert();
        for (int i = 0; i < xferDet_->FieldCount(); ++i) {
          TField& from = xferDet_->Fields(i);
          const QString name = from.FieldName();
          if (name.compare(QLatin1String("Cfdet_doc"), Qt::CaseInsensitive) == 0 ||
              name.compare(QLatin1String("Cfdet_line"), Qt::CaseInsensitive) == 0 ||
              name.compare(QLatin1String("Cfdet_total"), Qt::CaseInsensitive) == 0)
            continue;
          TField* to = lines_->FindField(name);
          if (!to) continue;
          to->SetValue(from.Value());
        }
        RecomputeLineTotal();
        L("Cfdet_total").SetValue(xferDet_->FieldByName(S("Cfdet_total")).Value());
        Lines->Post();
        // The line out of the stock figures as saving put it in, inside the
        // order's transaction (its rollback puts it back).
        if (ivinv_->FindKey({L("Cfdet_line_code").AsString(), L("Cfdet_item_code").AsString(), store})) {
          EditWithRetry(*ivinv_, wait);
          const double qty = L("Cfdet_qty_order").AsFloat();
          const auto subtract = [&](const char* f, double amount) {
            TField& fig = ivinv_->FieldByName(S(f));
            fig.SetAsFloat(fig.AsFloat() - amount);
          };
          subtract("Ivinv_on_order", OutstandingQuantity(qty, L("Cfdet_qty_received").AsFloat()));
          subtract("Ivinv_mth_purch", qty);
          subtract("Ivinv_ytd_purch", qty);
          ivinv_->Post();
        }
      }
      xferDet_->CancelRange();
    });
  });
  if (supplierFound) sup_->FindKey({supplier});
  Lines->First();
  return TLoad::Loaded;
}

// ---------------------------------------------------------------- saving

QString TOrderEntry::Save(TRetryWait& wait) {
  if (!dbs_.Order.InTransaction()) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("No order is open."));
  // Accept again after a save that failed: the header it posted was rolled
  // back with its write, and goes back into insert as it stood.
  if (cfhdr_->State() != dsInsert && !unsavedHeader_.isEmpty()) HeaderIntoInsert(unsavedHeader_);
  H("Cfhdr_doc").SetAsString(kDoc);
  QString number = H("Cfhdr_order_number").AsString();
  if (!loaded_) {
    number = TakeOrderNumber(*ivctrl_, wait);
    H("Cfhdr_order_number").SetAsString(number);
  }
  H("Cfhdr_store").SetAsInteger(Store());
  if (lines_->State() == dsEdit || lines_->State() == dsInsert) Lines->Post();
  if (BeforeHeaderPost) BeforeHeaderPost();

  // The header as it stands, written again should the write start over.
  QList<QVariant> header;
  for (int i = 0; i < cfhdr_->FieldCount(); ++i) header << cfhdr_->Fields(i).Value();
  // The lines, read once.
  struct TLine {
    QList<QVariant> values;
    QString lineCode, itemCode;
    double qty = 0, received = 0, price = 0;
  };
  std::vector<TLine> lines;
  for (linesWalk_->Refresh(), linesWalk_->First(); !linesWalk_->Eof(); linesWalk_->Next()) {
    TLine l;
    for (int i = 0; i < linesWalk_->FieldCount(); ++i) l.values << linesWalk_->Fields(i).Value();
    l.lineCode = linesWalk_->FieldByName(S("Cfdet_line_code")).AsString();
    l.itemCode = linesWalk_->FieldByName(S("Cfdet_item_code")).AsString();
    l.qty = linesWalk_->FieldByName(S("Cfdet_qty_order")).AsFloat();
    l.received = linesWalk_->FieldByName(S("Cfdet_qty_received")).AsFloat();
    l.price = linesWalk_->FieldByName(S("Cfdet_price")).AsFloat();
    lines.push_back(std::move(l));
  }
  const int store = Store();
  const QString supplier = H("Cfhdr_supplier").AsString();
  const QDate date = H("Cfhdr_date").AsDate();

  // What the lines add, per product (line code, item code), in the order
  // the products first appear: to the stock row in the store, the
  // quantities ordered to its purchases and what is still expected from the
  // supplier (ordered and not yet received, never below 0) to its quantity
  // on order; to `cfpkey`, that same expected quantity at the price of the
  // product's last line. Loading the order took out the same amounts.
  struct TProduct {
    QString lineCode, itemCode;
    double ordered = 0, expected = 0, price = 0;
    int lock = -1;         // the stock row's lock in the write; -1: no stock row
    bool onFile = false;  // a `cfpkey` row of the order is there already
  };
  std::vector<TProduct> products;
  QHash<QPair<QString, QString>, size_t> productAt;
  for (const TLine& l : lines) {
    auto it = productAt.constFind({l.lineCode, l.itemCode});
    if (it == productAt.constEnd()) {
      it = productAt.insert({l.lineCode, l.itemCode}, products.size());
      products.push_back({l.lineCode, l.itemCode});
    }
    TProduct& p = products[*it];
    p.ordered += l.qty;
    p.expected += OutstandingQuantity(l.qty, l.received);
    p.price = l.price;
  }
  const int cfdetLine = linesWalk_->FieldByName(S("Cfdet_line")).Index();

  unsavedHeader_ = header;
  TLockedWrite write(dbs_.Order, wait);
  write.Run(
      [&] {
        // The stock rows the lines change, found together and locked
        // before the write opens.
        QList<QVariantList> keys;
        for (TProduct& p : products) {
          p.lock = -1;
          keys << QVariantList{p.lineCode, p.itemCode, store};
        }
        ivinv_->VisitKeys(keys, [&] {
          auto it = productAt.constFind({ivinv_->FieldByName(S("Ivinv_line_code")).AsString(),
                                         ivinv_->FieldByName(S("Ivinv_item_code")).AsString()});
          if (it != productAt.constEnd()) products[*it].lock = write.Lock(*ivinv_);
        });
      },
      [&] {
        // Rows a failed attempt left in insert or edit start again.
        for (Table* t : {cfdet_, cfpkey_, ivinv_})
          if (t->State() != dsBrowse) t->Cancel();
        if (loaded_) {
          cfdet_->SetRange({kDoc, number}, {kDoc, number});
          while (!cfdet_->IsEmpty()) cfdet_->Delete();
          cfdet_->CancelRange();
          if (cfhdrOld_->FindKey({kDoc, number})) cfhdrOld_->Delete();
          cfpkeyOrder_->SetRange({number}, {number});
          while (!cfpkeyOrder_->IsEmpty()) cfpkeyOrder_->Delete();
          cfpkeyOrder_->CancelRange();
        }
        if (cfhdr_->State() != dsInsert) HeaderIntoInsert(header);
        if (InsideSaveWrite) InsideSaveWrite();
        cfhdr_->Post();
        // Every line to `cfdet`, in one statement where the backend has one.
        cfdet_->AppendRecords(static_cast<int>(lines.size()), [&](int n) {
          const TLine& l = lines[static_cast<size_t>(n)];
          for (int i = 0; i < l.values.size(); ++i) {
            if (i == cfdetLine) continue;
            if (TField* to = cfdet_->FindField(linesWalk_->Fields(i).FieldName())) to->SetValue(l.values[i]);
          }
          cfdet_->FieldByName(S("Cfdet_doc")).SetAsString(kDoc);
          cfdet_->FieldByName(S("Cfdet_order_number")).SetAsString(number);
        });
        // The stock figures of every stock row, together: on order what
        // `cfpkey` expects, purchased what was ordered.
        QList<QPair<int, double>> ordered, expected;
        for (const TProduct& p : products)
          if (p.lock >= 0) {
            ordered.append({p.lock, p.ordered});
            expected.append({p.lock, p.expected});
          }
        write.AddToFields(*ivinv_, {S("Ivinv_on_order")}, expected);
        write.AddToFields(*ivinv_, {S("Ivinv_mth_purch"), S("Ivinv_ytd_purch")}, ordered);
        // `cfpkey`: a loaded order's rows are gone by now; a new number may
        // still meet rows left on file, which are added to.
        for (TProduct& p : products) p.onFile = false;
        if (!loaded_) {
          QList<QPair<QString, QString>> onFile;
          cfpkeyOrder_->SetRange({number}, {number});
          for (cfpkeyOrder_->First(); !cfpkeyOrder_->Eof(); cfpkeyOrder_->Next())
            if (cfpkeyOrder_->FieldByName(S("Cfpkey_store")).AsInteger() == store)
              onFile << QPair<QString, QString>{cfpkeyOrder_->FieldByName(S("Cfpkey_line_code")).AsString(),
                                                cfpkeyOrder_->FieldByName(S("Cfpkey_item_code")).AsString()};
          cfpkeyOrder_->CancelRange();
          for (const auto& key : onFile) {
            auto it = productAt.constFind(key);
            if (it == productAt.constEnd() || !cfpkey_->FindKey({key.first, key.second, store, number})) continue;
            TProduct& p = products[*it];
            p.onFile = true;
            cfpkey_->Edit();
            TField& q = cfpkey_->FieldByName(S("Cfpkey_qty"));
            q.SetAsFloat(q.AsFloat() + p.expected);
            cfpkey_->FieldByName(S("Cfpkey_supplier")).SetAsString(supplier);
            cfpkey_->FieldByName(S("Cfpkey_cost")).SetAsFloat(p.price);
            cfpkey_->FieldByName(S("Cfpkey_date")).SetAsDate(date);
            cfpkey_->Post();
          }
        }
        std::vector<const TProduct*> added;
        for (const TProduct& p : products)
          if (!p.onFile) added.push_back(&p);
        cfpkey_->AppendRecords(static_cast<int>(added.size()), [&](int n) {
          const TProduct& p = *added[static_cast<size_t>(n)];
          cfpkey_->FieldByName(S("Cfpkey_line_code")).SetAsString(p.lineCode);
          cfpkey_->FieldByName(S("Cfpkey_item_code")).SetAsString(p.itemCode);
          cfpkey_->FieldByName(S("Cfpkey_store")).SetAsInteger(store);
          cfpkey_->FieldByName(S("Cfpkey_order")).SetAsString(number);
          cfpkey_->FieldByName(S("Cfpkey_qty")).SetAsFloat(p.expected);
          cfpkey_->FieldByName(S("Cfpkey_supplier")).SetAsString(supplier);
          cfpkey_->FieldByName(S("Cfpkey_cost")).SetAsFloat(p.price);
          cfpkey_->FieldByName(S("Cfpkey_date")).SetAsDate(date);
        });
        if (AfterLineSaved)
          for (size_t n = 0; n < lines.size(); ++n) AfterLineSaved(static_cast<int>(n));
      });
  unsavedHeader_.clear();
  return number;
}

void TOrderEntry::HeaderIntoInsert(const QList<QVariant>& values) {
  cfhdr_->Append();
  for (int i = 0; i < values.size(); ++i) cfhdr_->Fields(i).SetValue(values[i]);
}

void TOrderEntry::Commit() {
  if (BeforeCommit) BeforeCommit();
  if (dbs_.Order.InTransaction()) dbs_.Order.Commit();
}

bool TOrderEntry::OrderOnFile(const QString& number) { return !number.isEmpty() && xferHdr_->FindKey({kDoc, number}); }

void TOrderEntry::Cancel() {
  if (lines_->State() != dsBrowse) lines_->Cancel();
  for (Table* t : {cfdet_, cfpkey_, ivinv_})
    if (t->State() != dsBrowse) t->Cancel();
  if (dbs_.Order.InTransaction()) {
    if (cfhdr_->State() != dsBrowse) cfhdr_->Cancel();
    dbs_.Order.Rollback();
  }
}
