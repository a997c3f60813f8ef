/*
 * Owns a module's database session and its tables. Connect opens the session and calls
 * CreateTables, where the subclass adds tables through AddTable, which binds each table to its
 * data source. Disconnect unbinds and frees the tables before the session. Reconnect reports the
 * edits that another session ended.
 */
#include "runtime/forms/module_data.h"

#include "runtime/db/company_schema.h"

TModuleData::TModuleData(QObject* owner, TDataFolder folder) : QObject(owner), folder_(folder) {}

TModuleData::~TModuleData() { Disconnect(); }

void TModuleData::Connect(const TDbConfig& config, const QString& folder, bool companyFolder) {
  Disconnect();
  db_ = companyFolder ? OpenCompany(config, folder) : std::make_unique<Database>(config, folder);
  try {
    CreateTables();
  } catch (...) {
    Disconnect();
    throw;
  }
}

void TModuleData::Disconnect() {
  for (auto& [table, source] : sources_)
    if (source && source->DataSet() == table) source->SetDataSet(nullptr);
  sources_.clear();
  for (auto& t : tables_) t->Close();
  tables_.clear();
  tableList_.clear();
  // The session goes last, after the tables that were created on it.
  db_.reset();
}

QList<TEndedEdit> TModuleData::Reconnect() {
  if (!db_) return {};
  QList<Table*> changed;
  try {
    changed = db_->Reconnect();
  } catch (...) {
    // The controls are told even when reconnecting fails, so they read their rows again either
    // way.
    TablesChanged();
    throw;
  }
  TablesChanged();
  QList<TEndedEdit> ended;
  for (Table* t : changed) {
    TDataSource* source = nullptr;
    for (auto& [table, s] : sources_)
      if (table == t && s) source = s;
    // Each changed table is reported with its data source, or with null when no source is bound to
    // it.
    ended.append({t, source});
  }
  return ended;
}

Table* TModuleData::AddTable(const QString& name, TDataSource* source) {
  tables_.push_back(std::make_unique<Table>(*db_, name));
  Table* t = tables_.back().get();
  tableList_.push_back(t);
  if (source) {
    source->SetDataSet(t);
    sources_.emplace_back(t, source);
  }
  return t;
}

void TModuleData::TablesChanged() {
  for (auto& [table, source] : sources_)
    if (source) source->DataChanged(TDataChange::Reset);
}
