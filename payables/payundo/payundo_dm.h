#pragma once
// The undo of payables transactions' data module: the suppliers (`sup`),
// the current supplier's transactions (`cap`) and undone transactions
// (`cpayundo`) as detail sets, the journal lines and ledger rows archived
// with the current undone transaction (`glundoap`), the control record's
// currencies, and the undo (TUndoService) of the current transaction. No
// widgets.

#include <QString>
#include <QStringList>
#include <memory>

#include "payables/payundo/undo_service.h"
#include "runtime/forms/module_data.h"

class Tpayundo_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tpayundo_dm(QObject* owner);
  ~Tpayundo_dm() override;

  TDataSource* Suppliers = nullptr;     // sup
  TDataSource* Statement = nullptr;     // cap of the current supplier
  TDataSource* Undone = nullptr;        // cpayundo of the current supplier
  TDataSource* Distribution = nullptr;  // glundoap of the current undone row
  Table* Sup = nullptr;
  Table* Cap = nullptr;
  Table* Cpayundo = nullptr;
  Table* Glundoap = nullptr;
  Table* Ctrl = nullptr;

  // The names of the transaction types (lines 0 to 4), for `strType`.
  void SetTypeNames(const QStringList& names) { typeNames_ = names; }
  // Once the tables are open: the control record's currencies, every
  // supplier by code with its transactions.
  void Setup();
  bool HasSupplier();
  // The current supplier's currency selected for the amounts.
  void SelectSupplierCurrency();
  // The current statement row; false when there is none.
  bool CurrentTransaction(TUndoRow* row);
  // Undoes the current statement row (TUndoService::Undo), then shows the
  // supplier's rows and undone rows again from the first.
  int UndoCurrent(TRetryWait& wait);
  // The lines archived with the current undone row: of its reference for a
  // payment, of its invoice otherwise, and its date.
  void LinkDistribution();
  // The type name of a transaction type, empty for an unknown one.
  QString TypeName(const QString& type) const;

 protected:
  void CreateTables() override;

 private:
  void AddCalculatedFields();
  QStringList typeNames_;
  TDetailLink* statementLink_ = nullptr;
  TDetailLink* undoneLink_ = nullptr;
  std::unique_ptr<TUndoService> undo_;
};
