// Companies added by the company-creation option, and what the first-run
// wizard writes.

#include <gtest/gtest.h>

#include "runtime/books/company_tables.h"
#include "runtime/db/table.h"
#include "runtime/link/exception.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/user_setup.h"
#include "shell/core/wizard_close.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

class CompanySetupTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    CreateRootTables(*db_);
  }
  QString DataDir() const { return dir_.filePath(QStringLiteral("data")); }
};

TEST_P(CompanySetupTest, CompanyGetsTheNextNumberAndEveryCompanyTable) {
  EXPECT_EQ(AddCompany(*db_, config_, DataDir(), QStringLiteral("First")), 1);
  EXPECT_EQ(AddCompany(*db_, config_, DataDir(), QStringLiteral("Second")), 2);
  Table comp(*db_, QStringLiteral("comp.db"));
  comp.Open();
  ASSERT_TRUE(comp.FindKey({2}));
  EXPECT_EQ(comp.FieldByName(QStringLiteral("Comp_Name")).AsString(), QStringLiteral("Second"));
  Database company(config_, DataDir() + QStringLiteral("2"));
  for (const TTableDef& def : CompanyTableDefs()) EXPECT_TRUE(company.TableExists(def.Name)) << def.Name.toStdString();
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  EXPECT_EQ(ctrl.RecordCount(), 1);
}

TEST_P(CompanySetupTest, WizardResultGoesToTheControlRecordAndSettings) {
  AddCompany(*db_, config_, DataDir(), QStringLiteral("First"));
  Database company(config_, DataDir() + QStringLiteral("1"));
  TSettingsStore store(dir_.filePath(QStringLiteral("settings.ini")));
  TSetupWizardModel::TResult r{QStringLiteral("5"), QStringLiteral("9.975"), QString(), QStringLiteral("Dollars"),
                               QStringLiteral("Cents"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("$"),
                               QStringLiteral("n"), QStringLiteral("R")};
  WriteSetupResult(company, store, r);
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  EXPECT_EQ(ctrl.RecordCount(), 1);
  EXPECT_DOUBLE_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_fed_rate")).AsFloat(), 5.0);
  EXPECT_DOUBLE_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_pro_rate1")).AsFloat(), 9.975);
  EXPECT_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_dollars1")).AsString(), QStringLiteral("Dollars"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Settings"), QStringLiteral("DateFmt")), QStringLiteral("dd/mm/yyyy"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Settings"), QStringLiteral("CurrAlign")), QStringLiteral("R"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Settings"), QStringLiteral("Intl")), QStringLiteral("n"));
}

// A settings file that cannot be written stops the wizard before the control
// record changes: both or neither.
TEST_P(CompanySetupTest, WizardWritesNothingWhenTheSettingsCannotBeWritten) {
  AddCompany(*db_, config_, DataDir(), QStringLiteral("First"));
  Database company(config_, DataDir() + QStringLiteral("1"));
  TSettingsStore store(dir_.filePath(QStringLiteral("settings.ini")),
                       QStringLiteral("/proc/hollenby-test/settings.ini"));
  TSetupWizardModel::TResult r{QStringLiteral("5"), QStringLiteral("9.975"), QString(), QStringLiteral("Dollars"),
                               QStringLiteral("Cents"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("$"),
                               QStringLiteral("n"), QStringLiteral("R")};
  EXPECT_THROW(WriteSetupResult(company, store, r), Exception);
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  EXPECT_DOUBLE_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_fed_rate")).AsFloat(), 0.0);
  EXPECT_TRUE(ctrl.FieldByName(QStringLiteral("Ctrl_dollars1")).AsString().isEmpty());
}

HB_DB_TEST_SUITE(CompanySetupTest);

}  // namespace
