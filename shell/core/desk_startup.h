#pragma once
// What the desktop decides at start-up and sign-on, apart from its windows:
// its settings (section "Tyrg"), whether the password dialog is shown, how a
// user signs on by password (a password still in the clear is rewritten in
// its protected form), the window caption, the stored window bounds and the
// report of a library that did not load.

#include <QDateTime>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "runtime/db/database.h"
#include "runtime/link/plugin_loader.h"

class TSettingsStore;

// The desktop's values of section "Tyrg" (and intl of "Settings"), each with
// its default. Folders are native: pgmdrive + "\Tyrg\bin" and datadrive +
// "\Tyrg\data" through NativeFolder ("e:" gives "/Tyrg/bin"); a relative
// one is taken from the folder of the settings file that holds it.
struct TDeskSettings {
  QString Customer;
  int Language = 1;
  QString LangCode = QStringLiteral("en");  // from Language: 1 "en", 2 "fr"
  QString ProgDir;
  QString DataDrive;
  QString DataDir;
  QString PayrollFlag, PayrollCcqFlag, JobCostFlag, TrackerFlag;
  bool DisplayPassword = false;  // DisplayPW is exactly "Y"
  QString FormBounds;
  QString IntlFlag;
};
TDeskSettings ReadDeskSettings(const TSettingsStore& store);

// Whether the books can be opened in the data folder, checked before
// anything is created there: on SQLite the folder must exist, and a folder
// without books yet is taken (the first run) only when it is empty and the
// settings name it explicitly (`explicitlyConfigured`); PostgreSQL keeps the
// books on the server and needs no local folder. Returns kDataFolderOk or
// the message line of the shell that says what is wrong (its "%1" is the
// folder).
inline constexpr int kDataFolderOk = -1;
inline constexpr int kMsgDataFolderMissing = 25;
inline constexpr int kMsgDataFolderNotBooks = 26;
int CheckDataFolder(const TDbConfig& config, const QString& folder, bool explicitlyConfigured);

// Whether sign-on asks for the password: always when DisplayPW is set or
// the user table has two rows or more.
bool SignOnAsksPassword(bool displayPassword, int userCount);

// One row of user.db as sign-on reads it.
struct TSignOnUser {
  QString Password;  // as stored: protected, or in the clear
  QString Code, Name;
  int Detail = 0, Language = 0, Company = 0;
  QString Printer;
  QVariant Security;
};

// The rows of user.db of the data root, in key order.
std::vector<TSignOnUser> ReadSignOnUsers(Database& dataRoot);

// The user that `typed` identifies, or nothing when no row verifies it or
// several do (sign-on never picks between them; `shared`, when given, then
// says so, for the message). A row whose password is still in the clear, or
// protected with less work than today's, is rewritten with today's
// protected form.
std::optional<TSignOnUser> SignOnByPassword(Database& dataRoot, const QString& typed, bool* shared = nullptr);

// The window caption: line 16 of the shell's messages, a space, then the
// date of `when` in the language and its order (2 French: "lundi, 14
// décembre 2026"; else English: "Monday, December 14, 2026"), and a
// trailing space.
QString DesktopCaption(const QString& line16, const QDateTime& when, int language);

// The stored bounds "height,left,top,width,Y/N": the rectangle, and whether
// the stored position is used (the flag is "Y"); a malformed value gives the
// default. The default window (1000 x 700, centred) shows every menu of the
// menu bar in both languages and the list panels side by side.
inline constexpr const char* kDefaultFormBounds = "700,20,36,1000,N";
struct TFormBounds {
  QRect Rect;
  bool UseStoredPosition = false;
};
TFormBounds ParseFormBounds(const QString& value);
QString FormBoundsValue(const QRect& rect);

// The code that a failed load reports ("error loading option " + name +
// "  " + code): 126 when the library file is not in the program folder,
// 1157 when it is there but a library it needs is missing, 193 when it could
// not be loaded otherwise (not a library, or built for another machine).
inline constexpr int kLoadErrorNotFound = 126;
inline constexpr int kLoadErrorDependencyMissing = 1157;
inline constexpr int kLoadErrorBadLibrary = 193;
int LoadErrorCode(bool libraryFileExists, const QString& loaderError);
QString LoadFailureMessage(const QString& option, int code);
// The code for a library that was not called: LoadErrorCode when it did not
// load; one without the entry, or built against another layout, is a bad
// library (193).
int LaunchFailureCode(const TPluginCallResult& result, const QString& programDir, const QString& library);
