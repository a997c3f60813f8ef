#pragma once
// The rows of a picker: a long list (runtime/forms/keyset_model.h) over the
// picker's table, read a window at a time by key, sorted on any listed
// column (through an index of that column where the table has one) and
// narrowed by a search text.

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include "outside/pickers/picker_defs.h"
#include "runtime/db/database.h"
#include "runtime/forms/keyset_model.h"

class TPickerModel : public TKeysetModel {
  Q_OBJECT
 public:
  static constexpr int kWindowRows = kWindow;

  // Checks that the table and its listed fields exist (the engine error
  // kDbNotFound otherwise) and reads the first window; the rows are
  // counted afterwards (see TKeysetModel::SetCountDeferred). `parameter` is the
  // value of the definition's ParameterField; `language` 2 gives French
  // column titles.
  TPickerModel(Database& db, const TPickerDef& def, const QString& parameter, int language,
               QObject* parent = nullptr);
  ~TPickerModel() override;

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Only rows where some listed column holds `text` (letters in either case);
  // empty: every row.
  void SetSearch(const QString& text);

  // What the picker hands back for a row: text (Text, ProductKey) or a number.
  QVariant ResultValue(int row);

 protected:
  Table* KeysetTable() const override { return table_.get(); }
  QList<QVariant> ReadCells() override;
  QStringList CellFields() const override;

 private:
  void SetFilter();

  const TPickerDef& def_;
  QString parameter_;
  int language_;
  std::unique_ptr<Table> table_;
  QList<int> cellFields_;  // the listed columns' field numbers
  QString search_;
  bool sorted_ = false;
  int sortColumn_ = 0;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
