/*
 * Describes the data-root tables the desktop uses and creates the Tools-menu table when it is
 * missing. The definition functions only build TTableDef values. EnsureAppsTable turns
 * AppsTableDef into a real table and seeds its first row. OpenForReading sets a table's read-only
 * and keyset modes before opening it.
 */
#include "shell/core/root_tables.h"

#include "runtime/db/db_error.h"
#include "runtime/db/table.h"

void OpenForReading(Table& t) {
  // Both modes are set before Open so that the opening itself follows them.
  t.SetReadOnly(true);
  t.SetKeysetOnly(true);
  t.Open();
}

TTableDef CompTableDef() {
  TTableDef def;
  def.Name = QStringLiteral("comp.db");
  // Comp_Passwd is 128 characters wide because a protected value is longer than a typed password.
  // At 600000 iterations it is 91 characters: the 22-character prefix "$pbkdf2-sha256$600000$", 24
  // base64 characters of salt, a "$" and 44 of hash.
  def.Fields = {{QStringLiteral("Comp_Code"), TFieldType::Long, 0, true},
                {QStringLiteral("Comp_Name"), TFieldType::Text, 60},
                {QStringLiteral("Comp_Passwd"), TFieldType::Text, 128},
                {QStringLiteral("Comp_Adr1"), TFieldType::Text, 40},
                {QStringLiteral("Comp_adr2"), TFieldType::Text, 40},
                {QStringLiteral("Comp_city"), TFieldType::Text, 40},
                {QStringLiteral("Comp_Prov"), TFieldType::Text, 40},
                {QStringLiteral("Comp_Country"), TFieldType::Text, 40},
                {QStringLiteral("Comp_Postal_code"), TFieldType::Text, 30},
                {QStringLiteral("Comp_telephone"), TFieldType::Text, 30},
                {QStringLiteral("Comp_Contact"), TFieldType::Text, 40},
                {QStringLiteral("Comp_Ret_Earn_accnt"), TFieldType::Long},
                {QStringLiteral("Comp_profit_line"), TFieldType::Long}};
  def.PrimaryKey = {QStringLiteral("Comp_Code")};
  return def;
}

TTableDef DesktopTableDef() {
  TTableDef def;
  def.Name = QStringLiteral("Desktop.db");
  def.Fields = {{QStringLiteral("Desktop_user"), TFieldType::Text, 10},
                {QStringLiteral("Desktop_index"), TFieldType::Autoinc},
                {QStringLiteral("Desktop_ComponentIndex"), TFieldType::Long},
                {QStringLiteral("Desktop_Component_type"), TFieldType::Long},
                {QStringLiteral("Desktop_Component"), TFieldType::Bytes}};
  def.PrimaryKey = {QStringLiteral("Desktop_index")};
  // ByUser sorts by user, then by autoincrement number, so reading one user's range gives their
  // components in the order they were added.
  def.Indexes = {{QStringLiteral("ByUser"), {QStringLiteral("Desktop_user"), QStringLiteral("Desktop_index")}, 0}};
  return def;
}

TTableDef AppsTableDef() {
  TTableDef def;
  def.Name = QStringLiteral("apps.db");
  def.Fields = {{QStringLiteral("Application_name"), TFieldType::Text, 60},
                {QStringLiteral("Application_name_fr"), TFieldType::Text, 60},
                {QStringLiteral("Application_pgm"), TFieldType::Text, 60},
                {QStringLiteral("Application_about"), TFieldType::Text, 200},
                {QStringLiteral("Application_about_fr"), TFieldType::Text, 200},
                {QStringLiteral("Application_security"), TFieldType::Text, 60},
                {QStringLiteral("Application_type"), TFieldType::Logical},
                {QStringLiteral("Application_directory"), TFieldType::Text, 240}};
  // Rows stay in the order they were added: the menu follows it.
  return def;
}

bool EnsureAppsTable(Database& dataRoot) {
  // An existing table returns false at once; its rows are neither checked nor reseeded.
  if (dataRoot.TableExists(QStringLiteral("apps.db"))) return false;
  try {
    dataRoot.CreateTable(AppsTableDef());
  } catch (const EDBEngineError& e) {
    // Another desktop can create the table between the existence check and CreateTable. That
    // creator adds the seed row, so here nothing is added. Any other engine error propagates.
    if (e.LastCode() == kDbAlreadyExists) return false;  // another desktop made it first
    throw;
  }
  // Only the desktop whose CreateTable succeeded reaches this point, so the standard row is
  // written once.
  Table apps(dataRoot, QStringLiteral("apps.db"));
  apps.Open();
  apps.Append();
  apps.FieldByName(QStringLiteral("Application_name")).SetAsString(QStringLiteral("Maintenance of Tools menu"));
  apps.FieldByName(QStringLiteral("Application_name_fr")).SetAsString(QStringLiteral("Maintenance du menu Outils"));
  // Application_pgm is the option launched from the Tools item. Application_security names the
  // option whose rights govern it.
  apps.FieldByName(QStringLiteral("Application_pgm")).SetAsString(QStringLiteral("utilmaint"));
  apps.FieldByName(QStringLiteral("Application_about"))
      .SetAsString(QStringLiteral("Security like Maintenance of parameters"));
  apps.FieldByName(QStringLiteral("Application_about_fr"))
      .SetAsString(QStringLiteral("Sécurité comme Maintenance des paramètres"));
  apps.FieldByName(QStringLiteral("Application_security")).SetAsString(QStringLiteral("settingsmaint"));
  apps.FieldByName(QStringLiteral("Application_type")).SetAsBoolean(true);
  apps.Post();
  return true;
}
