#pragma once
// The tables of a company folder. Each layer that owns company tables
// declares them with a TCompanyTables object of static storage in its own
// source, so that the data layer knows every one of them without depending
// on the layers above it.
//
//   const TCompanyTables kPayablesTables(10, [] { return QList<TTableDef>{SupTableDef(), ...}; });

#include <QList>
#include <QString>
#include <memory>

#include "runtime/db/database.h"
#include "runtime/db/table_def.h"

class TCompanyTables {
 public:
  // Declares the tables that `defs` returns; `order` places them among the
  // other layers' tables (lower first). `firstRows`, when given, writes the
  // rows a new company needs in them (a control record), and only those
  // that are missing.
  TCompanyTables(int order, QList<TTableDef> (*defs)(), void (*firstRows)(Database& company) = nullptr);
  TCompanyTables(const TCompanyTables&) = delete;
  TCompanyTables& operator=(const TCompanyTables&) = delete;
};

// Every declared company table definition, in the layers' order.
QList<TTableDef> CompanyTableDefs();

// Writes the first rows of every layer that declares some, in the layers'
// order (the set-up of a new company, after its tables are created).
void CreateCompanyFirstRows(Database& company);

// Opens a session on a company folder with every declared company table
// brought up to its definition first (Database::UpgradeTables: missing
// tables created, missing fields and indexes added). The desktop, the
// modules and the outside libraries open company folders only here. Throws
// ETableMismatch, without opening, when a table cannot be brought up to date.
std::unique_ptr<Database> OpenCompany(const TDbConfig& config, const QString& folder);
