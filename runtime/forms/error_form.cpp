/*
 * Turns a failure of a module's database operation into an outcome. DescribeDBError classifies the
 * exception, and HandleDBError acts on it: it marks a record lock with Status 1, reconnects after
 * a lost connection, or shows the error and leaves by EAbandon. TErrorFormErrors plugs this into
 * RetryUntilDone, resetting Status to 2 in BeforeTry and choosing which form handles a failure.
 */
#include "runtime/forms/error_form.h"

#include "runtime/forms/dialogs.h"

#include <QPrinter>
#include <QPrinterInfo>

#include "runtime/db/db_error.h"
#include "runtime/forms/connection_lost.h"
#include "runtime/forms/db_texts.h"
#include "runtime/forms/print_form.h"
#include "runtime/link/linku.h"
#include "ui_error_form.h"

TErrorForm* ErrorForm = nullptr;

TDBErrorDisplay DescribeDBError(const std::exception_ptr& e) {
  TDBErrorDisplay d;
  try {
    // Rethrowing is the only way to test the stored exception's type. Each catch fills the display
    // for one case, and an engine error that is neither a lock nor a lost connection keeps the
    // Show kind.
    std::rethrow_exception(e);
  } catch (const EAbandon&) {
    d.kind = TDBErrorDisplay::Abandoned;
  } catch (const EDBEngineError& err) {
    if (err.LastCode() == kDbRecordLocked) {
      d.kind = TDBErrorDisplay::RecordLocked;
    } else if (err.LastCode() == kDbConnectionLost) {
      d.kind = TDBErrorDisplay::ConnectionLost;
      d.message = err.Message();
    } else {
      d.category = QString::number(err.LastError().Category());
      d.code = QString::number(err.LastError().SubCode());
      d.message = err.Message();
    }
  } catch (...) {
    d.category = DbTexts::UnknownErrorPart();
    d.code = DbTexts::UnknownErrorPart();
    d.message = ExceptionMessage(e);
  }
  return d;
}

TErrorForm::TErrorForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TErrorForm>()) {
  ui_->setupUi(this);
  // Category and code come from exception data, so they are shown as plain text, never as markup.
  ui_->ErrCat->setTextFormat(Qt::PlainText);
  ui_->ErrCode->setTextFormat(Qt::PlainText);
  // No border icons, dialog border.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui_->BitBtn1->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
  // When the theme has no print icon, the button shows its tooltip as text so it is not left
  // blank.
  if (ui_->BitBtn1->icon().isNull()) ui_->BitBtn1->setText(ui_->BitBtn1->toolTip());
  connect(ui_->Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->BitBtn1, &QToolButton::clicked, this, &TErrorForm::PrintImage);
  ResetErrorStatus();
}

TErrorForm::~TErrorForm() = default;

void TErrorForm::ShowError(const QString& category, const QString& code, const QString& message, TOutcome outcome) {
  ui_->StaticText2->setText(outcome == TOutcome::WindowCloses ? DbTexts::ErrorClosesWindow(LinkSection.Language)
                                                               : DbTexts::ErrorAbandonsOperation(LinkSection.Language));
  ui_->ErrCat->setText(category);
  ui_->ErrCode->setText(code);
  ui_->ErrMess->setPlainText(message);
  exec();
}

void TErrorForm::HandleDBError(const std::exception_ptr& e) {
  const TDBErrorDisplay d = DescribeDBError(e);
  switch (d.kind) {
    case TDBErrorDisplay::RecordLocked:
      Status = 1;
      return;
    case TDBErrorDisplay::Abandoned:
      // A refusal already shown, or a cancelled wait, passes on unchanged, so the caller's loop
      // ends without a second form.
      std::rethrow_exception(e);
    case TDBErrorDisplay::ConnectionLost:
      // Close, or the notice of another caller open: the operation ends.
      if (RecoverLostConnection(LinkSection.Language, this) != TRecovery::Reconnected) throw EAbandon();
      Status = 1;  // connected again: the operation runs again
      return;
    case TDBErrorDisplay::Show:
      break;
  }
  ShowError(d.category, d.code, d.message, TOutcome::OperationAbandoned);
  throw EAbandon();
}

// Reports the global ErrorForm's status, not this form's own, so a form made by TErrorFormErrors
// is not seen here.
unsigned char TErrorForm::GetErrorStatus() const { return ::GetErrorStatus(); }

unsigned char GetErrorStatus() { return ErrorForm ? ErrorForm->Status : 0; }

namespace {

// Runs the operation until it meets no record lock, `form` handling its
// errors (TErrorFormErrors).
void RetryThrough(const std::function<void()>& operation, TRetryWait* wait, TErrorForm* form) {
  TLockWait standard;
  TErrorFormErrors errors(form);
  RetryUntilDone(operation, wait ? *wait : standard, errors);
}

}  // namespace

TErrorForm* TErrorFormErrors::Form() const {
  // An explicit form comes first, then the module's form, then the form made on the first failure
  // (null until then).
  if (form_) return form_;
  if (ErrorForm) return ErrorForm;
  return own_.get();
}

void TErrorFormErrors::BeforeTry() {
  if (TErrorForm* form = Form()) form->ResetErrorStatus();
}

void TErrorFormErrors::Failed(const std::exception_ptr& failure) {
  // A form is built only here, when there is an error to handle and no other form exists.
  if (!Form()) own_ = std::make_unique<TErrorForm>();
  // Returns only after a record lock, or a connection made again.
  Form()->HandleDBError(failure);
}

void TErrorForm::RetryThroughErrorForm(const std::function<void()>& operation, TRetryWait* wait) {
  RetryThrough(operation, wait, this);
}

void RetryThroughErrorForm(const std::function<void()>& operation, TRetryWait* wait) {
  RetryThrough(operation, wait, ErrorForm);
}

void TErrorForm::PrintImage() {
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    MessageDlg(DbTexts::NoPrinter(), TMsgKind::Warning, mbOK, this);
    return;
  }
  QPrinter printer;
  PrintFormImage(this, printer);
}
