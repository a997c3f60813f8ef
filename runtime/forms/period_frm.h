#pragma once
// The period dialog: the entry modules let the user post in another period
// for the session (0 to 13). The control record is never changed by it.

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

namespace Ui {
class period_frm;
}

// The period number of the dialog's text: a whole number from 0 to 13
// (spaces around it allowed); nothing for any other text.
std::optional<int> ParsePeriodNumber(const QString& text);

// The message for a refused period number: English when `language` is 1,
// otherwise French.
QString InvalidPeriodText(int language);

class Tperiod_frm : public QDialog {
  Q_OBJECT
 public:
  explicit Tperiod_frm(QWidget* parent = nullptr);
  ~Tperiod_frm() override;

  std::unique_ptr<Ui::period_frm> ui;  // the components, by their names

  // Focuses the edit.
  void FormActivate();
  // "OK": a valid number closes the dialog (accepted); any other text shows
  // the message in the session's language, focuses the edit and keeps the
  // dialog open.
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;
};

// Shows the dialog modally with `period` in its edit and returns the period
// the user confirmed with "OK"; when the dialog is closed any other way the
// session keeps `period`.
int ChangeSessionPeriod(Tperiod_frm& dialog, int period);
