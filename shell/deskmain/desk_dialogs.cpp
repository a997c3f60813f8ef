/*
 * Wraps each Designer form of the desktop's small dialogs in a QDialog that owns its generated ui_
 * through a unique_ptr and reads its answers back from the form's widgets. Labels have no click
 * signal, so the about and contact dialogs install themselves as event filters on their labels and
 * treat a left-button release as a click. Every link they open goes through OpenUrl. The contact
 * dialog keeps its memos' design-time texts from construction and puts them back on each show when
 * the language number is 10.
 */
#include "shell/deskmain/desk_dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "runtime/forms/main_form_support.h"
#include "runtime/lang/version.h"
#include "shell/core/desk_choices.h"
#include "ui_about_box.h"
#include "ui_comp_passwd_frm.h"
#include "ui_contact_us.h"
#include "ui_properties_dlg.h"
#include "ui_shortcut_dlg.h"

namespace {

// A click counts on the release of the left button, not on the press, so a press dragged off a
// label still ends on it.
bool IsLeftClick(QEvent* event) {
  return event->type() == QEvent::MouseButtonRelease &&
         static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// The mail labels are a subset of the address labels: only they are moved under language 10, while
// all five open a link when clicked.
const char* const kMailLabels[] = {"lblSupportMail", "lblServicesMail", "lblProductsMail"};
const char* const kAddressLabels[] = {"lblSupportWeb", "lblSupportMail", "lblServicesMail", "lblProductsMail",
                                      "lblProductsWeb"};

}  // namespace

TCompPasswd_Frm::TCompPasswd_Frm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TCompPasswdForm>()) {
  ui_->setupUi(this);
}

TCompPasswd_Frm::~TCompPasswd_Frm() = default;

QString TCompPasswd_Frm::Password() const { return ui_->Password->text(); }

// Cleared on every show, so a password typed into an earlier showing of the same dialog is never
// offered again.
void TCompPasswd_Frm::showEvent(QShowEvent* event) {
  ui_->Password->clear();
  ui_->Password->setFocus();
  QDialog::showEvent(event);
}

TShortcutDlg::TShortcutDlg(const QStringList& optionNames, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TShortcutDlgForm>()) {
  ui_->setupUi(this);
  ui_->OptionNames->addItems(optionNames);
  // Preselecting the first row makes ChosenLine 0 when the user accepts without clicking; an empty
  // list leaves the row at -1.
  if (ui_->OptionNames->count() > 0) ui_->OptionNames->setCurrentRow(0);
  connect(ui_->OptionNames, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

TShortcutDlg::~TShortcutDlg() = default;

int TShortcutDlg::ChosenLine() const { return ui_->OptionNames->currentRow(); }

TPropertiesDlg::TPropertiesDlg(const QImage& glyph, const QString& caption, const QString& option,
                               std::function<QString()> pickPicture, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TPropertiesDlgForm>()) {
  ui_->setupUi(this);
  ui_->Image1->setPixmap(QPixmap::fromImage(glyph));
  ui_->NewCaption->setText(caption);
  ui_->DllLabel->setText(option);
  // The picker may be an empty function; an empty file name means nothing was chosen and leaves
  // picture_ and the shown image unchanged.
  connect(ui_->ChangeIcon, &QPushButton::clicked, this, [this, pickPicture] {
    const QString file = pickPicture ? pickPicture() : QString();
    if (file.isEmpty()) return;
    picture_ = file;
    ui_->Image1->setPixmap(QPixmap(file));
  });
}

TPropertiesDlg::~TPropertiesDlg() = default;

QString TPropertiesDlg::NewCaption() const { return ui_->NewCaption->text(); }

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TAboutBoxForm>()) {
  ui_->setupUi(this);
  ui_->Version->setText(GetModuleVersion());
  // The filter turns a left click on the data location label into DatabaseClick.
  ui_->lblDatabase->installEventFilter(this);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::SetValues(const QString& dataDrive, const QString& payrollFlag, const QString& payrollCcqFlag) {
  ui_->lblDatabase->setText(dataDrive);
  // PayrollTypeIndex turns the two payroll switches into the combo box's row.
  ui_->cbxPayroll->setCurrentIndex(PayrollTypeIndex(payrollFlag, payrollCcqFlag));
}

void TAboutBox::DatabaseClick() { OpenUrl(QUrl::fromLocalFile(NativeFolder(ui_->lblDatabase->text()))); }

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->lblDatabase && IsLeftClick(event)) DatabaseClick();
  // The filter never consumes the event, so the label still gets it.
  return QDialog::eventFilter(watched, event);
}

TContactUs::TContactUs(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TContactUsForm>()) {
  ui_->setupUi(this);
  // The memos' texts are kept in the order support, services, products, the same order showEvent
  // uses to put them back.
  for (QPlainTextEdit* memo : {ui_->memSupport, ui_->memServices, ui_->memProducts}) {
    designTexts_ << memo->toPlainText();
    memo->installEventFilter(this);
  }
  for (const char* name : kAddressLabels) findChild<QLabel*>(QLatin1String(name))->installEventFilter(this);
}

TContactUs::~TContactUs() = default;

void TContactUs::SetLanguage(int language) { language_ = language; }

void TContactUs::AddressClick(const QString& labelName) {
  if (auto* label = findChild<QLabel*>(labelName)) OpenUrl(ContactLinkUrl(label->text()));
}

bool TContactUs::eventFilter(QObject* watched, QEvent* event) {
  // Focus entering any memo is handed to Button1, so the read-only texts never keep the keyboard.
  // The click branch only acts for watched objects named in kAddressLabels.
  if (event->type() == QEvent::FocusIn && qobject_cast<QPlainTextEdit*>(watched)) ui_->Button1->setFocus();
  if (IsLeftClick(event))
    for (const char* name : kAddressLabels)
      if (watched->objectName() == QLatin1String(name)) AddressClick(watched->objectName());
  return QDialog::eventFilter(watched, event);
}

void TContactUs::showEvent(QShowEvent* event) {
  // Applied on every show, not once: the texts are reset from designTexts_ and each mail label
  // goes to x 39 at its own y.
  if (language_ == 10) {
    QPlainTextEdit* const memos[] = {ui_->memSupport, ui_->memServices, ui_->memProducts};
    for (int i = 0; i < 3; ++i) memos[i]->setPlainText(designTexts_.value(i));
    for (const char* name : kMailLabels)
      if (auto* label = findChild<QLabel*>(QString::fromLatin1(name))) label->move(39, label->y());
  }
  QDialog::showEvent(event);
}
