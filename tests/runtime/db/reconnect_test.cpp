// A lost connection: a PostgreSQL server restarted under open sessions (a
// cluster of the test's own), and a SQLite data folder that goes away. The
// loss is told as such, closing never fails, and a reconnection takes the
// session's locks again or refuses when another session took them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "runtime/db/database.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/query.h"
#include "runtime/db/spare_connection.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

void Find(Table& t, const QString& code) { ASSERT_TRUE(t.FindKey({code})) << code.toStdString(); }

// The warnings that Qt and its drivers log while it lives.
class TLoggedWarnings {
 public:
  TLoggedWarnings() {
    Lines().clear();
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtWarningMsg) Lines() << text;
    });
  }
  ~TLoggedWarnings() { qInstallMessageHandler(previous_); }
  static QStringList& Lines() {
    static QStringList lines;
    return lines;
  }

 private:
  QtMessageHandler previous_;
};

TEST(ReconnectTest, ServerRestartIsALostConnectionAndReconnectHoldsTheLocksAgain) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("books"));
  Database db(cluster.Config(), folder);
  AddAccounts(db, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  Table t(db, QStringLiteral("acct"));
  t.Open();
  // B written in a local transaction (held to its end), A in edit.
  db.StartTransaction();
  Find(t, QStringLiteral("B"));
  t.Edit();
  t.FieldByName(QStringLiteral("Balance")).SetAsCurrency(Currency::Parse(QStringLiteral("5")));
  t.Post();
  Find(t, QStringLiteral("A"));
  t.Edit();
  t.FieldByName(QStringLiteral("Balance")).SetAsCurrency(Currency::Parse(QStringLiteral("7")));

  TLoggedWarnings warnings;
  ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
  EXPECT_FALSE(db.Ping());
  Table other(db, QStringLiteral("acct"));
  EXPECT_EQ(HB_DB_ERROR_CODE(other.Open()), kDbConnectionLost);

  db.Reconnect();
  EXPECT_TRUE(db.Ping());
  Database peer(cluster.Config(), folder);
  Table p(peer, QStringLiteral("acct"));
  p.Open();
  for (const char* held : {"A", "B"}) {
    Find(p, QString::fromLatin1(held));
    EXPECT_EQ(HB_DB_ERROR_CODE(p.Edit()), kDbRecordLocked) << held;
  }
  // The edit goes on (nobody changed A) and the transaction ends normally.
  ASSERT_EQ(t.State(), dsEdit);
  t.Post();
  db.Commit();
  p.Refresh();
  Find(p, QStringLiteral("A"));
  EXPECT_EQ(p.FieldByName(QStringLiteral("Balance")).AsCurrency(), Currency::Parse(QStringLiteral("7")));
  p.Edit();  // free now
  p.Cancel();
  // The statements of the lost connection went with it, without asking the
  // server that was gone to free them.
  EXPECT_TRUE(TLoggedWarnings::Lines().filter(QStringLiteral("free statement")).isEmpty())
      << TLoggedWarnings::Lines().join(QLatin1Char('\n')).toStdString();
}

TEST(ReconnectTest, ALockTakenByAnotherSessionMeanwhileIsRefusedAndClosingNeverFails) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("books"));
  auto db = std::make_unique<Database>(cluster.Config(), folder);
  AddAccounts(*db, {QStringLiteral("A")});
  auto t = std::make_unique<Table>(*db, QStringLiteral("acct"));
  t->Open();
  Find(*t, QStringLiteral("A"));
  t->Edit();

  ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
  Database peer(cluster.Config(), folder);
  Table p(peer, QStringLiteral("acct"));
  p.Open();
  Find(p, QStringLiteral("A"));
  p.Edit();  // the lock went with the old connection

  EXPECT_EQ(HB_DB_ERROR_CODE(db->Reconnect()), kDbRecordLocked);
  EXPECT_EQ(t->State(), dsBrowse);  // the edit is gone with its lock

  // A second loss, and closing everything while it lasts: nothing throws.
  ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
  EXPECT_NO_THROW(t->Close());
  EXPECT_NO_THROW(t.reset());
  EXPECT_NO_THROW(db.reset());
}

// Another session changed the record in edit while the connection was
// lost: the edit ends, the cursor shows that session's values, and the
// values this edit had been given are kept for the caller to offer again.
TEST(ReconnectTest, AnEditWhoseRecordAnotherSessionChangedEndsAndKeepsWhatWasTyped) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("books"));
  Database db(cluster.Config(), folder);
  AddAccounts(db, {QStringLiteral("A"), QStringLiteral("B")});
  Table t(db, QStringLiteral("acct"));
  t.Open();
  Table unchanged(db, QStringLiteral("acct"));
  unchanged.Open();
  Find(unchanged, QStringLiteral("B"));
  unchanged.Edit();
  Find(t, QStringLiteral("A"));
  t.Edit();
  TField& balance = t.FieldByName(QStringLiteral("Balance"));
  balance.SetAsCurrency(Currency::Parse(QStringLiteral("7")));

  ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
  {
    Database peer(cluster.Config(), folder);
    Table p(peer, QStringLiteral("acct"));
    p.Open();
    Find(p, QStringLiteral("A"));
    p.Edit();
    p.FieldByName(QStringLiteral("Balance")).SetAsCurrency(Currency::Parse(QStringLiteral("3")));
    p.Post();
  }

  EXPECT_EQ(db.Reconnect(), QList<Table*>{&t});
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("A"));
  EXPECT_EQ(balance.AsCurrency(), Currency::Parse(QStringLiteral("3")));  // the other session's
  const auto& typed = t.EditEndedByReconnect();
  ASSERT_EQ(typed.size(), 1);
  EXPECT_EQ(typed[0].first, balance.Index());
  EXPECT_EQ(unchanged.State(), dsEdit);  // nobody changed B: its edit goes on
  unchanged.Cancel();
  t.Edit();  // the record is free again
  t.Cancel();
}

TEST(ReconnectTest, SqliteFolderThatGoesAwayIsALostConnectionUntilItIsBack) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("share"));
  QDir().mkpath(folder);
  TDbConfig config;
  Database db(config, folder);
  AddAccounts(db, {QStringLiteral("A")});
  Table t(db, QStringLiteral("acct"));
  t.Open();
  Find(t, QStringLiteral("A"));

  ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-away")));
  EXPECT_FALSE(db.Ping());
  EXPECT_EQ(HB_DB_ERROR_CODE(t.Edit(); t.Post()), kDbConnectionLost);
  if (t.State() == dsEdit) {
    EXPECT_NO_THROW(t.Cancel());
  }
  EXPECT_EQ(HB_DB_ERROR_CODE(db.Reconnect()), kDbConnectFailed);  // still away

  ASSERT_TRUE(QDir().rename(folder + QStringLiteral("-away"), folder));
  db.Reconnect();
  EXPECT_TRUE(db.Ping());
  Find(t, QStringLiteral("A"));
  t.Edit();
  t.FieldByName(QStringLiteral("Balance")).SetAsCurrency(Currency::Parse(QStringLiteral("3")));
  t.Post();
  Database again(config, folder);
  Table r(again, QStringLiteral("acct"));
  r.Open();
  Find(r, QStringLiteral("A"));
  EXPECT_EQ(r.FieldByName(QStringLiteral("Balance")).AsCurrency(), Currency::Parse(QStringLiteral("3")));
}

// Two users of one office: their connections act as the group role that
// owns the schemas, so the second works on the tables the first created;
// connections carry the program and station in application_name.
TEST(PgRoleTest, MembersOfTheGroupRoleWorkOnTheSameTables) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  const TDbConfig super = cluster.Config();
  {
    QSqlDatabase admin = RawPgConnection(super, QStringLiteral("hb_roles"));
    ASSERT_TRUE(admin.isOpen());
    for (const char* sql : {"CREATE ROLE hb_office NOLOGIN", "CREATE ROLE clerk_a LOGIN IN ROLE hb_office",
                            "CREATE ROLE clerk_b LOGIN IN ROLE hb_office",
                            "GRANT CONNECT, CREATE ON DATABASE hollenby_test TO hb_office"}) {
      QSqlQuery q(admin);
      ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
    }
    admin.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("hb_roles"));
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("books"));
  TDbConfig a = super, b = super;
  a.PgUser = QStringLiteral("clerk_a");
  b.PgUser = QStringLiteral("clerk_b");
  a.PgRole = b.PgRole = QStringLiteral("hb_office");
  Database first(a, folder);
  AddAccounts(first, {QStringLiteral("A")});
  {
    Database second(b, folder);
    Table t(second, QStringLiteral("acct"));
    t.Open();
    Find(t, QStringLiteral("A"));
    t.Edit();
    t.FieldByName(QStringLiteral("Balance")).SetAsCurrency(Currency::Parse(QStringLiteral("9")));
    t.Post();
    Query who(second, QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE usename = 'clerk_b'"));
    who.Open();
    ASSERT_FALSE(who.Eof());
    EXPECT_TRUE(who.Value(0).toString().startsWith(QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                                                       QLatin1Char('@')))
        << who.Value(0).toString().toStdString();
  }
  // What a user makes without the group role is the user's own: the other
  // member is refused ("permission denied"), which the role avoids.
  TDbConfig own = a;
  own.PgRole.clear();
  const QString privateFolder = dir.filePath(QStringLiteral("private"));
  {
    Database mine(own, privateFolder);
    AddAccounts(mine, {QStringLiteral("A")});
  }
  auto openTheirs = [&] {
    Database theirs(b, privateFolder);
    Table t(theirs, QStringLiteral("acct"));
    t.Open();
  };
  EXPECT_NE(HB_DB_ERROR_CODE(openTheirs()), 0);
  // A connection opened ahead acts as the group role too.
  DbDropKeptConnections();
  PrepareConnections(b, 1);
  {
    Database second(b, folder);
    Query who(second, QStringLiteral("SELECT current_user"));
    who.Open();
    EXPECT_EQ(who.Value(0).toString(), QStringLiteral("hb_office"));
  }
  // A role name is a plain name, never SQL.
  TDbConfig bad = b;
  bad.PgRole = QStringLiteral("hb_office; DROP SCHEMA x");
  EXPECT_EQ(HB_DB_ERROR_CODE((Database{bad, folder})), kDbConnectFailed);
}

}  // namespace
