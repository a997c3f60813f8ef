// A PostgreSQL server as an office runs it, on a cluster of the test's own:
// the administrator's set-up, after which members of the group work on the
// same books signing in with their passwords, and a connection over the
// network that is encrypted with the server's certificate checked.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "runtime/db/database.h"
#include "runtime/db/db_settings.h"
#include "runtime/db/pg_admin.h"
#include "runtime/db/query.h"
#include "runtime/settings/settings_store.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/test_support.h"

namespace {

void Add(Database& db, const QString& code) {
  Table t(db, QStringLiteral("acct"));
  t.Open();
  t.Append();
  t.FieldByName(QStringLiteral("Code")).SetAsString(code);
  t.Post();
}

int Count(Database& db) {
  Table t(db, QStringLiteral("acct"));
  t.Open();
  return t.RecordCount();
}

TEST(PgServerTest, GroupMembersWorkOnTheSameBooksWithoutASuperuser) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  TDbConfig admin = cluster.Config();
  admin.PgDataSet = QStringLiteral("Office");
  // Books made before the group, by the superuser.
  {
    Database db(admin, data);
    AddAccounts(db, {QStringLiteral("OLD")});
  }

  admin.PgRole = QStringLiteral("hollenby");
  QStringList asked;
  const auto password = [&](const QString& member) {
    asked << member;
    return member == QLatin1String("ann") ? QStringLiteral("o'Brien-1 é") : QStringLiteral("bob-2");
  };
  // Names that are not plain are refused before anything changes.
  for (const QStringList& members : {QStringList{QStringLiteral("ann; DROP ROLE x")}, QStringList{QStringLiteral("\"ann\"")}})
    EXPECT_EQ(HB_DB_ERROR_CODE(SetUpPgGroup(admin, data, members, password)), kDbInvalidRequest);
  TDbConfig noGroup = admin;
  noGroup.PgRole.clear();
  EXPECT_EQ(HB_DB_ERROR_CODE(SetUpPgGroup(noGroup, data, {}, password)), kDbInvalidRequest);
  EXPECT_TRUE(asked.isEmpty());

  const QStringList done = SetUpPgGroup(admin, data, {QStringLiteral("ann"), QStringLiteral("bob")}, password);
  EXPECT_EQ(asked, (QStringList{QStringLiteral("ann"), QStringLiteral("bob")}));
  EXPECT_TRUE(done.contains(QStringLiteral("group role hollenby created"))) << done.join(QLatin1Char('\n')).toStdString();
  // Run again: nothing new is asked, nothing fails.
  asked.clear();
  SetUpPgGroup(admin, data, {QStringLiteral("ann"), QStringLiteral("bob")}, password);
  EXPECT_TRUE(asked.isEmpty());

  ASSERT_TRUE(cluster.RequirePasswords()) << cluster.Error().toStdString();
  const auto member = [&](const QString& user, const QString& pass) {
    TDbConfig c = admin;
    c.PgUser = user;
    c.PgPassword = pass;
    return c;
  };
  TDbConfig wrong = member(QStringLiteral("ann"), QStringLiteral("o'Brien-1"));
  EXPECT_EQ(HB_DB_ERROR_CODE(Database refused(wrong, data)), kDbConnectFailed);

  // Ann works on the superuser's table and makes a company; Bob works on both.
  {
    Database ann(member(QStringLiteral("ann"), QStringLiteral("o'Brien-1 é")), data);
    Add(ann, QStringLiteral("ANN"));
    Database company(member(QStringLiteral("ann"), QStringLiteral("o'Brien-1 é")), data + QStringLiteral("1"));
    AddAccounts(company, {QStringLiteral("ANN1")});
  }
  Database bob(member(QStringLiteral("bob"), QStringLiteral("bob-2")), data);
  Add(bob, QStringLiteral("BOB"));
  EXPECT_EQ(Count(bob), 3);
  Database bobCompany(member(QStringLiteral("bob"), QStringLiteral("bob-2")), data + QStringLiteral("1"));
  Add(bobCompany, QStringLiteral("BOB1"));
  EXPECT_EQ(Count(bobCompany), 2);
  bobCompany.CreateTable([] {
    TTableDef d = TestAccountsDef();
    d.Name = QStringLiteral("acct2");
    return d;
  }());
}

// Over the network the settings' default is verify-full: a certificate that
// the trusted root does not vouch for, or no trusted root at all, is
// refused; the server's own root lets the connection in, encrypted.
TEST(PgServerTest, CertificateIsCheckedOverTheNetwork) {
  TPrivatePgCluster cluster(true);
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  QTemporaryDir dir;
  const TThrowawayCertificate stranger = MakeThrowawayCertificate(dir.path(), QStringLiteral("stranger"));
  ASSERT_FALSE(stranger.Cert.isEmpty());
  TSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
  const QString section = QStringLiteral("Database");
  store.WriteString(section, QStringLiteral("Backend"), QStringLiteral("PostgreSQL"));
  store.WriteString(section, QStringLiteral("Host"), cluster.Config().PgHost);
  store.WriteString(section, QStringLiteral("Port"), QString::number(cluster.Config().PgPort));
  store.WriteString(section, QStringLiteral("Name"), cluster.Config().PgDatabase);
  store.WriteString(section, QStringLiteral("User"), cluster.Config().PgUser);
  store.WriteString(section, QStringLiteral("DataSet"), QStringLiteral("office"));
  const TDbConfig config = DbConfigFromSettings(store);
  ASSERT_EQ(config.PgSslMode, QStringLiteral("verify-full"));
  const QString folder = dir.filePath(QStringLiteral("data"));

  const QByteArray saved = qgetenv("PGSSLROOTCERT");
  for (const QString& root : {stranger.Cert, dir.filePath(QStringLiteral("missing.crt"))}) {
    SCOPED_TRACE(root.toStdString());
    qputenv("PGSSLROOTCERT", root.toLocal8Bit());
    EXPECT_EQ(HB_DB_ERROR_CODE(Database refused(config, folder)), kDbConnectFailed);
  }
  qputenv("PGSSLROOTCERT", cluster.CertificateFile().toLocal8Bit());
  {
    Database db(config, folder);
    Query q(db, QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
    q.Open();
    EXPECT_TRUE(q.AsBoolean(QStringLiteral("ssl")));
  }
  if (saved.isNull())
    qunsetenv("PGSSLROOTCERT");
  else
    qputenv("PGSSLROOTCERT", saved);
}

}  // namespace
