#include "shell/deskmain/desk_dialogs.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "runtime/forms/main_form_support.h"
#include "runtime/lang/version.h"
#include "shell/core/desk_choices.h"

namespace {

std::function<bool(const QUrl&)>& UrlOpener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

bool IsLeftClick(QEvent* event) {
  return event->type() == QEvent::MouseButtonRelease &&
         static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// The texts of the contact dialog; the language table replaces them.
const char* const kSupportText = "If you require assistance the support team can be reached at:";
const char* const kServicesText =
    "In addition to technical support, we offer a complete range of services designed to ensure that you are up "
    "and running as fast as possible and that you are using your software confidently and efficiently.  If you "
    "would like to know more about these services, please contact us at:";
const char* const kProductsText =
    "Hollenby offers a wide range of products to assist you in the management of your business.  To know more "
    "about these products please contact us at:";

const char* const kMailLabels[] = {"lblSupportMail", "lblServicesMail", "lblProductsMail"};
const char* const kAddressLabels[] = {"lblSupportWeb", "lblSupportMail", "lblServicesMail", "lblProductsMail",
                                      "lblProductsWeb"};

}  // namespace

QDialogButtonBox* AddOkCancelButtons(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

void SetUrlOpener(std::function<bool(const QUrl&)> opener) { UrlOpener() = std::move(opener); }

bool OpenDesktopUrl(const QUrl& url) {
  if (!url.isValid() || url.isEmpty()) return false;
  if (UrlOpener()) return UrlOpener()(url);
  return QDesktopServices::openUrl(url);
}

TCompPasswd_Frm::TCompPasswd_Frm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CompPasswd_Frm"));
  setWindowTitle(QStringLiteral("Password"));
  auto* layout = new QFormLayout(this);
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("Password"));
  password_->setEchoMode(QLineEdit::Password);
  layout->addRow(AddLabel(this, "Label1", QStringLiteral("Enter password:")), password_);
  layout->addRow(AddOkCancelButtons(this));
}

TCompPasswd_Frm::~TCompPasswd_Frm() = default;

QString TCompPasswd_Frm::Password() const { return password_->text(); }

void TCompPasswd_Frm::showEvent(QShowEvent* event) {
  password_->clear();
  password_->setFocus();
  QDialog::showEvent(event);
}

TShortcutDlg::TShortcutDlg(const QStringList& optionNames, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ShortcutDlg"));
  setWindowTitle(QStringLiteral("Create Shortcut"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(AddLabel(this, "Label1", QStringLiteral("Choose the option for the Shortcut")));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("OptionNames"));
  list_->addItems(optionNames);
  if (list_->count() > 0) list_->setCurrentRow(0);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(list_);
  layout->addWidget(AddOkCancelButtons(this));
}

TShortcutDlg::~TShortcutDlg() = default;

int TShortcutDlg::ChosenLine() const { return list_->currentRow(); }

TPropertiesDlg::TPropertiesDlg(const QImage& glyph, const QString& caption, const QString& option,
                               std::function<QString()> pickPicture, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("PropertiesDlg"));
  setWindowTitle(QStringLiteral("Properties"));
  auto* layout = new QFormLayout(this);
  image_ = AddLabel(this, "Image1", QString());
  image_->setPixmap(QPixmap::fromImage(glyph));
  layout->addRow(image_);
  caption_ = new QLineEdit(caption, this);
  caption_->setObjectName(QStringLiteral("NewCaption"));
  layout->addRow(caption_);
  layout->addRow(AddLabel(this, "DllLabel", option));
  auto* change = new QPushButton(QStringLiteral("Change icon"), this);
  change->setObjectName(QStringLiteral("ChangeIcon"));
  connect(change, &QPushButton::clicked, this, [this, pickPicture] {
    const QString file = pickPicture ? pickPicture() : QString();
    if (file.isEmpty()) return;
    picture_ = file;
    image_->setPixmap(QPixmap(file));
  });
  layout->addRow(change);
  layout->addRow(AddOkCancelButtons(this));
}

TPropertiesDlg::~TPropertiesDlg() = default;

QString TPropertiesDlg::NewCaption() const { return caption_->text(); }

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  auto* layout = new QFormLayout(this);
  layout->addRow(AddLabel(this, "ProductName", QStringLiteral("Hollenby accounting")));
  layout->addRow(AddLabel(this, "Version", QStringLiteral("Version ") + GetModuleVersion()));
  layout->addRow(AddLabel(this, "Copyright", QStringLiteral("2026")));
  database_ = AddLabel(this, "lblDatabase", QString());
  database_->setCursor(Qt::PointingHandCursor);
  database_->installEventFilter(this);
  layout->addRow(AddLabel(this, "Label1", QStringLiteral("Database location")), database_);
  payroll_ = new QComboBox(this);
  payroll_->setObjectName(QStringLiteral("cbxPayroll"));
  payroll_->addItems({QStringLiteral("None"), QStringLiteral("Regular"), QStringLiteral("CCQ")});
  layout->addRow(AddLabel(this, "Label2", QStringLiteral("Payroll type")), payroll_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OKButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addRow(buttons);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::SetValues(const QString& dataDrive, const QString& payrollFlag, const QString& payrollCcqFlag) {
  database_->setText(dataDrive);
  payroll_->setCurrentIndex(PayrollTypeIndex(payrollFlag, payrollCcqFlag));
}

void TAboutBox::DatabaseClick() { OpenDesktopUrl(QUrl::fromLocalFile(NativeFolder(database_->text()))); }

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == database_ && IsLeftClick(event)) DatabaseClick();
  return QDialog::eventFilter(watched, event);
}

TContactUs::TContactUs(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ContactUs"));
  setWindowTitle(QStringLiteral("Contact us"));
  auto* layout = new QGridLayout(this);
  const struct {
    const char* memo;
    const char* text;
    const char* web;
    const char* mail;
    const char* webAddress;
    const char* mailAddress;
  } blocks[] = {{"memSupport", kSupportText, "lblSupportWeb", "lblSupportMail", "www.hollenby.ca/support",
                 "support@hollenby.ca"},
                {"memServices", kServicesText, nullptr, "lblServicesMail", nullptr, "services@hollenby.ca"},
                {"memProducts", kProductsText, "lblProductsWeb", "lblProductsMail", "www.hollenby.ca",
                 "sales@hollenby.ca"}};
  int row = 0;
  for (const auto& b : blocks) {
    auto* memo = new QPlainTextEdit(QString::fromLatin1(b.text), this);
    memo->setObjectName(QString::fromLatin1(b.memo));
    memo->setReadOnly(true);
    memo->installEventFilter(this);
    layout->addWidget(memo, row++, 0, 1, 2);
    if (b.web) {
      QLabel* web = AddLabel(this, b.web, QString::fromLatin1(b.webAddress));
      web->setCursor(Qt::PointingHandCursor);
      web->installEventFilter(this);
      layout->addWidget(web, row, 0);
    }
    QLabel* mail = AddLabel(this, b.mail, QString::fromLatin1(b.mailAddress));
    mail->setCursor(Qt::PointingHandCursor);
    mail->installEventFilter(this);
    layout->addWidget(mail, row++, 1);
  }
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QStringLiteral("Button1"));
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close_, row, 1, Qt::AlignRight);
}

TContactUs::~TContactUs() = default;

void TContactUs::SetLanguage(int language) { language_ = language; }

void TContactUs::AddressClick(const QString& labelName) {
  if (auto* label = findChild<QLabel*>(labelName)) OpenDesktopUrl(ContactLinkUrl(label->text()));
}

bool TContactUs::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && qobject_cast<QPlainTextEdit*>(watched)) close_->setFocus();
  if (IsLeftClick(event))
    for (const char* name : kAddressLabels)
      if (watched->objectName() == QLatin1String(name)) AddressClick(watched->objectName());
  return QDialog::eventFilter(watched, event);
}

void TContactUs::showEvent(QShowEvent* event) {
  if (language_ == 10) {
    const char* const texts[] = {kSupportText, kServicesText, kProductsText};
    const char* const memos[] = {"memSupport", "memServices", "memProducts"};
    for (int i = 0; i < 3; ++i)
      if (auto* memo = findChild<QPlainTextEdit*>(QString::fromLatin1(memos[i])))
        memo->setPlainText(QString::fromLatin1(texts[i]));
    for (const char* name : kMailLabels)
      if (auto* label = findChild<QLabel*>(QString::fromLatin1(name))) label->move(39, label->y());
  }
  QDialog::showEvent(event);
}
