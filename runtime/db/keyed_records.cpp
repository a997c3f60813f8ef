#include "runtime/db/keyed_records.h"

#include <QSet>

namespace {

// Records kept at most by each TKeyedRecords (a company's products, most
// often, so that each is read once a list).
constexpr int kKept = 16384;
// Keys read by one statement.
constexpr int kKeysRead = 128;

}  // namespace

TKeyedRecords::TKeyedRecords(Database& db, const QString& table, const QStringList& fields)
    : table_(db, table), fields_(fields) {
  table_.SetReadOnly(true);
  table_.SetKeysetOnly(true);
  table_.SetFieldsRead(fields);
  table_.Open();
  for (const QString& f : fields) positions_.push_back(table_.FieldByName(f).Index());
}

TKeyedRecords::~TKeyedRecords() = default;

QString TKeyedRecords::KeyText(const QVariantList& key) {
  QStringList parts;
  for (const QVariant& v : key) parts << v.toString();
  return parts.join(QChar(0x1f));
}

void TKeyedRecords::Read(const QList<QVariantList>& keys) {
  QList<QVariantList> missing;
  QSet<QString> asked;
  for (const QVariantList& k : keys) {
    const QString text = KeyText(k);
    if (kept_.contains(text) || asked.contains(text)) continue;
    asked.insert(text);
    missing << k;
  }
  if (missing.isEmpty()) return;
  if (kept_.size() + missing.size() > kKept) kept_.clear();
  for (const QString& text : std::as_const(asked)) kept_.insert(text, std::nullopt);
  const QStringList keyFields = table_.IndexFieldNames();
  std::vector<TField*> keyParts;
  for (const QString& f : keyFields) keyParts.push_back(&table_.FieldByName(f));
  // In statements of kKeysRead keys each (the last one's list filled up
  // with its first key), so that every read is one prepared statement.
  for (qsizetype from = 0; from < missing.size(); from += kKeysRead) {
    QList<QVariantList> chunk = missing.mid(from, kKeysRead);
    while (chunk.size() < kKeysRead) chunk << chunk.front();
    table_.VisitKeys(chunk, [&] {
      QVariantList key, values;
      for (TField* f : keyParts) key << f->Value();
      for (int p : positions_) values << table_.Fields(p).Value();
      kept_.insert(KeyText(key), values);
    });
  }
}

bool TKeyedRecords::Holds(const QVariantList& key) const { return kept_.contains(KeyText(key)); }

const QVariantList* TKeyedRecords::Find(const QVariantList& key) {
  const QString text = KeyText(key);
  auto it = kept_.constFind(text);
  if (it == kept_.constEnd()) {
    Read({key});
    it = kept_.constFind(text);
  }
  return it != kept_.constEnd() && it->has_value() ? &**it : nullptr;
}

