#pragma once
// The project dialog of job costing: the project a purchasing document is
// charged to and the accounting period of its job-cost transaction. Each
// module gives it its own object name, so that its language table
// translates it, and its own message for a project that does not exist.
// The dialog only reads: it gives the project and the period, and the
// module writes.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "runtime/db/database.h"

class TField;

namespace Ui {
class ProjectFrm;
}

class TProjectDialog : public QDialog {
  Q_OBJECT
 public:
  // Projects are looked for on `db`; `unknownProject` gives the module's
  // message for a project not on file.
  TProjectDialog(Database& db, const QString& objectName, std::function<QString()> unknownProject,
                 QWidget* parent = nullptr);
  ~TProjectDialog() override;

  std::unique_ptr<Ui::ProjectFrm> ui;  // the components, by their names

  // Shows the dialog modally on the document's project field, which takes
  // what the project edit holds however the dialog closes. The period
  // confirmed with OK; nothing after Cancel.
  std::optional<int> Ask(TField& project);

  // OK: a period that is not a whole number sends the focus to the period
  // and keeps the dialog open, without a message; a project not on file
  // shows the module's message, sends the focus to the project and keeps
  // the dialog open. Otherwise the dialog closes, accepted.
  void OkClick();
  // "List of projects" (or F2 in the project): a chosen code goes into
  // the project edit, and the focus back to it.
  void ListClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Database& db_;
  std::function<QString()> unknownProject_;
  std::optional<int> period_;
};
