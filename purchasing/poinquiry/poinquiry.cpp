// The purchase order inquiry plug-in `poinquiry`: a read-only, searchable
// list of the purchase orders, the highest number first, with the current
// order's supplier, shipping, comments, totals and lines.

#include <QAbstractButton>

#include "purchasing/poinquiry/poinquiry_dm.h"
#include "purchasing/poinquiry/poinquiry_frm.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/open_mailto.h"
#include "runtime/forms/print_form.h"
#include "runtime/link/plugin_entry.h"
#include "ui_poinquiry_frm.h"

Tpoinquiry_dm* poinquiry_dm = nullptr;
Tpoinquiry_frm* poinquiry_frm = nullptr;

namespace {

// Read only: the list is never edited, so the Enter-key navigation never acts.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("poinquiry"),
                              .helpContext = 603,
                              .navigation = false,
                              .openThroughOpenTable = false};

// Message lines of languages/poinquiry.lang.
enum TLine { kInvalidDate = 0, kInvalidStatement = 1, kAddressNotPlain = 2, kNoMailProgram = 3 };

}  // namespace

Tpoinquiry_frm::Tpoinquiry_frm() : TModuleMainForm(kConfig), ui(std::make_unique<Ui::poinquiry_frm>()) {
  ui->setupUi(this);
}

Tpoinquiry_frm::~Tpoinquiry_frm() = default;

QList<TModuleData*> Tpoinquiry_frm::DataModules() { return {poinquiry_dm}; }

void Tpoinquiry_frm::ModuleSetup() {
  // The list ordered and on its first order before the grids read it: each
  // window and the first order's lines read once.
  poinquiry_dm->Setup();
  ui->DBGrid1->SetDataSource(poinquiry_dm->Orders);
  ui->DBGrid2->SetDataSource(poinquiry_dm->Lines);
  for (TDBText* t : ui->TabSheet2->findChildren<TDBText*>()) t->SetDataSource(poinquiry_dm->Orders);
  ui->DBMemo1->SetDataSource(poinquiry_dm->Orders);
  ui->ComboBox2->setCurrentIndex(0);  // "="
  ui->ComboBox1->setCurrentIndex(1);  // "Order number"
  connect(ui->Button1, &QAbstractButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->PageControl1, &QTabWidget::currentChanged, this, GuardedSlot([this] { PageControl1Change(); }));
  connect(ui->EMail_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { EMailClick(); }));
  connect(ui->Print_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintClick(); }));
  // After the help page: back to the page's grid.
  connect(ui->Help_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { FocusPageGrid(); }));
  ui->DBGrid1->setFocus();
}

void Tpoinquiry_frm::Button1Click() {
  const Tpoinquiry_dm::TSearchOutcome r =
      poinquiry_dm->Search(ui->ComboBox1->currentIndex(), ui->ComboBox2->currentIndex(), ui->HollenbyMaskEdit1->text());
  if (r.InvalidDate) MessageDlg(MessageLine(kInvalidDate), TMsgKind::Error, mbOK, this);
  if (!r.Opened)
    MessageDlg(MessageLine(kInvalidStatement), TMsgKind::Error, mbOK, this);
  else
    ui->PageControl1->setCurrentIndex(static_cast<int>(TPoinquiryPage::Orders));
  FocusPageGrid();
}

void Tpoinquiry_frm::PageControl1Change() {
  const auto page = static_cast<TPoinquiryPage>(ui->PageControl1->currentIndex());
  poinquiry_dm->ShowPage(page);
  if (page == TPoinquiryPage::Orders) ui->DBGrid1->setFocus();
}

void Tpoinquiry_frm::EMailClick() {
  OpenMailtoOrSay(*this, poinquiry_dm->CurrentSupplier().Email, kAddressNotPlain, kNoMailProgram, this);
}

void Tpoinquiry_frm::PrintClick() { PrintFormImage(this); }

void Tpoinquiry_frm::FocusPageGrid() {
  const auto page = static_cast<TPoinquiryPage>(ui->PageControl1->currentIndex());
  if (page == TPoinquiryPage::Orders) ui->DBGrid1->setFocus();
  if (page == TPoinquiryPage::Detail) ui->DBGrid2->setFocus();
}

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(poinquiry_dm)},
                          .forms = {Form(poinquiry_frm)},
                          .handler = EntryHandlerOf(kConfig.handler)});
}
