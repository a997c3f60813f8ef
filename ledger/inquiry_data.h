#pragma once
// The data of a ledger's party inquiry (suppliers, clients), as its
// profile (TInquiryProfile) describes it: the party list narrowed by the
// inquiry search, and for the current party its transactions or their
// history with running balances from the statement work table, its
// statistics (the current year's or an archived year's), its aging; the
// control record's currencies and aging names. Read only, apart from the
// work table; no widgets.
//
// The list is a cursor read a window at a time as the grids scroll. The
// statement and the statistics are detail sets of the list (TDetailLink):
// their range follows the current party while their page shows. Values
// beside the tables' fields are TCalculatedFields.

#include <QDate>
#include <QString>
#include <QStringList>

#include "ledger/inquiry.h"
#include "runtime/forms/module_data.h"

class TInquiryData : public TModuleData {
  Q_OBJECT
 public:
  TInquiryData(QObject* owner, const TInquiryProfile& profile);
  ~TInquiryData() override;

  const TInquiryProfile& Profile() const { return profile_; }

  TDataSource* Parties = nullptr;    // the party list
  TDataSource* Statement = nullptr;  // transactions or history of the current party
  TDataSource* Stats = nullptr;      // the statistics of the current party
  Table* PartyTable = nullptr;
  Table* Transactions = nullptr;
  Table* History = nullptr;
  Table* StatsTable = nullptr;
  Table* Ctrl = nullptr;
  Table* Work = nullptr;  // the statement work table

  // Once the tables are open: every party by code; the currencies of the
  // control record.
  void Setup();
  // The names of the transaction types (lines 0 to 4), for `strType`.
  void SetTypeNames(const QStringList& names) { typeNames_ = names; }
  // "Default" and the control record's four currency names.
  QStringList CurrencyNames();

  struct TSearchOutcome {
    bool Opened = true;  // false: no statement; the list is empty
  };
  // The parties where the field at `column` of the profile's search list
  // compares with `op` (position in "=", ">", "<", "<>", "CONTAINING") to
  // `value`; a date that is not valid searches `today`; a blank value
  // lists every party.
  TSearchOutcome Search(int column, int op, const QString& value, const QDate& today);

  // The list moved to another party: its record read again (never the
  // list), its statistics too (their errors ignored); the amounts take its
  // currency. Returns its currency number (0 home, 1..4). `reread` false:
  // both were just read (a new list), only the currency follows.
  int PartyChanged(bool reread = true);
  bool HasParty();
  // A field of the current party; empty without one.
  QString CurrentText(const QString& field);

  // The statement's source: the current transactions or their history;
  // the statement is filled again from it.
  void UseCurrentTransactions(bool current);
  bool CurrentTransactions() const { return current_; }
  // Fills the work table from the source for the current party.
  void FillStatement();

  // The current party's aging (always the current transactions) and the
  // control record's column names.
  TAgingAmounts Aging(const QDate& today);
  QStringList AgingColumnNames();

  // The statistics of the archived `year` (four digits), or the current
  // ones when empty. A year that is not four digits names no table.
  void SelectStatsYear(const QString& year);

  // The page shown, by position (the list at first). The statement and
  // the statistics are read for the current party only while their page
  // shows, and follow the party while it does; the statistics are read
  // when their page comes up, the statement when it is filled
  // (FillStatement).
  void ShowPage(int page);

 protected:
  // The session's statement work table and the tables every inquiry
  // reads; a ledger adds its own after these.
  void CreateTables() override;
  // What a ledger does besides when page `page` comes up.
  virtual void PageShown(int page) { (void)page; }

 private:
  void AddCalculatedFields();
  const TInquiryProfile& profile_;
  QString workName_;
  QStringList typeNames_;
  bool current_ = true;
  TDetailLink* statementLink_ = nullptr;
  TDetailLink* statsLink_ = nullptr;
};
