#pragma once
// The report of the list of orders received (Trcvdlist_qrfrm), on the
// report layer: per order its number, date, supplier and name and the
// line headings; per receipt its packing slip, date received and store;
// per line its description, unit cost, discount, quantities, cost ordered,
// codes and cost received; the order's sums and the report's. It renders
// what the selection gives (received_orders.h), one row at a time; the
// sums are the selection's. The list of orders received runs it for a
// selection, the supplier inquiry for one order.

#include <QString>
#include <functional>

#include "purchasing/common/received_orders.h"
#include "runtime/report/list_report_form.h"
#include "runtime/report/report_data.h"
#include "runtime/report/report_items.h"

// The rows of a selection. Fields: `order`, `slip`, `receipt` (order and
// slip: the receipt's group), `supplier`, `name`, `date`, `date_received`,
// `store`, `has_line`, `desc`, `price`, `discount`, `ordered`, `received`,
// `cost_ordered`, `cost_received`, `line`, `item` (blank on a receipt
// without lines), and the sums through the row, of its order (`o_` +
// `cost_ordered`, `cost_received`) and of the list (`t_` + the same).
// First starts the selection again.
class TReceivedOrderDataSource : public TReportDataSource {
 public:
  void SetSelection(TReceivedOrderSelection* selection) { selection_ = selection; }

  void First() override;
  void Next() override;
  bool Eof() const override;
  QVariant Value(const QString& field) const override;

 private:
  TReceivedOrderSelection* selection_ = nullptr;
  const TReceivedRow* row_ = nullptr;
};

class Trcvdlist_qrfrm : public TListReportForm {
  Q_OBJECT

 public:
  explicit Trcvdlist_qrfrm(QWidget* parent = nullptr);
  ~Trcvdlist_qrfrm() override;

  // Runs the selection of `options` on `db` as the report's rows, for
  // `action` (print, preview, export); the date and time of the header are
  // taken now, the range of order numbers shows the options'.
  void Run(Database& db, const TReceivedOrderOptions& options, const std::function<void(TReport&)>& action);
  // The same report for one order: its receipts of every date and store,
  // in their own currencies.
  void RunOneOrder(Database& db, const QString& orderNumber, const std::function<void(TReport&)>& action);

  TReportLabel* FromNumber = nullptr;  // the range's bounds as asked
  TReportLabel* ToNumber = nullptr;
  TReportBand* OrderHeader = nullptr;
  TReportBand* ReceiptHeader = nullptr;
  TReportBand* OrderFooter = nullptr;
  TReportBand* Summary = nullptr;

 private:
  TReportField* Field(TReportBand* band, const char* field, double left, double top, double width,
                      Qt::Alignment alignment = Qt::AlignLeft, const QString& mask = QString());

  TReceivedOrderDataSource rows_;
};
