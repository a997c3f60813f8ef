/*
 * Holds the process-wide format settings, loads the date picture and the currency side into them
 * from the machine settings store, and applies masks built from them to objects in a QObject tree.
 * Targets are found by walking a root and all its descendants with dynamic_cast, so any QObject
 * that also derives from a target interface takes part. Dates are written by DateText, which
 * converts the picture to a Qt format and, for purely numeric pictures, writes the digits itself
 * from a per-thread cache of the last picture's parts.
 */
#include "runtime/settings/regional.h"

#include <QDate>
#include <exception>
#include <vector>

#include "runtime/settings/detached.h"
#include "runtime/settings/edit_mask.h"
#include "runtime/settings/settings_store.h"

TFormatSettings& FormatSettings() {
  // A function-local static: it is created on first use and shared by every caller in the process.
  static TFormatSettings settings;
  return settings;
}

TDateMaskTarget::~TDateMaskTarget() = default;
TCurrencyMaskTarget::~TCurrencyMaskTarget() = default;

bool SymbolBeforeAmount(const QString& currAlign) {
  return currAlign == QLatin1String("L") || currAlign == QLatin1String("l");
}

void SetCurrencySide(TFormatSettings& settings, bool symbolBefore) {
  settings.CurrencyFormat = symbolBefore ? 0 : 1;
  settings.NegCurrFormat = symbolBefore ? 0 : 4;
}

TSettingsStore& RegionalSettingsStore() {
  TSettingsStore& store = TSettingsStore::Machine();
  // EnsureSection swallows write failures, so the store is returned even when the section could
  // not be created.
  store.EnsureSection(kRegionalSection);
  return store;
}

namespace {

// Every object of the tree rooted at root, root first.
QList<QObject*> WithDescendants(QObject* root) {
  QList<QObject*> objects;
  if (!root) return objects;
  objects.append(root);
  // findChildren searches recursively by default, so this reaches every descendant and not only
  // direct children.
  objects.append(root->findChildren<QObject*>());
  return objects;
}

}  // namespace

void InitRegionalSettings() {
  TSettingsStore& store = RegionalSettingsStore();
  TFormatSettings& fs = FormatSettings();
  fs.ShortDateFormat = store.ReadString(kRegionalSection, QStringLiteral("DateFmt"), QStringLiteral("DD/MM/YYYY"));
  fs.CurrencyString = store.ReadString(kRegionalSection, QStringLiteral("CurrSmbl"), QStringLiteral("$"));
  const QString align = store.ReadString(kRegionalSection, QStringLiteral("CurrAlign"), QStringLiteral("L"));
  SetCurrencySide(fs, SymbolBeforeAmount(align));
}

QString DateMask(const QString& dateFormat) {
  QString picture = dateFormat;
  // Each D, M or Y in either case becomes the optional-digit character and separators are kept, so
  // "yyyy-mm-dd" gives "!9999-99-99;1; ".
  for (QChar& c : picture) {
    const QChar upper = c.toUpper();
    if (upper == QLatin1Char('D') || upper == QLatin1Char('M') || upper == QLatin1Char('Y')) c = QLatin1Char('9');
  }
  return QLatin1Char('!') + picture + QStringLiteral(";1; ");
}

void DateMask(const QString& dateFormat, QString& mask) { mask = DateMask(dateFormat); }

void ReadIntlFlag(QString& value) {
  value = RegionalSettingsStore().ReadString(kRegionalSection, QStringLiteral("Intl"), QStringLiteral("N"));
}

void SetDateFieldMasks(QObject* owner, const QString& dateFormat) {
  const QString mask = DateMask(dateFormat);
  for (QObject* object : WithDescendants(owner))
    if (auto* field = dynamic_cast<TDateMaskTarget*>(object)) field->SetDateMasks(mask, dateFormat);
}

void SetMaskEditDateMasks(QObject* form, const QString& dateFormat) {
  if (!form) return;
  static const QStringList standard = {QStringLiteral("99/99/9999"), QStringLiteral("9999/99/99"),
                                       QStringLiteral("!99/99/9999"), QStringLiteral("!99/99/9999;1; ")};
  const QString mask = DateMask(dateFormat);
  for (QObject* object : WithDescendants(form))
    if (auto* edit = dynamic_cast<TEditMaskTarget*>(object); edit && standard.contains(edit->EditMask()))
      edit->SetEditMask(mask);
}

QString QRCurrencyMask(const QString& mask, int currencyFormat, const QString& currencyString) {
  // A mask that does not start with "$" is returned as it is; with format 0 and "€", "$#,##0.00"
  // gives "€#,##0.00".
  if (!mask.startsWith(QLatin1Char('$'))) return mask;
  switch (currencyFormat) {
    case 0:
      return currencyString + mask.mid(1);
    case 1:
      return mask.mid(1) + currencyString;
    default:
      return mask;
  }
}

void RebuildCurrencyMasks(QObject* root, const std::function<QString(const QString& designMask)>& rebuild) {
  for (QObject* object : WithDescendants(root)) {
    auto* item = dynamic_cast<TCurrencyMaskTarget*>(object);
    if (!item) continue;
    try {
      const QString design = item->DesignMask();
      if (design.isEmpty()) continue;
      const QString mask = rebuild(design);
      if (mask != item->Mask()) item->SetMask(mask);
    } catch (const std::exception&) {
      // One item's failure leaves its mask and does not stop the others.
    }
  }
}

void SetQRCurrencyMasks(QObject* report) {
  const TFormatSettings& fs = FormatSettings();
  // The lambda holds a reference to the settings, so each item is rebuilt with their values at the
  // moment it is rebuilt.
  RebuildCurrencyMasks(report, [&fs](const QString& design) {
    return QRCurrencyMask(design, fs.CurrencyFormat, fs.CurrencyString);
  });
}

namespace {

// A date picture made of day, month and year numbers between separators
// ("DD/MM/YYYY", "yyyy-mm-dd", "D.M.YY"): each run of one letter (kind 'd',
// 'M' or 'y' with its width), or a separator. Empty for a picture with any
// other letter or a quote, or a run Qt shows other than as a number (a
// day's or month's name, a year of 1 or 3 letters): such a picture is left
// to Qt's format.
struct TDatePart {
  char kind = 0;  // 0: the separator
  int width = 0;
  QChar separator;
};

std::vector<TDatePart> NumericDatePicture(const QString& qtFormat) {
  std::vector<TDatePart> parts;
  for (qsizetype i = 0; i < qtFormat.size();) {
    const QChar c = qtFormat[i];
    if (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y')) {
      // Any other letter, a quote (Qt's literal text) or a non-ASCII character makes the picture
      // unsupported, and the empty result sends the caller to Qt's formatter.
      if (c.isLetter() || c == QLatin1Char('\'') || c.unicode() > 0x7f) return {};
      parts.push_back({0, 0, c});
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < qtFormat.size() && qtFormat[end] == c) ++end;
    const int width = static_cast<int>(end - i);
    // Day and month runs of 1 or 2 letters are numbers (3 or 4 would be names); year runs must
    // have 2 or 4 letters. "dd/MM/yyyy" gives d2, '/', M2, '/', y4.
    const bool number = c == QLatin1Char('y') ? (width == 2 || width == 4) : width <= 2;
    if (!number) return {};
    parts.push_back({static_cast<char>(c.unicode()), width, QChar()});
    i = end;
  }
  return parts;
}

void AppendNumber(QString& out, int value, int width) {
  // Digits are gathered lowest first, then zero-padded up to width and written highest first:
  // value 7 with width 2 gives "07". A value wider than width is not cut.
  char digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 8);
  for (int pad = n; pad < width; ++pad) out += QLatin1Char('0');
  while (n > 0) out += QLatin1Char(digits[--n]);
}

}  // namespace

QDate DateFromText(const QString& text, const QString& datePicture) {
  // Whitespace around the text is trimmed before parsing, and the picture goes through the same
  // conversion that display uses.
  return QDate::fromString(text.trimmed(), QtDateFormat(datePicture));
}

QString DateText(const QDate& date, const QString& datePicture) {
  if (!date.isValid()) return {};
  // Pictures change seldom (the regional settings): the last one's parts
  // are kept, per thread.
  thread_local QString lastPicture;
  thread_local QString lastFormat;
  thread_local std::vector<TDatePart> lastParts;
  // The empty-format check forces a rebuild on a thread's first call, even when the picture passed
  // is empty like the initial lastPicture.
  if (datePicture != lastPicture || lastFormat.isEmpty()) {
    lastPicture = DetachedString(datePicture);  // kept past the plug-in that passed it
    lastFormat = QtDateFormat(lastPicture);
    lastParts = NumericDatePicture(lastFormat);
  }
  const int year = date.year();
  // Years outside 1000 to 9999 go to Qt, so the hand-built path only ever sees four-digit years;
  // "yy" takes year % 100, so a year ending in 07 gives "07".
  if (lastParts.empty() || year < 1000 || year > 9999) return date.toString(lastFormat);
  QString out;
  out.reserve(lastFormat.size());
  for (const TDatePart& p : lastParts) {
    switch (p.kind) {
      case 'd':
        AppendNumber(out, date.day(), p.width);
        break;
      case 'M':
        AppendNumber(out, date.month(), p.width);
        break;
      case 'y':
        AppendNumber(out, p.width == 2 ? year % 100 : year, p.width);
        break;
      default:
        out += p.separator;
    }
  }
  return out;
}

QString QtDateFormat(const QString& datePicture) {
  QString out;
  for (const QChar c : datePicture) {
    // Case is folded to Qt's day, month and year letters one character at a time, so every run
    // keeps its width ("d.m.yy" gives "d.M.yy"); all other characters pass through unchanged.
    if (c == QLatin1Char('D') || c == QLatin1Char('d'))
      out += QLatin1Char('d');
    else if (c == QLatin1Char('M') || c == QLatin1Char('m'))
      out += QLatin1Char('M');
    else if (c == QLatin1Char('Y') || c == QLatin1Char('y'))
      out += QLatin1Char('y');
    else
      out += c;
  }
  return out;
}
