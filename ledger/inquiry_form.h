#pragma once
// The window of a ledger's party inquiry over its data (TInquiryData): the
// steps both inquiries take alike, on the widgets a form hands over once
// its `.ui` is set up (TInquiryWidgets) and at the page positions and
// message lines of the profile: the search button, the party change, the
// page change, the statement's source, the statistics year, the graph page
// and its print, "E-Mail to", print screen and help back to the page's
// grid. A ledger's form adds what only its parties have through the hooks.

#include <QPointer>
#include <array>

#include "ledger/inquiry_data.h"
#include "runtime/forms/main_form.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TAgingGraph;
class THollenbyDBGrid;

struct TInquiryWidgets {
  // The search bar: field, operator, value and the search button.
  QComboBox* field = nullptr;
  QComboBox* op = nullptr;
  QLineEdit* value = nullptr;
  QAbstractButton* search = nullptr;
  QTabWidget* pages = nullptr;
  THollenbyDBGrid* list = nullptr;
  THollenbyDBGrid* statement = nullptr;
  // The pages whose data-aware controls show the current party, and the
  // one whose texts show its statistics.
  QList<QWidget*> partyPages;
  QWidget* statsPage = nullptr;
  QComboBox* currency = nullptr;
  QSpinBox* copies = nullptr;  // the control page's number of copies
  QCheckBox* current = nullptr;  // "View current transactions"
  QComboBox* year = nullptr;     // "Which year"
  QGroupBox* totals = nullptr;   // captioned "Total : " and the year
  std::array<QLabel*, 5> agingNames{};
  std::array<QLabel*, 5> agingAmounts{};
  TAgingGraph* graph = nullptr;
  QAbstractButton* printGraph = nullptr;
  QCheckBox* printDialog = nullptr;  // "Display print dialog"
  QAbstractButton* mail = nullptr;
  QAbstractButton* printScreen = nullptr;
  QAbstractButton* help = nullptr;
  // "Detail" under the statement: the reprint of its row (none: the
  // statement reprints nothing).
  QAbstractButton* detail = nullptr;
};

// The buttons each inquiry window names its own way.
struct TInquiryButtons {
  QAbstractButton* search;
  QAbstractButton* printGraph;
  QAbstractButton* mail;
  QAbstractButton* printScreen;
  QAbstractButton* help;
  QAbstractButton* detail = nullptr;
};

// The widgets of an inquiry window's `.ui`: those both windows name alike,
// and its buttons.
template <class Ui>
TInquiryWidgets InquiryWidgetsOf(Ui& ui, const TInquiryButtons& buttons) {
  TInquiryWidgets w;
  w.search = buttons.search;
  w.printGraph = buttons.printGraph;
  w.mail = buttons.mail;
  w.printScreen = buttons.printScreen;
  w.help = buttons.help;
  w.detail = buttons.detail;
  w.field = ui.ComboBox1;
  w.op = ui.ComboBox2;
  w.value = ui.HollenbyMaskEdit1;
  w.pages = ui.PageControl1;
  w.list = ui.DBGrid1;
  w.statement = ui.DBGrid2;
  w.partyPages = {ui.TabSheet2, ui.TabSheet3, ui.TabSheet4};
  w.statsPage = ui.TabSheet6;
  w.currency = ui.ComboBox3;
  w.copies = ui.SpinEdit1;
  w.current = ui.CheckBox1;
  w.year = ui.ComboBox4;
  w.totals = ui.GroupBox1;
  w.agingNames = {ui.AgingName1, ui.AgingName2, ui.AgingName3, ui.AgingName4, ui.AgingName5};
  w.agingAmounts = {ui.AgingAmount1, ui.AgingAmount2, ui.AgingAmount3, ui.AgingAmount4, ui.AgingAmount5};
  w.graph = ui.VtChart1;
  w.printDialog = ui.CheckBox2;
  return w;
}

class TInquiryForm : public TModuleMainForm {
  Q_OBJECT
 public:
  using TModuleMainForm::TModuleMainForm;
  ~TInquiryForm() override;

  // "Refresh": the search of the bar.
  void SearchClick();
  // The list moved to another party. `reread` false: the list is new, its
  // party and statistics just read.
  void PartyMoved(bool reread = true);
  // The page shown changed.
  void PageChanged();
  // "View current transactions": the statement's source.
  void SourceClick();
  // "Which year": the statistics shown.
  void YearChanged();
  // The "Graph" page: the current party's aging.
  void ShowAgingGraph();
  // "Print": the graph on the printer (after the set-up step when "Display
  // print dialog" is checked); a failure says why.
  void PrintGraphClick();
  // "E-Mail to": a message to the current party.
  void MailClick();
  // A double-click on the statement, or "Detail" (`button`): the document
  // behind the row previewed (ReprintRow). Meanwhile the double-click is
  // detached and "Detail" disabled; both come back on every path, and
  // after "Detail" the statement has the focus.
  void DetailClick(bool button);

 protected:
  // Sets up what every inquiry shows once the tables are open, in the
  // order of its activation: the sources bound, the type names, the list,
  // the currencies, the current party's boxes (PartyShown), the archived
  // years; and connects the steps. Called from ModuleSetup.
  void SetUpInquiry(TInquiryData& data, const TInquiryWidgets& widgets);
  // What a ledger's form shows besides for the current party, and does on
  // entering page `page`.
  virtual void PartyShown() {}
  virtual void PageEntered(int page) { (void)page; }
  // The reprint of the statement's current row (ledger/reprint_form.h).
  virtual void ReprintRow() {}
  TInquiryData& Data() const { return *data_; }

 private:
  // The grid of the page shown takes the focus (list or statement).
  void FocusPageGrid();
  void AttachDoubleClick();
  QPointer<TInquiryData> data_;
  QMetaObject::Connection doubleClick_;
  TInquiryWidgets w_;
  TAgingAmounts aging_{};  // of the graph shown
};
