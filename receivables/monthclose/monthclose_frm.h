#pragma once
// The end-of-month procedure's main form: the date of the end of the
// month, the button that runs the procedure, its progress, and the notice
// of the year end when the period has reached it.

#include <QDate>
#include <memory>

#include "runtime/forms/main_form.h"

namespace Ui {
class monthclose_frm;
}

class Tmonthclose_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tmonthclose_frm();
  ~Tmonthclose_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::monthclose_frm> ui;

  // "Proceed with update".
  void Button1Click();
  // Leaving the date field: a text that is not a date is refused, today
  // goes back into the field and the focus stays there.
  void date_fieldExit();

 protected:
  void ModuleSetup() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QDate TypedDate() const;
  void SetDate(const QDate& date);
  bool running_ = false;
  bool exiting_ = false;
};

extern Tmonthclose_frm* monthclose_frm;
