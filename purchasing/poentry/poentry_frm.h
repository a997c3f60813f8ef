#pragma once
// The purchase order entry's main form: the order on the screen, its lines
// in the grid, the lists of products and suppliers and the comments. It
// shows TOrderEntry's sources and calls it; the rules are TOrderEntry's.

#include <QString>
#include <functional>
#include <memory>

#include "ledger/ledger_form.h"
#include "purchasing/poentry/order_entry.h"

class TOrderMailWindows;
class TSelect_frm;

namespace Ui {
class poentry_frm;
}

class Tpoentry_frm : public TLedgerForm {
  Q_OBJECT
 public:
  Tpoentry_frm();
  ~Tpoentry_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::poentry_frm> ui;
  TOrderEntry* Entry() const { return entry_.get(); }
  // The windows of the mail step (the hidden mail form, its notice, the
  // export's status box), made at the first order mailed and kept.
  TOrderMailWindows& MailWindows();

  // Hooks of later work, each doing nothing until set: the order document
  // printed (and mailed) after Accept and on Reprint, and the product
  // proposal of the grid's pop-up menu.
  std::function<void(const QString& number, int copies)> PrintOrder;
  std::function<void()> ProposeProducts;

  // What the controls do.
  void SupCodeExit();
  void SupListClick();
  void OrderNumberExit();
  void OrderListClick();
  void ShipToExit();
  void ShipToListClick();
  void StoreChanged(int index);
  void SupplierGridClick();
  void SupplierGridDoubleClick();
  void ProductsDoubleClick();
  void LinePickerClick();
  void AcceptClick();
  void CancelClick();
  void ReprintClick();
  void EMailClick();
  // The e-mail prerequisites of a supplier who takes orders by e-mail, each
  // failure said; false keeps the supplier out and its order unloaded.
  bool EmailCheck();
  // The supplier on the supplier table's row passes the e-mail check (when
  // it takes orders by e-mail): the list and the grid choose through it.
  bool MayTakeSupplier();
  void PrintClick();
  // "Select products needed": the dialog, while the order has a supplier
  // and a store and no lines.
  void ProposalClick();
  // The line grid's pop-up menu opens: "Select products needed" is enabled
  // while the order's supplier code is set and the order has no lines.
  void LineMenuOpening();
  TSelect_frm* SelectForm() const { return select_; }

  // The Enter-key navigation acts: the order's transaction is open and the
  // focus is outside the three grids.
  bool MayNavigate() const;

 protected:
  void ModuleSetup() override;
  QList<QWidget*> OtherFormsToTranslate() override;
  void FreeModuleObjects() override;
  // An order being typed (a supplier or lines): Exit and the title bar's
  // close ask before dropping it.
  bool MayLeave() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void NewOrder();
  // A line needs the supplier, then the store: the focus goes back to the
  // first one missing, the store's with a message; true when one is.
  bool LineNeedsHeader();
  void FocusChanged(QWidget* w, QFocusEvent* event);
  void GridFocusLeft(QWidget* old, QWidget* now);
  // The order of `number` loaded for change (its number then fixed).
  void LoadOrder(const QString& number);
  void ShowSupplier(bool enabled);
  void ShowHeaderCodes();
  void ShowAvailability();
  void ShowStores();
  void ShowStoreCaption();
  void SetAccept(bool enabled);
  bool InGrid(const QWidget* w) const;

  std::unique_ptr<TOrderEntry> entry_;
  TSelect_frm* select_ = nullptr;  // made once per run, kept between uses
  std::unique_ptr<TOrderMailWindows> mailWindows_;
  QString savedCaption_;
  QString lastShipTo_;
  bool shipToTyped_ = false;
  bool busy_ = false;
  // A commit that failed for another reason than a lock: Accept stays
  // disabled until Cancel or Exit rolls the order back.
  bool commitFailed_ = false;
};

extern Tpoentry_frm* poentry_frm;
