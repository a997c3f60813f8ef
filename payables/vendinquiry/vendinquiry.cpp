// The supplier inquiry plug-in `vendinquiry`: a read-only, searchable list
// of the suppliers with the current supplier's pages, statement, purchase
// statistics and aging graph.

#include "payables/vendinquiry/vendinquiry_dm.h"
#include "payables/vendinquiry/vendinquiry_frm.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/regional.h"
#include "ui_vendinquiry_frm.h"

Tvendinquiry_dm* vendinquiry_dm = nullptr;
Tvendinquiry_frm* vendinquiry_frm = nullptr;

namespace {

// Read only, no handler of its own, tables opened directly; the quick link
// installs no handler afterwards.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("vendinquiry"),
                              .helpContext = 303,
                              .handler = TModuleHandler::None,
                              .navigation = false,
                              .openThroughOpenTable = false,
                              .reinstallHandlerAfterQuickLink = false,
                              .exitButton = QStringLiteral("Button1"),
                              .helpButton = QStringLiteral("Button2"),
                              .quickLinkButton = QStringLiteral("SpeedButton7")};

}  // namespace

Tvendinquiry_frm::Tvendinquiry_frm() : TInquiryForm(kConfig), ui(std::make_unique<Ui::vendinquiry_frm>()) {
  ui->setupUi(this);
}

Tvendinquiry_frm::~Tvendinquiry_frm() = default;

QList<TModuleData*> Tvendinquiry_frm::DataModules() { return {vendinquiry_dm}; }

void Tvendinquiry_frm::ModuleSetup() {
  // International wording in English.
  QString intl;
  ReadIntlFlag(intl);
  if (intl.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 && LinkSection.Language == 1) {
    ui->ProvLabel->setText(QStringLiteral("State"));
    ui->PostalLabel->setText(QStringLiteral("Zip code"));
    ui->DBGrid2->model()->setHeaderData(1, Qt::Horizontal, QStringLiteral("Reference"));
  }
  SetUpInquiry(*vendinquiry_dm, InquiryWidgetsOf(*ui, {.search = ui->Button4,
                                          .printGraph = ui->Button6,
                                          .mail = ui->SpeedButton6,
                                          .printScreen = ui->SpeedButton3,
                                          .help = ui->Button2}));
}

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(vendinquiry_dm)},
                          .forms = {Form(vendinquiry_frm)},
                          .handler = EntryHandlerOf(kConfig.handler)});
}
