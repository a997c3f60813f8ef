#pragma once
// The masked edit of the forms, holding its edit mask in the suite's
// notation "mask;save-literals;blank":
//   0 required digit       9 optional digit      # optional digit or sign
//   L required letter      l optional letter
//   A required letter/digit  a optional letter/digit
//   C required character   c optional character
//   > upper case from here   < lower case from here   <> case as typed
//   \x the character x as a literal   _ a literal space
//   ! leading-blank handling (no equivalent in the edit: ignored)
// Any other character is a literal. The blank (third field) is the
// character shown in empty positions, a space when it is not given.

#include <QLineEdit>
#include <QString>

// The Qt input mask equivalent to an edit mask in the suite's notation;
// an empty edit mask gives an empty input mask (no mask).
// "!99/99/9999;1; " gives "00/00/0000; ".
QString QtInputMask(const QString& editMask);

class TMaskEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString editMask READ EditMask WRITE SetEditMask)

 public:
  explicit TMaskEdit(QWidget* parent = nullptr);
  ~TMaskEdit() override;

  const QString& EditMask() const { return editMask_; }
  // Sets the edit mask and applies its Qt input mask.
  void SetEditMask(const QString& editMask);

 private:
  QString editMask_;
};
