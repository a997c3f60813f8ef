/*
 * Turns comp.db rows into TCompanyRow values that the company menu looks up by code, and decides
 * from the user's own company whether switching asks for a password. The prompt loop pauses after
 * repeated failures and, given the data root, rewrites a matched weak stored password through
 * SetCompanyPassword. It also reads trkdb.db after creating it when absent, maps the payroll flags
 * to an index, and turns contact text into a web or mailto URL.
 */
#include "shell/core/desk_choices.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include "runtime/db/db_error.h"
#include "runtime/db/table.h"
#include "runtime/settings/exception.h"
#include "runtime/mail/mail_message.h"
#include "shell/core/passwords.h"

std::vector<TCompanyRow> ReadCompanies(Database& dataRoot) {
  std::vector<TCompanyRow> rows;
  Table comp(dataRoot, QStringLiteral("comp.db"));
  comp.Open();
  for (comp.First(); !comp.Eof(); comp.Next())
    rows.push_back({comp.FieldByName(QStringLiteral("Comp_Code")).AsInteger(),
                    comp.FieldByName(QStringLiteral("Comp_Name")).AsString(),
                    comp.FieldByName(QStringLiteral("Comp_Passwd")).AsString()});
  return rows;
}

// Linear scan that returns a copy of the first row with that code, so a repeated code yields only
// its first row.
std::optional<TCompanyRow> FindCompany(const std::vector<TCompanyRow>& companies, int code) {
  for (const TCompanyRow& c : companies)
    if (c.Code == code) return c;
  return std::nullopt;
}

// For example, company 5 with a password and user company 5 gives false; company 7 with a password
// gives true; any company with an empty password gives false.
bool CompanyAsksPassword(const TCompanyRow& company, int userCompany) {
  return !company.Password.isEmpty() && company.Code != userCompany;
}

void PauseWithoutInput(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  // ExcludeUserInputEvents keeps painting and timers running while keystrokes and clicks are
  // dropped, so nothing can be typed into the prompt during the wait.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool ConfirmCompanyPassword(const TCompanyRow& company, int userCompany, const TCompanyPasswordPrompt& prompt,
                            Database* dataRoot, const TPasswordPause& pause) {
  if (!CompanyAsksPassword(company, userCompany)) return true;
  // There is no limit on tries: only a verified password or a cancelled prompt ends the loop.
  for (int wrong = 0;;) {
    const std::optional<QString> typed = prompt();
    if (!typed) return false;
    if (VerifyPassword(company.Password, *typed)) {
      // A failed rewrite throws rather than returning false, even though the typed password
      // matched.
      if (dataRoot && NeedsRehash(company.Password)) {
        QString error;
        if (!SetCompanyPassword(*dataRoot, company.Code, *typed, error)) throw Exception(error);
      }
      return true;
    }
    // With 3 free tries, the first two wrong passwords come straight back to the prompt; the third
    // and every later one wait 5000 ms first, and only when a pause function is given.
    if (++wrong >= kCompanyPasswordFreeTries && pause) pause(kCompanyPasswordPauseMs);
  }
}

bool SetCompanyPassword(Database& dataRoot, int code, const QString& password, QString& error) {
  if (password.isEmpty()) {
    error = QStringLiteral("A company password cannot be empty.");
    return false;
  }
  Table comp(dataRoot, QStringLiteral("comp.db"));
  comp.Open();
  if (!comp.FindKey({code})) {
    error = QStringLiteral("There is no company %1.").arg(code);
    return false;
  }
  const QString stored = ProtectPassword(password);  // slow: before the record is locked
  comp.Edit();
  comp.FieldByName(QStringLiteral("Comp_Passwd")).SetAsString(stored);
  comp.Post();
  return true;
}

TTableDef TrackerTableDef() {
  TTableDef def;
  def.Name = QStringLiteral("trkdb.db");
  def.Fields = {{QStringLiteral("Trkdb_account"), TFieldType::Long, 0, true},
                {QStringLiteral("Trkdb_name"), TFieldType::Text, 60, true},
                {QStringLiteral("Trkdb_type"), TFieldType::Long, 0, true}};
  def.PrimaryKey = {QStringLiteral("Trkdb_account")};
  return def;
}

std::vector<TTrackerDatabase> ReadTrackerDatabases(Database& company) {
  if (!company.TableExists(QStringLiteral("trkdb.db"))) {
    try {
      company.CreateTable(TrackerTableDef());
    } catch (const EDBEngineError& e) {
      // Any other engine error still propagates to the caller.
      if (e.LastCode() != kDbAlreadyExists) throw;  // another desktop made it first
    }
  }
  std::vector<TTrackerDatabase> rows;
  Table trk(company, QStringLiteral("trkdb.db"));
  trk.Open();
  for (trk.First(); !trk.Eof(); trk.Next())
    rows.push_back({trk.FieldByName(QStringLiteral("Trkdb_account")).AsInteger(),
                    trk.FieldByName(QStringLiteral("Trkdb_name")).AsString()});
  return rows;
}

int PayrollTypeIndex(const QString& payrollFlag, const QString& payrollCcqFlag) {
  // toUpper makes "y" count too; when both flags are set, the regular payroll wins, so ("Y","Y")
  // gives 1 and ("n","y") gives 2.
  if (payrollFlag.toUpper() == QLatin1String("Y")) return 1;
  if (payrollCcqFlag.toUpper() == QLatin1String("Y")) return 2;
  return 0;
}

QUrl ContactLinkUrl(const QString& text) {
  // A web text is an optional http or https scheme, a dotted host ending in at least two letters
  // and an optional path; ports, queries and fragments are not matched.
  static const QRegularExpression web(QStringLiteral(R"(^(https?://)?[A-Za-z0-9.-]+\.[A-Za-z]{2,}(/[A-Za-z0-9._~/%-]*)?$)"));
  static const QRegularExpression mail(QStringLiteral(R"(^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$)"));
  const QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('w'), Qt::CaseInsensitive) && !t.contains(QLatin1Char('@'))) {
    if (!web.match(t).hasMatch()) return {};
    QUrl url(t.contains(QStringLiteral("://")) ? t : QStringLiteral("http://") + t, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
  }
  if (!mail.match(t).hasMatch()) return {};
  return MailtoUrl(t);
}
