#pragma once
// What the ledgers' entry windows (documents, payments) do alike on top of
// the main-form base: the focus put back after a refusal once the focus
// change under way has ended, the test for a control that skips the field
// checks (Tag 13: Exit, Help, Cancel), "E-Mail to", the posting under the
// window's wait and the caption of the session period with "Change period".

#include <QDate>
#include <initializer_list>
#include <QLineEdit>
#include <QPointer>
#include <optional>

#include "runtime/books/ctrl.h"
#include "runtime/forms/period_frm.h"
#include "runtime/db/db_error.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/retry_notice.h"

// The message lines of the session period's caption.
struct TPeriodCaptionLines {
  int Caption = 0;
  int AfterZero = -1;  // the text after "0" when the ledger's own period is 0
  // Period 0 is captioned `Caption` + "0" (else its number, " : " and name).
  bool PlainZero = true;
  // "Change period" while the ledger's own period is 0 gives `Caption` +
  // "0" + `AfterZero` + the new period, without reading the names.
  bool ChangeOnZero = false;
};

class TLedgerForm : public TModuleMainForm {
  Q_OBJECT
 public:
  using TModuleMainForm::TModuleMainForm;
  ~TLedgerForm() override;

 protected:
  // A widget of the form's `.ui` by object name.
  template <class W>
  W* Child(const char* name) const {
    return findChild<W*>(QLatin1String(name));
  }
  // The date an edit holds in the session's picture, or none.
  static std::optional<QDate> DateOf(const QLineEdit* edit);
  static void SetDate(QLineEdit* edit, const QDate& date);

  // The focus goes back to `w` once the focus change under way has ended;
  // until then no field's exit runs (FocusReturning), so the focus returns
  // as if it had not left. `selectAll`: the edit's text is selected once
  // it has the focus.
  void FocusBack(QWidget* w, bool selectAll = false);
  bool FocusReturning() const { return !pendingFocus_.isNull(); }
  // The focus is going to a control with Tag 13.
  static bool MovingToTag13();
  // The focus is going to one of `controls`.
  static bool MovingTo(std::initializer_list<const QWidget*> controls);
  // `focus` is `w` or one of its children.
  static bool Inside(const QWidget* focus, const QWidget* w);
  // The one question of every entry window before typed work is dropped
  // (Exit, the title bar's close): true when nothing was typed (`typed`
  // false) or the user agrees to drop it.
  bool MayDropTypedWork(bool typed);
  // Shows message line `messageLine` (its %1 replaced by `subject` when
  // one is given), then puts the focus back on `focus`.
  void Refuse(int messageLine, TMsgKind kind, QWidget* focus, const QString& subject = QString());
  // "E-Mail to": the "mailto:" link of `address`; a line for an address
  // that is not plain, another when no mail program takes the link.
  void MailTo(const QString& address, int badAddressLine, int noMailProgramLine);
  // Runs `post(wait)` under the window's wait (the notice with Cancel while
  // a record it needs stays in use); true when it posted. The posting's
  // refusal (an `ERefused` with its check) goes to `refuse`; an engine
  // error or an abandoned wait goes on to the module's handler (through
  // the slot's guard), which shows it and ends the module; any other
  // failure is said here. Nothing was posted in any of these.
  template <class ERefused, class Post, class Refuse>
  bool PostUnderWait(Post&& post, Refuse&& refuse) {
    try {
      TLockWait wait;
      post(wait);
    } catch (const ERefused& e) {
      refuse(e.Check);
      return false;
    } catch (const EDBEngineError&) {
      throw;
    } catch (const EAbandon&) {
      throw;
    } catch (const Exception& e) {
      // Nothing was posted: say so rather than let the handler drop it.
      MessageDlg(e.Message(), TMsgKind::Error);
      return false;
    }
    return true;
  }
  // The window's caption for `period`.
  void ShowPeriodCaption(Table& periods, const TPeriodCaptionLines& lines, int period);
  // "Change period": the period the user confirms in `dialog` (the
  // session's only; the control record is not written) and the caption.
  int ChangePeriod(Tperiod_frm& dialog, Table& ctrl, Table& periods, TLedger ledger, const TPeriodCaptionLines& lines,
                   int period);

 private:
  QPointer<QWidget> pendingFocus_;
  bool pendingSelect_ = false;
};
