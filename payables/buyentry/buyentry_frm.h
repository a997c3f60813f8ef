#pragma once
// The purchases entry's main form: one payables document at a time for a
// supplier, or a direct (cash) purchase, with eleven distribution lines.
// The lines and their rules are TEntryScreen's; the checks and the posting
// are TEntryPosting's under the payables profile.

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <memory>

#include "ledger/entry_screen.h"
#include "runtime/books/period_frm.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class buyentry_frm;
}

class Tbuyentry_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tbuyentry_frm();
  ~Tbuyentry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::buyentry_frm> ui;

  // What leaving each field does (also called by the focus changes).
  void Hollenbydbedit1Exit();
  void SupplierPicked();
  bool InvoiceNumExit();
  bool DebCreRefExit();
  bool TransDateExit();
  bool TransDueDateExit();
  bool PO_numberExit();
  void AccountEditExit(int line);
  void AccountPicked(int line);
  void OnDbExit(int line);
  void OnCDExit(int line);
  void AmountCellExit(int line, bool debit);
  void CheckBox1Click(bool checked);
  void CancelBtnClick();
  void SpeedButton4Click();
  void EmailBtnClick();
  void PostBtnClick();
  void reset_screen();

  const TEntryScreen& Screen() const { return screen_; }
  int SessionPeriod() const { return period_; }

 protected:
  void ModuleSetup() override;
  QList<QWidget*> OtherFormsToTranslate() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool MayLeave() override;

 private:
  QLineEdit* Cell(const char* stem, int line) const;
  void ShowLine(int line);
  void ShowTotals();
  void SetCaptionPeriod();
  void FocusChanged(QWidget* w, QFocusEvent* event);
  int CurrentSupplierCurrency() const;
  bool DocumentTyped() const;
  bool FindSupplier(const QString& code);
  void ShowSupplier(bool shown);
  void ProposeDueDate(const QDate& from);
  std::optional<QDate> DateOf(QLineEdit* edit) const;
  void SetDate(QLineEdit* edit, const QDate& date);
  TEntryDocument Document() const;
  bool MovingToTag13() const;
  void Refuse(int messageLine, TMsgKind kind, QWidget* focus);
  void FocusBack(QWidget* w);

  bool busy_ = false;
  QPointer<QWidget> pendingFocus_;
  TEntryScreen screen_;
  Tperiod_frm* periodForm_ = nullptr;
  int period_ = 0;
  QDate remembered_;
  int currentLine_ = 1;
  Currency cellValue_;
};

extern Tbuyentry_frm* buyentry_frm;
