/*
 * Turns an option name into a launch plan without opening any window. PlanLaunch runs the tracker,
 * suffix and payroll checks in that order and returns a Stop plan with a message line at the first
 * one that fails. Otherwise it asks RouteOption for the library and Parameter.
 */
#include "shell/core/option_routing.h"

namespace {

struct TRoute {
  const char* option;
  const char* library;
  const char* parameter;
};

// Report options share two libraries and differ only by the ledger code passed as Parameter.
// Matching is exact and case-sensitive, so "ReportRun" routes to itself.
const TRoute kRoutes[] = {
    {"reportrun", "reportrun", "gl"},        {"repdesign", "repdesign", "gl"},
    {"vendrepprint", "reportrun", "ap"},     {"vendrepdesign", "repdesign", "ap"},
    {"custrepprint", "reportrun", "ar"},     {"custrepdesign", "repdesign", "ar"},
    {"wagerepprint", "reportrun", "pa"},     {"wagerepdesign", "repdesign", "pa"},
    {"stockrepprint", "reportrun", "iv"},    {"stockrepdesign", "repdesign", "iv"},
    {"salestatprint", "reportrun", "sv"},    {"salestatdesign", "repdesign", "sv"},
    {"buystatprint", "reportrun", "sa"},     {"buystatdesign", "repdesign", "sa"},
};

}  // namespace

void RouteOption(const QString& option, QString& library, std::optional<QString>& parameter) {
  for (const TRoute& r : kRoutes) {
    if (option == QLatin1String(r.option)) {
      library = QString::fromLatin1(r.library);
      parameter = QString::fromLatin1(r.parameter);
      return;
    }
  }
  // With no table entry the option is its own library, and `parameter` keeps whatever value the
  // caller gave it.
  library = option;
}

bool IsPayrollOption(const QString& option) {
  return option.startsWith(QLatin1String("wage")) || option == QLatin1String("subjournal");
}

TLaunchPlan PlanLaunch(const QString& option, const TLaunchContext& context) {
  TLaunchPlan plan;
  QString name = option;

  // This test uses the name as given, before any suffix is dropped, so "caselistS" also needs a
  // tracker database. The account set here survives routing because no "case" name is in the
  // table.
  if (name.startsWith(QLatin1String("case")) && name != QLatin1String("casecreate")) {
    if (context.TrackerAccount.isEmpty()) {
      plan.MessageLine = kMsgNoTrackerDatabase;
      plan.Option = name;
      return plan;
    }
    plan.Parameter = context.TrackerAccount;
  }

  if (name.endsWith(QLatin1Char('p')) && name.toUpper() != QLatin1String("FIRMKEEP")) name.chop(1);
  if (name.endsWith(QLatin1Char('f'))) name.chop(1);
  // Example: "reportrunS" becomes "reportrun", which must be in AllowedOptions, and then routes to
  // library "reportrun" with Parameter "gl".
  if (name.endsWith(QLatin1Char('S'))) {
    name.chop(1);
    if (!context.AllowedOptions.contains(name)) {
      plan.MessageLine = kMsgOptionNotAllowed;
      plan.Option = name;
      return plan;
    }
  }
  plan.Option = name;

  // An unset PayrollFilesExist counts as the files being missing.
  if (IsPayrollOption(name) && context.PayrollFlag.toUpper() == QLatin1String("Y") &&
      name != QLatin1String("wagefilecreate") && !(context.PayrollFilesExist && context.PayrollFilesExist())) {
    plan.MessageLine = kMsgPayrollFilesMissing;
    return plan;
  }

  std::optional<QString> routed;
  RouteOption(name, plan.Library, routed);
  if (routed) plan.Parameter = routed;
  plan.Do = TLaunchPlan::Action::Load;
  return plan;
}
