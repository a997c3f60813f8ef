// Launch planning of options: suffixes, rights, tracker and payroll checks, routing.

#include <gtest/gtest.h>

#include "shell/core/option_routing.h"

namespace {

// The context grants three options and turns payroll on. PayrollFilesExist reads the local
// payrollFiles, so the test can change whether the files exist between calls.
TEST(OptionRoutingTest, PlansByTable) {
  TLaunchContext context;
  context.AllowedOptions = {QStringLiteral("custmaint"), QStringLiteral("vendmaint"), QStringLiteral("wagemaint")};
  context.PayrollFlag = QStringLiteral("y");
  bool payrollFiles = false;
  context.PayrollFilesExist = [&] { return payrollFiles; };

  // MessageLine is -1 when a plan loads, otherwise the expected message number. A nullptr
  // parameter requires plan.Parameter to be an empty optional, not an empty string.
  const struct {
    const char* option;
    const char* tracker;
    bool load;
    int message;
    const char* library;
    const char* parameter;  // nullptr: left unchanged
  } cases[] = {
      {"custmaintS", "", true, -1, "custmaint", nullptr},         // list panel, allowed
      {"custinquiryS", "", false, kMsgOptionNotAllowed, "", nullptr},                 // not a right of the user
      {"custmainS", "", false, kMsgOptionNotAllowed, "", nullptr},                    // a substring is not a right
      {"custinquiryf", "", true, -1, "custinquiry", nullptr},      // favourite: no check
      {"firmkeep", "", true, -1, "firmkeep", nullptr},             // keeps its last letter
      {"buyentryp", "", true, -1, "buyentry", nullptr},            // any other loses it
      {"vendrepprint", "", true, -1, "reportrun", "ap"},
      {"buystatdesign", "", true, -1, "repdesign", "sa"},
      {"casemaint", "", false, 13, "", nullptr},                   // no tracker database
      {"casemaint", "ACC-7", true, -1, "casemaint", "ACC-7"},
      {"casecreate", "", true, -1, "casecreate", nullptr},
      {"wagemaint", "", false, 15, "", nullptr},                   // payroll files missing
      {"subjournal", "", false, 15, "", nullptr},
      {"wagefilecreate", "", true, -1, "wagefilecreate", nullptr},
      {"wagerepprint", "", false, 15, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // TrackerAccount is reset on every case because the two casemaint rows differ only in it.
    context.TrackerAccount = QString::fromUtf8(c.tracker);
    const TLaunchPlan plan = PlanLaunch(QString::fromUtf8(c.option), context);
    EXPECT_EQ(plan.Do == TLaunchPlan::Action::Load, c.load);
    EXPECT_EQ(plan.MessageLine, c.message);
    if (c.load) {
      EXPECT_EQ(plan.Library, QString::fromUtf8(c.library));
    }
    if (c.parameter) {
      EXPECT_EQ(plan.Parameter, QString::fromUtf8(c.parameter));
    } else {
      EXPECT_FALSE(plan.Parameter.has_value());
    }
  }

  // Once the payroll files exist, the payroll report that was refused above routes to reportrun.
  payrollFiles = true;
  EXPECT_EQ(PlanLaunch(QStringLiteral("wagerepprint"), context).Library, QStringLiteral("reportrun"));
  // With payroll off, wagemaint loads even though the files are missing, so the file check applies
  // only while payroll is on.
  context.PayrollFlag = QStringLiteral("N");
  payrollFiles = false;
  EXPECT_EQ(PlanLaunch(QStringLiteral("wagemaint"), context).Do, TLaunchPlan::Action::Load);
}

}  // namespace
