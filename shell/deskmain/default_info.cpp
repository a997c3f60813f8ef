#include "shell/deskmain/default_info.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "runtime/db/company_schema.h"
#include "runtime/db/db_settings.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/hollenby_mask_edit.h"
#include "runtime/lang/intl_strings.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/wizard_close.h"

namespace {

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QPushButton* Button(QWidget* page, QHBoxLayout* row, const char* name, const char* caption) {
  auto* b = Named(new QPushButton(QString::fromUtf8(caption), page), name);
  b->setAutoDefault(false);
  row->addWidget(b);
  return b;
}

}  // namespace

TfrmDefaultInfo::TfrmDefaultInfo(QString companyFolder, int language, QWidget* parent)
    : QDialog(parent), folder_(std::move(companyFolder)), language_(language) {
  setObjectName(QStringLiteral("frmDefaultInfo"));
  setWindowTitle(QStringLiteral("Setting up your company"));
  auto* outer = new QVBoxLayout(this);
  pcMain_ = Named(new QStackedWidget(this), "pcMain");
  outer->addWidget(pcMain_);
  captions_ = Named(new TIntlStrings(this), "memCaptions");
  captions_->SetStrings({QStringLiteral("Enter your sales tax  and VAT rates"), QStringLiteral("Enter your GST/PST rates"),
                         QStringLiteral("VAT/Tax 1 rate"), QStringLiteral("VAT/Tax 2 rate"), QStringLiteral("GST rate"),
                         QStringLiteral("PST rate"), QStringLiteral("HST rate"),
                         QStringLiteral("Enter your GST/QST rates"), QStringLiteral("QST rate"),
                         QStringLiteral("Enter your GST/PST/HST rates")});
  messages_ = Named(new TIntlStrings(this), "memMessages");
  messages_->SetStrings({QStringLiteral("%1: type the rate as a number, for example 5 or 9.975."),
                         QStringLiteral("Leave the company set-up for now? It will come back the next time you start "
                                        "the program.")});

  auto addPage = [&](const char* name) {
    auto* page = Named(new QWidget(pcMain_), name);
    pcMain_->addWidget(page);
    return page;
  };
  auto buttons = [&](QWidget* page, QVBoxLayout* layout, bool back, const char* nextName, const char* backName) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    if (back) connect(Button(page, row, backName, "<< &Back"), &QPushButton::clicked, this, &TfrmDefaultInfo::BackPage);
    if (nextName)
      connect(Button(page, row, nextName, "&Next >>"), &QPushButton::clicked, this, &TfrmDefaultInfo::NextPage);
    layout->addLayout(row);
  };

  QWidget* p1 = addPage("tsInOrNotInCanada");
  auto* l1 = new QVBoxLayout(p1);
  auto* intro = Named(new QPlainTextEdit(p1), "memIntro");
  intro->setReadOnly(true);
  intro->setPlainText(QStringLiteral("Tell us where your business is, so that the sales taxes, the date format and "
                                     "the currency fit."));
  l1->addWidget(intro);
  auto* group = Named(new QGroupBox(QStringLiteral("I am"), p1), "rgpInCanada");
  auto* gl = new QVBoxLayout(group);
  inCanada_ = Named(new QRadioButton(QStringLiteral("&In Canada"), group), "rbInCanada");
  outside_ = Named(new QRadioButton(QStringLiteral("&Outside of Canada"), group), "rbOutside");
  gl->addWidget(inCanada_);
  gl->addWidget(outside_);
  l1->addWidget(group);
  buttons(p1, l1, false, "btnNext1", nullptr);

  QWidget* p2 = addPage("tsWhichProv");
  auto* l2 = new QVBoxLayout(p2);
  provinces_ = Named(new QComboBox(p2), "cbxProvinces");
  provinces_->addItems(TSetupWizardModel::Provinces());
  provinces_->setCurrentIndex(-1);
  l2->addWidget(provinces_);
  l2->addStretch();
  buttons(p2, l2, true, "btnNext2", "btnBack2");

  QWidget* p3 = addPage("tsTaxInfo");
  auto* l3 = new QVBoxLayout(p3);
  grpTax_ = Named(new QGroupBox(p3), "grpTax");
  auto* tf = new QFormLayout(grpTax_);
  lblGst_ = Named(new QLabel(grpTax_), "lblGST");
  lblPst_ = Named(new QLabel(grpTax_), "lblPST");
  lblHst_ = Named(new QLabel(grpTax_), "lblHST");
  edtGst_ = Named(new THollenbyMaskEdit(grpTax_), "edtGST");
  edtPst_ = Named(new THollenbyMaskEdit(grpTax_), "edtPST");
  edtHst_ = Named(new THollenbyMaskEdit(grpTax_), "edtHST");
  tf->addRow(lblGst_, edtGst_);
  tf->addRow(lblPst_, edtPst_);
  tf->addRow(lblHst_, edtHst_);
  l3->addWidget(grpTax_);
  dateFormat_ = Named(new QComboBox(p3), "cbxDateFormat");
  dateFormat_->addItems(TSetupWizardModel::DateFormats());
  dateFormat_->setCurrentIndex(-1);
  l3->addWidget(dateFormat_);
  buttons(p3, l3, true, "btnNext3", "btnBack3");

  QWidget* p4 = addPage("tsCurrencyInfo");
  auto* l4 = new QVBoxLayout(p4);
  auto* cf = new QFormLayout;
  symbol_ = Named(new THollenbyMaskEdit(p4), "edtSymbol");
  alignment_ = Named(new QComboBox(p4), "cbxAlignment");
  alignment_->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
  alignment_->setCurrentIndex(-1);
  currDescription_ = Named(new THollenbyMaskEdit(p4), "edtCurrDescription");
  fractDescription_ = Named(new THollenbyMaskEdit(p4), "edtFractDescription");
  cf->addRow(Named(new QLabel(QStringLiteral("Currency symbol"), p4), "lblSymbol"), symbol_);
  cf->addRow(Named(new QLabel(QStringLiteral("Symbol position"), p4), "lblAlignment"), alignment_);
  cf->addRow(Named(new QLabel(QStringLiteral("Currency name"), p4), "lblCurrDescription"), currDescription_);
  cf->addRow(Named(new QLabel(QStringLiteral("Name of a hundredth"), p4), "lblFractDescription"), fractDescription_);
  l4->addLayout(cf);
  buttons(p4, l4, true, "btnNext4", "btnBack4");

  QWidget* p5 = addPage("tsEnd");
  auto* l5 = new QVBoxLayout(p5);
  auto* memo = Named(new QPlainTextEdit(p5), "Memo1");
  memo->setReadOnly(true);
  memo->setPlainText(QStringLiteral("Your company is set up. Close this window to start working."));
  l5->addWidget(memo);
  auto* row = new QHBoxLayout;
  row->addStretch();
  connect(Button(p5, row, "btnBack5", "<< &Back"), &QPushButton::clicked, this, &TfrmDefaultInfo::BackPage);
  connect(Button(p5, row, "btnClose", "&Close"), &QPushButton::clicked, this, &TfrmDefaultInfo::CloseWizard);
  l5->addLayout(row);
}

TfrmDefaultInfo::~TfrmDefaultInfo() = default;

void TfrmDefaultInfo::showEvent(QShowEvent* event) {
  EnsureModel();
  QDialog::showEvent(event);
}

void TfrmDefaultInfo::EnsureModel() {
  // Made once the form is translated, so the tax captions are the session's.
  if (!model_) {
    model_ = std::make_unique<TSetupWizardModel>(captions_->Strings(), language_);
    FromModel();
  }
}

void TfrmDefaultInfo::ToModel() {
  TSetupWizardModel& m = *model_;
  if (inCanada_->isChecked()) m.InCanada = true;
  else if (outside_->isChecked()) m.InCanada = false;
  if (provinces_->currentIndex() >= 0) m.ProvinceIndex = provinces_->currentIndex();
  m.Gst = edtGst_->text();
  m.Pst = edtPst_->text();
  m.Hst = edtHst_->text();
  if (dateFormat_->currentIndex() >= 0) m.DateFormatIndex = dateFormat_->currentIndex();
  m.Symbol = symbol_->text();
  if (alignment_->currentIndex() >= 0) m.AlignmentIndex = alignment_->currentIndex();
  m.CurrencyName = currDescription_->text();
  m.FractionName = fractDescription_->text();
}

void TfrmDefaultInfo::FromModel() {
  const TSetupWizardModel& m = *model_;
  if (m.InCanada) (*m.InCanada ? inCanada_ : outside_)->setChecked(true);
  provinces_->setCurrentIndex(m.ProvinceIndex.value_or(-1));
  grpTax_->setTitle(m.TaxGroupCaption());
  lblGst_->setText(m.GstLabel());
  lblPst_->setText(m.PstLabel());
  lblHst_->setText(m.HstLabel());
  lblHst_->setVisible(m.HstVisible());
  edtHst_->setVisible(m.HstVisible());
  edtGst_->setText(m.Gst);
  edtPst_->setText(m.Pst);
  edtHst_->setText(m.Hst);
  dateFormat_->setCurrentIndex(m.DateFormatIndex.value_or(-1));
  symbol_->setText(m.Symbol);
  alignment_->setCurrentIndex(m.AlignmentIndex.value_or(-1));
  currDescription_->setText(m.CurrencyName);
  fractDescription_->setText(m.FractionName);
  pcMain_->setCurrentIndex(m.CurrentPage());
}

void TfrmDefaultInfo::NextPage() {
  EnsureModel();
  ToModel();
  if (!model_->Next() && !model_->BadRate().isEmpty()) ShowBadRate();
  FromModel();
}

void TfrmDefaultInfo::BackPage() {
  EnsureModel();
  ToModel();
  model_->Back();
  FromModel();
}

bool TfrmDefaultInfo::CloseWizard() {
  EnsureModel();
  ToModel();
  const std::optional<TSetupWizardModel::TResult> result = model_->Result();
  if (!result) {
    ShowBadRate();
    return false;
  }
  try {
    const std::unique_ptr<Database> company = OpenCompany(DbConfigFromSettings(), folder_);
    WriteSetupResult(*company, TSettingsStore::Machine(), *result);
  } catch (const Exception& e) {
    MessageDlg(e.Message(), TMsgKind::Error, mbOK, this);
    return false;
  }
  finished_ = true;
  accept();
  return true;
}

void TfrmDefaultInfo::ShowBadRate() {
  MessageDlg(messages_->Strings().value(0).arg(model_->BadRateLabel()), TMsgKind::Error, mbOK, this);
}

void TfrmDefaultInfo::reject() {
  if (finished_) return;
  if (MessageDlg(messages_->Strings().value(1), TMsgKind::Confirmation, mbYes | mbNo, this) == mbYes)
    QDialog::reject();
}
