#pragma once
// The sign-on dialog: the password (shown as '*', typed in upper case,
// emptied each time the dialog is shown) and "Use Standard Desktop".

#include <QDialog>
#include <memory>

namespace Ui {
class TPasswordDlgForm;
}

class TPasswordDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TPasswordDlg(QWidget* parent = nullptr);
  ~TPasswordDlg() override;
  QString Password() const;
  bool StandardDesktop() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::TPasswordDlgForm> ui_;
};
