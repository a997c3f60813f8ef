/*
 * Parses one language source text into an English and a French table of rows keyed by (form,
 * component). ParseLanguageSource gathers each [form/component] section into a TPendingRow. Finish
 * runs when the next section starts and again at the end of the text. It checks that every value
 * has its other language and that the numbered lines have no gaps, then adds one row to each
 * table.
 */
#include "runtime/lang/language_table.h"

#include <QRegularExpression>
#include <map>

#include "runtime/settings/exception.h"

void TLanguageRows::Add(const QString& form, const QString& component, const TLangRow& row) {
  // Adding a key that is already present replaces its row.
  rows_[{form, component}] = row;
}

const TLangRow* TLanguageRows::Find(const QString& form, const QString& component) const {
  const auto it = rows_.find({form, component});
  // Null when no row has this key; otherwise points at the row held in the table.
  return it == rows_.end() ? nullptr : &it->second;
}

const TLangRow* TLanguageRows::First() const { return rows_.empty() ? nullptr : &rows_.begin()->second; }

const TLanguageRows& TLanguageSource::ForCode(const QString& langCode) const {
  // Any other code gives English, including an empty one: "FR" gives French, "de" gives English.
  return langCode.compare(QLatin1String("fr"), Qt::CaseInsensitive) == 0 ? French : English;
}

namespace {

// Indexed like TPendingRow::row, 0 English and 1 French; used only to name the language in
// messages.
const char* const kLangSuffix[2] = {"en", "fr"};

struct TPendingRow {
  QString form;
  QString component;
  int line = 0;
  TLangRow row[2];                 // [0] English, [1] French
  // Kept in a std::map so that Finish walks the numbers in ascending order.
  std::map<int, QString> lines[2];
  // Where each value was given, by key ("Caption", "Hint", a line number),
  // per language: every value needs its other language.
  std::map<QString, int> givenAt[2];
};

// The message reads "file:line: what".
[[noreturn]] void Fail(const QString& file, int line, const QString& what) {
  throw Exception(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what));
}

void Finish(const TPendingRow& p, const QString& file, TLanguageSource& out) {
  // A value in one language only would leave the control or the message
  // empty in the other: refused, at the line of the value given.
  for (int lang = 0; lang < 2; ++lang)
    for (const auto& [key, line] : p.givenAt[lang])
      if (!p.givenAt[1 - lang].count(key))
        Fail(file, line,
             QStringLiteral("%1.%2 of [%3/%4] has no %1.%5").arg(key, QLatin1String(kLangSuffix[lang]), p.form,
                                                                p.component, QLatin1String(kLangSuffix[1 - lang])));
  // The pairing check above has already passed, so both languages carry the same line numbers.
  for (int lang = 0; lang < 2; ++lang) {
    TLangRow row = p.row[lang];
    int expected = 0;
    for (const auto& [number, text] : p.lines[lang]) {
      if (number != expected)
        Fail(file, p.line, QStringLiteral("line %1 of [%2/%3] is missing").arg(expected).arg(p.form, p.component));
      row.Lines << text;
      ++expected;
    }
    (lang == 0 ? out.English : out.French).Add(p.form, p.component, row);
  }
}

}  // namespace

TLanguageSource ParseLanguageSource(const QString& text, const QString& fileName) {
  // "[frm]" has no second capture, so its component is the form's name: this is the form's own
  // row.
  static const QRegularExpression section(QStringLiteral("^\\[([A-Za-z0-9_]+)(?:/([A-Za-z0-9_]+))?\\]$"));
  static const QRegularExpression keyed(QStringLiteral("^([A-Za-z0-9]+)(?:\\.(en|fr))?=(.*)$"));
  TLanguageSource out;
  TPendingRow pending;
  bool open = false;
  int lineNo = 0;
  // Splitting on '\n' and dropping a trailing '\r' also reads CRLF text.
  for (QString line : text.split(QLatin1Char('\n'))) {
    ++lineNo;
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString trimmed = line.trimmed();
    // Only whole lines are comments: a '#' after '=' is part of the value.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'))) continue;
    if (const auto m = section.match(trimmed); m.hasMatch()) {
      if (open) Finish(pending, fileName, out);
      pending = TPendingRow{};
      pending.form = m.captured(1);
      pending.component = m.hasCaptured(2) && !m.captured(2).isEmpty() ? m.captured(2) : m.captured(1);
      pending.line = lineNo;
      open = true;
      continue;
    }
    // Matched on the untrimmed line, so leading spaces make the line fail, and spaces after '='
    // stay in the value.
    const auto m = keyed.match(line);
    if (!m.hasMatch()) Fail(fileName, lineNo, QStringLiteral("expected [form/component] or Key.en=text"));
    if (!open) Fail(fileName, lineNo, QStringLiteral("a value before the first [form/component]"));
    const QString key = m.captured(1);
    const QString lang = m.captured(2);
    const QString value = m.captured(3);
    // Kind sets the same flag on both language rows; a second Kind line adds a second flag.
    if (key.compare(QLatin1String("Kind"), Qt::CaseInsensitive) == 0) {
      if (!lang.isEmpty()) Fail(fileName, lineNo, QStringLiteral("Kind takes no language"));
      const QString kind = value.trimmed().toLower();
      for (TLangRow& r : pending.row) {
        if (kind == QLatin1String("memo")) r.IsMemo = true;
        else if (kind == QLatin1String("dbgrid")) r.IsDBGrid = true;
        else if (kind == QLatin1String("radiogroup")) r.IsRadioGroup = true;
        else if (kind == QLatin1String("combobox")) r.IsCombobox = true;
        else if (kind == QLatin1String("checklist")) r.IsCheckList = true;
        else Fail(fileName, lineNo, QStringLiteral("unknown kind \"%1\"").arg(value));
      }
      continue;
    }
    if (lang.isEmpty()) Fail(fileName, lineNo, QStringLiteral("%1 needs a language: %1.en or %1.fr").arg(key));
    // The regex allows only "en" or "fr" here.
    const int l = lang == QLatin1String("en") ? 0 : 1;
    bool isNumber = false;
    const int number = key.toInt(&isNumber);
    if (isNumber && number >= 0) {
      if (pending.lines[l].count(number)) Fail(fileName, lineNo, QStringLiteral("line %1 given twice").arg(number));
      pending.lines[l][number] = value;
      pending.givenAt[l][QString::number(number)] = lineNo;
    } else if (key.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) {
      pending.row[l].Caption = value;
      pending.givenAt[l][QStringLiteral("Caption")] = lineNo;
    } else if (key.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0) {
      pending.row[l].Hint = value;
      pending.givenAt[l][QStringLiteral("Hint")] = lineNo;
    } else {
      Fail(fileName, lineNo, QStringLiteral("unknown key \"%1\"").arg(key));
    }
  }
  // A text with no section gives two empty tables.
  if (open) Finish(pending, fileName, out);
  return out;
}
