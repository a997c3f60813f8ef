#pragma once
// A listing's report form: Letter, landscape, 0.4 inch margins, 8 points,
// the page header that the listings share (the company's name, the title
// centred, the user's name, the date, time and page number on the right,
// a rule under the column headings) and a detail band, over the rows the
// listing gives.

#include <QString>

#include "runtime/report/report_data.h"
#include "runtime/report/report_form.h"
#include "runtime/report/report_items.h"

class TListReportForm : public TReportForm {
  Q_OBJECT

 public:
  ~TListReportForm() override;

  // The header's company and user names.
  void SetHeader(const QString& companyName, const QString& userName);

  TReportLabel* CompanyLabel = nullptr;
  TReportLabel* TitleLabel = nullptr;
  TReportLabel* UserLabel = nullptr;
  TReportBand* PageHeader = nullptr;
  TReportBand* Detail = nullptr;

 protected:
  static constexpr double kFont = 8;
  static constexpr double kLine = 13;  // one printed line

  // `headerHeight`: the page header's height (its rule 4 above the end).
  TListReportForm(const QString& name, const QString& title, double headerHeight, TReportDataSource* rows,
                  QWidget* parent);

  // A label of `band` in the listing's font; of fixed `width` with
  // `alignment` when `width` is positive, else as wide as its text.
  TReportLabel* Label(TReportBand* band, const char* name, const QString& caption, double left, double top,
                      double width = 0, Qt::Alignment alignment = Qt::AlignLeft);
  // A field of fixed width of `rows` (the field's name is the item's).
  TReportField* Field(TReportBand* band, TReportDataSource* rows, const char* field, double left, double top,
                      double width, Qt::Alignment alignment = Qt::AlignLeft);
  // The width between the margins.
  double Width() const;
  // Before a run: the header's date and time now, the title as the
  // report's.
  void StampRun();

 private:
  TReportLabel* dateValue_ = nullptr;
  TReportLabel* timeValue_ = nullptr;
};
