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

// The rights of the user whose User_name is exactly `userName`, read from
// user.db of `dataRoot`. False, with every right refused, when there is no
// such user. A missing table raises the engine error.
bool ReadUserRights(Database& dataRoot, const QString& userName, TUserRights& rights);

// The feature switches of settings section "Tyrg": payroll, tracker and
// JobCost, each "n" when missing.
TModuleFlags ModuleFlagsFromSettings(const TSettingsStore& store);
