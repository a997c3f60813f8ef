// The data layer's PostgreSQL driver under Qt's SQL classes: the text it
// sends (placeholders, connection options), the values both ways, rows read
// one by one, the server's errors and a connection that is gone.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>
#include <libpq-fe.h>

#include "runtime/db/pg_driver.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

// The libpq object a driver's or a result's handle holds, by its type's
// name (libpq's or its structure's).
template <typename T>
T* Handle(const QVariant& handle, const char* name, const char* structName) {
  // The handle's type name is checked against both spellings because the variant may report
  // libpq's typedef or the bare structure name; any other type gives nullptr instead of a pointer
  // cast from an unrelated handle.
  if (qstrcmp(handle.typeName(), name) != 0 && qstrcmp(handle.typeName(), structName) != 0) return nullptr;
  // constData points at the stored pointer, not at the libpq object, hence the cast to a
  // pointer-to-pointer and the dereference.
  return *static_cast<T* const*>(handle.constData());
}

// Gives nullptr when the driver's handle is not a libpq connection; the options test asserts it is
// non-null, and PQbackendPID later reads the process id through it.
PGconn* Connection(const QSqlDatabase& db) { return Handle<PGconn>(db.driver()->handle(), "PGconn*", "pg_conn*"); }

// Every ? outside single-quoted strings, double-quoted names, line and nested block comments and
// dollar-quoted bodies becomes $1, $2, ... in order of appearance, and the count reports how many
// were numbered. In "SELECT 1 - -?" the two minus signs are apart, so no comment starts. An
// unclosed dollar quote or block comment keeps the rest of the text, so "$$never closed ?" numbers
// nothing. A $ inside a name such as a$b or t$a opens no dollar quote.
TEST(PgDriverTextTest, PlaceholdersAreNumberedOutsideQuotedStringsNamesCommentsAndDollarQuotes) {
  const struct {
    const char* sql;
    const char* numbered;
    int count;
  } cases[] = {
      {"SELECT 1", "SELECT 1", 0},
      {"SELECT ?, ? FROM t WHERE a = ?", "SELECT $1, $2 FROM t WHERE a = $3", 3},
      {"SELECT '?', \"a?b\", ?", "SELECT '?', \"a?b\", $1", 1},
      {"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1", 1},
      {"SELECT ?::int8 WHERE x = 'é?'", "SELECT $1::int8 WHERE x = 'é?'", 1},
      {"SELECT \"a\"\"?\", ?", "SELECT \"a\"\"?\", $1", 1},
      // E'' strings take backslash escapes; elsewhere a backslash is a character.
      {"SELECT E'\\'?', ?", "SELECT E'\\'?', $1", 1},
      {"SELECT e'a\\\\', ?", "SELECT e'a\\\\', $1", 1},
      {"SELECT '\\', ?", "SELECT '\\', $1", 1},
      {"SELECT type'\\', ?", "SELECT type'\\', $1", 1},
      // Comments: to the end of the line, or nested blocks.
      {"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2", 2},
      {"SELECT ? -- to the end?", "SELECT $1 -- to the end?", 1},
      {"SELECT /* a? /* b? */ c? */ ?", "SELECT /* a? /* b? */ c? */ $1", 1},
      {"SELECT 1 - -?, 2 / ?", "SELECT 1 - -$1, 2 / $2", 2},
      {"SELECT ? /* unterminated ?", "SELECT $1 /* unterminated ?", 1},
      // Dollar quotes, with or without a tag; "$" inside a name starts none.
      {"SELECT $$a?$$, ?", "SELECT $$a?$$, $1", 1},
      {"SELECT $f$ $$? $f$, ?", "SELECT $f$ $$? $f$, $1", 1},
      {"SELECT $_x1$?$_x2$?$_x1$ || ?", "SELECT $_x1$?$_x2$?$_x1$ || $1", 1},
      {"SELECT a$b$ ? $b$", "SELECT a$b$ $1 $b$", 1},
      {"SELECT x FROM t$a WHERE $a$?$a$ = ?", "SELECT x FROM t$a WHERE $a$?$a$ = $1", 1},
      {"SELECT $$never closed ?", "SELECT $$never closed ?", 0},
  };
  for (const auto& c : cases) {
    // Starting at -1 makes a call that never writes the count fail the count check.
    int count = -1;
    EXPECT_EQ(PgNumberPlaceholders(QString::fromUtf8(c.sql), &count), QByteArray(c.numbered)) << c.sql;
    EXPECT_EQ(count, c.count) << c.sql;
  }
}

TEST(PgDriverTextTest, ConnectOptionsSplitIntoKeywordsWithTheirQuotesUndone) {
  using TPairs = QList<std::pair<QByteArray, QByteArray>>;
  const struct {
    const char* options;
    TPairs pairs;
  } cases[] = {
      {"", {}},
      {"sslmode=require", {{"sslmode", "require"}}},
      {"application_name='a;b';options='-c x=1 -c y=2';sslmode=disable",
       {{"application_name", "a;b"}, {"options", "-c x=1 -c y=2"}, {"sslmode", "disable"}}},
      {"application_name='o\\'Brien \\\\ c'", {{"application_name", "o'Brien \\ c"}}},
      {" connect_timeout = 5 ;", {{"connect_timeout", "5"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(PgConnectOptionPairs(QString::fromUtf8(c.options)), c.pairs) << c.options;
}

// Each text goes through all three parsers, so it must be read by exactly one of them. 2023-02-29
// is no calendar date and two-digit years are refused. A fraction needs at least one digit and is
// cut to milliseconds: .5 gives 500, .04 gives 40, .678901 gives 678. A zone offset, a T separator
// or missing seconds is refused.
TEST(PgDriverTextTest, DatesAndTimesAreReadOnlyInTheServersIsoForm) {
  const QDate day(2024, 2, 29);
  const struct {
    const char* text;
    QDate date;
    QTime time;
    QDateTime timestamp;
  } cases[] = {
      {"2024-02-29", day, {}, {}},
      {"2023-02-29", {}, {}, {}},
      {"24-02-29", {}, {}, {}},
      {"13:14:15", {}, QTime(13, 14, 15), {}},
      {"13:14:15.5", {}, QTime(13, 14, 15, 500), {}},
      {"13:14:15.678901", {}, QTime(13, 14, 15, 678), {}},
      {"13:14:15.", {}, {}, {}},
      {"13:14:15+02", {}, {}, {}},
      {"2024-02-29 13:14:15.04", {}, {}, QDateTime(day, QTime(13, 14, 15, 40))},
      {"2024-02-29T13:14:15", {}, {}, {}},
      {"2024-02-29 13:14", {}, {}, {}},
  };
  for (const auto& c : cases) {
    // The parsers take a pointer and a length, so the length is measured here rather than implied
    // by a terminator.
    const int n = static_cast<int>(qstrlen(c.text));
    EXPECT_EQ(PgDateText(c.text, n), c.date) << c.text;
    EXPECT_EQ(PgTimeText(c.text, n), c.time) << c.text;
    EXPECT_EQ(PgTimestampText(c.text, n), c.timestamp) << c.text;
  }
}

// A connection of the driver to the test server.
class PgDriverTest : public ::testing::Test {
 protected:
  // When TestCaseStopped reports that the case stopped, SetUp returns before connecting, leaving
  // db_ unopened. The options quote a semicolon in application_name and set lock_timeout through
  // options; the first test reads both back.
  void SetUp() override {
    UseTestBackend(TDbBackend::PostgreSQL, config_);
    if (TestCaseStopped()) return;
    db_ = Open(QStringLiteral("pgdriver"), QStringLiteral("application_name='drv;test';options='-c lock_timeout=1234ms'"));
    ASSERT_TRUE(db_.isOpen()) << db_.lastError().text().toStdString();
  }
  // db_ is emptied first so that no handle to the connection is still held when removeDatabase
  // runs. Each connection whose name starts with "pgdriver" is removed, including the -refused and
  // -other ones that single tests open.
  void TearDown() override {
    db_ = QSqlDatabase();
    for (const QString& name : QSqlDatabase::connectionNames())
      if (name.startsWith(QLatin1String("pgdriver"))) QSqlDatabase::removeDatabase(name);
  }

  // A port of -1 means the configured port; the refused-connection check passes port 1. The open
  // result is not checked here, so callers test isOpen themselves.
  QSqlDatabase Open(const QString& name, const QString& options, int port = -1) {
    QSqlDatabase db = AddPgDatabase(name);
    db.setHostName(config_.PgHost);
    db.setPort(port == -1 ? config_.PgPort : port);
    db.setDatabaseName(config_.PgDatabase);
    db.setUserName(config_.PgUser);
    db.setPassword(config_.PgPassword);
    db.setConnectOptions(options);
    db.open();
    return db;
  }

  // The first column of the first row of a statement without values.
  QVariant One(const QString& sql, bool forwardOnly = true) {
    // A statement that fails or returns no row adds a test failure naming the statement and its
    // error, and yields an invalid QVariant.
    QSqlQuery q(db_);
    q.setForwardOnly(forwardOnly);
    if (!q.exec(sql) || !q.next()) {
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return {};
    }
    return q.value(0);
  }

  TDbConfig config_;
  QSqlDatabase db_;
};

TEST_F(PgDriverTest, TheConnectionStartsWithItsOptionsAndTheSettingsTheValuesNeed) {
  EXPECT_EQ(One(QStringLiteral("SHOW lock_timeout")).toString(), QStringLiteral("1234ms"));
  EXPECT_EQ(One(QStringLiteral("SHOW application_name")).toString(), QStringLiteral("drv;test"));
  // The ISO DateStyle is what the strict date and time readers above need, and UTF8 is what text
  // values need.
  EXPECT_TRUE(One(QStringLiteral("SHOW DateStyle")).toString().startsWith(QLatin1String("ISO")));
  EXPECT_EQ(One(QStringLiteral("SHOW client_encoding")).toString(), QStringLiteral("UTF8"));
  ASSERT_NE(Connection(db_), nullptr);

  // A server that is not there: the connection stays closed, and libpq's
  // words say why.
  QSqlDatabase refused = Open(QStringLiteral("pgdriver-refused"), QString(), 1);
  // With nothing listening on port 1 the open fails, so the connection stays closed and the error
  // is a connection error.
  EXPECT_FALSE(refused.isOpen());
  EXPECT_EQ(refused.lastError().type(), QSqlError::ConnectionError);
  EXPECT_FALSE(refused.lastError().databaseText().trimmed().isEmpty());
}

// The server takes what the scanner left alone as text and comments: each
// value lands on its own placeholder.
TEST_F(PgDriverTest, AStatementWithCommentsAndQuotesBindsItsValuesInOrder) {
  QSqlQuery q(db_);
  // Only three question marks stand outside the dollar quote, the nested comment, the E'' string
  // and the line comment. The three values therefore fill them in order: "a?" || x gives "a?x",
  // E'\'?' || y gives "'?y", and 41 + 1 gives 42.
  ASSERT_TRUE(q.prepare(QStringLiteral("SELECT $q$a?$q$ || ?::text /* ? /* ? */ */, E'\\'?' || ?::text, -- ?\n ?::int + 1")))
      << q.lastError().text().toStdString();
  q.addBindValue(QStringLiteral("x"));
  q.addBindValue(QStringLiteral("y"));
  q.addBindValue(41);
  ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
  EXPECT_EQ(q.value(0).toString(), QStringLiteral("a?x"));
  EXPECT_EQ(q.value(1).toString(), QStringLiteral("'?y"));
  EXPECT_EQ(q.value(2).toInt(), 42);
}

// Each case is read forward-only and then scrollable. HighPrecision keeps numeric as its exact
// text. The int8 value 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. A NULL
// comes back as a null variant of its column's type, so the type id still matches.
TEST_F(PgDriverTest, ValuesComeBackAsTheTypeOfTheirColumnEitherWayOfReading) {
  const QDate day(2024, 2, 29);
  const struct {
    const char* sql;
    QVariant expected;
  } cases[] = {
      {"2::int2", QVariant(2)},
      {"-7::int4", QVariant(-7)},
      {"9007199254740993::int8", QVariant(qlonglong(9007199254740993LL))},
      {"0.1::float8", QVariant(0.1)},
      {"'-12345678901234.56'::numeric", QVariant(QStringLiteral("-12345678901234.56"))},
      {"true", QVariant(true)},
      {"'2024-02-29'::date", QVariant(day)},
      {"'13:14:15.678'::time", QVariant(QTime(13, 14, 15, 678))},
      {"'2024-02-29 13:14:15.678'::timestamp", QVariant(QDateTime(day, QTime(13, 14, 15, 678)))},
      {"'2024-02-29 13:14:15'::timestamp", QVariant(QDateTime(day, QTime(13, 14, 15)))},
      {"'\\x00ff41'::bytea", QVariant(QByteArray("\0\xff" "A", 3))},
      {"'Zoë € 𝄞'::text", QVariant(QStringLiteral("Zoë € 𝄞"))},
      {"'ab'::varchar", QVariant(QStringLiteral("ab"))},
      {"NULL::int4", QVariant(QMetaType(QMetaType::Int))},
      {"NULL::date", QVariant(QMetaType(QMetaType::QDate))},
      {"NULL::text", QVariant(QMetaType(QMetaType::QString))},
  };
  for (const bool forwardOnly : {true, false})
    for (const auto& c : cases) {
      QSqlQuery q(db_);
      q.setForwardOnly(forwardOnly);
      q.setNumericalPrecisionPolicy(QSql::HighPrecision);
      ASSERT_TRUE(q.exec(QStringLiteral("SELECT ") + QString::fromUtf8(c.sql))) << c.sql;
      ASSERT_TRUE(q.next()) << c.sql;
      const QVariant v = q.value(0);
      EXPECT_EQ(v.typeId(), c.expected.typeId()) << c.sql;
      EXPECT_EQ(v.isNull(), c.expected.isNull()) << c.sql;
      EXPECT_EQ(v, c.expected) << c.sql << " forward-only " << forwardOnly;
      EXPECT_EQ(q.isNull(0), c.expected.isNull()) << c.sql;
    }
  // A number of fixed precision is a double unless asked otherwise.
  EXPECT_EQ(One(QStringLiteral("SELECT 12.5::numeric")), QVariant(12.5));
}

// One value is bound to all three placeholders. A null QString, an empty QByteArray and an invalid
// QDate reach the server as NULL, but an empty non-null string arrives as ''. The third column
// checks that the quoted '?' stays literal text.
TEST_F(PgDriverTest, BoundValuesReachTheServerAsThemselvesAndNullOnlyWhenNull) {
  QSqlQuery q(db_);
  ASSERT_TRUE(q.prepare(QStringLiteral("SELECT CAST(? AS text) IS NULL, CAST(? AS text), '?' || CAST(? AS text)")));
  // The five bytes include NUL, a quote, a backslash and 0xff, so any text escaping of the bytea
  // would change them or their length.
  const QByteArray bytes("\0\x01'\\\xff", 5);
  const struct {
    QVariant bound;
    bool null;
    const char* text;
  } cases[] = {
      {QVariant(), true, ""},
      {QVariant(QString()), true, ""},
      {QVariant(QByteArray()), true, ""},
      {QVariant(QDate()), true, ""},
      {QVariant(QString(QLatin1String(""))), false, ""},
      {QVariant(QStringLiteral("o'Brien \\ é")), false, "o'Brien \\ é"},
      {QVariant(true), false, "true"},
      {QVariant(qlonglong(-9007199254740993LL)), false, "-9007199254740993"},
      {QVariant(0.1), false, "0.1"},
      {QVariant(QDate(2024, 2, 29)), false, "2024-02-29"},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 3; ++i) q.bindValue(i, c.bound);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toBool(), c.null) << c.bound.toString().toStdString();
    if (!c.null) {
      EXPECT_EQ(q.value(1).toString(), QString::fromUtf8(c.text));
      EXPECT_EQ(q.value(2).toString(), QLatin1Char('?') + QString::fromUtf8(c.text));
    }
  }
  // Bytes go as bytes; a name bound in two places is the same value.
  QSqlQuery named(db_);
  // :b appears twice and both places receive the same bound bytes; the length is 5 because the NUL
  // is kept.
  ASSERT_TRUE(named.prepare(QStringLiteral("SELECT CAST(:b AS bytea), length(CAST(:b AS bytea)), :n::int8 + 1")));
  named.bindValue(QStringLiteral(":b"), bytes);
  named.bindValue(QStringLiteral(":n"), 41);
  ASSERT_TRUE(named.exec()) << named.lastError().text().toStdString();
  ASSERT_TRUE(named.next());
  EXPECT_EQ(named.value(0).toByteArray(), bytes);
  EXPECT_EQ(named.value(1).toInt(), 5);
  EXPECT_EQ(named.value(2), QVariant(qlonglong(42)));
  EXPECT_EQ(named.record().fieldName(1), QStringLiteral("length"));
}

TEST_F(PgDriverTest, ForwardOnlyRowsComeOneByOneAndTheConnectionIsFreeAfterwards) {
  const QString series = QStringLiteral("SELECT g FROM generate_series(1, 5000) g");
  // Reads how many rows libpq's current reply holds: 1 while forward-only rows come one by one,
  // all 5000 for a scrollable read, and -1 if the handle is not a libpq result.
  auto replyRows = [](const QSqlQuery& q) {
    const PGresult* r = Handle<PGresult>(q.result()->handle(), "PGresult*", "pg_result*");
    return r ? PQntuples(r) : -1;
  };
  // Read in part, then dropped by finish(): the next statement runs.
  QSqlQuery rows(db_);
  rows.setForwardOnly(true);
  ASSERT_TRUE(rows.prepare(series));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(rows.exec());
    // Forward-only rows arrive one by one, so the total is unknown and size is -1.
    EXPECT_EQ(rows.size(), -1);
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(rows.next());
      EXPECT_EQ(rows.value(0).toInt(), i);
      EXPECT_EQ(replyRows(rows), 1);
    }
    // finish drops the unread rows; without it the next statement on the connection could not run.
    rows.finish();
    EXPECT_EQ(One(QStringLiteral("SELECT 7")).toInt(), 7);
  }
  // Another statement while the rows are still coming: it runs, and the
  // rows that did not come end with an error.
  ASSERT_TRUE(rows.exec());
  ASSERT_TRUE(rows.next());
  // Running this statement discards the rows still pending, so the next read of rows fails with an
  // error instead of ending quietly.
  EXPECT_EQ(One(QStringLiteral("SELECT 8")).toInt(), 8);
  EXPECT_FALSE(rows.next());
  EXPECT_TRUE(rows.lastError().isValid());
  // Read to the end: the count of rows and no error.
  ASSERT_TRUE(rows.exec());
  int count = 0;
  while (rows.next()) ++count;
  EXPECT_EQ(count, 5000);
  EXPECT_FALSE(rows.lastError().isValid());
  EXPECT_EQ(One(QStringLiteral("SELECT 9")).toInt(), 9);

  // A bounded read holds every row, in any order of reading.
  QSqlQuery all(db_);
  all.setForwardOnly(false);
  ASSERT_TRUE(all.exec(series));
  EXPECT_EQ(all.size(), 5000);
  EXPECT_EQ(replyRows(all), 5000);
  // seek counts from zero, so position 4321 holds the value 4322.
  ASSERT_TRUE(all.seek(4321));
  EXPECT_EQ(all.value(0).toInt(), 4322);
  ASSERT_TRUE(all.previous());
  EXPECT_EQ(all.value(0).toInt(), 4321);
  ASSERT_TRUE(all.last());
  EXPECT_EQ(all.value(0).toInt(), 5000);
}

TEST_F(PgDriverTest, FailuresCarryTheServersStateAndAFailedTransactionIsNotCommitted) {
  QSqlQuery q(db_);
  ASSERT_TRUE(q.exec(QStringLiteral("CREATE TEMP TABLE drv (k int PRIMARY KEY, n int)")));
  QSqlQuery insert(db_);
  ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO drv VALUES (?, ?)")));
  insert.addBindValue(1);
  insert.addBindValue(10);
  ASSERT_TRUE(insert.exec());
  EXPECT_EQ(insert.numRowsAffected(), 1);
  // Key 1 already exists, so the second run fails with SQLSTATE 23505, a unique violation; 42601
  // below is a syntax error.
  EXPECT_FALSE(insert.exec());
  EXPECT_EQ(insert.lastError().nativeErrorCode(), QStringLiteral("23505"));
  EXPECT_EQ(insert.lastError().type(), QSqlError::StatementError);

  QSqlQuery bad(db_);
  EXPECT_FALSE(bad.prepare(QStringLiteral("SELEC 1")));
  EXPECT_EQ(bad.lastError().nativeErrorCode(), QStringLiteral("42601"));

  // The statement that failed in the transaction makes its COMMIT a
  // rollback, reported as a failure; the connection is out of it after.
  ASSERT_TRUE(db_.transaction());
  ASSERT_TRUE(q.exec(QStringLiteral("UPDATE drv SET n = 11")));
  EXPECT_EQ(q.numRowsAffected(), 1);
  // The duplicate insert aborts the transaction. Its COMMIT then fails and the update to 11 is
  // rolled back to 10. The next transaction commits 12, showing that the connection left the
  // aborted state.
  EXPECT_FALSE(insert.exec());
  EXPECT_FALSE(db_.commit());
  EXPECT_TRUE(db_.lastError().isValid());
  EXPECT_EQ(One(QStringLiteral("SELECT n FROM drv")).toInt(), 10);
  ASSERT_TRUE(db_.transaction());
  ASSERT_TRUE(q.exec(QStringLiteral("UPDATE drv SET n = 12")));
  ASSERT_TRUE(db_.commit());
  EXPECT_EQ(One(QStringLiteral("SELECT n FROM drv")).toInt(), 12);
}

// Rows read one by one end at a row the server fails to compute, with its
// error, however they are read; a value that libpq would send cut at a NUL
// character is not sent.
TEST_F(PgDriverTest, RowsStoppedByTheServerEndWithItsErrorAndAValueIsNeverSentCut) {
  // 1 / (3 - x) divides by zero at x = 3. Rows 1 and 2 are read, then the third next fails with
  // 22012, division by zero. last() fails the same way rather than stopping at row 2, and the
  // connection still runs SELECT 7 afterwards.
  const QString failing = QStringLiteral("SELECT 1 / (3 - x) FROM generate_series(1, 5) AS x");
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  ASSERT_TRUE(q.exec(failing)) << q.lastError().text().toStdString();
  EXPECT_TRUE(q.next());
  EXPECT_TRUE(q.next());
  EXPECT_FALSE(q.next());
  EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("22012"));
  ASSERT_TRUE(q.exec(failing));
  EXPECT_FALSE(q.last());
  EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("22012"));
  EXPECT_EQ(One(QStringLiteral("SELECT 7")).toInt(), 7);

  QSqlQuery nul(db_);
  ASSERT_TRUE(nul.prepare(QStringLiteral("SELECT CAST(? AS text)")));
  // libpq takes text values as NUL-terminated strings and would send only "A", so exec refuses the
  // value and names NUL in its error.
  nul.addBindValue(QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B"));
  EXPECT_FALSE(nul.exec());
  EXPECT_TRUE(nul.lastError().text().contains(QStringLiteral("NUL"))) << nul.lastError().text().toStdString();
}

// Each prepared query holds one server-side statement. Preparing a again frees its old one, so the
// count stays at 2, and destroying both at the end of the scope leaves 0.
TEST_F(PgDriverTest, AStatementFreedOrPreparedAgainIsFreedOnTheServer) {
  const QString count = QStringLiteral("SELECT count(*) FROM pg_prepared_statements");
  {
    QSqlQuery a(db_), b(db_);
    ASSERT_TRUE(a.prepare(QStringLiteral("SELECT 1")));
    ASSERT_TRUE(b.prepare(QStringLiteral("SELECT 2")));
    EXPECT_EQ(One(count).toInt(), 2);
    ASSERT_TRUE(a.prepare(QStringLiteral("SELECT 3")));
    ASSERT_TRUE(a.exec() && a.next());
    EXPECT_EQ(a.value(0).toInt(), 3);
    EXPECT_EQ(One(count).toInt(), 2);
  }
  EXPECT_EQ(One(count).toInt(), 0);
}

TEST_F(PgDriverTest, AConnectionEndedByTheServerIsAConnectionError) {
  QSqlQuery q(db_);
  ASSERT_TRUE(q.prepare(QStringLiteral("SELECT 1")));
  // The backend process id lets a second connection end this connection's server process.
  const int pid = PQbackendPID(Connection(db_));
  QSqlDatabase other = Open(QStringLiteral("pgdriver-other"), QString());
  ASSERT_TRUE(other.isOpen());
  QSqlQuery kill(other);
  // Waits for the server process to end.
  ASSERT_TRUE(kill.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid)));
  // Both runs must report a connection error and leave db_ closed. The first run finds the break;
  // the second shows that it is not retried on the dead connection. Starting a transaction then
  // fails too.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(q.exec());
    EXPECT_EQ(q.lastError().type(), QSqlError::ConnectionError) << q.lastError().text().toStdString();
    EXPECT_FALSE(db_.isOpen());
  }
  EXPECT_FALSE(db_.transaction());
}

}  // namespace
