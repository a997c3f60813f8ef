/*
 * Defines the layout of the user table, reads one user's rights from it, and reads the desktop's
 * three module switches from the settings store. ReadUserRights filters user.db by exact code and
 * hands LoadRights either that row's security value or an empty value.
 */
#include "shell/core/user_table.h"

#include "runtime/db/table.h"
#include "runtime/settings/settings_store.h"

TTableDef UserTableDef() {
  return TTableDef{QStringLiteral("user.db"),
                   {{QStringLiteral("User_password"), TFieldType::Text, 128, true},
                    {QStringLiteral("User_code"), TFieldType::Text, 10},
                    {QStringLiteral("User_name"), TFieldType::Text, 30},
                    {QStringLiteral("User_detail"), TFieldType::Short},
                    {QStringLiteral("User_language"), TFieldType::Short},
                    {QStringLiteral("User_company"), TFieldType::Short},
                    {QStringLiteral("User_printer"), TFieldType::Text, 128},
                    {QStringLiteral("User_security"), TFieldType::Bytes},
                    {QStringLiteral("User_store"), TFieldType::Long}},
                   {QStringLiteral("User_password")},
                   {}};
}

bool ReadUserRights(Database& dataRoot, const QString& userCode, TUserRights& rights) {
  Table users(dataRoot, QStringLiteral("user.db"));
  users.Open();
  users.SetFilter(QStringLiteral("User_code = ?"), {userCode});
  QVariant security;
  int rows = 0;
  // At most two rows are read: the first supplies the security value, and a second marks the code
  // as ambiguous. Any further duplicates are never visited.
  for (; !users.Eof() && rows < 2; users.Next(), ++rows) security = users.FieldByName(QStringLiteral("User_security")).Value();
  // An empty code never counts as found, even when a row has an empty User_code.
  const bool found = rows == 1 && !userCode.isEmpty();
  // When the user is not found, LoadRights gets an empty QVariant rather than any row's value.
  rights.LoadRights(found ? security : QVariant());
  users.Close();
  return found;
}

// Each switch is returned as the raw stored string, "n" when missing, with no case folding here.
TModuleFlags ModuleFlagsFromSettings(const TSettingsStore& store) {
  const QString section = QStringLiteral("Tyrg");
  return {store.ReadString(section, QStringLiteral("payroll"), QStringLiteral("n")),
          store.ReadString(section, QStringLiteral("tracker"), QStringLiteral("n")),
          store.ReadString(section, QStringLiteral("JobCost"), QStringLiteral("n"))};
}
