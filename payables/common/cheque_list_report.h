#pragma once
// The report of a list of cheques and their lines, on the report layer: per
// cheque its payee, description, date and amount, the headings of its lines,
// the lines and their sums (reset after each cheque); then the total of the
// cheques and their number. One report serves every list of cheques (the
// pending cheques `apchqh`/`apchqd`, the recurring ones `recchqh`/`recchqd`):
// each list gives its title, its captions and whether the cheque number and
// the due-date line print. Amounts print with the mask "$###,###,##0.00" in
// the report's currency.
//
// The report's items are children of `owner` under fixed names, so the
// language table of the owner's form translates them.

#include <QDate>
#include <QObject>
#include <QString>
#include <memory>

#include "runtime/report/report.h"
#include "runtime/report/report_data.h"

class Table;
class TTableDataSource;

// What the report prints besides the list.
struct TChequeReportHeading {
  QString UserName;
  QString CompanyName;
  QDate Today;
  QString DueLine;       // the due-date line's caption (message line 1)
  QString DueText;       // the "due up to" date as typed
  int CurrencySlot = 1;  // the chosen bank entry's slot: the currency of the amounts
  QString Title;         // empty: the design's title
};

// How one list of cheques prints: its title and captions as designed (the
// language table translates them), and its optional parts.
struct TChequeListDesign {
  QString Title;
  bool ChequeNumber = true;  // `Apchqh_seq` heads each cheque
  bool DueLine = true;       // the page header's due-date line
  QString SupplierCaption = QStringLiteral("Supplier code");
  QString ChequeDateCaption = QStringLiteral("Cheque date");
  QString ChequeAmountCaption = QStringLiteral("Cheque amount");
  QString TotalCaption = QStringLiteral("Total amount for cheques:");
  QString CountCaption = QStringLiteral("Number of cheques issued:");
};

class TChequeListReport {
 public:
  // Builds the report under `owner` (which owns it).
  TChequeListReport(QObject* owner, const TChequeListDesign& design);
  ~TChequeListReport();
  TChequeListReport(const TChequeListReport&) = delete;
  TChequeListReport& operator=(const TChequeListReport&) = delete;

  TReport* Report() const { return report_; }

  // The report reads `cheques` (a header table, open, in its order, range
  // and filter) and, for each cheque, its lines in `lines` (the line table,
  // open) through their index `BySeq`.
  void SetTables(Table& cheques, Table& lines);
  // Lets go of the tables (before they close): the report reads nothing
  // until SetTables gives it others.
  void ClearTables();

  // Before printing: the heading's labels, the title (the heading's, else
  // `caption`: the owner form's translated caption) and the currency.
  void BeforePrint(const TChequeReportHeading& heading, const QString& caption);

 private:
  // The lines' band reads the lines' source, which comes with the tables.
  struct TForward : TReportDataSource {
    TReportDataSource* inner = nullptr;
    void First() override;
    void Next() override;
    bool Eof() const override;
    QVariant Value(const QString& field) const override;
  };
  TReport* report_ = nullptr;
  TForward linesOfCheque_;
  TReportBand* details_ = nullptr;
  TReportBand* lines_ = nullptr;
  std::unique_ptr<TTableDataSource> chequeSource_;
  std::unique_ptr<TTableDataSource> lineSource_;
  // Points the report's fields at these sources.
  void Bind(TTableDataSource* cheques, TTableDataSource* lines);
};
