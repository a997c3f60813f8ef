/*
 * Feeds a report's rows from a database table: all rows in table order, or, when linked to a
 * master source, only the detail rows whose link fields equal the master's current values. A link
 * needs an index whose leading fields are the link fields. First reads the master values and seeks
 * to them, Next steps forward, and Eof turns true when a row no longer matches. Values come from
 * calculated fields first, then from table fields by cached position. Money is returned as
 * currency. TRecordDataSource reads only the table's current record.
 */
#include "runtime/report/report_table_source.h"

#include "runtime/db/db_error.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"

TTableDataSource::TTableDataSource(Table& table) : table_(table) {}

void TTableDataSource::SetMasterLink(const TReportDataSource* master, const QString& masterField,
                                     const QString& index) {
  SetMasterLink(master, QStringList{masterField}, index);
}

void TTableDataSource::SetMasterLink(const TReportDataSource* master, const QStringList& masterFields,
                                     const QString& index) {
  master_ = master;
  masterFields_ = masterFields;
  linkFields_.clear();
  masterValues_.clear();
  atGroupStart_ = false;
  if (!master) return;
  // The index must exist, hold at least as many fields as there are master fields, and be neither
  // case-insensitive nor numeric-text, because OnMasterValue compares values exactly.
  const TIndexDef* def = table_.Def().FindIndex(index);
  if (!def || masterFields.isEmpty() || def->Fields.size() < masterFields.size() || def->CaseInsensitive() ||
      def->NumericText())
    throw EDBEngineError(kDbInvalidRequest,
                         QStringLiteral("Table %1 has no index %2 to link a detail set on.").arg(table_.TableName(), index));
  table_.SetIndexName(index);
  // Link fields are matched by position: master field i is compared with the index's field i,
  // whatever the names are.
  for (qsizetype i = 0; i < masterFields.size(); ++i) linkFields_ << table_.FieldByName(def->Fields[i]).Index();
}

bool TTableDataSource::OnMasterValue() const {
  if (table_.Eof()) return false;
  // masterValues_ must hold one value per link field. Eof tests that it is not empty before it
  // calls this.
  for (qsizetype i = 0; i < linkFields_.size(); ++i)
    if (table_.Fields(linkFields_[i]).Value() != masterValues_[i]) return false;
  return true;
}

void TTableDataSource::First() {
  if (!master_) {
    table_.First();
    return;
  }
  masterValues_.clear();
  for (const QString& field : masterFields_) {
    // A master at its end, or any invalid master value, leaves masterValues_ empty, so the detail
    // set is empty.
    const QVariant v = master_->Eof() ? QVariant() : master_->Value(field);
    if (!v.isValid()) {
      masterValues_.clear();
      return;
    }
    masterValues_ << v;
  }
  // Skips the seek when Next already ran onto the matching rows. For details A,A,B, the step past
  // the A group lands on B and sets atGroupStart_; when the master moves to B, the table is
  // already there.
  if (!atGroupStart_ || !OnMasterValue()) table_.FindNearest(masterValues_);
  atGroupStart_ = true;
}

void TTableDataSource::Next() {
  if (Eof()) return;
  table_.Next();
  if (master_) atGroupStart_ = !OnMasterValue();
}

bool TTableDataSource::Eof() const {
  if (!master_) return table_.Eof();
  return masterValues_.isEmpty() || !OnMasterValue();
}

int TTableDataSource::FieldIndex(const QString& field) const {
  // The cache also keeps unknown names, as -1. It is filled from this const method.
  auto it = positions_.constFind(field);
  if (it == positions_.constEnd()) {
    const TField* f = table_.FindField(field);
    it = positions_.insert(field, f ? f->Index() : -1);
  }
  return *it;
}

namespace {

QVariant ReportValue(TField& f) {
  if (f.DataType() == TFieldType::Money && !f.IsNull()) return QVariant::fromValue(f.AsCurrency());
  return f.Value();
}

}  // namespace

void TTableDataSource::AddCalculatedField(const QString& name, std::function<QVariant()> value) {
  // Names are stored in lower case and looked up the same way, so case does not matter. A
  // calculated field hides a table field of the same name and answers even at Eof.
  calculated_.insert(name.toLower(), std::move(value));
}

QVariant TTableDataSource::Value(const QString& field) const {
  if (!calculated_.isEmpty()) {
    const auto calc = calculated_.constFind(field.toLower());
    if (calc != calculated_.constEnd()) return (*calc)();
  }
  if (Eof()) return {};
  const int index = FieldIndex(field);
  if (index < 0) return {};
  return ReportValue(table_.Fields(index));
}

bool TRecordDataSource::Eof() const { return !table_.Active(); }

QVariant TRecordDataSource::Value(const QString& field) const {
  if (Eof()) return {};
  TField* f = table_.FindField(field);
  return f ? ReportValue(*f) : QVariant();
}
