#pragma once
// The account statement report: built from a statement layout
// (runtime/report/layout_document.h) over the statement model
// (custstmt_dm.h). Each selected client starts a page; the page header and
// footer carry the layout's header and footer items, the row band one line
// per transaction. The layout tables are a parameter: the printed layout
// (`arecfrm`...) or the e-mailed one (`Earecfrm`...), with which the
// footer prints on every page.
//
// The sources the code lists name: "table2" the client (its `cli` record
// and `Cli_page`, `Cli_date`, `Cli_aging1` .. `Cli_aging5`), "table3" the
// row (`Car_client`, `Car_invoice`, `Car_ref`, `Car_date`, `Car_type`,
// `Car_du_date`, `Car_amount` as stored, and `Car_amount1`, `Car_debit`,
// `Car_credit`, `Car_balance`, `Car_days`, `Car_interest`), "table4" the
// company's row of `comp.db` (its password left out), "virmem" the
// client's totals kept in memory (`Curr_1` .. `Curr_8`).

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "receivables/custstmt/custstmt_dm.h"
#include "runtime/report/layout_document.h"
#include "runtime/report/report.h"
#include "runtime/report/report_data.h"

// What the module gives the report.
struct TStatementRun {
  TStatementOptions Options;
  TLayoutTables Layout = StatementLayoutTables();
  QStringList FieldNames = StatementFieldNames();  // the form's code lists
  QStringList SourceNames = StatementSourceNames();
  int CompanyCode = 0;
  QString LogoListFile;    // the logo's list file; empty: no logo
  int ReportCurrency = 0;  // SetReportCurrency's selection
  QString Title = QStringLiteral("Account statements");  // the document's (preview, print job, PDF)
};

// The running totals of the client being printed, as the layout reads them.
struct TStatementTotals {
  std::array<Currency, 7> Curr{};  // `Curr_1` .. `Curr_7`
  int Page = 0;                    // `Curr_8`
  int Lines = 0;                   // rows printed
  int LineTotal = 0;               // rows of the client
  int Client = -1;                 // which client they are of
};

class TStatementClientSource : public TReportDataSource {
 public:
  void SetEngine(StatementEngine* engine) { engine_ = engine; }
  // Positions the source on the first client before the report reads it,
  // so that the first page header shows it; the report's First() then
  // keeps it.
  void Prime();
  void First() override;
  void Next() override;
  bool Eof() const override { return client_ == nullptr; }
  QVariant Value(const QString& field) const override;
  const TStatementClient* Client() const { return client_; }
  int Serial() const { return serial_; }

 private:
  StatementEngine* engine_ = nullptr;
  const TStatementClient* client_ = nullptr;
  QHash<QString, int> fields_;  // lower-case name -> position in the values
  int serial_ = -1;
  bool primed_ = false;
};

class TStatementRowSource : public TReportDataSource {
 public:
  explicit TStatementRowSource(const TStatementClientSource& clients) : clients_(clients) {}
  void First() override { row_ = 0; }
  void Next() override { ++row_; }
  bool Eof() const override;
  QVariant Value(const QString& field) const override;
  const TStatementRow* Row() const;

 private:
  const TStatementClientSource& clients_;
  std::size_t row_ = 0;
};

class TStatementTotalsSource : public TReportDataSource {
 public:
  explicit TStatementTotalsSource(const TStatementTotals& totals) : totals_(totals) {}
  void First() override {}
  void Next() override {}
  bool Eof() const override { return false; }
  QVariant Value(const QString& field) const override;

 private:
  const TStatementTotals& totals_;
};

class Tcuststmt_qrfrm1 {
 public:
  // The row band's height: report units.
  static constexpr double kRowHeight = 17;

  // `company` holds `cli`, `car` and the layout tables; `root` holds
  // `comp.db`.
  Tcuststmt_qrfrm1(Database& company, Database& root, TStatementRun run);
  ~Tcuststmt_qrfrm1();
  Tcuststmt_qrfrm1(const Tcuststmt_qrfrm1&) = delete;
  Tcuststmt_qrfrm1& operator=(const Tcuststmt_qrfrm1&) = delete;

  // Builds the report from the layout: page, bands, items, currency masks.
  // False, with nothing built, when the company has no such layout (its
  // tables missing, or no page row, or a page without a size).
  bool QuickRep1BeforePrint();
  TReport& Report() { return report_; }
  const TStatementTotals& Totals() const { return totals_; }

 private:
  void BuildBands();
  void ReadCompany();
  void StartClient();
  void PageHeaderBeforePrint();
  void RowBeforePrint();
  void RowAfterPrint();

  Database& company_;
  Database& root_;
  TStatementRun run_;
  bool emailLayout_ = false;
  double breakAt_ = 0;  // tenths of a millimetre

  StatementEngine engine_;
  TStatementTotals totals_;
  TStatementClientSource clients_;
  TStatementRowSource rows_{clients_};
  TStatementTotalsSource virmem_{totals_};
  TMemoryDataSource comp_;

  TReport report_;
  TReportBand* pageHeader_ = nullptr;
  TReportBand* clientBand_ = nullptr;
  TReportBand* rowBand_ = nullptr;
  TReportBand* pageFooter_ = nullptr;
};
