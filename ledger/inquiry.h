#pragma once
// The inquiry pages of a ledger's party (suppliers, clients) that are
// computed rather than read: the statement, each transaction of the party
// with its running balance kept in a per-session work table, and the aging
// of the party's current transactions into five columns. No widgets (the
// graph is ledger/aging_graph.h). What differs between the ledgers is a
// profile (TInquiryProfile).

#include <QDate>
#include <QString>
#include <QList>
#include <QStringList>
#include <array>

#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/db/table_def.h"
#include "runtime/settings/currency.h"

// The fields of a ledger's transaction tables by role.
enum TInquirySourceField { isParty, isInvoice, isRef, isDate, isType, isSeq, isDueDate, isAmount, kInquirySourceFields };
// The fields of the statement work table by role: the six key fields of
// the source row, then the running balance.
enum TInquiryWorkField { iwParty, iwInvoice, iwRef, iwDate, iwType, iwSeq, iwBalance, kInquiryWorkFields };

// The pages of an inquiry window by position.
struct TInquiryPages {
  int list = 0;
  int control = 2;
  int statement = 4;
  int statistics = 5;
  int graph = 6;
};

// The message lines of an inquiry's language table: 0 to 4 name the
// transaction types (TransactionTypeLine), then these.
struct TInquiryLines {
  int badAddress = 5;     // the party's e-mail address is not plain
  int searchFailed = 6;   // the search cannot be made
  int noMailProgram = 7;  // no program takes a "mailto:" link
  int notPrinted = 8;     // the graph was not printed (the reason follows)
};

// A column of the statistics page: the fields `prefix`1..12 and their
// total, shown as amounts in the party's currency, or `plain` with the
// picture "###,##0.00"; or quantities (`quantity`) to four decimals.
struct TInquiryStatsColumn {
  QString prefix;
  QString total;
  bool plain = false;
  bool quantity = false;
};

struct TInquiryProfile {
  // The party file and its fields.
  QString partyTable;
  QString partyCode;
  QString partyName;
  QString partyEmail;
  QString partyCurrency;
  QString partyCopies;          // the number of copies (the control page)
  QStringList partyDates;       // shown as dates
  QStringList partyAmounts;     // shown as amounts in the party's currency
  QStringList searchFields;     // the search's field list, by position
  // The statistics: the current year's table (an archived year's is its
  // name followed by four digits), the list of archived years beside the
  // company's tables, the page's columns.
  QString statsTable;
  QString statsYearsFile;
  QList<TInquiryStatsColumn> statsColumns;
  TInquiryPages pages;
  TInquiryLines lines;

  QString transactions;  // the current transactions
  QString history;       // their history, with the same fields
  QString partyIndex;    // the index of both on the party field
  std::array<QString, kInquirySourceFields> sourceFields;
  QString workPrefix;  // the statement work table: prefix + session number
  std::array<QString, kInquiryWorkFields> workFields;
  QString agingDays;   // control record: the four day limits, prefix + 1..4
  QString agingNames;  // control record: the five column names, prefix + 1..5
};

// The statement work table: the work fields, its primary (unique) key the
// first six.
TTableDef StatementTableDef(const TInquiryProfile& profile);
// Creates (or empties) the session's statement work table; returns its name.
QString CreateStatementTable(Database& db, const TInquiryProfile& profile, int sessionNo);

// Rebuilds the work table `workTable` from the rows of `source` (the
// transactions or the history) of `party`, in the order of the party
// index (then the primary key: invoice first, not date order): one row per
// source row with its key fields and the balance counted exactly from 0.
// Replaces what the table held in one atomic write of two set-based
// statements (the balance a window sum in that order). Returns the rows
// written.
int FillStatementTable(Database& db, const TInquiryProfile& profile, const QString& workTable, const QString& source,
                       const QString& party);

// The balance of the current row of `source` (a transactions or history
// cursor) in the work table (a cursor on its primary key), found by the
// six key values; false when the work table has no such row.
bool StatementBalance(const TInquiryProfile& profile, Table& source, Table& work, Currency* balance);

// The message line naming a transaction type: 0 to 4 for "1", "4", "5",
// "3", "2" (purchase or sale, debit note, credit note, adjustment,
// payment); -1 for any other.
int TransactionTypeLine(const QString& type);

// The aging of a party's transactions in five columns.
using TAgingAmounts = std::array<Currency, 5>;

// Adds up the rows of one party read in the party index order: the first
// row read of each invoice (an invoice other than the previous row's)
// dates the invoice; every row goes to the column (AgingColumn) of its
// invoice's age in whole days up to `today`. Sums are exact.
class TAgingSum {
 public:
  TAgingSum(const std::array<int, 4>& limits, const QDate& today) : limits_(limits), today_(today) {}
  void Add(const QString& invoice, const QDate& date, Currency amount);
  // A row whose invoice is dated `invoiceDate`.
  void AddDated(const QDate& invoiceDate, Currency amount);
  const TAgingAmounts& Amounts() const { return amounts_; }

 private:
  std::array<int, 4> limits_;
  QDate today_;
  TAgingAmounts amounts_{};
  bool first_ = true;
  QString invoice_;
  QDate invoiceDate_;
};

// The aging of `party`'s current transactions (always those, never the
// history) as TAgingSum adds them in the party index order: the invoices'
// dates and the amounts by date come from one statement.
TAgingAmounts ComputeAging(Database& db, const TInquiryProfile& profile, const QString& party,
                           const std::array<int, 4>& limits, const QDate& today);

// The control record's four day limits and five column names (its current
// row).
std::array<int, 4> AgingLimits(Table& ctrl, const TInquiryProfile& profile);
QStringList AgingNames(Table& ctrl, const TInquiryProfile& profile);

// The graph: each bar is its amount truncated toward zero to whole units;
// the row label is "Âge des comptes" for language 2, else "Aging of
// accounts"; a printed column is labelled its name, ": " and the amount
// as "###,###,##0.00" (the regional separators).
qint64 AgingBarValue(Currency amount);
QString AgingRowLabel(int language);
QString AgingPrintLabel(const QString& name, Currency amount);
