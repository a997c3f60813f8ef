#pragma once
// The small window that shows what an export is doing.

#include <QDialog>
#include <QObject>
#include <QString>
#include <memory>

#include "outside/sheetbridge/report_export.h"

namespace Ui {
class TStatusBoxForm;
}

class TStatusBox : public QDialog {
  Q_OBJECT

 public:
  // owner: the application object in the callers. The box is a top-level
  // window (a window cannot be a child of the application object); its
  // creator frees it. A widget owner becomes its parent window.
  // Its caption comes from the language table of sheetbridge.
  explicit TStatusBox(QObject* owner = nullptr);
  ~TStatusBox() override;

  // Shows the text, showing the box if it is hidden, and paints it at once.
  void SetStatus(const QString& text);
  QString Status() const;

  // A progress receiver that shows each text in this box.
  TExportProgress Progress();

 private:
  std::unique_ptr<Ui::TStatusBoxForm> ui_;
};
