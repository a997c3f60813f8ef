// Start-up settings, sign-on by password, caption, bounds and load reports.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QPasswordDigestor>

#include <QTemporaryDir>

#include "runtime/settings/settings_store.h"
#include "shell/core/desk_startup.h"
#include "shell/core/menu_model.h"
#include "shell/core/passwords.h"
#include "shell/core/user_setup.h"
#include "shell/core/user_table.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

TEST(DeskSettings, DefaultsAndNativeFolders) {
  // A fresh temporary directory means the first read sees no entries and returns only defaults.
  QTemporaryDir dir;
  TSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
  TDeskSettings s = ReadDeskSettings(store);
  EXPECT_EQ(s.ProgDir, QStringLiteral("/Tyrg/bin"));
  EXPECT_EQ(s.DataDir, QStringLiteral("/Tyrg/data"));
  EXPECT_EQ(s.Language, 1);
  EXPECT_EQ(s.LangCode, QStringLiteral("en"));
  EXPECT_FALSE(s.DisplayPassword);
  EXPECT_EQ(s.FormBounds, QStringLiteral("700,20,36,1000,N"));
  EXPECT_EQ(s.IntlFlag, QStringLiteral("N"));

  // The section is spelled three ways. The datadrive entry under "TYRG" still becomes a prefix of
  // DataDir, while the pgmdrive "d:" leaves ProgDir as it was.
  store.WriteString(QStringLiteral("TYRG"), QStringLiteral("datadrive"), QStringLiteral("/srv/books"));
  store.WriteString(QStringLiteral("tyrg"), QStringLiteral("pgmdrive"), QStringLiteral("d:"));
  store.WriteString(QStringLiteral("Tyrg"), QStringLiteral("language"), QStringLiteral("2"));
  store.WriteString(QStringLiteral("Tyrg"), QStringLiteral("DisplayPW"), QStringLiteral("y"));  // exact "Y" only
  s = ReadDeskSettings(store);
  EXPECT_EQ(s.DataDir, QStringLiteral("/srv/books/Tyrg/data"));
  EXPECT_EQ(s.ProgDir, QStringLiteral("/Tyrg/bin"));
  EXPECT_EQ(s.LangCode, QStringLiteral("fr"));
  EXPECT_FALSE(s.DisplayPassword);
}

TEST(DeskSettings, PasswordDialogRule) {
  // The dialog is expected when DisplayPassword is set, or when the second argument is 2 rather
  // than 1.
  EXPECT_FALSE(SignOnAsksPassword(false, 1));
  EXPECT_TRUE(SignOnAsksPassword(true, 1));
  EXPECT_TRUE(SignOnAsksPassword(false, 2));
}

// The stored order is height, left, top, width and a flag. So "520,20,36,750,N" gives QRect(20,
// 36, 750, 520), and only "Y" sets UseStoredPosition. A non-number or fewer than five fields gives
// the default 1000 by 700 at 20,36 with false. Writing always ends in "Y".
TEST(DeskSettings, FormBoundsReadAndWritten) {
  struct {
    const char* value;
    QRect rect;
    bool stored;
  } cases[] = {
      {"520,20,36,750,N", QRect(20, 36, 750, 520), false},
      {"600,10,12,800,Y", QRect(10, 12, 800, 600), true},
      {"600,10,x,800,Y", QRect(20, 36, 1000, 700), false},  // malformed: the default
      {"600,10,12", QRect(20, 36, 1000, 700), false},
  };
  for (const auto& c : cases) {
    const TFormBounds b = ParseFormBounds(QString::fromLatin1(c.value));
    EXPECT_EQ(b.Rect, c.rect) << c.value;
    EXPECT_EQ(b.UseStoredPosition, c.stored) << c.value;
  }
  EXPECT_EQ(FormBoundsValue(QRect(10, 12, 800, 600)), QStringLiteral("600,10,12,800,Y"));
}

// The caption is the prefix, a space, the long date and a trailing space. Language 1 puts the
// month before the day, and language 2 gives lower-case French names with the day first.
TEST(DeskSettings, CaptionByLanguage) {
  const QDateTime when(QDate(2026, 3, 5), QTime(9, 0));
  EXPECT_EQ(DesktopCaption(QStringLiteral("Hollenby -"), when, 1), QStringLiteral("Hollenby - Thursday, March 5, 2026 "));
  EXPECT_EQ(DesktopCaption(QStringLiteral("Hollenby -"), when, 2), QStringLiteral("Hollenby - jeudi, 5 mars 2026 "));
  EXPECT_EQ(DesktopCaption(QStringLiteral("Hollenby -"), QDateTime(QDate(2026, 12, 14), QTime(8, 0)), 2),
            QStringLiteral("Hollenby - lundi, 14 décembre 2026 "));
}

TEST(DeskSettings, LoadFailureCodes) {
  // The first argument false gives "not found" whatever the text. With it true, an error naming a
  // missing shared object means a missing dependency, and any other error means a bad library. The
  // message puts two spaces before the code.
  EXPECT_EQ(LoadErrorCode(false, QString()), kLoadErrorNotFound);
  EXPECT_EQ(LoadErrorCode(true, QStringLiteral("libx.so: cannot open shared object file: No such file")),
            kLoadErrorDependencyMissing);
  EXPECT_EQ(LoadErrorCode(true, QStringLiteral("invalid ELF header")), kLoadErrorBadLibrary);
  EXPECT_EQ(LoadFailureMessage(QStringLiteral("stockmaint"), 126), QStringLiteral("error loading option stockmaint  126"));
}

TEST(SetUpRights, FromOptionNames) {
  QString error;
  TUserRights rights;
  // Each option name switches on one position in the rights. True grants every position, and false
  // with no names grants none.
  rights.LoadRights(RightsForOptions(false, {QStringLiteral("acctmaint"), QStringLiteral("vendinquiry")}, error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(rights.IsAllowed(0, 0, 0));   // acctmaint
  EXPECT_TRUE(rights.IsAllowed(2, 2, 0));   // vendinquiry
  EXPECT_FALSE(rights.IsAllowed(1, 0, 0));  // custmaint
  rights.LoadRights(RightsForOptions(true, {}, error));
  EXPECT_TRUE(rights.IsAllowed(9, 3, 3));
  rights.LoadRights(RightsForOptions(false, {}, error));
  EXPECT_FALSE(rights.IsAllowed(0, 0, 0));
  // A name that is only a prefix of a real option is refused. The call then returns empty rights
  // and puts the bad name in error.
  EXPECT_TRUE(RightsForOptions(false, {QStringLiteral("acctmain")}, error).isEmpty());  // no prefix match
  EXPECT_TRUE(error.contains(QStringLiteral("acctmain")));
}

class SignOnTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base setup has stopped the test, the root tables are not created.
    if (TestCaseStopped()) return;
    CreateRootTables(*db_);
  }
  // Writes the password value exactly as given, so tests can place clear or protected passwords
  // directly in user.db.
  void AddRow(const QString& stored, const QString& code) {
    Table t(*db_, QStringLiteral("user.db"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("User_password")).SetAsString(stored);
    t.FieldByName(QStringLiteral("User_code")).SetAsString(code);
    t.FieldByName(QStringLiteral("User_name")).SetAsString(code + QStringLiteral(" name"));
    t.Post();
  }
  // Reads the table again on each call, so it shows what is stored at that moment.
  QStringList Stored() {
    QStringList out;
    for (const TSignOnUser& u : ReadSignOnUsers(*db_)) out << u.Password;
    return out;
  }
};

TEST_P(SignOnTest, ClearPasswordIsAcceptedAndRewrittenProtected) {
  AddRow(QStringLiteral("SECRET"), QStringLiteral("ANN"));
  AddRow(ProtectPassword(QStringLiteral("OTHER")), QStringLiteral("BOB"));
  // A prefix of the clear password must not match.
  EXPECT_FALSE(SignOnByPassword(*db_, QStringLiteral("SECRE")));  // never by prefix
  const auto user = SignOnByPassword(*db_, QStringLiteral("SECRET"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->Code, QStringLiteral("ANN"));
  // After one clear match, every stored value is protected, BOB's included, and ANN still signs on
  // with the same text.
  for (const QString& s : Stored()) EXPECT_TRUE(IsProtectedPassword(s)) << s.toStdString();
  ASSERT_TRUE(SignOnByPassword(*db_, QStringLiteral("SECRET")));  // and still signs on
  EXPECT_EQ(SignOnByPassword(*db_, QStringLiteral("OTHER"))->Code, QStringLiteral("BOB"));
}

// A hash made with an older, smaller work factor verifies and is rewritten
// with today's at that sign-on.
TEST_P(SignOnTest, OldHashIsUpgradedAtSignOn) {
  // Builds a value of the form $pbkdf2-sha256$iterations$salt$hash, base64 in both fields, with
  // 60000 iterations. NeedsRehash must treat that count as below the current one.
  const QByteArray salt("0123456789abcdef");
  const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "SECRET", salt, 60000, 32);
  const QString old = QStringLiteral("$pbkdf2-sha256$60000$%1$%2")
                          .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
  EXPECT_TRUE(NeedsRehash(old));
  AddRow(old, QStringLiteral("ANN"));
  ASSERT_TRUE(SignOnByPassword(*db_, QStringLiteral("SECRET")));
  // After the sign-on the stored value differs and carries kPasswordIterations. A second sign-on
  // leaves it unchanged.
  const QString now = Stored().value(0);
  EXPECT_NE(now, old);
  EXPECT_TRUE(now.startsWith(QStringLiteral("$pbkdf2-sha256$%1$").arg(kPasswordIterations))) << now.toStdString();
  EXPECT_FALSE(NeedsRehash(now));
  EXPECT_EQ(SignOnByPassword(*db_, QStringLiteral("SECRET"))->Code, QStringLiteral("ANN"));
  EXPECT_EQ(Stored().value(0), now);  // today's hash is kept as it is
}

TEST_P(SignOnTest, PasswordOfTwoRowsSignsNobodyOn) {
  // The same password is stored on two rows, one in the clear and one protected, so matching has
  // to look past the first hit.
  AddRow(QStringLiteral("SAME"), QStringLiteral("ANN"));
  AddRow(ProtectPassword(QStringLiteral("SAME")), QStringLiteral("BOB"));
  bool shared = false;
  // The sign-on refuses and sets shared. The clear row is not rewritten, so a refused sign-on
  // changes nothing.
  EXPECT_FALSE(SignOnByPassword(*db_, QStringLiteral("SAME"), &shared));
  EXPECT_TRUE(shared);  // said to the user
  EXPECT_TRUE(Stored().contains(QStringLiteral("SAME")));  // nothing rewritten
  // A password that matches no row sets shared back to false, so a stale true does not carry over.
  EXPECT_FALSE(SignOnByPassword(*db_, QStringLiteral("OTHER"), &shared));
  EXPECT_FALSE(shared);
}

TEST_P(SignOnTest, RightsAreReadByTheUserCodeNeverByTheName) {
  auto addUser = [&](const QString& password, const QString& code, const QString& name, bool all) {
    Table t(*db_, QStringLiteral("user.db"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("User_password")).SetAsString(password);
    t.FieldByName(QStringLiteral("User_code")).SetAsString(code);
    t.FieldByName(QStringLiteral("User_name")).SetAsString(name);
    // User_security holds kBytes bytes, either all 0xff or all zero, so (0, 0, 0) is allowed for
    // ADMIN and TWIN but not for CLERK.
    t.FieldByName(QStringLiteral("User_security")).SetValue(QByteArray(TUserRights::kBytes, all ? '\xff' : '\0'));
    t.Post();
  };
  // A clerk who shares the administrator's display name; two rows of one code.
  addUser(QStringLiteral("A1"), QStringLiteral("ADMIN"), QStringLiteral("Pat"), true);
  addUser(QStringLiteral("C1"), QStringLiteral("CLERK"), QStringLiteral("Pat"), false);
  addUser(QStringLiteral("D1"), QStringLiteral("TWIN"), QStringLiteral("Twin"), true);
  addUser(QStringLiteral("D2"), QStringLiteral("TWIN"), QStringLiteral("Twin"), true);
  const struct {
    const char* code;
    bool found, allowed;
  } cases[] = {{"CLERK", true, false}, {"ADMIN", true, true}, {"Pat", false, false},
               {"TWIN", false, false}, {"", false, false},    {"CLERKS", false, false}};
  // The rights are found only by an exact, unique User_code. The shared name "Pat", the repeated
  // code "TWIN", an empty code and the longer "CLERKS" all return false. In those cases the rights
  // stay at no access.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TUserRights rights;
    EXPECT_EQ(ReadUserRights(*db_, QString::fromLatin1(c.code), rights), c.found);
    EXPECT_EQ(rights.IsAllowed(0, 0, 0), c.allowed);
  }
}

TEST_P(SignOnTest, SetUpRefusesAPasswordAnotherUserHas) {
  QString error;
  TUserSpec ann{QStringLiteral("ANN"), QStringLiteral("Ann"), QStringLiteral("secret"), 1, 1, {}};
  ASSERT_TRUE(SaveUser(*db_, ann, error)) << error.toStdString();
  TUserSpec bob{QStringLiteral("BOB"), QStringLiteral("Bob"), QStringLiteral("SECRET"), 2, 1, {}};
  // The password check ignores case, so "SECRET" clashes with Ann's "secret". Saving fails and
  // sets error.
  EXPECT_FALSE(SaveUser(*db_, bob, error));  // typed in upper case at sign-on: the same password
  EXPECT_FALSE(error.isEmpty());
  ann.Name = QStringLiteral("Ann B.");  // changing a user keeps one row, and its own password may stay
  // Saving ANN again with her own password succeeds and keeps a single row. Her own row does not
  // count as a clash.
  ASSERT_TRUE(SaveUser(*db_, ann, error)) << error.toStdString();
  const std::vector<TSignOnUser> users = ReadSignOnUsers(*db_);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].Name, QStringLiteral("Ann B."));
  // Upper-case "SECRET" signs on as ANN, although she was saved with "secret".
  EXPECT_EQ(SignOnByPassword(*db_, QStringLiteral("SECRET"))->Code, QStringLiteral("ANN"));
  TUserSpec none{QStringLiteral("CAT"), QStringLiteral("Cat"), QString(), 1, 1, {}};
  // A user with no password is refused.
  EXPECT_FALSE(SaveUser(*db_, none, error));
}

HB_DB_TEST_SUITE(SignOnTest);

}  // namespace
