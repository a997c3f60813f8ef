#pragma once
// The main form of cheque printing and update: the first cheque number, the
// bank account, whether to show the printer set-up, and Print. The form
// gathers what the user chose, prints the sheet the engine numbered, asks
// whether the print came out right and shows what the update did; the
// numbering and the update are the data module's engines.

#include <QDialog>
#include <QList>
#include <QStringList>
#include <memory>

#include "payables/chqprint/chqprint_dm.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class chqprint_frm;
class Update_dlg;
}  // namespace Ui

// The session's scratch row `virmem` lives at the data root.
class Tchqprint_root_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tchqprint_root_dm(QObject* owner);
  ~Tchqprint_root_dm() override;

 protected:
  void CreateTables() override;
};

// "End of printing": OK or Cancel.
class TUpdate_dlg : public QDialog {
  Q_OBJECT
 public:
  TUpdate_dlg();
  ~TUpdate_dlg() override;
  std::unique_ptr<Ui::Update_dlg> ui;
  bool Update = false;  // the answer: OK
  void OKBtnClick();
  void CancelBtnClick();
};

class Tchqprint_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tchqprint_frm();
  ~Tchqprint_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::chqprint_frm> ui;

  void Button1Click();  // Print
  void Cheque_numberValidate();

  const QList<TBankAccount>& BankEntries() const { return banks_; }
  bool NumberTyped() const { return numberTyped_; }

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  void ModuleSetup() override;

 private:
  TChequePrintRequest Request() const;
  // Prints the numbered sheets; true when they printed (a cancelled
  // set-up or a failure, said, is false).
  bool PrintSheets(const TChequePrintRequest& request);
  void update_data_records(const TChequeNumbering& numbering);
  static QStringList Lines(const QWidget* memo);
  bool UsWording() const;

  QList<TBankAccount> banks_;
  bool numberTyped_ = false;
};

extern Tchqprint_frm* chqprint_frm;
extern Tchqprint_dm* chqprint_dm;
extern Tchqprint_root_dm* chqprint_root_dm;
extern TUpdate_dlg* Update_dlg;
