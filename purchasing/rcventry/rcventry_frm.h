#pragma once
// The stock receipts entry's main form and its dialogs. It shows
// TReceiptEntry's sources and calls it; the rules are TReceiptEntry's.

#include <QDialog>
#include <memory>

#include "ledger/ledger_form.h"
#include "purchasing/rcventry/receipt_entry.h"
#include "runtime/forms/module_data.h"

class TProjectDialog;

namespace Ui {
class rcventry_frm;
class TStore_frm;
class Trcventry_frm2;
class TfrmCyQty;
}  // namespace Ui

// The receipts entry's sessions: the company's tables and the posting
// (`rcventry_dm`), the header in insert and the work tables
// (`rcventry_nolock_dm`), the data root (`rcventry_root_dm`).
class Trcventry_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Trcventry_dm(QObject* owner, TDataFolder folder = TDataFolder::Company);
  ~Trcventry_dm() override;
};

// "Which store": the stores, the user's preselected; OK acts only with a
// store selected.
class TStore_frm : public QDialog {
  Q_OBJECT
 public:
  explicit TStore_frm(QWidget* parent);
  ~TStore_frm() override;
  void Fill(const QList<TReceiptStore>& stores, int preselected);
  int Chosen() const;  // the store's number, -1 when none
  std::unique_ptr<Ui::TStore_frm> ui;
};

// "Perform stock receipt by": item by item, or the complete order.
class Trcventry_frm2 : public QDialog {
  Q_OBJECT
 public:
  explicit Trcventry_frm2(QWidget* parent);
  ~Trcventry_frm2() override;
  bool Complete() const;
  std::unique_ptr<Ui::Trcventry_frm2> ui;
};

// "Cylinders received": the edit keeps its last value from one line to the
// next.
class TfrmCyQty : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCyQty(QWidget* parent);
  ~TfrmCyQty() override;
  // Asks until the text is a whole number.
  int Ask(const QString& product);
  std::unique_ptr<Ui::TfrmCyQty> ui;

 protected:
  void showEvent(QShowEvent* event) override;
};

class Trcventry_frm : public TLedgerForm {
  Q_OBJECT
 public:
  Trcventry_frm();
  ~Trcventry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::rcventry_frm> ui;
  TReceiptEntry* Entry() const { return entry_.get(); }
  TStore_frm* StoreForm() const { return store_; }
  TfrmCyQty* CylindersForm() const { return cylinders_; }

  // What the controls do.
  void SupplierExit();
  void SupplierListClick();
  void OrderExit();
  void OrderListClick();
  void SlipEnter();
  void SlipExit();
  void LinePickerClick();
  void AcceptClick();
  void CancelClick();
  void EMailClick();
  void PrintClick();
  // The Enter-key navigation acts while the header is edited and the focus
  // is outside the line grid.
  bool MayNavigate() const;

 protected:
  void ModuleSetup() override;
  QList<QWidget*> OtherFormsToTranslate() override;
  void FreeModuleObjects() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void NewReceipt();
  void ShowSupplier(bool shown);
  void ShowCaption(int store);
  void FocusChanged(QWidget* w, QFocusEvent* event);

  std::unique_ptr<TReceiptEntry> entry_;
  TStore_frm* store_ = nullptr;
  TfrmCyQty* cylinders_ = nullptr;
  TProjectDialog* project_ = nullptr;
  bool jobCostInUse_ = false;
  QString baseCaption_;
  bool busy_ = false;
};

extern Trcventry_dm* rcventry_dm;
extern Trcventry_dm* rcventry_nolock_dm;
extern Trcventry_dm* rcventry_root_dm;
extern Trcventry_frm* rcventry_frm;
