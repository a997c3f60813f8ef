/*
 * Drives an inquiry window over its TInquiryData. SetUpInquiry binds the grids and the party and
 * statistics controls to the data's sources, fills the currency and year boxes, and connects each
 * widget's signal through GuardedSlot to one step. Every party move, whether the list scrolls or a
 * search replaces the list, goes through PartyMoved. PartyMoved asks the data for the party's
 * currency, calls the PartyShown hook and repaints the amounts. A page change tells the data which
 * page shows before acting on it. The graph page keeps the aging it shows in aging_, so a print
 * uses the same figures.
 */
#include "ledger/inquiry_form.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "ledger/aging_graph.h"
#include "runtime/books/archive_years.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/open_mailto.h"
#include "runtime/forms/print_form.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/regional.h"

TInquiryForm::~TInquiryForm() = default;

void TInquiryForm::SetUpInquiry(TInquiryData& data, const TInquiryWidgets& widgets) {
  data_ = &data;
  w_ = widgets;
  w_.list->SetDataSource(data.Parties);
  w_.statement->SetDataSource(data.Statement);
  for (QWidget* page : w_.partyPages) {
    for (TDBText* t : page->findChildren<TDBText*>()) t->SetDataSource(data.Parties);
    for (TDBCheckBox* c : page->findChildren<TDBCheckBox*>()) c->SetDataSource(data.Parties);
    for (TDBMemo* m : page->findChildren<TDBMemo*>()) m->SetDataSource(data.Parties);
  }
  for (TDBText* t : w_.statsPage->findChildren<TDBText*>()) t->SetDataSource(data.Stats);
  for (THollenbyDBGrid* g : {w_.list, w_.statement}) g->SetReadOnly(true);
  QStringList types;
  for (int line = 0; line <= 4; ++line) types << MessageLine(line);
  data.SetTypeNames(types);

  // Setup runs before the currency box is filled, because CurrencyNames lists the control record's
  // currencies that Setup reads.
  data.Setup();
  w_.currency->clear();
  w_.currency->addItems(data.CurrencyNames());
  w_.field->setCurrentIndex(0);
  w_.op->setCurrentIndex(0);
  // AfterScroll is hooked before the first PartyMoved, so every later move of the list rereads the
  // party. The first call passes false because Setup has just read the list and its party.
  data.Parties->Events().AfterScroll = [this] { PartyMoved(); };
  PartyMoved(false);

  // The archived years of the statistics, the last listed first.
  w_.year->clear();
  w_.year->addItem(QStringLiteral("Current"));
  w_.year->addItems(ReadArchiveYears(ModuleDatabaseFolder(LinkSection), data.Profile().statsYearsFile));
  w_.year->setCurrentIndex(0);
  // The caption follows the selected entry, here "Total : Current".
  w_.totals->setTitle(QStringLiteral("Total : ") + w_.year->currentText());

  // The source check box shows only while the statement page is current (PageChanged).
  w_.current->setVisible(false);
  connect(w_.search, &QAbstractButton::clicked, this, GuardedSlot([this] { SearchClick(); }));
  connect(w_.pages, &QTabWidget::currentChanged, this, GuardedSlot([this] { PageChanged(); }));
  connect(w_.current, &QCheckBox::toggled, this, GuardedSlot([this] { SourceClick(); }));
  connect(w_.year, &QComboBox::activated, this, GuardedSlot([this] { YearChanged(); }));
  connect(w_.printGraph, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintGraphClick(); }));
  connect(w_.mail, &QAbstractButton::clicked, this, GuardedSlot([this] { MailClick(); }));
  connect(w_.printScreen, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintFormImage(this); }));
  // Without a Detail button the statement reprints nothing, so no double-click is attached either.
  if (w_.detail) {
    connect(w_.detail, &QAbstractButton::clicked, this, GuardedSlot([this] { DetailClick(true); }));
    AttachDoubleClick();
  }
  // After the help page: back to the page's grid.
  connect(w_.help, &QAbstractButton::clicked, this, GuardedSlot([this] { FocusPageGrid(); }));
  w_.list->setFocus();
}

void TInquiryForm::SearchClick() {
  const TInquiryData::TSearchOutcome r =
      data_->Search(w_.field->currentIndex(), w_.op->currentIndex(), w_.value->text(), QDate::currentDate());
  // A failed search leaves an empty list. Either way the list is new, so PartyMoved(false) follows
  // without rereading the party.
  if (!r.Opened)
    MessageDlg(MessageLine(data_->Profile().lines.searchFailed), TMsgKind::Error, mbOK, this);
  else
    w_.pages->setCurrentIndex(data_->Profile().pages.list);
  PartyMoved(false);
  FocusPageGrid();
}

void TInquiryForm::PartyMoved(bool reread) {
  const int currency = data_->PartyChanged(reread);
  // A currency number outside the box's items clears the selection (-1) rather than showing a
  // wrong currency. For example, 5 with five items (0 to 4) gives -1.
  w_.currency->setCurrentIndex(currency >= 0 && currency < w_.currency->count() ? currency : -1);
  PartyShown();
  // The amounts shown again in the party's currency.
  data_->Parties->DataChanged(TDataChange::Record);
  data_->Stats->DataChanged(TDataChange::Record);
}

void TInquiryForm::PageChanged() {
  const int page = w_.pages->currentIndex();
  const TInquiryPages& pages = data_->Profile().pages;
  // ShowPage goes first, so the detail sets follow the party on the new page before its controls
  // are used.
  data_->ShowPage(page);
  w_.current->setVisible(page == pages.statement);
  if (page == pages.control) {
    // The copies box is reloaded from the party's field each time the control page comes up. A
    // text that is not a number gives 0.
    w_.copies->setValue(data_->CurrentText(data_->Profile().partyCopies).toInt());
  } else if (page == pages.list) {
    w_.list->setFocus();
  } else if (page == pages.statement) {
    // Each entry to the statement page applies the check box again, which refills the statement
    // from that source.
    data_->UseCurrentTransactions(w_.current->isChecked());
    w_.statement->setFocus();
  } else if (page == pages.graph) {
    ShowAgingGraph();
  }
  PageEntered(page);
}

void TInquiryForm::SourceClick() {
  data_->UseCurrentTransactions(w_.current->isChecked());
  w_.statement->setFocus();
}

void TInquiryForm::YearChanged() {
  // Entry 0 is "Current" and maps to an empty year, which selects the current statistics. Every
  // other entry is an archived year and is passed as its text.
  const QString year = w_.year->currentIndex() <= 0 ? QString() : w_.year->currentText();
  w_.totals->setTitle(QStringLiteral("Total : ") + w_.year->currentText());
  data_->SelectStatsYear(year);
}

void TInquiryForm::ShowAgingGraph() {
  const QStringList names = data_->AgingColumnNames();
  aging_ = data_->Aging(QDate::currentDate());
  for (size_t k = 0; k < 5; ++k) {
    // A missing name gives an empty label (QStringList::value), so fewer than five names leaves
    // the last labels blank.
    w_.agingNames[k]->setText(names.value(static_cast<int>(k)));
    w_.agingAmounts[k]->setText(FormatCurrency(aging_[k]));
  }
  w_.graph->Show(AgingScreenChart(names, aging_, LinkSection.Language));
}

void TInquiryForm::PrintGraphClick() {
  QStringList names;
  // The names come from the labels as ShowAgingGraph last set them, matching the amounts kept in
  // aging_.
  for (QLabel* l : w_.agingNames) names << l->text();
  const TAgingChartData chart =
      AgingPrintChart(names, aging_, LinkSection.Language, data_->CurrentText(data_->Profile().partyName));
  // The setup step runs only when "Display print dialog" is checked; otherwise the print gets no
  // setup (null).
  std::unique_ptr<TPrinterSetup> setup = w_.printDialog->isChecked() ? MakePrinterSetup(this) : nullptr;
  QString error;
  if (PrintAgingChart(chart, ChooseReportPrinter(QString(), LinkSection.PrinterIndex), setup.get(), &error) ==
      TPrintResult::Failed)
    MessageDlg(MessageLine(data_->Profile().lines.notPrinted) + QLatin1Char(' ') + error, TMsgKind::Information, mbOK,
               this);
}

void TInquiryForm::MailClick() {
  const TInquiryLines& lines = data_->Profile().lines;
  OpenMailtoOrSay(*this, data_->CurrentText(data_->Profile().partyEmail), lines.badAddress, lines.noMailProgram, this);
}

void TInquiryForm::AttachDoubleClick() {
  // The connection is kept so DetailClick can detach exactly this one.
  doubleClick_ = connect(w_.statement, &QAbstractItemView::doubleClicked, this, GuardedSlot([this] { DetailClick(false); }));
}

void TInquiryForm::DetailClick(bool button) {
  // The destructor re-enables Detail and reattaches the double-click even when ReprintRow throws.
  // w_.detail is never null here, since the double-click is attached only when the button exists.
  struct TRestore {
    TInquiryForm& f;
    ~TRestore() {
      f.w_.detail->setEnabled(true);
      f.AttachDoubleClick();
    }
  };
  // Detached first, so a double-click during the reprint cannot start a second one.
  disconnect(doubleClick_);
  w_.detail->setEnabled(false);
  {
    TRestore restore{*this};
    ReprintRow();
  }
  if (button) w_.statement->setFocus();
}

void TInquiryForm::FocusPageGrid() {
  const int page = w_.pages->currentIndex();
  // Other pages leave the focus where it is.
  if (page == data_->Profile().pages.list) w_.list->setFocus();
  if (page == data_->Profile().pages.statement) w_.statement->setFocus();
}
