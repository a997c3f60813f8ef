#pragma once
// A report's form: a window that is never shown and holds one report, so
// that a module's language table names the report's labels under the form's
// name and the main form translates them with its other forms
// (TranslateForm; report labels take their caption by that property).

#include <QString>
#include <QWidget>

#include "runtime/report/report.h"

class TReportForm : public QWidget {
  Q_OBJECT

 public:
  // `name`: the form's object name, the form name of its language rows.
  explicit TReportForm(const QString& name, QWidget* parent = nullptr);
  ~TReportForm() override;

  TReport* QuickRep1;  // child of the form
};
