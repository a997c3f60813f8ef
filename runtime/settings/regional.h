#pragma once
// Regional settings: the date picture, the home currency symbol and its side,
// applied to the process-wide format settings, and the masks built from them.
// They live in section "Settings" of the machine's settings store:
//   DateFmt   short date picture          default "DD/MM/YYYY"
//   CurrSmbl  home currency symbol        default "$"
//   CurrAlign "L" or "l": symbol before the amount, else after   default "L"
//   Intl      "Y" or "y": international wording                   default "N"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>

// The process-wide format settings that amounts and dates are shown with.
struct TFormatSettings {
  QString ShortDateFormat = QStringLiteral("DD/MM/YYYY");
  QString CurrencyString = QStringLiteral("$");
  int CurrencyFormat = 0;  // 0 symbol before, no space; 1 symbol after, no space
  int NegCurrFormat = 0;   // 0 "($1.00)"; 4 "(1.00$)"
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char(',');
  int CurrencyDecimals = 2;
};

TFormatSettings& FormatSettings();

class TSettingsStore;

// The section that holds the shared regional values.
inline const QString kRegionalSection = QStringLiteral("Settings");

// The machine's settings store, with section "Settings" created when missing.
TSettingsStore& RegionalSettingsStore();

// Whether a CurrAlign value puts the symbol before the amount.
bool SymbolBeforeAmount(const QString& currAlign);

// The symbol before the amount: currency format 0, negative format 0;
// after it: currency format 1, negative format 4.
void SetCurrencySide(TFormatSettings& settings, bool symbolBefore);

// Reads DateFmt, CurrSmbl and CurrAlign of section "Settings" (created when
// missing) and applies them. With the symbol before the amount the negative
// format is set to 0 as well, so that a format left behind by an earlier
// module is not carried into the next.
void InitRegionalSettings();

// The edit mask for a date picture: D, M and Y in either case become 9,
// other characters stay; "DD/MM/YYYY" gives "!99/99/9999;1; ".
void DateMask(const QString& dateFormat, QString& mask);
QString DateMask(const QString& dateFormat);

// A Qt date format for a date picture: "DD/MM/YYYY" gives "dd/MM/yyyy".
QString QtDateFormat(const QString& datePicture);
// A date shown with a date picture: date.toString(QtDateFormat(picture)),
// the usual pictures (day, month and year as numbers between separators)
// made without Qt's format parser; an invalid date gives "".
QString DateText(const QDate& date, const QString& datePicture);
// The date a text gives in a date picture (spaces around it ignored); an
// invalid date when it does not give one.
QDate DateFromText(const QString& text, const QString& datePicture);

// The Intl value of section "Settings", "N" when missing.
void ReadIntlFlag(QString& value);

// A date field of the data layer: it takes an edit mask and a display format.
class TDateMaskTarget {
 public:
  virtual ~TDateMaskTarget();
  virtual void SetDateMasks(const QString& editMask, const QString& displayFormat) = 0;
};

// A report item that shows an amount through a display mask. The design
// mask is the one the report was built with (its currency written as "$");
// the current mask is what prints. The currency routines always rebuild the
// current mask from the design mask, so that any number of currency changes
// gives the mask of the last one.
class TCurrencyMaskTarget {
 public:
  virtual ~TCurrencyMaskTarget();
  virtual QString Mask() const = 0;
  virtual void SetMask(const QString& mask) = 0;
  virtual QString DesignMask() const = 0;
};

// Calls rebuild with every mask target among root and its descendants that
// has a design mask, and sets the mask it returns. An error on one item
// (an exception) leaves that item as it was and goes on with the next.
void RebuildCurrencyMasks(QObject* root, const std::function<QString(const QString& designMask)>& rebuild);

// Date fields among owner and its descendants get the date mask and the
// display format.
void SetDateFieldMasks(QObject* owner, const QString& dateFormat);

// Masked edits of the form that carry one of the standard date masks
// ("99/99/9999", "9999/99/99", "!99/99/9999", "!99/99/9999;1; ") get the
// mask of dateFormat; other masked edits keep theirs.
void SetMaskEditDateMasks(QObject* form, const QString& dateFormat);

// An amount mask that begins with "$" with the currency string put on the
// side of the currency format (0 before, 1 after) in place of the "$";
// other masks, and other formats, are returned unchanged.
// "$#,##0.00" with "€" and format 1 gives "#,##0.00€".
QString QRCurrencyMask(const QString& mask, int currencyFormat, const QString& currencyString);

// Amount masks of the report's items (the report and its descendants) get
// QRCurrencyMask of their design mask with the current settings; an item
// without a design mask, or whose mask fails, is skipped.
void SetQRCurrencyMasks(QObject* report);
