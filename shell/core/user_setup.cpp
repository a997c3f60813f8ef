/*
 * Sets up a data root: its root tables, its users and its companies. RunUnderSetUpLock wraps one
 * set-up step in a set-up lock of the data root, retrying through a pause callback. AddCompany
 * runs its numbering, folder creation and comp.db row inside that wrapper under the Companies
 * lock. CreateRootTables reads the table names once, creates the missing fixed tables, then
 * upgrades the subsystems' tables. RightsForOptions turns option names into a stored rights
 * bitmap, while SaveUser scans user.db to refuse a password another row already verifies before it
 * adds or edits the row, writing TUserSpec::Security as given.
 */
#include "shell/core/user_setup.h"

#include "runtime/db/db_error.h"

#include <QDir>
#include <QSet>
#include <QThread>

#include "runtime/books/company_tables.h"
#include "runtime/db/root_schema.h"
#include "runtime/db/table.h"
#include "runtime/lang/language_db.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/file_modes.h"
#include "shell/core/menu_model.h"
#include "shell/core/passwords.h"
#include "shell/core/root_tables.h"
#include "shell/core/session_row.h"
#include "shell/core/user_table.h"

void RunUnderSetUpLock(Database& dataRoot, const std::function<bool()>& pause, const std::function<void()>& setUp,
                       Database::TSetUpLock which) {
  // Each failed try calls pause; a false from it raises EAbandon before setUp has run, so nothing
  // has been changed.
  while (!dataRoot.TryLockSetUp(which))
    if (!pause()) throw EAbandon();
  try {
    setUp();
  } catch (...) {
    // The lock is released before rethrowing, so a set-up that fails does not leave it held for
    // the next caller.
    dataRoot.UnlockSetUp(which);
    throw;
  }
  dataRoot.UnlockSetUp(which);
}

void CreateRootTables(Database& dataRoot) {
  // The folder's tables in one read, not a round trip per table.
  QSet<QString> known;
  // Both the listed names and the looked-up names go through TableKey, so the test compares keys
  // of the same form.
  for (const QString& name : dataRoot.TableNames()) known.insert(TableKey(name));
  const auto missing = [&](const QString& table) { return !known.contains(TableKey(table)); };
  // Only these four are created here; one that already exists is left as it is, even if its fields
  // differ from the definition.
  for (const TTableDef& def : {SessionTableDef(), CompTableDef(), UserTableDef(), DesktopTableDef()})
    if (missing(def.Name)) dataRoot.CreateTable(def);
  // The subsystems' tables are brought up to their definitions, so a data
  // root made before a table was declared gets it in place.
  dataRoot.UpgradeTables(RootTableDefs());
  // This uses the name snapshot taken before the creations above, and the apps table is made
  // through EnsureAppsTable rather than CreateTable.
  if (missing(AppsTableDef().Name)) EnsureAppsTable(dataRoot);
  // This runs on every call, whether or not any table was new.
  WriteLanguagesList(dataRoot);
}

QByteArray RightsForOptions(bool all, const QStringList& options, QString& error) {
  TUserRights rights;
  // Every name a menu item matches is removed, duplicates included, so whatever is left was
  // matched by no item.
  QStringList unknown = options;
  for (const TModuleMenu& menu : StandardModuleMenus())
    for (size_t n = 0; n < menu.Rights.size(); ++n)
      for (size_t i = 0; i < menu.Rights[n].Items.size(); ++i) {
        const QString& name = menu.Rights[n].Items[i].Name;
        const bool listed = options.contains(name);
        unknown.removeAll(name);
        // A right is addressed by menu group, right index n and item index i. With `all` set,
        // every item is allowed and `options` only serves to find unknown names: all=true with
        // options {"Foo"} still fails when no item is named Foo.
        if (all || listed) rights.SetAllowed(menu.Group, static_cast<int>(n), static_cast<int>(i), true);
      }
  // One unknown name fails the whole call with an empty array, even when the other names matched.
  if (!unknown.isEmpty()) {
    error = QStringLiteral("Unknown option: %1").arg(unknown.join(QStringLiteral(", ")));
    return {};
  }
  return rights.StoreRights();
}

bool SaveUser(Database& dataRoot, const TUserSpec& user, QString& error) {
  // The code is trimmed only for this test. The password is not trimmed, so a password of spaces
  // passes.
  if (user.Code.trimmed().isEmpty() || user.Password.isEmpty()) {
    error = QStringLiteral("A user needs a code and a password.");
    return false;
  }
  // The sign-on dialog turns what is typed to upper case.
  const QString password = user.Password.toUpper();
  Table users(dataRoot, QStringLiteral("user.db"));
  users.Open();
  bool found = false;
  // The one scan both finds the row with this code and checks every other row's password. Because
  // the user's own row is skipped, a user may keep their own password. The code comparison is
  // exact and case-sensitive.
  for (users.First(); !users.Eof(); users.Next()) {
    if (users.FieldByName(QStringLiteral("User_code")).AsString() == user.Code) {
      found = true;
      continue;
    }
    // The stored value is the protected form, so VerifyPassword compares the typed password
    // against it; the refusal returns before anything is written.
    if (VerifyPassword(users.FieldByName(QStringLiteral("User_password")).AsString(), password)) {
      error = QStringLiteral("Another user already has this password: choose another one.");
      return false;
    }
  }
  if (found) {
    // If several rows share the code, the first row the filter yields is the one edited.
    users.SetFilter(QStringLiteral("User_code = ?"), {user.Code});
    users.First();
    users.Edit();
  } else {
    users.Append();
  }
  // Each listed field is written on both paths, so an edit replaces them all; User_detail and
  // User_printer are not touched.
  users.FieldByName(QStringLiteral("User_password")).SetAsString(ProtectPassword(password));
  users.FieldByName(QStringLiteral("User_code")).SetAsString(user.Code);
  users.FieldByName(QStringLiteral("User_name")).SetAsString(user.Name);
  users.FieldByName(QStringLiteral("User_language")).SetAsInteger(user.Language);
  users.FieldByName(QStringLiteral("User_company")).SetAsInteger(user.Company);
  users.FieldByName(QStringLiteral("User_security")).SetValue(user.Security);
  users.FieldByName(QStringLiteral("User_store")).SetAsInteger(user.Store);
  users.Post();
  return true;
}

int AddCompany(Database& dataRoot, const TDbConfig& config, const QString& dataDir, const QString& name,
               const std::function<bool()>& pause) {
  // This is the default wait when no pause is given: 50 ms between tries, and it never abandons.
  const auto sleep = [] {
    QThread::msleep(50);
    return true;
  };
  // The code stays 1 when comp.db has no rows.
  int code = 1;
  RunUnderSetUpLock(dataRoot, pause ? pause : sleep, [&] {
    Table comp(dataRoot, QStringLiteral("comp.db"));
    comp.Open();
    if (!comp.IsEmpty()) {
      // The next number follows the Comp_Code of the row Last reaches: with rows 1, 2, 5 in that
      // order, the new company gets 6.
      comp.Last();
      code = comp.FieldByName(QStringLiteral("Comp_Code")).AsInteger() + 1;
    }
    // dataDir is joined without a separator, so it must end in one: "data/" and 3 give "data/3".
    const QString folder = dataDir + QString::number(code);
    QString error;
    // Folders are created only for the SQLite backend; other backends get the path alone.
    if (config.Backend == TDbBackend::SQLite && !MakeSuiteFolders(folder, &error))
      throw Exception(QStringLiteral("Cannot create the company folder %1").arg(error));
    {
      // The company's tables are made before the comp.db row, so a failure here throws before any
      // row names the company.
      Database company(config, folder);
      CreateCompanyTables(company);
    }
    comp.Append();
    comp.FieldByName(QStringLiteral("Comp_Code")).SetAsInteger(code);
    comp.FieldByName(QStringLiteral("Comp_Name")).SetAsString(name);
    // The row is posted while the lock is still held, so the next caller's Last sees this code.
    comp.Post();
  }, Database::TSetUpLock::Companies);
  return code;
}
