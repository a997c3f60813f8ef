/*
 * Reads the desktop's values from the settings store into TDeskSettings, making folders absolute
 * from the settings file's folder. It then judges whether the data folder can hold the books and
 * signs users on from user.db. When the match is unique, a stored password that needs a stronger
 * form is rewritten with the typed text. It also builds the localized window caption, converts
 * window bounds between the stored text and a rectangle, and maps a library that failed to load to
 * its reported code and message.
 */
#include "shell/core/desk_startup.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "runtime/db/table.h"
#include "runtime/forms/main_form_support.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/passwords.h"
#include "shell/core/root_tables.h"

TDeskSettings ReadDeskSettings(const TSettingsStore& store) {
  const QString tyrg = QStringLiteral("Tyrg");
  auto read = [&](const char* key, const char* def) {
    return store.ReadString(tyrg, QString::fromLatin1(key), QString::fromLatin1(def));
  };
  TDeskSettings s;
  s.Customer = read("customer", "");
  bool ok = false;
  // A value that is not an integer falls back to 1. For example, " 2 " becomes 2 and sets "fr";
  // any other number, 3 for instance, keeps "en".
  const int language = read("language", "1").trimmed().toInt(&ok);
  s.Language = ok ? language : 1;
  if (s.Language == 2) s.LangCode = QStringLiteral("fr");
  // A relative folder is taken from the settings file's folder, never from
  // the current folder.
  s.ProgDir = store.ResolveFolder(tyrg, QStringLiteral("pgmdrive"),
                                  NativeFolder(read("pgmdrive", "e:") + QStringLiteral("\\Tyrg\\bin")));
  s.DataDrive = read("datadrive", "e:");
  // The default "e:" plus "\Tyrg\data" goes through NativeFolder before ResolveFolder makes a
  // relative result absolute.
  s.DataDir = store.ResolveFolder(tyrg, QStringLiteral("datadrive"),
                                  NativeFolder(s.DataDrive + QStringLiteral("\\Tyrg\\data")));
  s.PayrollFlag = read("payroll", "n");
  s.PayrollCcqFlag = read("payrollCCQ", "n");
  // The comparison is exact and case-sensitive, so "y" leaves the password dialog off.
  s.DisplayPassword = read("DisplayPW", "N") == QStringLiteral("Y");
  s.JobCostFlag = read("JobCost", "n");
  s.TrackerFlag = read("tracker", "n");
  s.FormBounds = read("Form", kDefaultFormBounds);
  // Unlike the other values, this one is read from section "Settings".
  s.IntlFlag = store.ReadString(QStringLiteral("Settings"), QStringLiteral("intl"), QStringLiteral("N"));
  return s;
}

int CheckDataFolder(const TDbConfig& config, const QString& folder, bool explicitlyConfigured) {
  // PostgreSQL returns at once without looking at the disk.
  if (config.Backend == TDbBackend::PostgreSQL) return kDataFolderOk;
  const QDir dir(folder);
  if (folder.isEmpty() || !dir.exists()) return kMsgDataFolderMissing;
  if (dir.exists(config.SqliteFileName)) return kDataFolderOk;
  // Hidden and system entries count, so a folder holding only dotfiles is not empty.
  const bool empty = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
  // An empty folder that the settings do not name, or any non-empty folder without the SQLite
  // file, gives message 26.
  return empty && explicitlyConfigured ? kDataFolderOk : kMsgDataFolderNotBooks;
}

// For example, a single user with DisplayPW off signs on without a password, while two users
// always get the prompt.
bool SignOnAsksPassword(bool displayPassword, int userCount) { return displayPassword || userCount >= 2; }

namespace {

TSignOnUser UserFromRow(Table& t) {
  TSignOnUser u;
  u.Password = t.FieldByName(QStringLiteral("User_password")).AsString();
  u.Code = t.FieldByName(QStringLiteral("User_code")).AsString();
  u.Name = t.FieldByName(QStringLiteral("User_name")).AsString();
  u.Detail = static_cast<int>(t.FieldByName(QStringLiteral("User_detail")).AsInteger());
  u.Language = static_cast<int>(t.FieldByName(QStringLiteral("User_language")).AsInteger());
  u.Company = static_cast<int>(t.FieldByName(QStringLiteral("User_company")).AsInteger());
  u.Printer = t.FieldByName(QStringLiteral("User_printer")).AsString();
  // Security keeps the raw field value, while the other fields are converted.
  u.Security = t.FieldByName(QStringLiteral("User_security")).Value();
  return u;
}

}  // namespace

std::vector<TSignOnUser> ReadSignOnUsers(Database& dataRoot) {
  Table users(dataRoot, QStringLiteral("user.db"));
  OpenForReading(users);
  std::vector<TSignOnUser> out;
  for (users.First(); !users.Eof(); users.Next()) out.push_back(UserFromRow(users));
  return out;
}

std::optional<TSignOnUser> SignOnByPassword(Database& dataRoot, const QString& typed, bool* shared) {
  const std::vector<TSignOnUser> users = ReadSignOnUsers(dataRoot);
  QStringList stored;
  for (const TSignOnUser& u : users) stored << u.Password;
  const int index = FindUserByPassword(stored, typed);
  // `shared` is set on every call, including false when a single user matched; any negative index
  // returns nothing.
  if (shared) *shared = index == kAmbiguousUser;
  if (index < 0) return std::nullopt;
  // The copy is what gets returned, so it carries the rewritten password when an upgrade happens.
  TSignOnUser user = users[static_cast<size_t>(index)];
  // A password in the clear, or protected with less work than today's, is
  // rewritten with today's protection now that the typed text is known.
  if (NeedsRehash(user.Password)) {
    Table t(dataRoot, QStringLiteral("user.db"));
    t.Open();
    // The row is located by the stored password text as read. When no row is found, nothing is
    // rewritten and the user is still returned with the old value.
    if (t.FindKey({user.Password})) {
      t.Edit();
      user.Password = ProtectPassword(typed);
      t.FieldByName(QStringLiteral("User_password")).SetAsString(user.Password);
      t.Post();
    }
  }
  return user;
}

QString DesktopCaption(const QString& line16, const QDateTime& when, int language) {
  const bool french = language == 2;
  const QLocale locale(french ? QLocale::French : QLocale::English, QLocale::Canada);
  const QDate d = when.date();
  const QString weekday = locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
  const QString month = locale.monthName(d.month(), QLocale::LongFormat);
  const QString day = QString::number(d.day());
  // The year is zero-padded to four digits, so 987 gives "0987".
  const QString year = QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
  // English "dddd, mmmm d, yyyy"; French "dddd, d mmmm yyyy".
  const QString date = french ? weekday + QStringLiteral(", ") + day + QLatin1Char(' ') + month + QLatin1Char(' ') + year
                              : weekday + QStringLiteral(", ") + month + QLatin1Char(' ') + day + QStringLiteral(", ") + year;
  // For example, line16 "Hollenby" on Monday, December 14, 2026 in English gives "Hollenby Monday,
  // December 14, 2026 ".
  return line16 + QLatin1Char(' ') + date + QLatin1Char(' ');
}

TFormBounds ParseFormBounds(const QString& value) {
  const QStringList parts = value.split(QLatin1Char(','));
  int n[4] = {};
  // The value needs at least five comma-separated parts. Only the first four must be integers, and
  // anything after the fifth is ignored.
  bool valid = parts.size() >= 5;
  for (int i = 0; valid && i < 4; ++i) n[i] = parts[i].trimmed().toInt(&valid);
  // Any malformed input, or a height or width of 0 or less, takes the default, which is valid, so
  // this recursion always stops after one call.
  if (!valid || n[0] <= 0 || n[3] <= 0) return ParseFormBounds(QString::fromLatin1(kDefaultFormBounds));
  // The stored order is height, left, top, width, so the default "700,20,36,1000,N" gives
  // QRect(20,36,1000,700) with the stored position unused.
  return {QRect(n[1], n[2], n[3], n[0]), parts[4].trimmed() == QStringLiteral("Y")};
}

QString FormBoundsValue(const QRect& rect) {
  // The inverse of ParseFormBounds, always with the flag "Y". For example, QRect(20,36,1000,700)
  // gives "700,20,36,1000,Y".
  return QStringLiteral("%1,%2,%3,%4,Y").arg(rect.height()).arg(rect.left()).arg(rect.top()).arg(rect.width());
}

int LoadErrorCode(bool libraryFileExists, const QString& loaderError) {
  if (!libraryFileExists) return kLoadErrorNotFound;
  // This recognizes the dynamic loader's message for a missing dependent shared object by its
  // text.
  if (loaderError.contains(QStringLiteral("cannot open shared object file"))) return kLoadErrorDependencyMissing;
  return kLoadErrorBadLibrary;
}

int LaunchFailureCode(const TPluginCallResult& result, const QString& programDir, const QString& library) {
  // Any status other than a failed load means the library did load, so it counts as a bad library
  // (193). Only a failed load checks whether the file exists at LibraryPath.
  if (result.status != TPluginCallStatus::LoadFailed) return kLoadErrorBadLibrary;
  return LoadErrorCode(QFileInfo::exists(LibraryPath(programDir, library)), result.error);
}

QString LoadFailureMessage(const QString& option, int code) {
  // The name and the code are separated by two spaces, so ("payroll", 126) gives "error loading
  // option payroll  126".
  return QStringLiteral("error loading option ") + option + QStringLiteral("  ") + QString::number(code);
}
