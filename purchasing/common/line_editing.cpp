/*
 * Edits the current line of a purchasing document's line table through its data source: setting a
 * field as the grid would, removing the line according to its state, and checking a typed product
 * code.
 */
#include "purchasing/common/line_editing.h"

void SetLineField(TDataSource& source, Table& lines, const QString& field, const QVariant& value) {
  if (!source.BeginChange()) return;
  source.Binding(field)->Apply([&] { lines.FieldByName(field).SetValue(value); });
}

void DeleteCurrentLine(TDataSource& source, Table& lines) {
  if (lines.State() == dsInsert) {
    source.Cancel();
    return;
  }
  // Pending changes are dropped before the delete; an empty table leaves nothing to delete.
  if (lines.State() == dsEdit) source.Cancel();
  if (!lines.IsEmpty()) source.Delete();
}

void LineCodeValidated(TDataSource& source, Table& lines, const TLineProductFields& fields,
                       const std::function<bool(const QString& line, const QString& item)>& findProduct,
                       const std::function<void()>& fill, const std::function<void()>& noProduct) {
  const QString item = lines.FieldByName(QString::fromLatin1(fields.ItemCode)).AsString();
  // With no item code typed, nothing is looked up and the line stays as it is.
  if (item.isEmpty()) return;
  if (findProduct(lines.FieldByName(QString::fromLatin1(fields.LineCode)).AsString(), item)) {
    fill();
    return;
  }
  noProduct();
  DeleteCurrentLine(source, lines);
}
