#pragma once
// A module's data module: its database (a folder, connected on the main
// form's first activation) and the tables on it, each with the data source
// that the forms' controls bind to. No widgets.
//
//   class Tsample_dm : public TModuleData {
//    public:
//     using TModuleData::TModuleData;
//     TDataSource* Items = new TDataSource(this);
//    protected:
//     void CreateTables() override { AddTable(QStringLiteral("items"), Items); }
//   };
//
// A data module names its folder: the company folder (the default) or the
// data root, so that one form can hold data modules of both.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/forms/connection_lost.h"
#include "runtime/forms/data_source.h"

// The folder a data module's database is: data folder + company code, or
// the data folder itself.
enum class TDataFolder { Company, DataRoot };

class TModuleData : public QObject {
  Q_OBJECT
 public:
  explicit TModuleData(QObject* owner = nullptr, TDataFolder folder = TDataFolder::Company);
  ~TModuleData() override;

  TDataFolder DataFolder() const { return folder_; }

  // Opens a session on `folder` and creates the module's tables (closed).
  // A company folder is opened through OpenCompany, which brings its tables
  // up to their definitions first.
  void Connect(const TDbConfig& config, const QString& folder, bool companyFolder);
  bool Connected() const { return db_ != nullptr; }
  // Closes and frees the tables (their data sources are emptied), then the
  // session. Never fails: what cannot be released now goes with the session.
  void Disconnect();
  // After a lost connection: the session connected again with its locks
  // (Database::Reconnect), the controls told that the tables changed (the
  // grids read their rows again at their records, the detail sets follow
  // their masters). Returns the edits that another session's change ended.
  QList<TEndedEdit> Reconnect();

  // Tells the controls of every data source that its table has changed
  // (after the tables are opened).
  void TablesChanged();

  Database* Db() const { return db_.get(); }
  const std::vector<Table*>& Tables() const { return tableList_; }

 protected:
  // Called by Connect: the module adds its tables here.
  virtual void CreateTables() {}
  // A table of the module's database, bound to `source` when given.
  Table* AddTable(const QString& name, TDataSource* source = nullptr);

 private:
  TDataFolder folder_;
  std::unique_ptr<Database> db_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::vector<Table*> tableList_;
  std::vector<std::pair<Table*, QPointer<TDataSource>>> sources_;
};
