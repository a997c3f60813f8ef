#include "runtime/db/table_internal.h"

// ---------------------------------------------------------------- fields

int Table::FieldCount() const {
  RequireActive();
  return static_cast<int>(fields_.size());
}

TField& Table::Fields(int index) {
  RequireActive();
  if (index < 0 || index >= static_cast<int>(fields_.size()))
    Refuse(kDbNotFound, QStringLiteral("Table %1 has no field number %2.").arg(tableName_).arg(index));
  return fields_[index];
}

TField* Table::FindField(const QString& name) {
  RequireActive();
  // Callers name a field the same way each time (mostly as declared):
  // found by that spelling, the name is not lower-cased (an allocation on
  // every field read of a list).
  if (auto it = spellings_.constFind(name); it != spellings_.constEnd()) return &fields_[*it];
  auto it = fieldIndex_.constFind(name.toLower());
  if (it == fieldIndex_.constEnd()) return nullptr;
  if (spellings_.size() < kSpellingsKept) spellings_.insert(DetachedString(name), *it);  // a plug-in's literal, maybe
  return &fields_[*it];
}

TField& Table::FieldByName(const QString& name) {
  TField* f = FindField(name);
  if (!f) Refuse(kDbNotFound, QStringLiteral("Field not found: %1.%2.").arg(tableName_, name));
  return *f;
}

const QVariant& Table::Buffer(int field) const {
  RequireActive();
  switch (state_) {
    case dsEdit:
    case dsInsert:
      return edit_.values[field];
    case dsSetKey:
      return keyBuffer_[field];
    default:
      break;
  }
  const TRecord* cur = Current();
  if (!cur) return blanks_[field];
  // Invalid: a field a keyset read left out (or blank where blank is null).
  const QVariant& v = cur->values[field];
  return v.isValid() ? v : blanks_[field];
}

void Table::SetBuffer(int field, const QVariant& value) {
  RequireActive();
  const TFieldDef& def = meta_->def.Fields[field];
  if (state_ == dsSetKey) {
    keyBuffer_[field] = ToCanonical(def, value);
    keySet_[field] = true;
    return;
  }
  if (state_ != dsEdit && state_ != dsInsert)
    Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not in edit or insert mode.").arg(tableName_));
  if (def.Type == TFieldType::Autoinc)
    Refuse(kDbInvalidRequest, QStringLiteral("Field %1.%2 is given by the table and cannot be changed.").arg(tableName_, def.Name));
  edit_.values[field] = ToCanonical(def, value);
  modified_[field] = true;
}
