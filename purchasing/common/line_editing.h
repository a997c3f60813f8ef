#pragma once
// The line editing the purchasing documents (orders, receipts) share: their
// line tables differ only in their field names and their messages.

#include <QString>
#include <QVariant>
#include <functional>

#include "runtime/db/table.h"
#include "runtime/forms/data_source.h"

// The fields of a document's line table that name its product.
struct TLineProductFields {
  const char* LineCode;
  const char* ItemCode;
};

// `field` of the current line set to `value` as the grid sets it: the change
// begun on `source` (nothing when it cannot begin) and its field events run.
void SetLineField(TDataSource& source, Table& lines, const QString& field, const QVariant& value);

// The current line gone: a line being inserted is dropped, an edit is
// cancelled and the stored line deleted.
void DeleteCurrentLine(TDataSource& source, Table& lines);

// The line code of the current line validated. With an item code typed, the
// product the codes name (`findProduct`) fills the line (`fill`); a product
// not found is said (`noProduct`) and the line is deleted.
void LineCodeValidated(TDataSource& source, Table& lines, const TLineProductFields& fields,
                       const std::function<bool(const QString& line, const QString& item)>& findProduct,
                       const std::function<void()>& fill, const std::function<void()>& noProduct);
