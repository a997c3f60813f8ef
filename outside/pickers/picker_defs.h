#pragma once
// The pickers of the suite's lookup libraries, each named once here: its
// library and function, the table it lists and where that table lives, the
// columns it shows and what it hands back. Every picker library is the same
// code (picker_entry.cpp) built with its own library name.

#include <QString>
#include <vector>

enum class TPickerFolder {
  Company,   // DataDir + CompanyCode
  DataRoot,  // DataDir
};

enum class TPickerColumnKind {
  Text,
  NumericText,  // numbers kept as text (order numbers): sorted as numbers
  Integer,
};

enum class TPickerResult {
  Text,        // the first column's text; "" on Cancel
  Integer,     // the first column's number; 0 on Cancel
  ProductKey,  // the first column (line code) in 3 characters, then the second (item code)
};

struct TPickerColumn {
  QString Field;
  TPickerColumnKind Kind = TPickerColumnKind::Text;
  QString English;
  QString French;
};

struct TPickerDef {
  QString Library;
  QString Function;
  TPickerFolder Folder = TPickerFolder::Company;
  QString Table;
  QString English;  // window caption
  QString French;
  std::vector<TPickerColumn> Columns;  // listed in this order, sorted on the first at start
  TPickerResult Result = TPickerResult::Text;
  QString ParameterField;  // when set, only rows whose field equals the record's Parameter
};

const std::vector<TPickerDef>& PickerDefs();

// The picker of a library, or null.
const TPickerDef* FindPickerDef(const QString& library);
