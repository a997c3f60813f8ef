#pragma once
// The two reports of the list of clients: the detailed list
// (Tcustlist_qrfrm: address, taxes, dates and terms) and the summary
// (Tcustlist_qrfrm_2: one line per client). Each reads `cli` through a
// cursor of its own (SelectClients) and keeps the rows of the territory
// pattern; both have the same title and page header.

#include <QString>
#include <functional>
#include <initializer_list>

#include "receivables/custlist/custlist_dm.h"
#include "runtime/report/report_data.h"
#include "runtime/report/list_report_form.h"
#include "runtime/report/report_items.h"

class Database;

class TClientListReport : public TListReportForm {
  Q_OBJECT

 public:
  ~TClientListReport() override;

  // Opens the report's cursor on `db` for `selection` in `order` (the
  // summary: always in client-code order), runs `action` on the report
  // (print, preview, export) and closes the cursor, also when `action`
  // throws. The date and time of the header are taken now.
  void Run(Database& db, const TClientListSelection& selection, TClientListOrder order,
           const std::function<void(TReport&)>& action);

 protected:
  // `followsOrder`: the report reads the clients in the order chosen
  // (the detailed list) rather than always by code (the summary).
  TClientListReport(const QString& name, bool followsOrder, QWidget* parent);

  // Column headings of the page header and fields of the detail band.
  struct THeading {
    const char* name;
    const char* caption;  // UTF-8
    double left, top;
    double width = 0;  // 0: as wide as its text
    Qt::Alignment alignment = Qt::AlignLeft;
  };
  struct TColumn {
    const char* field;
    double left, top, width;
    Qt::Alignment alignment = Qt::AlignLeft;
    QString mask;
  };
  void AddHeadings(std::initializer_list<THeading> headings);
  void AddFields(std::initializer_list<TColumn> columns);
  TReportLabel* Heading(const char* name, const QString& caption, double left, double top,
                        double width = 0, Qt::Alignment alignment = Qt::AlignLeft);
  TReportField* Field(const char* field, double left, double top, double width,
                      Qt::Alignment alignment = Qt::AlignLeft, const QString& mask = QString());
  TReportLabel* DetailLabel(const char* name, const QString& caption, double left, double top);

 private:
  bool followsOrder_;
  TFilteredDataSource rows_;
};

// The detailed list.
class Tcustlist_qrfrm : public TClientListReport {
  Q_OBJECT

 public:
  explicit Tcustlist_qrfrm(QWidget* parent = nullptr);

  // The international wording (the Intl setting "y" or "Y"): the
  // "Provincial" and "Federal" headings are emptied and the two "Tax"
  // headings read "Tax 2" (above the provincial column) and "Tax 1", or
  // "Taxe 2" and "Taxe 1" in French (language 2).
  void UseInternationalWording(int language);

  TReportLabel* TaxProHead = nullptr;
  TReportLabel* TaxFedHead = nullptr;
  TReportLabel* ProvincialHead = nullptr;
  TReportLabel* FederalHead = nullptr;
};

// The summary.
class Tcustlist_qrfrm_2 : public TClientListReport {
  Q_OBJECT

 public:
  explicit Tcustlist_qrfrm_2(QWidget* parent = nullptr);
};
