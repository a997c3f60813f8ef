#include "runtime/settings/regional.h"

#include <exception>

#include "runtime/settings/edit_mask.h"
#include "runtime/settings/settings_store.h"

TFormatSettings& FormatSettings() {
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
  store.EnsureSection(kRegionalSection);
  return store;
}

namespace {

// Every object of the tree rooted at root, root first.
QList<QObject*> WithDescendants(QObject* root) {
  QList<QObject*> objects;
  if (!root) return objects;
  objects.append(root);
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

void SetMaskEditDateMasks(QWidget* form, const QString& dateFormat) {
  if (!form) return;
  static const QStringList standard = {QStringLiteral("99/99/9999"), QStringLiteral("9999/99/99"),
                                       QStringLiteral("!99/99/9999"), QStringLiteral("!99/99/9999;1; ")};
  const QString mask = DateMask(dateFormat);
  for (QObject* object : WithDescendants(form))
    if (auto* edit = dynamic_cast<TEditMaskTarget*>(object); edit && standard.contains(edit->EditMask()))
      edit->SetEditMask(mask);
}

QString QRCurrencyMask(const QString& mask, int currencyFormat, const QString& currencyString) {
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
  RebuildCurrencyMasks(report, [&fs](const QString& design) {
    return QRCurrencyMask(design, fs.CurrencyFormat, fs.CurrencyString);
  });
}

QString QtDateFormat(const QString& datePicture) {
  QString out;
  for (const QChar c : datePicture) {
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
