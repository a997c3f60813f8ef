#pragma once
// The recurring cheque entries' data module: the data sources of the
// recurring cheque header and of its lines' copy, on the company database.
// The tables, the rules and the writes are the cheque editor's under the
// recurring policy (payables/common/cheque_edit.h).

#include "runtime/forms/module_data.h"

class Tchqrecur_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tchqrecur_dm(QObject* owner);
  ~Tchqrecur_dm() override;

  TDataSource* recchqh_Source = new TDataSource(this);
  TDataSource* apchqdtmp_Source = new TDataSource(this);
};

extern Tchqrecur_dm* chqrecur_dm;
