// The company, tracker, about and contact rules of the desktop's menus.

#include <gtest/gtest.h>

#include "shell/core/desk_choices.h"
#include "shell/core/passwords.h"
#include "shell/core/user_setup.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Each case gives the stored password, the company code and the user's own company, and the
// answers the prompt returns in turn. The test checks both whether the company opens and how often
// the prompt was called. For example, "wrong, then right" expects two calls: "secret" fails
// because case counts, and then "Secret" opens.
TEST(CompanyPassword, AskedUntilItVerifiesOrIsCancelled) {
  const QString protectedPw = ProtectPassword(QStringLiteral("Secret"));
  struct Case {
    const char* what;
    QString stored;
    int code, userCompany;
    QStringList typed;  // "<cancel>" cancels
    bool opens;
    int asked;
  } cases[] = {
      {"no password", QString(), 2, 1, {}, true, 0},
      {"own company never asks", protectedPw, 1, 1, {}, true, 0},
      {"protected, right at once", protectedPw, 2, 1, {QStringLiteral("Secret")}, true, 1},
      {"wrong, then right", protectedPw, 2, 1, {QStringLiteral("secret"), QStringLiteral("Secret")}, true, 2},
      {"a prefix is not the password", protectedPw, 2, 1, {QStringLiteral("Secre"), QStringLiteral("<cancel>")}, false, 2},
      {"stored in the clear", QStringLiteral("OLD"), 2, 1, {QStringLiteral("OLD")}, true, 1},
      {"clear, wrong then cancelled", QStringLiteral("OLD"), 2, 1, {QStringLiteral("OL"), QStringLiteral("<cancel>")}, false, 2},
      {"cancelled at once", protectedPw, 3, 1, {QStringLiteral("<cancel>")}, false, 1},
  };
  for (const Case& c : cases) {
    int asked = 0;
    // Each call of the lambda returns the next entry of typed and std::nullopt for "<cancel>".
    // QStringList::value returns an empty string once the list runs out.
    const bool opens = ConfirmCompanyPassword({c.code, QStringLiteral("Co"), c.stored}, c.userCompany,
                                              [&]() -> std::optional<QString> {
                                                const QString t = c.typed.value(asked++);
                                                if (t == QLatin1String("<cancel>")) return std::nullopt;
                                                return t;
                                              });
    EXPECT_EQ(opens, c.opens) << c.what;
    // Counting calls shows that nothing is asked when no password is stored or when the company
    // code equals the user's company (1 and 1).
    EXPECT_EQ(asked, c.asked) << c.what;
  }
}

// "y" against "Y" gives 1 and "N" against "y" gives 2, so the letters match regardless of case. An
// empty first value with "yes" gives 0, the same as "n" and "n".
TEST(AboutBox, PayrollType) {
  EXPECT_EQ(PayrollTypeIndex(QStringLiteral("n"), QStringLiteral("n")), 0);
  EXPECT_EQ(PayrollTypeIndex(QStringLiteral("y"), QStringLiteral("Y")), 1);
  EXPECT_EQ(PayrollTypeIndex(QStringLiteral("N"), QStringLiteral("y")), 2);
  EXPECT_EQ(PayrollTypeIndex(QString(), QStringLiteral("yes")), 0);
}

// A host, with or without a path, gets an http scheme, and text with an @ gets mailto. Text with a
// shell separator, a quote, a query, a line break, or no text at all gives no URL.
TEST(ContactDialog, AddressesOpenAsUrls) {
  const struct {
    const char* text;
    const char* url;  // "" = nothing opened
  } cases[] = {
      {"www.hollenby.ca", "http://www.hollenby.ca"},
      {"www.hollenby.ca/support", "http://www.hollenby.ca/support"},
      {"support@hollenby.ca", "mailto:support@hollenby.ca"},
      {"webmaster@hollenby.ca", "mailto:webmaster@hollenby.ca"},  // a "w" that is a mail address
      {"www.x.ca; rm -rf /", ""},
      {"www.x.ca\" --new-window", ""},
      {"a@b.ca?cc=x@y.ca", ""},
      {"a@b.ca\r\nBcc: x@y.ca", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const QUrl url = ContactLinkUrl(QString::fromUtf8(c.text));
    // An empty expected url means the result must be invalid or empty, so either form of "nothing
    // opened" passes.
    if (*c.url == 0)
      EXPECT_FALSE(url.isValid() && !url.isEmpty()) << c.text;
    else
      EXPECT_EQ(url.toString(), QString::fromUtf8(c.url)) << c.text;
  }
}

class DeskChoicesTest : public DbTest {};

// Wrong passwords: the first three come back at once, each later one after
// a pause. A password that matched in the clear is stored protected.
TEST_P(DeskChoicesTest, CompanyPasswordPausesAfterThreeWrongAndIsRewrittenProtected) {
  // Adds company 2 with "OLD" stored in the clear, so a match can be checked for the rewrite that
  // follows.
  CreateRootTables(*db_);
  Table comp(*db_, QStringLiteral("comp.db"));
  comp.Open();
  comp.Append();
  comp.FieldByName(QStringLiteral("Comp_Code")).SetAsInteger(2);
  comp.FieldByName(QStringLiteral("Comp_Name")).SetAsString(QStringLiteral("Second"));
  comp.FieldByName(QStringLiteral("Comp_Passwd")).SetAsString(QStringLiteral("OLD"));
  comp.Post();
  comp.Close();
  // Four wrong answers come before the right one. The prompt counter is bumped before any pause,
  // so the expected {3, 4} means pauses after "c" and "d", none after "a" or "b", and none after
  // the match.
  const QStringList typed = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                             QStringLiteral("OLD")};
  int asked = 0;
  QList<int> pauses;  // after which wrong answer
  const std::optional<TCompanyRow> row = FindCompany(ReadCompanies(*db_), 2);
  ASSERT_TRUE(row);
  EXPECT_TRUE(ConfirmCompanyPassword(
      *row, 1, [&]() -> std::optional<QString> { return typed.value(asked++); }, db_.get(),
      [&](int ms) {
        EXPECT_EQ(ms, kCompanyPasswordPauseMs);
        pauses << asked;
      }));
  EXPECT_EQ(pauses, (QList<int>{3, 4}));
  // Reading the company again from the table shows that the rewrite was stored, not just held in
  // row.
  const QString stored = FindCompany(ReadCompanies(*db_), 2)->Password;
  EXPECT_TRUE(IsProtectedPassword(stored));
  EXPECT_TRUE(VerifyPassword(stored, QStringLiteral("OLD")));
}

TEST_P(DeskChoicesTest, TrackerTableIsCreatedOnlyWhenMissing) {
  // On a fresh database the first read returns no rows and leaves trkdb.db in place.
  EXPECT_TRUE(ReadTrackerDatabases(*db_).empty());
  EXPECT_TRUE(db_->TableExists(QStringLiteral("trkdb.db")));
  {
    Table trk(*db_, QStringLiteral("trkdb.db"));
    trk.Open();
    // Accounts go in as 20 and then 10. The expected result, 10 first and "Base 20" second, shows
    // the rows come back ordered by account. A second read also keeps them, so the table is not
    // made again.
    for (int account : {20, 10}) {
      trk.Append();
      trk.FieldByName(QStringLiteral("Trkdb_account")).SetAsInteger(account);
      trk.FieldByName(QStringLiteral("Trkdb_name")).SetAsString(QStringLiteral("Base %1").arg(account));
      trk.FieldByName(QStringLiteral("Trkdb_type")).SetAsInteger(1);
      trk.Post();
    }
  }
  const std::vector<TTrackerDatabase> rows = ReadTrackerDatabases(*db_);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Account, 10);
  EXPECT_EQ(rows[1].Name, QStringLiteral("Base 20"));
}

HB_DB_TEST_SUITE(DeskChoicesTest);

}  // namespace
