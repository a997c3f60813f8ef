#pragma once
// The rows of a language table (captions, hints and lines by form and
// component name) and the source text they are kept in under languages/.
//
// One source file per form family holds both languages:
//
//   [buyentry_frm]                  the form's own row
//   Caption.en=Purchases
//   Caption.fr=Achats
//
//   [buyentry_frm/Exit_btn]         a component of the form
//   Caption.en=E&xit
//   Caption.fr=&Quitter
//   Hint.en=Close the window
//   Hint.fr=Fermer la fenêtre
//
//   [buyentry_frm/IntlStrings1]     lines, numbered from 0 without gaps
//   Kind=Memo                       Memo, DBGrid, RadioGroup, Combobox or CheckList
//   0.en=The supplier does not exist.
//   0.fr=Le fournisseur n'existe pas.
//
// Values are taken as written after the first '='. Lines starting with '#'
// or ';' are comments.

#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>

struct TLangRow {
  QString Caption;
  QString Hint;
  QStringList Lines;
  bool IsMemo = false;
  bool IsDBGrid = false;
  bool IsRadioGroup = false;
  bool IsCombobox = false;
  bool IsCheckList = false;

  bool operator==(const TLangRow&) const = default;
};

// The rows of one table (one form family in one language), keyed by
// (form name, component name); the form's own row has the form's name twice.
class TLanguageRows {
 public:
  using Key = std::pair<QString, QString>;

  void Add(const QString& form, const QString& component, const TLangRow& row);
  const TLangRow* Find(const QString& form, const QString& component) const;
  // The first row in key order (nullptr for an empty table).
  const TLangRow* First() const;
  const std::map<Key, TLangRow>& Rows() const { return rows_; }
  bool IsEmpty() const { return rows_.empty(); }

 private:
  std::map<Key, TLangRow> rows_;
};

// The two languages of one source file.
struct TLanguageSource {
  TLanguageRows English;
  TLanguageRows French;
  const TLanguageRows& ForCode(const QString& langCode) const;
};

// Parses a source file's text; `fileName` names it in messages. A malformed
// line, an unknown kind or language, or a gap in the numbered lines raises
// an Exception that gives the file and line.
TLanguageSource ParseLanguageSource(const QString& text, const QString& fileName);
