/*
 * Saves the first-run wizard's results and keeps its pending flag. WriteSetupResult checks that
 * the settings can be written, updates the company's control record, writes the four settings in
 * one call, and sets SetupPending to "N" last. SetupWizardPending and MarkSetupWizardPending read
 * and set the same flag in section "Tyrg".
 */
#include "shell/core/wizard_close.h"

#include "runtime/books/ctrl.h"
#include "runtime/db/table.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/settings_store.h"

void WriteSetupResult(Database& company, TSettingsStore& store, const TSetupWizardModel::TResult& result) {
  const QString settings = QStringLiteral("Settings");
  // Both or neither: a settings file that cannot be written stops the
  // wizard before the control record changes.
  if (!store.CanWrite(settings, QStringLiteral("DateFmt")))
    throw Exception(QStringLiteral("Cannot write the settings file %1: nothing was saved.")
                        .arg(store.WritePath(settings, QStringLiteral("DateFmt"))));
  Table ctrl(company, CtrlTableDef().Name);
  ctrl.Open();
  // An empty table gets its row here; otherwise the row the table stands on after Open is the one
  // edited.
  if (ctrl.IsEmpty()) ctrl.Append();
  else ctrl.Edit();
  ctrl.FieldByName(QStringLiteral("Ctrl_fed_rate")).SetAsFloat(result.FedRate.toDouble());
  ctrl.FieldByName(QStringLiteral("Ctrl_pro_rate1")).SetAsFloat(result.ProRate1.toDouble());
  ctrl.FieldByName(QStringLiteral("Ctrl_pro_rate2")).SetAsFloat(result.ProRate2.toDouble());
  ctrl.FieldByName(QStringLiteral("Ctrl_dollars1")).SetAsString(result.Dollars);
  ctrl.FieldByName(QStringLiteral("Ctrl_cents1")).SetAsString(result.Cents);
  ctrl.Post();
  store.WriteStrings(settings, {{QStringLiteral("DateFmt"), result.DateFmt},
                                {QStringLiteral("CurrSmbl"), result.CurrSmbl},
                                {QStringLiteral("Intl"), result.Intl},
                                {QStringLiteral("CurrAlign"), result.CurrAlign}});
  // The flag is written last, so a throw at any earlier step leaves the wizard pending.
  store.WriteString(QStringLiteral("Tyrg"), QStringLiteral("SetupPending"), QStringLiteral("N"));
}

bool SetupWizardPending(const TSettingsStore& store) {
  // A missing value reads as "N". Spaces and case are ignored, so " y " counts as pending; any
  // value other than Y does not.
  return store.ReadString(QStringLiteral("Tyrg"), QStringLiteral("SetupPending"), QStringLiteral("N")).trimmed().toUpper() ==
         QLatin1String("Y");
}

void MarkSetupWizardPending(TSettingsStore& store) {
  store.WriteString(QStringLiteral("Tyrg"), QStringLiteral("SetupPending"), QStringLiteral("Y"));
}
