#include "shell/core/wizard_close.h"

#include "runtime/books/ctrl.h"
#include "runtime/db/table.h"
#include "runtime/settings/settings_store.h"

void WriteSetupResult(Database& company, TSettingsStore& store, const TSetupWizardModel::TResult& result) {
  Table ctrl(company, CtrlTableDef().Name);
  ctrl.Open();
  if (ctrl.IsEmpty()) ctrl.Append();
  else ctrl.Edit();
  ctrl.FieldByName(QStringLiteral("Ctrl_fed_rate")).SetAsFloat(result.FedRate.toDouble());
  ctrl.FieldByName(QStringLiteral("Ctrl_pro_rate1")).SetAsFloat(result.ProRate1.toDouble());
  ctrl.FieldByName(QStringLiteral("Ctrl_pro_rate2")).SetAsFloat(result.ProRate2.toDouble());
  ctrl.FieldByName(QStringLiteral("Ctrl_dollars1")).SetAsString(result.Dollars);
  ctrl.FieldByName(QStringLiteral("Ctrl_cents1")).SetAsString(result.Cents);
  ctrl.Post();
  const QString settings = QStringLiteral("Settings");
  store.WriteString(settings, QStringLiteral("DateFmt"), result.DateFmt);
  store.WriteString(settings, QStringLiteral("CurrSmbl"), result.CurrSmbl);
  store.WriteString(settings, QStringLiteral("Intl"), result.Intl);
  store.WriteString(settings, QStringLiteral("CurrAlign"), result.CurrAlign);
  store.WriteString(QStringLiteral("Tyrg"), QStringLiteral("SetupPending"), QStringLiteral("N"));
}

bool SetupWizardPending(const TSettingsStore& store) {
  return store.ReadString(QStringLiteral("Tyrg"), QStringLiteral("SetupPending"), QStringLiteral("N")).trimmed().toUpper() ==
         QLatin1String("Y");
}

void MarkSetupWizardPending(TSettingsStore& store) {
  store.WriteString(QStringLiteral("Tyrg"), QStringLiteral("SetupPending"), QStringLiteral("Y"));
}
