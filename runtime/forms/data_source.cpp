/*
 * Implements the text bindings of fields and the data source that stands between a form's controls
 * and its Table cursor. Each cursor operation first checks that a table is open. It then runs the
 * matching before-event and does the table work, or the module's WritePost or WriteDelete. Next it
 * calls DataChanged, whose dataChanged signal reaches the bound controls, and last it runs the
 * after-event. Bindings look their field up through the source's table on every call, so a closed
 * or swapped table is picked up at once. TDetailLink listens to a master source and re-ranges the
 * detail's table on every change except a same-record Record change.
 */
#include "runtime/forms/data_source.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

#include "runtime/db/locked_write.h"
#include "runtime/forms/db_texts.h"
#include "runtime/link/linku.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"

// Registered by the runtime when it is loaded, never first by a plug-in
// (see RegisterCurrencyType).
namespace {
// qRegisterMetaType lets TDataChange be carried by a queued connection to dataChanged and stored
// in a QVariant.
void RegisterDataChangeType() { qRegisterMetaType<TDataChange>(); }
}  // namespace
Q_CONSTRUCTOR_FUNCTION(RegisterDataChangeType)

// ---- Field bindings

TFieldBinding::TFieldBinding(TDataSource* source, const QString& fieldName)
    : QObject(source), source_(source), fieldName_(fieldName) {
  setObjectName(QStringLiteral("field_") + fieldName);
}

TFieldBinding::~TFieldBinding() = default;

// The field is looked up on every call rather than cached, so a table swapped by SetDataSet or
// closed since the last call gives null here.
TField* TFieldBinding::Field() const {
  Table* t = source_ ? source_->DataSet() : nullptr;
  return t && t->Active() ? t->FindField(fieldName_) : nullptr;
}

QString TFieldBinding::DisplayText() const {
  const TField* f = Field();
  if (!f || f->IsNull()) return {};
  // A null field shows as empty text, the same as an empty string value.
  switch (f->DataType()) {
    case TFieldType::Money:
      // Always a '.' and two decimals whatever the locale: 12.5 shows as "12.50".
      return QString::number(f->AsCurrency().ToDouble(), 'f', 2);
    case TFieldType::Date:
      return f->AsDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
      return f->AsString();
  }
}

QString TFieldBinding::EditText() const { return DisplayText(); }

void TFieldBinding::SetText(const QString& text) {
  TField* f = Field();
  if (!f) return;
  switch (f->DataType()) {
    case TFieldType::Money:
      // Typed money is what will post: the cents the control shows.
      if (text.trimmed().isEmpty())
        f->Clear();
      else
        f->SetAsCurrency(ParseTypedAmount(text, LinkSection.Language));
      return;
    case TFieldType::Number:
    case TFieldType::Short:
    case TFieldType::Long: {
      if (text.trimmed().isEmpty()) {
        f->Clear();
        return;
      }
      bool ok = false;
      const double v = text.trimmed().toDouble(&ok);
      if (!ok) throw Exception(QStringLiteral("'%1' is not a valid number").arg(text));
      if (f->DataType() == TFieldType::Number) {
        f->SetAsFloat(v);
        return;
      }
      // A whole-number field keeps what was typed or refuses it: never a
      // value other than the one shown.
      if (v != std::trunc(v) || std::abs(v) >= 9.2e18)
        throw Exception(DbTexts::NotAWholeNumber(text.trimmed(), LinkSection.Language));
      f->SetAsInteger(static_cast<qint64>(v));
      return;
    }
    case TFieldType::Logical:
      // Only "true" in any case, or exactly "1", sets true. Any other text, including blank, sets
      // false, never null.
      f->SetAsBoolean(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"));
      return;
    default:
      f->SetAsString(text);
  }
}

void TFieldBinding::Apply(const std::function<void()>& set) {
  TField* f = Field();
  // Without a field there is nothing to validate or restore, so `set` runs alone.
  if (!f) {
    set();
    return;
  }
  // Captured before `set` so that a refusal by OnValidate can restore it. An exception from `set`
  // itself is not caught here.
  const QVariant before = f->Value();
  set();
  if (OnValidate) {
    try {
      OnValidate(*f);
    } catch (...) {
      f->SetValue(before);
      throw;
    }
  }
  // OnChange runs only once OnValidate has passed or is unset.
  if (OnChange) OnChange(*f);
}

TCalculatedField::TCalculatedField(TDataSource* source, const QString& name, std::function<QString()> text,
                                   QStringList reads)
    : TFieldBinding(source, name), text_(std::move(text)), reads_(std::move(reads)) {}

TCalculatedField::~TCalculatedField() = default;

// This depends on the open table, not on a field of this name, because a calculated name need not
// be a table field.
bool TCalculatedField::Available() const { return source_ && source_->Active(); }

TDateField::TDateField(TDataSource* source, const QString& fieldName) : TFieldBinding(source, fieldName) {}
TDateField::~TDateField() = default;

void TDateField::SetDateMasks(const QString& editMask, const QString& displayFormat) {
  editMask_ = editMask;
  displayFormat_ = displayFormat;
}

QString TDateField::DisplayText() const {
  const TField* f = Field();
  if (!f || f->IsNull()) return {};
  return DateText(f->AsDate(), displayFormat_);
}

void TDateField::SetText(const QString& text) {
  TField* f = Field();
  if (!f) return;
  QString digits = text;
  // Only the digits decide blankness: an untouched mask such as "  /  /    " clears the field. The
  // full text, not the digits, is what is parsed below.
  digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  if (digits.isEmpty()) {
    f->Clear();
    return;
  }
  const QDate d = DateFromText(text, displayFormat_);
  // The throw comes before SetAsDate, so an invalid date leaves the field unchanged.
  if (!d.isValid()) throw Exception(QStringLiteral("'%1' is not a valid date").arg(text.trimmed()));
  f->SetAsDate(d);
}

THollenbyCurrencyField::~THollenbyCurrencyField() = default;

void THollenbyCurrencyField::SetText(const QString& text) {
  TField* f = Field();
  if (!f) return;
  // An empty optional clears the field. A parsed amount is stored as a float, not through
  // SetAsCurrency.
  const std::optional<double> value = ParseCurrencyFieldText(text);
  if (!value)
    f->Clear();
  else
    f->SetAsFloat(*value);
}

// ---- Data source

TDataSource::TDataSource(QObject* owner, Table* dataSet) : QObject(owner), dataSet_(dataSet) {}
TDataSource::~TDataSource() = default;

void TDataSource::SetDataSet(Table* dataSet) {
  dataSet_ = dataSet;
  // Reset tells every control to re-read, whether or not the new table is open.
  DataChanged(TDataChange::Reset);
}

TFieldBinding* TDataSource::Binding(const QString& fieldName) {
  // The match ignores case. When nothing matches, a generic binding is created as a child, so the
  // next call finds that one.
  for (TFieldBinding* b : findChildren<TFieldBinding*>(Qt::FindDirectChildrenOnly))
    if (b->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return b;
  return new TFieldBinding(this, fieldName);
}

namespace {

Table& Require(Table* t) {
  // Every cursor operation starts here, so none of them touches a missing or closed table.
  if (!t || !t->Active()) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The data source has no open table."));
  return *t;
}

}  // namespace

namespace {

void Run(const std::function<void()>& event) {
  if (event) event();
}

}  // namespace

void TDataSource::First() {
  Require(dataSet_).First();
  DataChanged(TDataChange::Scroll);
}

void TDataSource::Prior() {
  Require(dataSet_).Prior();
  DataChanged(TDataChange::Scroll);
}

void TDataSource::Next() {
  Require(dataSet_).Next();
  DataChanged(TDataChange::Scroll);
}

void TDataSource::Last() {
  Require(dataSet_).Last();
  DataChanged(TDataChange::Scroll);
}

void TDataSource::StartInsert(Table& t, bool append) {
  // A throwing BeforeInsert leaves the table untouched, because Append and Insert have not run
  // yet.
  Run(events_.BeforeInsert);
  if (append)
    t.Append();
  else
    t.Insert();
  try {
    Run(events_.OnNewRecord);
  } catch (...) {
    // The new record is cancelled and the controls told before the rethrow, so nothing shows a
    // half-filled record.
    t.Cancel();
    DataChanged(TDataChange::Record);
    throw;
  }
  DataChanged(TDataChange::Record);
  Run(events_.AfterInsert);
}

void TDataSource::StartEdit(Table& t) {
  Run(events_.BeforeEdit);
  if (editWait_) {
    // Each edit gets a fresh wait object from the factory, destroyed when EditWithRetry returns or
    // throws.
    const std::unique_ptr<TRetryWait> wait = editWait_();
    EditWithRetry(t, *wait);
  } else {
    t.Edit();
  }
  DataChanged(TDataChange::Record);
  Run(events_.AfterEdit);
}

// Inserts at the cursor. BeginChange appends instead when the table is empty.
void TDataSource::Insert() { StartInsert(Require(dataSet_), false); }

void TDataSource::Delete() {
  Table& t = Require(dataSet_);
  Run(events_.BeforeDelete);
  if (events_.WriteDelete)
    events_.WriteDelete();
  else
    t.Delete();
  // The cursor has landed on another record, hence Reset and then Scrolled after AfterDelete.
  DataChanged(TDataChange::Reset);
  Run(events_.AfterDelete);
  Scrolled();
}

void TDataSource::Edit() {
  Table& t = Require(dataSet_);
  // Only a browsing table enters edit. A table already editing or inserting is just redrawn, with
  // no events.
  if (t.State() == dsBrowse)
    StartEdit(t);
  else
    DataChanged(TDataChange::Record);
}

void TDataSource::Post() {
  Table& t = Require(dataSet_);
  // Post outside edit or insert does nothing.
  if (t.State() != dsEdit && t.State() != dsInsert) return;
  // The state is read before posting, since a post returns the table to browse.
  const bool inserted = t.State() == dsInsert;
  // Control text is written before BeforePost, so the handler sees what was typed. A text a field
  // refuses throws here and leaves the record in edit.
  UpdateRecord();
  Run(events_.BeforePost);
  if (events_.WritePost)
    events_.WritePost();
  else if (postCommits_)
    t.PostAndCommit();
  else
    t.Post();
  DataChanged(inserted ? TDataChange::Reset : TDataChange::Record);
  Run(events_.AfterPost);
}

void TDataSource::Cancel() {
  Table& t = Require(dataSet_);
  const bool inserting = t.State() == dsInsert;
  if (t.State() == dsEdit || inserting) Run(events_.BeforeCancel);
  // Read again after BeforeCancel, so AfterCancel runs only if the table was still changing when
  // BeforeCancel returned.
  const bool changing = t.State() == dsEdit || inserting;
  t.Cancel();
  DataChanged(inserting ? TDataChange::Reset : TDataChange::Record);
  if (changing) Run(events_.AfterCancel);
  // A cancelled insert returns the cursor to another record, so AfterScroll runs.
  if (inserting) Scrolled();
}

void TDataSource::Refresh() {
  Require(dataSet_).Refresh();
  DataChanged(TDataChange::Reset);
  Scrolled();
}

bool TDataSource::BeginChange() {
  if (!Active()) return false;
  switch (dataSet_->State()) {
    case dsEdit:
    case dsInsert:
      return true;
    case dsBrowse:
      if (!autoEdit_) return false;
      // An empty table has no record to edit, so a first change appends one.
      if (dataSet_->IsEmpty())
        StartInsert(*dataSet_, true);
      else
        StartEdit(*dataSet_);
      return true;
    default:
      return false;
  }
}

TDataSourceLink::~TDataSourceLink() = default;

void TDataSource::UpdateRecord() {
  // Iterates a copy, so a link added or removed by a write's handlers or messages cannot disturb
  // the loop.
  const std::vector<TDataSourceLink*> links = links_;
  for (TDataSourceLink* link : links) link->WriteIfModified();
}

void TDataSource::AddLink(TDataSourceLink* link) { links_.push_back(link); }

// std::erase drops every copy of the pointer, as AddLink does not prevent duplicates.
void TDataSource::RemoveLink(TDataSourceLink* link) { std::erase(links_, link); }

void TDataSource::DataChanged(TDataChange change) {
  // Controls are told first, so AfterScroll runs with the new record already shown.
  emit dataChanged(change);
  if (change == TDataChange::Scroll) Scrolled();
}

void TDataSource::Scrolled() {
  if (scrolling_ || !events_.AfterScroll || !Active()) return;
  scrolling_ = true;
  // The guard clears the flag even when AfterScroll throws, so later scrolls still run it.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{scrolling_};
  events_.AfterScroll();
}

TDetailLink::TDetailLink(TDataSource* master, TDataSource* detail, QString indexName, QStringList masterFields)
    : QObject(detail), master_(master), detail_(detail), indexName_(std::move(indexName)),
      masterFields_(std::move(masterFields)) {
  // The receiver is this link, a child of the detail source, so the connection ends with either
  // source. A Record change keeps the same master record, and following_ off ignores every change.
  connect(master, &TDataSource::dataChanged, this, [this](TDataChange change) {
    if (change != TDataChange::Record && following_) Follow();
  });
}

TDetailLink::~TDetailLink() = default;

void TDetailLink::Follow() {
  if (!master_ || !detail_ || !detail_->DataSet()) return;
  Table& detail = *detail_->DataSet();
  Table* master = master_->DataSet();
  // There is a current master record only when the master is open, has rows, and its cursor is not
  // past the end.
  const bool current = master && master->Active() && !master->Eof() && !master->IsEmpty();
  if (!current) {
    if (detail.Active()) detail.Close();
    // The forgotten range is set again in full once the master has a current record.
    ranged_ = nullptr;
    values_.clear();
    detail_->DataChanged(TDataChange::Reset);
    return;
  }
  QVariantList values;
  // Values are read in the order of masterFields_, to match the index's leading fields.
  for (const QString& field : masterFields_) values << master->FieldByName(field).Value();
  if (!detail.Active()) {
    detail.Open();
    // A freshly opened table carries no range yet.
    ranged_ = nullptr;
  }
  // Re-range when the table was swapped or the key changed: moving from order 7 to order 8 turns
  // [7] into [8], so SetRange([8],[8]) runs. A master refresh that stays on order 7 gives equal
  // values and only refreshes.
  if (ranged_ != &detail || values != values_) {
    if (detail.IndexName().compare(indexName_, Qt::CaseInsensitive) != 0) detail.SetIndexName(indexName_);
    // The range puts a cursor on its first record already, unless the
    // cursor reads only by key.
    detail.SetRange(values, values);
    if (detail.KeysetOnly()) detail.First();
    ranged_ = &detail;
    values_ = values;
  } else {
    detail.Refresh();
  }
  // The detail gets a Reset, not a Scroll, so the detail's AfterScroll does not run from here.
  detail_->DataChanged(TDataChange::Reset);
}
