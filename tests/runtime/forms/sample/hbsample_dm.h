/*
 * Declares the sample module's data: two data sources owned by the module, with a date field and a
 * currency field attached to Items by field name.
 */
#pragma once
// The sample module's data: the items table and the currency list.

#include "runtime/forms/data_source.h"
#include "runtime/forms/module_data.h"

class Thbsample_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Thbsample_dm(QObject* owner);
  ~Thbsample_dm() override;

  TDataSource* Items = new TDataSource(this);
  TDataSource* Currencies = new TDataSource(this);
  TDateField* ItemsSince = new TDateField(Items, QStringLiteral("Since"));
  THollenbyCurrencyField* ItemsPrice = new THollenbyCurrencyField(Items, QStringLiteral("Price"));

 protected:
  void CreateTables() override;
};

extern Thbsample_dm* hbsample_dm;
