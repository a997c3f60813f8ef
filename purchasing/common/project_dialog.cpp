/*
 * Runs the modal project dialog. Ask fills the project edit from the document's field and clears
 * the period. OK accepts only a whole-number period and a project found in jcproject, while the
 * list button or F2 picks a code through a lookup. period_ is set only on a valid OK, so Ask
 * returns a period only after acceptance.
 */
#include "purchasing/common/project_dialog.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "purchasing/common/job_cost.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "ui_project_dialog.h"

TProjectDialog::TProjectDialog(Database& db, const QString& objectName, std::function<QString()> unknownProject,
                               QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ProjectFrm>()), db_(db), unknownProject_(std::move(unknownProject)) {
  ui->setupUi(this);
  setObjectName(objectName);
  connect(ui->ProjectOK_btn, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(ui->ProjectCancel_btn, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui->ProjectList_btn, &QPushButton::clicked, this, [this] { ListClick(); });
  ui->Project->installEventFilter(this);
}

TProjectDialog::~TProjectDialog() = default;

std::optional<int> TProjectDialog::Ask(TField& project) {
  // The period is reset so that a period confirmed in an earlier run of the dialog is never
  // returned.
  period_.reset();
  ui->Project->setText(project.AsString());
  ui->Period->clear();
  const int result = exec();
  // The project is written back before the result is checked, so Cancel also leaves the edited
  // project in the field.
  project.SetAsString(ui->Project->text());
  if (result != QDialog::Accepted) return std::nullopt;
  return period_;
}

void TProjectDialog::OkClick() {
  bool whole = false;
  // The text is trimmed, so " 7 " is accepted, while "7.5" or an empty text fails toInt and keeps
  // the dialog open.
  const int period = ui->Period->text().trimmed().toInt(&whole);
  if (!whole) {
    ui->Period->setFocus();
    return;
  }
  if (!ProjectExists(db_, ui->Project->text())) {
    MessageDlg(unknownProject_ ? unknownProject_() : QString(), TMsgKind::Information, mbOK, this);
    ui->Project->setFocus();
    return;
  }
  period_ = period;
  accept();
}

void TProjectDialog::ListClick() {
  const QString code = TLookupEdit::Lookup(QStringLiteral("jobpick"), QStringLiteral("Getproject"));
  if (!code.isEmpty()) ui->Project->setText(code);
  ui->Project->setFocus();
}

bool TProjectDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->Project && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad modifier is ignored; any other modifier held with F2 lets the key through to the
    // edit.
    if (key->key() == Qt::Key_F2 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      ListClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TProjectDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) ui->Project->setFocus();
}
