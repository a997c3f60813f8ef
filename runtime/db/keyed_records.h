#pragma once
// Records of one table found by their primary key and kept by key: a list
// reads the records that a window of its rows names in one statement,
// never one per row.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "runtime/db/database.h"
#include "runtime/db/table.h"

// At most a few thousand records are kept (Read forgets them beyond).
class TKeyedRecords {
 public:
  // `fields`: the fields kept of each record.
  TKeyedRecords(Database& db, const QString& table, const QStringList& fields);
  ~TKeyedRecords();
  // Reads the records of the keys not read yet, together.
  void Read(const QList<QVariantList>& keys);
  // Whether the record of `key` was read (found or not).
  bool Holds(const QVariantList& key) const;
  // The kept fields of the record of `key` (read alone when it was not
  // asked for before); null when it is not on file.
  const QVariantList* Find(const QVariantList& key);

 private:
  static QString KeyText(const QVariantList& key);

  Table table_;
  QStringList fields_;
  std::vector<int> positions_;
  QHash<QString, std::optional<QVariantList>> kept_;
};

