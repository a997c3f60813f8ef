#pragma once
// What the Settings, Tracker and Help menus decide, apart from their
// windows: the companies of comp.db and whether switching to one asks for
// its password, the tracker databases of a company (trkdb.db), the payroll
// type the about box shows and the links of the contact dialog.

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/db/database.h"
#include "runtime/db/table_def.h"

// One row of comp.db as the company menu needs it.
struct TCompanyRow {
  int Code = 0;
  QString Name;
  QString Password;  // protected, in the clear (older company maintenance), or empty for none
};

// The rows of comp.db of the data root, in key order.
std::vector<TCompanyRow> ReadCompanies(Database& dataRoot);

// The row of that code, or nothing.
std::optional<TCompanyRow> FindCompany(const std::vector<TCompanyRow>& companies, int code);

// Whether switching to the company asks for its password: it has one and it
// is not the user's own company.
bool CompanyAsksPassword(const TCompanyRow& company, int userCompany);

// Asks for the company password through `prompt` (nothing = cancelled) until
// a typed text verifies against the stored one (protected, or in the clear)
// or the prompt is cancelled. True when the company may be opened; a
// company that asks for nothing is opened at once. From the third wrong
// password on, each wrong one is followed by `pause` (kCompanyPasswordPauseMs)
// before the prompt comes back. With `dataRoot`, a stored value that
// matched but is in the clear, or protected with less work than today's,
// is rewritten protected (RewriteCompanyPassword).
using TCompanyPasswordPrompt = std::function<std::optional<QString>()>;
using TPasswordPause = std::function<void(int milliseconds)>;
inline constexpr int kCompanyPasswordFreeTries = 3;
inline constexpr int kCompanyPasswordPauseMs = 5000;
// Waits that long with the windows painted but taking no input.
void PauseWithoutInput(int milliseconds);
bool ConfirmCompanyPassword(const TCompanyRow& company, int userCompany, const TCompanyPasswordPrompt& prompt,
                            Database* dataRoot = nullptr, const TPasswordPause& pause = PauseWithoutInput);

// Stores `password` protected as the company's password (comp.db of the data
// root). Refuses, with `error` set and nothing written, an empty password
// and a company that does not exist.
bool SetCompanyPassword(Database& dataRoot, int code, const QString& password, QString& error);

// trkdb.db of a company folder: the tracker databases, keyed by account.
TTableDef TrackerTableDef();

struct TTrackerDatabase {
  int Account = 0;
  QString Name;
};

// The tracker databases of the company, in key order; trkdb.db is created
// empty when it is missing (a table that exists is never touched).
std::vector<TTrackerDatabase> ReadTrackerDatabases(Database& company);

// The about box's payroll type: 1 "Regular" when the payroll switch is
// "Y", otherwise 2 "CCQ" when the construction payroll switch is "Y",
// otherwise 0 "None" (either case).
int PayrollTypeIndex(const QString& payrollFlag, const QString& payrollCcqFlag);

// The URL that a contact address opens: a text beginning with "w" is a web
// page (http unless it names https), anything else a new mail message to that
// address. A text that is neither a plain host name and path nor a plain
// mail address gives an invalid URL, and nothing is opened.
QUrl ContactLinkUrl(const QString& text);
