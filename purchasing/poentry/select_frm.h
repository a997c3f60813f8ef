#pragma once
// "Select products needed": the dialog of the order line grid's pop-up
// menu. It asks for a line code (optional), the quantity target and the
// cost, checks the line code and hands the choice to the selection, whose
// progress it shows. Made once per run of the module; its choices stay
// between uses, the line code is cleared at every close.

#include <QDialog>
#include <functional>
#include <memory>

#include "purchasing/poentry/order_proposal.h"

namespace Ui {
class select_frm;
}

class TSelect_frm : public QDialog {
  Q_OBJECT
 public:
  // `guard` runs each action of the dialog under the module's handler.
  using TGuard = std::function<void(const std::function<void()>&)>;
  TSelect_frm(QWidget* parent, TGuard guard);
  ~TSelect_frm() override;
  std::unique_ptr<Ui::select_frm> ui;

  // Whether a line code may restrict the selection.
  std::function<bool(const QString& lineCode)> LineCodeValid;
  // The selection: the lines appended for the choice, with its progress.
  std::function<void(const TProposalChoice& choice, const std::function<void(int, int)>& progress)> Select;
  // The message of a line code that no product has.
  QString InvalidLineCodeText;

  TProposalChoice Choice() const;

  // "Ok": a valid line code runs the selection with the buttons disabled,
  // then the dialog closes; otherwise the message, the focus back on the
  // line code.
  void OkClick();
  // "Cancel": closed without a selection.
  void CancelClick();
  // "List of products" (and F2 in the line code): a picked product's line
  // code (its first 3 characters) in the line code.
  void ListClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  // The line code is valid; otherwise the message and the focus back.
  bool CheckLineCode();
  void Progress(int done, int total);
  TGuard guard_;
  bool checking_ = false;
};
