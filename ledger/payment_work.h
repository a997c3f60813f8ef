#pragma once
// The work tables of a payment being typed, per desktop session (the
// session number ends their names): the partner's open documents with the
// payment typed against each (`car_temp<N>`, index "Invoice"), the
// distribution of at most 20 lines (the profile's prefix, `aptmp<N>` or
// `artmp<N>`) and the one unsaved record of its totals (`cxtmp<N>`). The
// screens bind their grids to these tables and change them only through
// this class.

#include <QString>
#include <QStringList>

#include "ledger/payment_profile.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/db/table_def.h"

// Open documents: `Car_client`, `Car_invoice`, `Car_ref`, `Car_date`,
// `Car_type`, `Car_seq` (key), `Car_du_date`, `Car_amount`, `Car_memo`,
// `Car_slsm`, `Car_pro_tax`, `Car_fed_tax`, `Car_Payment`, `Car_user`,
// `Car_stamp`; index "Invoice" on `Car_invoice`.
TTableDef OpenDocumentsTableDef();
// Distribution lines in the order they were added: `Tmp_account`,
// `Tmp_desc`, `Tmp_debit`, `Tmp_credit`.
TTableDef DistributionTableDef();
// Totals: `TotalDebit`, `TotalCredit`.
TTableDef PaymentTotalsTableDef();

inline constexpr int kDistributionLines = 20;

// The open documents of a partner as a statement: `Select` reads one row
// per invoice number of the partner's ledger rows (the parameter
// ":partner"), its columns in the order of `Columns` (fields of the open
// documents: `Car_amount` the sum of the invoice's rows, the other values
// those of its first row in the ledger's order, `Car_type` "2",
// `Car_Payment` 0), each column named as its field.
struct TOpenDocumentsSelect {
  QStringList Columns;
  QString Select;
};
TOpenDocumentsSelect OpenDocumentsSelect(Database& db, const TPaymentProfile& profile);

// How the default distribution was built: whole, or stopped at an account
// missing from the chart (the screen's account message).
struct TDistributionBuild {
  bool Complete = true;
  int MissingAccount = 0;
};

class TPaymentWork {
 public:
  // Creates the three tables of session `sessionNo` (each replaced when it
  // was built to another design, emptied otherwise), opens them and starts
  // the totals record.
  TPaymentWork(Database& db, const TPaymentProfile& profile, int sessionNo);
  ~TPaymentWork();
  TPaymentWork(const TPaymentWork&) = delete;
  TPaymentWork& operator=(const TPaymentWork&) = delete;

  // The open cursors: the open documents on the index "Invoice", the
  // distribution in its order, and the totals record (in insert, never
  // posted).
  Table& OpenDocuments() { return docs_; }
  Table& Distribution() { return lines_; }
  Table& Totals() { return totals_; }

  // One open document per invoice number of the partner's ledger rows:
  // its amount is the sum of the partner's rows of that invoice (0 for a
  // paid invoice, negative for a credit note), its other values those of
  // the invoice's first row in the ledger's order (a purchase or sale
  // before the notes and payments of its invoice), its type "2" and its
  // payment 0. Written in one statement; the cursor ends on the first row.
  void FillOpenDocuments(const QString& partner);

  // Empties the distribution and its count, then adds the default lines:
  // the control account of `currency`; each default account of the
  // control record that is in the chart (replaced by the bank account of
  // `currency` under the profile's bank rule); then `partyBank` (not 0)
  // unless a line holds it. An account of the first line, a replacing bank
  // account or `partyBank` that is not in the chart stops the building
  // there, its line left with account 0.
  TDistributionBuild RebuildDistribution(Table& ctrl, Table& glm, int currency, int partyBank);

  // Starts a new line (debit and credit 0, account blank) unless 20 lines
  // were added since the distribution was built: false then, and nothing
  // changes. A deleted line does not free its place.
  bool InsertLine();
  // The steps of InsertLine for a line that a grid starts through its data
  // source: whether one more line may start, the new line's amounts (0),
  // and its count once inserted.
  bool MayInsertLine() const { return count_ < kDistributionLines; }
  void InitNewLine();
  void LineInserted() { ++count_; }
  // Posts the current line, or deletes it; the totals follow.
  void PostLine();
  void DeleteLine();
  // InsertLine, the values, PostLine.
  bool AddLine(int account, const QString& description, Currency debit, Currency credit);
  // Lines added since the distribution was last built.
  int DistributionRowCount() const { return count_; }

  // The totals: the sums of the lines' debits and credits, recomputed by
  // RecomputeTotals (after a line was posted or deleted elsewhere).
  void RecomputeTotals();
  Currency TotalDebit();
  Currency TotalCredit();

  // Empties the open documents and the distribution and sets both totals to 0.
  void Empty();

  const QString& OpenDocumentsName() const { return docsName_; }
  const QString& DistributionName() const { return linesName_; }

 private:
  void Clear(Table& table, const QString& name);
  // InsertLine, the values and the post; the totals are left as they are.
  bool WriteLine(int account, const QString& description, Currency debit, Currency credit);
  TDistributionBuild BuildDistribution(Table& ctrl, Table& glm, int currency, int partyBank);
  void SetTotals(Currency debit, Currency credit);
  void Reopen(Table& table, const QString& index);

  Database& db_;
  TPaymentProfile profile_;
  QString docsName_, linesName_, totalsName_;
  Table docs_, lines_, totals_;
  int count_ = 0;
};
