#pragma once
// The rows of a picker: a Qt model over the picker's table that reads it a
// window at a time (the view asks for the next window when it scrolls to
// the end), sorted on any listed column and narrowed by a search text.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

#include "outside/pickers/picker_defs.h"
#include "runtime/db/database.h"

class TPickerModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kWindowRows = 100;

  // Checks that the table and its listed fields exist (the engine error
  // kDbNotFound otherwise) and reads the first window. `parameter` is the
  // value of the definition's ParameterField; `language` 2 gives French
  // column titles.
  TPickerModel(Database& db, const TPickerDef& def, const QString& parameter, int language,
               QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Only rows where some listed column holds `text` (letters in either case);
  // empty: every row.
  void SetSearch(const QString& text);

  // What the picker hands back for a row: text (Text, ProductKey) or a number.
  QVariant ResultValue(int row) const;

 private:
  void Reload();
  QString SelectSql() const;
  QString OrderBy() const;

  Database& db_;
  const TPickerDef& def_;
  QString parameter_;
  int language_;
  QStringList keyFields_;  // ties of the sort broken by the primary key
  int sortColumn_ = 0;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  QString search_;
  QList<QList<QVariant>> rows_;
  bool atEnd_ = false;
};
