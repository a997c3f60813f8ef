/*
 * Serves the undo module's grids. The supplier grid drives two detail grids through "BySupplier":
 * the live `cap` statement and the archived `cpayundo` rows. A fourth grid shows the `glundoap`
 * lines of the selected archived row. Setup positions everything after the tables are opened.
 * UndoCurrent undoes the selected `cap` row through a TUndoService that is created on first use,
 * then refreshes the tables, follows the links again and resets the grids. Calculated fields give
 * the grids formatted dates and amounts and the type names.
 */
#include "payables/payundo/payundo_dm.h"

#include "ledger/inquiry.h"
#include "runtime/books/ctrl.h"
#include "runtime/settings/currency.h"

namespace {

const QString kBySupplier = QStringLiteral("BySupplier");

}  // namespace

Tpayundo_dm::Tpayundo_dm(QObject* owner) : TModuleData(owner) {
  setObjectName(QStringLiteral("payundo_dm"));
  Suppliers = new TDataSource(this);
  Suppliers->setObjectName(QStringLiteral("DataSource1"));
  Statement = new TDataSource(this);
  Statement->setObjectName(QStringLiteral("DataSource2"));
  Undone = new TDataSource(this);
  Undone->setObjectName(QStringLiteral("DataSource3"));
  Distribution = new TDataSource(this);
  Distribution->setObjectName(QStringLiteral("DataSource4"));
  for (TDataSource* s : {Suppliers, Statement, Undone, Distribution}) s->SetAutoEdit(false);
  // Both links key the detail's "BySupplier" index on the current `Sup_code`. They are created
  // before any table exists, and they take effect only when Follow is called.
  statementLink_ = new TDetailLink(Suppliers, Statement, kBySupplier, {QStringLiteral("Sup_code")});
  undoneLink_ = new TDetailLink(Suppliers, Undone, kBySupplier, {QStringLiteral("Sup_code")});
  AddCalculatedFields();
}

Tpayundo_dm::~Tpayundo_dm() = default;

void Tpayundo_dm::CreateTables() {
  // Recreating the tables drops any undo service built on the earlier database, and UndoCurrent
  // makes a new one on the next undo.
  undo_.reset();
  Sup = AddTable(QStringLiteral("sup"), Suppliers);
  Cap = AddTable(QStringLiteral("cap"), Statement);
  Cpayundo = AddTable(QStringLiteral("cpayundo"), Undone);
  Glundoap = AddTable(QStringLiteral("glundoap"), Distribution);
  Ctrl = AddTable(QStringLiteral("ctrl"));
  // The grids keep their own rows: the cursors are read a window at a time.
  for (Table* t : {Sup, Cap, Cpayundo, Glundoap}) t->SetKeysetOnly(true);
}

// An unknown type gives a negative line and an empty name. A line past the end of `typeNames_`
// also gives an empty string, because that is the default of value().
QString Tpayundo_dm::TypeName(const QString& type) const {
  const int line = TransactionTypeLine(type);
  return line < 0 ? QString() : typeNames_.value(line);
}

void Tpayundo_dm::AddCalculatedFields() {
  // The type field is called `strType` on the statement and `strtype` on the undone rows; each
  // grid binds its own spelling.
  for (auto [source, typeField] : {std::pair{Statement, "strType"}, std::pair{Undone, "strtype"}}) {
    TDataSource* s = source;
    for (const char* date : {"Cap_date", "Cap_du_date"}) new TDateField(s, QLatin1String(date));
    // The calculated field reuses the name `Cap_amount`. The dependency list makes it recompute
    // when that field changes.
    new TCalculatedField(s, QStringLiteral("Cap_amount"), [s] {
      return FormatCurrency(s->DataSet()->FieldByName(QStringLiteral("Cap_amount")).AsCurrency());
    }, {QStringLiteral("Cap_amount")});
    new TCalculatedField(s, QLatin1String(typeField), [this, s] {
      return TypeName(s->DataSet()->FieldByName(QStringLiteral("Cap_type")).AsString());
    }, {QStringLiteral("Cap_type")});
  }
  for (const char* field : {"Gla_debit", "Gla_credit"}) {
    const QString name = QLatin1String(field);
    // `name` is captured by value, since the loop's QString goes out of scope.
    new TCalculatedField(Distribution, name, [this, name] {
      return FormatCurrency(Glundoap->FieldByName(name).AsCurrency());
    }, {name});
  }
}

// The order matters. `ctrl` must be on its row before the currencies are read, and "ByReference"
// must be set before LinkDistribution ranges on it. The links follow once `sup` is positioned, and
// the currency is chosen last, from the supplier reached.
void Tpayundo_dm::Setup() {
  Ctrl->First();
  InitCurrenciesFromCtrl(*Ctrl);
  Glundoap->SetIndexName(QStringLiteral("ByReference"));
  Sup->FirstAndCount();
  statementLink_->Follow();
  undoneLink_->Follow();
  LinkDistribution();
  TablesChanged();
  SelectSupplierCurrency();
}

bool Tpayundo_dm::HasSupplier() { return Sup->Active() && !Sup->Eof() && !Sup->IsEmpty(); }

void Tpayundo_dm::SelectSupplierCurrency() {
  // Falls back to currency 0 when there is no current supplier.
  SelectCurrency(HasSupplier() ? Sup->FieldByName(QStringLiteral("Sup_currency")).AsInteger() : 0);
}

// Returns false and leaves `*row` untouched when there is no supplier or no current statement row.
bool Tpayundo_dm::CurrentTransaction(TUndoRow* row) {
  if (!HasSupplier() || Cap->IsEmpty() || Cap->Eof()) return false;
  const auto text = [this](const char* f) { return Cap->FieldByName(QLatin1String(f)).AsString(); };
  *row = {text("Cap_supplier"), text("Cap_invoice"), text("Cap_ref"), Cap->FieldByName(QStringLiteral("Cap_date")).AsDate(),
          text("Cap_type")};
  return true;
}

// Returns 0 and changes nothing when no row is selected. Otherwise it returns the service's count.
// `glundoap` is not refreshed here; LinkDistribution ranges it again.
int Tpayundo_dm::UndoCurrent(TRetryWait& wait) {
  TUndoRow row;
  if (!CurrentTransaction(&row)) return 0;
  if (!undo_) undo_ = std::make_unique<TUndoService>(*Db());
  const int undone = undo_->Undo(row, wait);
  for (Table* t : {Sup, Cap, Cpayundo}) t->Refresh();
  statementLink_->Follow();
  undoneLink_->Follow();
  // Both detail cursors go back to their first row, so the selection no longer sits on the removed
  // row.
  Cap->First();
  Cpayundo->First();
  for (TDataSource* s : {Suppliers, Statement, Undone}) s->DataChanged(TDataChange::Reset);
  LinkDistribution();
  return undone;
}

void Tpayundo_dm::LinkDistribution() {
  // Without a current archived row the range falls back to an empty reference and a null date.
  QVariantList key{QString(), QDate()};
  if (HasSupplier() && !Cpayundo->IsEmpty() && !Cpayundo->Eof()) {
    // The same rule as in the report: a payment ("2") finds its lines by reference, and the other
    // types by invoice.
    const bool payment = Cpayundo->FieldByName(QStringLiteral("Cap_type")).AsString() == QLatin1String("2");
    key = {Cpayundo->FieldByName(QLatin1String(payment ? "Cap_ref" : "Cap_invoice")).AsString(),
           Cpayundo->FieldByName(QStringLiteral("Cap_date")).AsDate()};
  }
  Glundoap->SetRange(key, key);
  Distribution->DataChanged(TDataChange::Reset);
}
