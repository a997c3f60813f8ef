#pragma once
// The masked edit of the suite's forms and of the desktop: it shows where
// the focus is by its background colour, refuses to lose the focus with an
// incomplete value, and handles a few keys its own way.

#include <QColor>
#include <QString>
#include <vector>

#include "runtime/forms/mask_edit.h"

// Positions of a Qt input mask: which take input and which of those must be
// filled.
struct TMaskPositions {
  std::vector<bool> Editable;
  std::vector<bool> Required;
};
TMaskPositions MaskPositions(const QString& qtInputMask);

// The first editable position at or after `from` (or the last one when there
// is none after it); -1 for a mask without editable positions.
int NextEditablePosition(const TMaskPositions& positions, int from);

// The first required position left blank in `text`, or -1 when the value is
// complete. `blank` is the mask's blank character.
int FirstMissingPosition(const TMaskPositions& positions, const QString& text, QChar blank);

// The message shown when a masked value is left incomplete.
QString InvalidMaskInputMessage();

class THollenbyCustomMaskEdit : public TMaskEdit {
  Q_OBJECT
  Q_PROPERTY(QColor OnEnterColor READ OnEnterColor WRITE SetOnEnterColor)
  Q_PROPERTY(QColor OnExitColor READ OnExitColor WRITE SetOnExitColor)

 public:
  // The background while the edit has the focus: red 184, green 208, blue 208.
  static QColor FocusColor() { return QColor(184, 208, 208); }

  explicit THollenbyCustomMaskEdit(QWidget* parent = nullptr);
  ~THollenbyCustomMaskEdit() override;

  // Stored with the forms; the colours applied on entry and exit are fixed.
  QColor OnEnterColor() const { return onEnterColor_; }
  void SetOnEnterColor(const QColor& c) { onEnterColor_ = c; }
  QColor OnExitColor() const { return onExitColor_; }
  void SetOnExitColor(const QColor& c) { onExitColor_ = c; }

  // Whether the value fills every required position of the mask.
  bool IsComplete() const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetBackground(const QColor& color);
  void ReturnToFirstMissing();
  QChar Blank() const;

  QColor onEnterColor_ = QColor(0x00, 0x20, 0x20);
  QColor onExitColor_;
  QString textOnEnter_;
};

class THollenbyMaskEdit : public THollenbyCustomMaskEdit {
  Q_OBJECT
 public:
  using THollenbyCustomMaskEdit::THollenbyCustomMaskEdit;
  ~THollenbyMaskEdit() override;
};
