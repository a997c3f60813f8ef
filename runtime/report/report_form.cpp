/*
 * Builds a hidden form holding one report child named QuickRep1, named for language lookups.
 */
#include "runtime/report/report_form.h"

TReportForm::TReportForm(const QString& name, QWidget* parent) : QWidget(parent), QuickRep1(new TReport(this)) {
  setObjectName(name);
  QuickRep1->setObjectName(QStringLiteral("QuickRep1"));
}

TReportForm::~TReportForm() = default;
