#pragma once
// The supplier inquiry's data: the supplier list (`sup`, narrowed by the
// inquiry search), and for the current supplier its transactions (`cap`)
// or their history (`caph`) with running balances from the statement work
// table `Captmp`<N>, its purchase statistics (`sastats`, or an archived
// year's `sastats`yyyy), its aging; the control record's currencies and
// aging names, and the chart's account descriptions (`glm`). Read only,
// apart from the work table; no widgets.
//
// The lists are cursors read a window at a time as the grids scroll. The
// statement and the statistics are detail sets of the list (TDetailLink):
// their range follows the current supplier. Values beside the tables'
// fields are TCalculatedFields.

#include <QDate>
#include <QString>
#include <QStringList>

#include "ledger/inquiry.h"
#include "runtime/forms/module_data.h"

// The pages of the inquiry, in order.
enum class TVendinquiryPage { List = 0, General, Control, Comments, Statement, Statistics, Graph };

class Tvendinquiry_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tvendinquiry_dm(QObject* owner);
  ~Tvendinquiry_dm() override;

  // The 31 fields of the search's field list, by position.
  static const QStringList& SearchFields();

  TDataSource* Suppliers = nullptr;  // sup
  TDataSource* Statement = nullptr;  // cap or caph of the current supplier
  TDataSource* Stats = nullptr;      // sastats of the current supplier
  Table* Sup = nullptr;
  Table* Cap = nullptr;
  Table* Caph = nullptr;
  Table* Sastats = nullptr;
  Table* Ctrl = nullptr;
  Table* Glm = nullptr;
  Table* Captmp = nullptr;

  // Once the tables are open: every supplier by code; the currencies of
  // the control record; the statement on the current transactions.
  void Setup();
  // The names of the transaction types (lines 0 to 4), for `strType`.
  void SetTypeNames(const QStringList& names) { typeNames_ = names; }
  // "Default" and the control record's four currency names.
  QStringList CurrencyNames();

  struct TSearchOutcome {
    bool Opened = true;  // false: no statement; the list is empty
  };
  // The suppliers where the field at `column` compares with `op` (position
  // in "=", ">", "<", "<>", "CONTAINING") to `value`; a date that is not
  // valid searches `today`; a blank value lists every supplier.
  TSearchOutcome Search(int column, int op, const QString& value, const QDate& today);

  // The list moved to another supplier: its record read again, its
  // statistics too (their errors ignored); the amounts take its currency.
  // Returns its currency number (0 home, 1..4). `reread` false: both were
  // just read (a new list), only the currency follows.
  int SupplierChanged(bool reread = true);
  bool HasSupplier();
  QString CurrentText(const char* field);

  // The statement's source: the current transactions or their history;
  // the statement is filled again from it.
  void UseCurrentTransactions(bool current);
  bool CurrentTransactions() const { return current_; }
  // Fills the work table from the source for the current supplier.
  void FillStatement();

  // The current supplier's aging (always the current transactions) and
  // the control record's column names.
  TAgingAmounts Aging(const QDate& today);
  QStringList AgingColumnNames();

  // The statistics of the archived `year` (four digits), or the current
  // ones when empty. A year that is not four digits names no table.
  void SelectStatsYear(const QString& year);

  // The page shown (the list at first). The statement and the statistics
  // are read for the current supplier only while their page shows, and
  // follow the supplier while it does; the statistics are read when their
  // page comes up, the statement when it is filled (FillStatement). The
  // bank account's description (`Bank_desc`) is looked up only while the
  // control page shows.
  void ShowPage(TVendinquiryPage page);

 protected:
  void CreateTables() override;

 private:
  void AddCalculatedFields();
  QString workName_;
  QStringList typeNames_;
  bool current_ = true;
  bool controlShown_ = false;
  TDetailLink* statementLink_ = nullptr;
  TDetailLink* statsLink_ = nullptr;
};
