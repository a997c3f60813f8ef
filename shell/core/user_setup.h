#pragma once
// What the set-up program and the company-creation option write: the root
// tables of a data folder, users with their rights, and companies with
// their folders.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include "runtime/db/database.h"

// Runs `setUp` holding the data folder's set-up lock (Database::TryLockSetUp),
// so that two workstations starting at once set the folder up once: while
// another holds it, `pause` waits between tries (false: the wait was
// cancelled, which raises EAbandon, and nothing is set up). The lock ends
// with `setUp`, also when it throws.
void RunUnderSetUpLock(Database& dataRoot, const std::function<bool()>& pause, const std::function<void()>& setUp,
                       Database::TSetUpLock which = Database::TSetUpLock::Folder);

// Creates the root tables of the data folder that are missing: session.DB,
// comp.db, user.db, Desktop.db, apps.db (with its standard row) and
// Languages.db (with English and French). Tables that exist are kept. The
// tables the subsystems declare (RootTableDefs) are upgraded in place to
// their definitions: created when missing, fields and indexes added.
void CreateRootTables(Database& dataRoot);

// The rights bitmap (200 bytes) that allows every option (`all`), none, or
// the options named in `options` (exact names of the module menus' rights
// items). An unknown name sets `error` and gives an empty array.
QByteArray RightsForOptions(bool all, const QStringList& options, QString& error);

struct TUserSpec {
  QString Code;      // identifies the row to change; a new code adds a row
  QString Name;
  QString Password;  // stored protected, in upper case as the sign-on dialog types it
  int Language = 1;
  int Company = 1;
  QByteArray Security;
  int Store = 0;  // the store the user's purchase orders preselect (0: none)
};

// Adds the user, or changes the row of the same User_code. Refuses, with
// `error` set and nothing written, an empty code or password, and a
// password that another user's row already verifies (the password
// identifies the user at sign-on).
bool SaveUser(Database& dataRoot, const TUserSpec& user, QString& error);

// Adds a company: the next number after the highest of comp.db (1 for the
// first), its row named `name`, and its folder dataDir + number with every
// company table, the control record holding one row. Returns the number.
// Runs under the data folder's Companies lock, so that two stations adding
// a company at once add two, one after the other; `pause` waits while
// another holds it (false: cancelled, EAbandon, nothing added; none: short
// sleeps).
int AddCompany(Database& dataRoot, const TDbConfig& config, const QString& dataDir, const QString& name,
               const std::function<bool()>& pause = {});
