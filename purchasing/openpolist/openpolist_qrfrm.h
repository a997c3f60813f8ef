#pragma once
// The three reports of the list of orders to receive: by product
// (Topenpolist_qrfrm), by supplier (Topenpolist_qrfrm2) and by purchase
// order (Topenpolist_qrfrm3). They only render what the selection gives
// (openpolist_dm.h), read one line at a time through a TReportDataSource;
// the group and grand sums are the selection's.

#include <QString>
#include <array>
#include <functional>

#include "purchasing/openpolist/openpolist_dm.h"
#include "runtime/report/list_report_form.h"
#include "runtime/report/report_data.h"
#include "runtime/report/report_items.h"

// The lines of a selection. Fields: `group`, `order`, `supplier`, `name`,
// `date`, `order_date` (the date even on a line printed as text), `store`, `line`, `item`, `desc`, `anticipated`, `ordered`,
// `received`, `to_receive`, `price`, `total`, `total_received` (the
// figures blank on a line printed as text), and the sums through the line,
// of its group (`g_` + `received`, `ordered`, `total`, `total_received`,
// `to_receive`) and of the list (`t_` + the same); a sum without a value
// is blank. First starts the selection again.
class TOpenOrderDataSource : public TReportDataSource {
 public:
  void SetSelection(TOpenOrderSelection* selection) { selection_ = selection; }

  void First() override;
  void Next() override;
  bool Eof() const override;
  QVariant Value(const QString& field) const override;

 private:
  TOpenOrderSelection* selection_ = nullptr;
  const TOpenOrderLine* line_ = nullptr;
};

class TOpenOrderReport : public TListReportForm {
  Q_OBJECT

 public:
  ~TOpenOrderReport() override;

  TOpenOrderArrangement Arrangement() const { return arrangement_; }

  // Runs the selection of `options` (in the report's arrangement) on `db`
  // as the report's rows, for `action` (print, preview, export); the date
  // and time of the header are taken now.
  void Run(Database& db, TOpenOrderOptions options, const std::function<void(TReport&)>& action);

  TReportLabel* ListingLabel = nullptr;
  TReportBand* GroupHeader = nullptr;
  TReportBand* GroupFooter = nullptr;
  TReportBand* Summary = nullptr;

 protected:
  // The columns of the five sums, by TOpenOrderSum.
  using TSumColumns = std::array<double, kSumCount>;

  TOpenOrderReport(const QString& name, TOpenOrderArrangement arrangement, const QString& listing, QWidget* parent);

  TReportField* Field(TReportBand* band, const char* field, double left, double width,
                      Qt::Alignment alignment = Qt::AlignLeft, const QString& mask = QString());
  void Heading(const char* name, const QString& caption, double left, double width,
               Qt::Alignment alignment = Qt::AlignLeft);
  // The group band on `group`, its footer labelled `footerLabel` at
  // `labelLeft`, and the summary labelled `totalLabel`, with the sums in
  // `columns`.
  void Groups(const char* footerLabel, const QString& footerCaption, const char* totalLabel, const QString& totalCaption,
              double labelLeft, const TSumColumns& columns);
  // A footer whose sums are not all evaluated is not printed.
  void SkipFooterWithoutSums();

  // Where the columns that every arrangement ends with stand: the
  // quantities, the cost, the amounts, the anticipated date and the store.
  struct TCostColumnsAt {
    double Ordered, Received, ToReceive, Price, Total, TotalReceived, Anticipated, Store;
  };
  // Those columns' headings and detail fields.
  void CostColumns(const TCostColumnsAt& at);

  static const QString kMoney, kPrice, kQuantity;
  static constexpr double kHeadingTop = 66;
  static constexpr double kAmountWidth = 80, kQuantityWidth = 55, kPriceWidth = 70;

 private:
  void SumFields(TReportBand* band, const char* prefix, const TSumColumns& columns, bool bold);

  TOpenOrderArrangement arrangement_;
  TOpenOrderDataSource rows_;
};

// By product.
class Topenpolist_qrfrm : public TOpenOrderReport {
  Q_OBJECT
 public:
  explicit Topenpolist_qrfrm(QWidget* parent = nullptr);
};

// By supplier.
class Topenpolist_qrfrm2 : public TOpenOrderReport {
  Q_OBJECT
 public:
  explicit Topenpolist_qrfrm2(QWidget* parent = nullptr);
};

// By purchase order.
class Topenpolist_qrfrm3 : public TOpenOrderReport {
  Q_OBJECT
 public:
  explicit Topenpolist_qrfrm3(QWidget* parent = nullptr);
};
