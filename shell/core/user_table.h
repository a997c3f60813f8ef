#pragma once
// The user table `user.db` of the data root, which the outside user
// maintenance writes and the desktop and the quick-link window read, and the
// desktop's feature switches that decide which optional menus count.

#include <QString>

#include "runtime/db/database.h"
#include "runtime/db/table_def.h"
#include "shell/core/menu_model.h"

class TSettingsStore;

// user.db: one row per user. The stored password is a protected one-way
// form, wider than the typed password (the sign-on compares that form).
TTableDef UserTableDef();

// The rights of the user whose User_code is exactly `userCode` (the
// session record's UserCode; display names are not unique), read from
// user.db of `dataRoot`. False, with every right refused, when there is no
// such user, or several rows have that code (never one picked of them). A
// missing table raises the engine error.
bool ReadUserRights(Database& dataRoot, const QString& userCode, TUserRights& rights);

// The feature switches of settings section "Tyrg": payroll, tracker and
// JobCost, each "n" when missing.
TModuleFlags ModuleFlagsFromSettings(const TSettingsStore& store);
