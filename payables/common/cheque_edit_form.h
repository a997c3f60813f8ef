#pragma once
// The window of the cheque editor (payables/common/cheque_edit.h): the
// cheque's header and lines on the page "General", its distribution on the
// second page, a navigator. It shows the editor's outcomes (message line,
// page, focus), runs the field exits, the lookups, the keys and the grid's
// column rules, and calls the editor for everything else. A module gives a
// TChequeEditFormConfig and its `.ui` form names the widgets (found by
// name: see BindWidgets). The invoice picker is TChequeInvoicePicker.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <memory>

#include "payables/common/cheque_edit.h"
#include "runtime/forms/main_form.h"

class QComboBox;
class QPushButton;
class QTabWidget;
class QAbstractButton;
class THollenbyDBEdit;
class THollenbyDBGrid;
class TDBNavigator;
class TChequeInvoicePicker;

struct TChequeEditFormConfig {
  TMainFormConfig Main;
  TChequeEditPolicy Policy;
  // The English captions with the international flag (US wording).
  QString UsCaption;
};

class TChequeEditForm : public TModuleMainForm {
  Q_OBJECT
 public:
  explicit TChequeEditForm(TChequeEditFormConfig config);
  ~TChequeEditForm() override;

  TChequeEditor* Editor() const { return editor_.get(); }
  bool FormKeyDown(int key) override;
  void Set_Fields_State(bool flag);
  void DBNavigator1Click(int button);
  // The supplier field entered and left; the lookups.
  void SupplierEnter();
  void SupplierExit();
  void SupplierLookup();
  void AddressLookup();
  void AccountLookup(int slot);
  void AccountExit(int slot);
  void ComboBox1Change(int index);
  void PageControl1Change();
  void DBGrid1EditButtonClick();
  void DBGrid1ColEnter(int column);
  void DBGrid1ColExit(int column);
  // The invoice picker shows the editor's open documents.
  void SetPicker(TChequeInvoicePicker* picker) { picker_ = picker; }

 protected:
  // Finds the widgets by name and connects them; the module's constructor
  // calls it once its ui is set up.
  void BindWidgets();
  // The header's and lines' data sources (the module's data module).
  virtual TChequeEditSources Sources() const = 0;
  virtual Database& Db() const = 0;
  void ModuleSetup() override;
  void FreeModuleObjects() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show(const TChequeOutcome& outcome);
  void ShowBank();
  void ApplyEmptyList();
  THollenbyDBEdit* EditOf(const QString& field) const;
  int AccountSlotOf(QWidget* w) const;
  void FocusChanged(QWidget* old, QWidget* now);
  int InvoiceColumn() const;

  TChequeEditFormConfig cfg_;
  std::unique_ptr<TChequeEditor> editor_;
  QPointer<TChequeInvoicePicker> picker_;
  QTabWidget* pages_ = nullptr;
  QWidget *general_ = nullptr, *distribution_ = nullptr;
  THollenbyDBEdit* supplier_ = nullptr;
  QAbstractButton *supplierBtn_ = nullptr, *addressBtn_ = nullptr, *print_ = nullptr;
  QComboBox* bank_ = nullptr;
  THollenbyDBGrid* grid_ = nullptr;
  TDBNavigator* navigator_ = nullptr;
  QList<QAbstractButton*> accountButtons_;  // slots 4 to 10
  QString enteredSupplier_;
  int column_ = -1;
  bool presenting_ = false;
  QMetaObject::Connection focusHook_;
};

// The invoice picker ("List of invoices"): the editor's open documents of
// the cheque's supplier; a double click or Enter puts the invoice on the
// cheque and closes, an invoice already there is said and the list stays.
class TChequeInvoicePicker : public QDialog {
  Q_OBJECT
 public:
  explicit TChequeInvoicePicker(QWidget* parent = nullptr);
  ~TChequeInvoicePicker() override;
  // Fills the list from `editor` and shows it modally.
  void Run(TChequeEditor& editor);
  void Choose();

 protected:
  void BindWidgets();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TChequeEditor* editor_ = nullptr;
  TDataSource* source_ = nullptr;
  THollenbyDBGrid* grid_ = nullptr;
};
