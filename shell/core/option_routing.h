#pragma once
// What launching an option does, decided without windows: the checks on the
// option's name, the library it routes to and the value put into Parameter.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct TLaunchContext {
  QString TrackerAccount;            // empty until a tracker database is chosen
  QStringList AllowedOptions;        // the options the user may run (one name each)
  QString PayrollFlag;               // "Y" when payroll is in use
  std::function<bool()> PayrollFilesExist;  // the company folder holds the payroll files
};

struct TLaunchPlan {
  enum class Action { Stop, Load } Do = Action::Stop;
  int MessageLine = -1;              // Stop: the shell's message to show
  QString Option;                    // the name after its suffix was removed
  QString Library;                   // Load: the library to load
  std::optional<QString> Parameter;  // Load: the value for Parameter, when set
};

// Message lines of the shell's language table used here. Lines 3 to 12 are
// the family suffixes appended to option captions, so the refusal of an
// option the user may not run has a line of its own.
inline constexpr int kMsgOptionNotAllowed = 17;
inline constexpr int kMsgNoTrackerDatabase = 13;
inline constexpr int kMsgPayrollLibraryMissing = 14;
inline constexpr int kMsgPayrollFilesMissing = 15;

// The library and Parameter of an option name (the routing table); any
// other name routes to itself with Parameter unchanged.
void RouteOption(const QString& option, QString& library, std::optional<QString>& parameter);

// Plans the launch of `option`:
// 1. tracker options (names beginning "case", but "casecreate") need a
//    tracker database and take its account as Parameter;
// 2. a trailing "p" is dropped (but for "firmkeep"), then a trailing "f"
//    (favourites), then a trailing "S" (shortcuts and list panels), after
//    which the option must be one the user may run, by exact name;
// 3. payroll options (names beginning "wage", and "subjournal") need the
//    payroll files when payroll is in use (but for "wagefilecreate");
// 4. the option is routed to its library.
TLaunchPlan PlanLaunch(const QString& option, const TLaunchContext& context);

// Whether a name belongs to the payroll family.
bool IsPayrollOption(const QString& option);
