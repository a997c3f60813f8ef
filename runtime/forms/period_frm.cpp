/*
 * The period dialog checks its edit with ParsePeriodNumber when OK is pressed. ChangeSessionPeriod
 * fills the edit, runs the dialog modally and reads the period back.
 */
#include "runtime/forms/period_frm.h"

#include <QRegularExpression>
#include <QShowEvent>

#include "runtime/forms/dialogs.h"
#include "runtime/link/linku.h"
#include "ui_period_frm.h"

std::optional<int> ParsePeriodNumber(const QString& text) {
  const QString t = text.trimmed();
  // Digits with an optional sign only: no other base, no group separators.
  static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]{1,9}$"));
  // At most nine digits keeps the value within int. For example, "+5" gives 5 and "-0" gives 0,
  // while an eleven-digit text fails the pattern before it reaches toInt.
  if (!number.match(t).hasMatch()) return std::nullopt;
  const int value = t.toInt();
  // The range check then refuses values such as "-1" and "14".
  if (value < 0 || value > 13) return std::nullopt;
  return value;
}

QString InvalidPeriodText(int language) {
  return language == 1 ? QStringLiteral("Not a valid period number.") : QStringLiteral("Entrez un numéro valide.");
}

Tperiod_frm::Tperiod_frm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::period_frm>()) {
  ui->setupUi(this);
  connect(ui->Button1, &QPushButton::clicked, this, &Tperiod_frm::Button1Click);
}

Tperiod_frm::~Tperiod_frm() = default;

void Tperiod_frm::FormActivate() { ui->HollenbyMaskEdit1->setFocus(); }

void Tperiod_frm::Button1Click() {
  if (!ParsePeriodNumber(ui->HollenbyMaskEdit1->text())) {
    MessageDlg(InvalidPeriodText(LinkSection.Language), TMsgKind::Information, mbOK, this);
    ui->HollenbyMaskEdit1->setFocus();
    return;
  }
  accept();
}

void Tperiod_frm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show that the program asked for, such as exec, focuses the edit; a show that comes from
  // the window system does not.
  if (!event->spontaneous()) FormActivate();
}

int ChangeSessionPeriod(Tperiod_frm& dialog, int period) {
  dialog.ui->HollenbyMaskEdit1->setText(QString::number(period));
  if (dialog.exec() != QDialog::Accepted) return period;
  // The accepted text is parsed again, and a text that does not parse leaves the session at
  // `period`.
  return ParsePeriodNumber(dialog.ui->HollenbyMaskEdit1->text()).value_or(period);
}
