#pragma once
// The report of the list of cheques to be issued: each pending cheque with
// its payee and amount, its lines and their sums, then the total and the
// number of cheques. Built on the report layer over the list's tables; the
// widget only carries the report's labels for the language table (it is
// never shown).

#include <QDate>
#include <QString>
#include <QWidget>
#include <memory>

#include "runtime/report/report.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_table_source.h"

class Table;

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

class Tchqduelist_qrfrm : public QWidget {
  Q_OBJECT
 public:
  explicit Tchqduelist_qrfrm(QWidget* parent = nullptr);
  ~Tchqduelist_qrfrm() override;

  // The report reads `cheques` (`apchqh`, open, in its primary order) and,
  // for each cheque, its lines in `lines` (`apchqd`, open).
  void SetTables(Table& cheques, Table& lines);
  // Before printing: the heading's labels and the report's currency.
  void QuickRep1BeforePrint(const TChequeReportHeading& heading);
  TReport* QuickRep1 = nullptr;

 private:
  // The lines' band reads the lines' source, which comes with the tables.
  struct TForward : TReportDataSource {
    TReportDataSource* inner = nullptr;
    void First() override {
      if (inner) inner->First();
    }
    void Next() override {
      if (inner) inner->Next();
    }
    bool Eof() const override { return !inner || inner->Eof(); }
    QVariant Value(const QString& field) const override { return inner ? inner->Value(field) : QVariant(); }
  };
  TForward linesOfCheque_;
  TReportBand* details_ = nullptr;
  TReportBand* lines_ = nullptr;
  std::unique_ptr<TTableDataSource> chequeSource_;
  std::unique_ptr<TTableDataSource> lineSource_;
  QString designTitle_;
};
