#pragma once
// The amount cell of the entry screens: an edit that selects its whole
// text whenever it takes the focus, by a click as by Tab or Enter, so that
// typing replaces the amount instead of adding to it.

#include <QLineEdit>

class TAmountEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TAmountEdit(QWidget* parent = nullptr);
  ~TAmountEdit() override;
  // Never narrower than the largest amount with its separators.
  QSize minimumSizeHint() const override;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The click that brought the focus: its press and release keep the
  // selection.
  bool clickedIn_ = false;
};
