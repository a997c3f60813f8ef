// The client inquiry plug-in `custinquiry`: a read-only, searchable list
// of the clients with the current client's pages, statement, sales
// statistics, aging graph and gas-cylinder balances.

#include "receivables/custinquiry/custinquiry_dm.h"
#include "receivables/custinquiry/custinquiry_frm.h"
#include "receivables/custinquiry/custinquiry_reprints.h"
#include "ledger/reprint_form.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"
#include "ui_custinquiry_frm.h"

// The form reaches its data only through this global and dereferences it unchecked, so it must be
// set before ModuleSetup, PartyShown, PageEntered or ReprintRow runs.
Tcustinquiry_dm* custinquiry_dm = nullptr;
Tcustinquiry_frm* custinquiry_frm = nullptr;

namespace {

// Read only, no handler of its own, no Enter navigation, tables opened
// directly; the quick link installs no handler afterwards.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("custinquiry"),
                              .helpContext = 204,
                              .handler = TModuleHandler::None,
                              .navigation = false,
                              .openThroughOpenTable = false,
                              .reinstallHandlerAfterQuickLink = false,
                              .exitButton = QStringLiteral("Exit_btn"),
                              .helpButton = QStringLiteral("Help_btn"),
                              .quickLinkButton = QStringLiteral("SpeedButton2")};

}  // namespace

// `setupUi` runs in the constructor so every widget that ModuleSetup later touches already exists.
Tcustinquiry_frm::Tcustinquiry_frm() : TInquiryForm(kConfig), ui(std::make_unique<Ui::custinquiry_frm>()) {
  ui->setupUi(this);
}

Tcustinquiry_frm::~Tcustinquiry_frm() = default;

// The only data module this form uses.
QList<TModuleData*> Tcustinquiry_frm::DataModules() { return {custinquiry_dm}; }

void Tcustinquiry_frm::ModuleSetup() {
  Tcustinquiry_dm& dm = *custinquiry_dm;
  // International wording.
  QString intl;
  ReadIntlFlag(intl);
  // The flag is compared without regard to case, so "Y" counts too. With it, language 2 gets
  // French captions and a French title, and any other language gets the English captions of the
  // state, zip, NSF and tax widgets.
  if (intl.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0) {
    if (LinkSection.Language == 2) {
      ui->TaxBox1->setText(QStringLiteral("Charger taxe 1"));
      ui->TaxBox2->setText(QStringLiteral("Charger taxe 2"));
      ui->AdrLabel1->setText(QStringLiteral("Adresse ligne 1"));
      ui->AdrLabel2->setText(QStringLiteral("Adresse ligne 2"));
      setWindowTitle(QStringLiteral("Affichage des clients"));
    } else {
      ui->ProvLabel->setText(QStringLiteral("State"));
      ui->PostalLabel->setText(QStringLiteral("Zip code"));
      ui->NsfLabel->setText(QStringLiteral("Date last NSF check"));
      ui->TaxBox1->setText(QStringLiteral("Charge tax 1"));
      ui->TaxBox2->setText(QStringLiteral("Charge tax 2"));
    }
  }
  // The cylinder grid is bound to its own source and never edits.
  ui->DBGrid3->SetDataSource(dm.Cylinders);
  ui->DBGrid3->SetReadOnly(true);
  // Hands the shared inquiry code the buttons it drives: search, print graph, mail, print screen,
  // help and detail.
  SetUpInquiry(dm, InquiryWidgetsOf(*ui, {.search = ui->Button2,
                                          .printGraph = ui->Button4,
                                          .mail = ui->SpeedButton3,
                                          .printScreen = ui->SpeedButton1,
                                          .help = ui->Help_btn,
                                          .detail = ui->Button3}));
  // The statistics rows are labelled with the periods' names.
  const QStringList periods = dm.PeriodNames();
  QLabel* labels[] = {ui->PeriodLabel1, ui->PeriodLabel2, ui->PeriodLabel3, ui->PeriodLabel4,
                      ui->PeriodLabel5, ui->PeriodLabel6, ui->PeriodLabel7, ui->PeriodLabel8,
                      ui->PeriodLabel9, ui->PeriodLabel10, ui->PeriodLabel11, ui->PeriodLabel12};
  // Bounded by both the 12 labels and the list size, so a shorter list leaves the remaining labels
  // as designed.
  for (int k = 0; k < 12 && k < periods.size(); ++k) labels[k]->setText(periods[k]);
  // The costs are in the home currency.
  for (QLabel* l : {ui->CostLabel, ui->CostTotalLabel}) l->setText(CurrencySymbols[0] + QLatin1Char(' ') + l->text());
}

// Refreshed for every client shown; empty when there is no client or its price list matches none.
void Tcustinquiry_frm::PartyShown() { ui->Edit1->setText(custinquiry_dm->PriceListName()); }

// The cylinder balances are built only when their page (index 7 in TCustinquiryPage) is entered,
// not each time the client changes.
void Tcustinquiry_frm::PageEntered(int page) {
  if (page == static_cast<int>(TCustinquiryPage::Cylinders)) custinquiry_dm->FillCylinders();
}

void Tcustinquiry_frm::ReprintRow() {
  Tcustinquiry_dm& dm = *custinquiry_dm;
  Table& source = *dm.Statement->DataSet();
  // A closed statement table means there is no row to reprint, so nothing happens.
  if (!source.Active()) return;
  const TReprintProfile& profile = ClientReprintProfile();
  const TReprintRow row = ReprintRowOf(profile, source, !dm.CurrentTransactions());
  ReprintStatementRow(*this, *dm.Db(), profile, row,
                      [this, &dm](const QString& document, TReprintLinks& links, const TReprintRow& r) {
                        // An archived invoice picks the archived report form and the archived
                        // header and line tables.
                        const bool archived = document == kReprintArchivedInvoice;
                        const TInvoiceClient client{dm.CurrentText(dm.Profile().partyCode),
                                                    dm.CurrentText(dm.Profile().partyName)};
                        PreviewReprint(links.Profile().moduleCode, InvoiceReportForm(archived),
                                       [&](TReport& report) { return BuildInvoiceReport(report, links, r, archived, client); },
                                       this);
                        // The links are closed before PartyMoved, so the client is shown again
                        // from the inquiry's own tables.
                        links.CloseAll();
                        PartyMoved();
                      });
}

// The handler comes from `kConfig`, which asks for none.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(custinquiry_dm)},
                          .forms = {Form(custinquiry_frm)},
                          .handler = EntryHandlerOf(kConfig.handler)});
}
