#pragma once
// The two reports of the aging of supplier accounts: the detailed report
// (Tvendaging_qrfrm: one line per kept transaction, a band per supplier,
// the supplier's sums) and the summary (Tvendaging_qrfrm2: one line of sums
// per supplier). Both only render what the AgingEngine computed, read one
// supplier at a time through a TReportDataSource.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "payables/vendaging/vendaging_dm.h"
#include "runtime/report/report_data.h"
#include "runtime/report/list_report_form.h"
#include "runtime/report/report_items.h"

// The rows of an aging run: per printed supplier, its kept rows (`perRow`)
// or one row of its sums. Fields: `Sup_code`, `Sup_name`, `Sup_comments`,
// `Cap_invoice`, `Cap_ref`, `Cap_date`, `Cap_du_date`, `Cap_type`, `abrev`,
// `cap_days`, and `cap_col0` .. `cap_col5` (the row's amounts, or the
// supplier's sums). First starts the engine again.
class TAgingDataSource : public TReportDataSource {
 public:
  explicit TAgingDataSource(bool perRow) : perRow_(perRow) {}
  void SetEngine(AgingEngine* engine) { engine_ = engine; }

  void First() override;
  void Next() override;
  bool Eof() const override;
  QVariant Value(const QString& field) const override;

 private:
  void SkipEmpty();

  bool perRow_;
  AgingEngine* engine_ = nullptr;
  const TAgingSupplier* supplier_ = nullptr;
  std::size_t row_ = 0;
};

class TAgingReport : public TListReportForm {
  Q_OBJECT

 public:
  ~TAgingReport() override;

  // Titles of columns 1 to 5 (`Ctrl_ap_dname1` .. `Ctrl_ap_dname5`).
  void SetColumnNames(const QStringList& names);

  // Runs the aging of `options` on `db` as the report's rows, with the
  // comments band when `comments`, for `action` (print, preview, export);
  // the date and time of the header are taken now.
  void Run(Database& db, const TAgingOptions& options, bool comments, const std::function<void(TReport&)>& action);

  TReportLabel* ListingLabel = nullptr;
  TReportLabel* ReportDateLabel = nullptr;
  std::array<TReportLabel*, 5> ColumnTitles{};
  TReportBand* Comments = nullptr;

 protected:
  TAgingReport(const QString& name, bool perRow, const QString& listing, QWidget* parent);

  TReportField* Field(TReportBand* band, const char* field, double left, double width,
                      Qt::Alignment alignment = Qt::AlignLeft);
  // The six amount columns: fields of `band`, or sums of `rows` into
  // `band` (reset after each print when `reset`).
  void AmountFields(TReportBand* band);
  void AmountSums(TReportBand* band, TReportBand* rows, const char* prefix, bool reset);
  // The " TOTAL " band.
  void TotalBand(TReportBand* rows);

  TAgingDataSource rows_;
};

// The detailed report.
class Tvendaging_qrfrm : public TAgingReport {
  Q_OBJECT
 public:
  explicit Tvendaging_qrfrm(QWidget* parent = nullptr);
  TReportBand* SupplierBand = nullptr;
  TReportBand* SupplierFooter = nullptr;
};

// The summary.
class Tvendaging_qrfrm2 : public TAgingReport {
  Q_OBJECT
 public:
  explicit Tvendaging_qrfrm2(QWidget* parent = nullptr);
};
