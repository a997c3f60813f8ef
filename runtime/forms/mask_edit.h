#pragma once
// The masked edit of the forms: a line edit that holds its edit mask in the
// suite's notation (runtime/settings/edit_mask.h) and applies the equivalent
// Qt input mask.

#include <QLineEdit>
#include <QString>

#include "runtime/settings/edit_mask.h"

class TMaskEdit : public QLineEdit, public TEditMaskTarget {
  Q_OBJECT
  Q_PROPERTY(QString editMask READ EditMask WRITE SetEditMask)

 public:
  explicit TMaskEdit(QWidget* parent = nullptr);
  ~TMaskEdit() override;

  const QString& EditMask() const override { return editMask_; }
  // Sets the edit mask and applies its Qt input mask.
  void SetEditMask(const QString& editMask) override;
  // Never narrower than its whole mask.
  QSize minimumSizeHint() const override;

 private:
  QString editMask_;
};
