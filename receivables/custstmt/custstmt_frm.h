#pragma once
// The main form of the account statements: the client range, territory,
// print date, minimum balance, interest rate, currencies and order, and
// Print, Preview and Export of the statements. The statements are the
// model's and the report's (custstmt_dm.h, custstmt_qrfrm.h); the form only
// gathers and checks the options. "E-mail" mails each selected client that
// takes e-mailed statements its own statement (custstmt_mail.h) through the
// mail form, and may print the others.

#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "receivables/custstmt/custstmt_mail.h"
#include "receivables/custstmt/custstmt_qrfrm.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class custstmt_frm;
}

class TReport;
class Tsendmail_frm;
class TSendMailDlg;

class Tcuststmt_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tcuststmt_frm();
  ~Tcuststmt_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::custstmt_frm> ui;

  void Button1Click();       // Print
  void Button2Click();       // Preview
  void ExportButtonClick();  // Export
  void BitBtn2Click();       // E-mail

  // The run of the form's options on `layout`, checked: none (the message
  // shown, the focus back on the field) when a field is refused or the
  // company has no such layout.
  std::optional<TStatementRun> CheckedRun(const TLayoutTables& layout = StatementLayoutTables());

  // The mail form and its notice, driven in code by the e-mail run.
  Tsendmail_frm* MailForm() const { return mailForm_; }

 protected:
  QList<QWidget*> OtherFormsToTranslate() override { return {}; }
  void ModuleSetup() override;

 private:
  // Adds "trxDate" to `car` when the company does not have it yet.
  void Ensure_trxDate_index();
  // The mail values of the settings into the hidden edits, the statement's
  // subject and message into the group "E-mail".
  void Get_User_Email_info();
  // The end of an e-mail run that went through: line 1 and the counts.
  QString MailRunEndText(const TStatementMailSummary& summary) const;
  // Builds the statements of `run` and runs `action` on them with the
  // buttons disabled; they come back whatever the outcome. A company
  // without a statement layout gets message line 11 and nothing printed.
  void RunStatements(const TStatementRun& run, const std::function<void(TReport&)>& action);

  QList<TNumberedChoice> printCurrencies_;    // "All" (-1), then the currencies
  QList<TNumberedChoice> convertCurrencies_;  // "No conversion" (-1), then the currencies
  std::array<int, 4> limits_{};
  Tsendmail_frm* mailForm_ = nullptr;
  TSendMailDlg* mailNotice_ = nullptr;
};

extern Tcuststmt_frm* custstmt_frm;
