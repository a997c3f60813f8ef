#pragma once
// What closing the first-run wizard writes: the control values of the first
// company and the shared settings of section "Settings".

#include "runtime/db/database.h"
#include "shell/core/setup_wizard_model.h"

class TSettingsStore;

// Writes the rates and currency names into the control record of `company`
// (its one row, created when the table is empty), then DateFmt, CurrSmbl,
// Intl and CurrAlign in one write of the settings file. It first checks that
// the settings file can be written, and refuses (Exception) before anything
// changes when it cannot; the control record is written next, so a failure
// there leaves the settings as they were. Last, the set-up is marked done.
void WriteSetupResult(Database& company, TSettingsStore& store, const TSetupWizardModel::TResult& result);

// The company whose control record the wizard sets up (folder DataDir + "1").
constexpr int kSetupWizardCompany = 1;

// The wizard is pending from the creation of a new first company until it
// has been finished once (value SetupPending of section "Tyrg"): the desktop
// shows it at every start until then. Filling another company (the sample)
// leaves it as it is: the first company may hold data by then.
bool SetupWizardPending(const TSettingsStore& store);
void MarkSetupWizardPending(TSettingsStore& store);
