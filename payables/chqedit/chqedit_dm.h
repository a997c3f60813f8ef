#pragma once
// The cheque entry editing's data module: the data sources of the cheque
// header and of its lines' copy, on the company database. The tables, the
// rules and the writes are the cheque editor's (payables/common/cheque_edit.h),
// which the main form starts on these sources.

#include "runtime/forms/module_data.h"

class Tchqedit_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tchqedit_dm(QObject* owner);
  ~Tchqedit_dm() override;

  TDataSource* apchqh_Source = new TDataSource(this);
  TDataSource* apchqdtmp_Source = new TDataSource(this);
};

extern Tchqedit_dm* chqedit_dm;
