// Tables and cursors on both backends: definitions, field access, order,
// moves, searches, ranges, filters and edits.

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_fixture.h"
#include "runtime/db/db_settings.h"
#include "runtime/settings/settings_store.h"

namespace {

TTableDef AllTypes() {
  // One field of each type, in the order that Fields(i) and the value lists below use; tests open
  // it as "KINDS", "kinds" and "kinds.db", so table names match without case and without the ".db"
  // suffix.
  return TTableDef{QStringLiteral("Kinds.DB"),
                   {{QStringLiteral("Code"), TFieldType::Text, 5, true},
                    {QStringLiteral("Amount"), TFieldType::Number},
                    {QStringLiteral("Balance"), TFieldType::Money},
                    {QStringLiteral("Small"), TFieldType::Short},
                    {QStringLiteral("Big"), TFieldType::Long},
                    {QStringLiteral("Day"), TFieldType::Date},
                    {QStringLiteral("At"), TFieldType::Time},
                    {QStringLiteral("Stamp"), TFieldType::Timestamp},
                    {QStringLiteral("Flag"), TFieldType::Logical},
                    {QStringLiteral("Notes"), TFieldType::Memo},
                    {QStringLiteral("Blob"), TFieldType::Bytes},
                    {QStringLiteral("Seq"), TFieldType::Autoinc}},
                   {QStringLiteral("Code")},
                   {}};
}

// Suppliers keyed by code, with a name index and a date that may be blank.
TTableDef Suppliers() {
  // Secondary indexes on the name (plain, case-insensitive and descending) and on the date, the
  // one where blank dates sort first.
  return TTableDef{QStringLiteral("sup"),
                   {{QStringLiteral("Sup_code"), TFieldType::Text, 10, true},
                    {QStringLiteral("Sup_name"), TFieldType::Text, 60},
                    {QStringLiteral("Sup_date"), TFieldType::Date},
                    {QStringLiteral("Sup_current_bal"), TFieldType::Money}},
                   {QStringLiteral("Sup_code")},
                   {{QStringLiteral("ByName"), {QStringLiteral("Sup_name")}, 0},
                    {QStringLiteral("ByNameCi"), {QStringLiteral("Sup_name")}, ixCaseInsensitive},
                    {QStringLiteral("ByNameDesc"), {QStringLiteral("Sup_name")}, ixDescending},
                    {QStringLiteral("ByDate"), {QStringLiteral("Sup_date")}, 0}}};
}

// Appends and posts at once; an invalid date leaves Sup_date blank, and the balance is a count of
// 1/10000. The lower-case "sup_current_bal" relies on field names matching without case.
void AddSupplier(Table& t, const QString& code, const QString& name, const QDate& date = QDate(), qint64 bal = 0) {
  t.Append();
  t.FieldByName(QStringLiteral("Sup_code")).SetAsString(code);
  t.FieldByName(QStringLiteral("Sup_name")).SetAsString(name);
  if (date.isValid()) t.FieldByName(QStringLiteral("Sup_date")).SetAsDate(date);
  t.FieldByName(QStringLiteral("sup_current_bal")).SetMoneyCount(bal);
  t.Post();
}

// Walks the whole table or range from First until Eof and collects one field's text.
QStringList Walk(Table& t, const QString& field) {
  QStringList out;
  for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName(field).AsString();
  return out;
}

// The same walk from Last back to Bof, so the list comes out in reverse order.
QStringList WalkBack(Table& t, const QString& field) {
  QStringList out;
  for (t.Last(); !t.Bof(); t.Prior()) out << t.FieldByName(field).AsString();
  return out;
}

class TableTest : public DbTest {};
HB_DB_TEST_SUITE(TableTest);

TEST_P(TableTest, FieldsOfEveryTypeRoundTripAndBlankFieldsReadAsBlank) {
  db_->CreateTable(AllTypes());
  Table t(*db_, QStringLiteral("KINDS"));
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  t.Append();
  // The code is cut to the field's 5 characters, and Seq gets a positive value at the post.
  t.FieldByName(QStringLiteral("code")).SetAsString(QStringLiteral("ABCDEFG"));  // cut to 5
  t.Post();
  const qint64 firstSeq = t.FieldByName(QStringLiteral("Seq")).AsLargeInt();
  EXPECT_GT(firstSeq, 0);
  EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("ABCDE"));
  // Blank fields read as "", 0, false or a null date.
  EXPECT_EQ(t.FieldByName(QStringLiteral("Amount")).AsFloat(), 0.0);
  // A blank Amount is both null and 0.0 when read as a number.
  EXPECT_TRUE(t.FieldByName(QStringLiteral("Amount")).IsNull());
  EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 0);
  EXPECT_EQ(t.FieldByName(QStringLiteral("Big")).AsInteger(), 0);
  EXPECT_FALSE(t.FieldByName(QStringLiteral("Day")).AsDate().isValid());
  EXPECT_FALSE(t.FieldByName(QStringLiteral("Flag")).AsBoolean());
  EXPECT_EQ(t.FieldByName(QStringLiteral("Notes")).AsString(), QString());

  const QDateTime stamp(QDate(2024, 3, 9), QTime(23, 59, 58, 125));
  t.Append();
  t.Fields(0).SetAsString(QStringLiteral("é1"));
  t.FieldByName(QStringLiteral("Amount")).SetAsFloat(2.5);
  t.FieldByName(QStringLiteral("Balance")).SetAsString(QStringLiteral("-1234.5678"));
  t.FieldByName(QStringLiteral("Small")).SetAsInteger(-32768);
  t.FieldByName(QStringLiteral("Big")).SetAsInteger(2147483647);
  t.FieldByName(QStringLiteral("Day")).SetAsDate(QDate(1999, 12, 31));
  t.FieldByName(QStringLiteral("At")).SetAsTime(QTime(7, 5, 3, 250));
  t.FieldByName(QStringLiteral("Stamp")).SetAsDateTime(stamp);
  t.FieldByName(QStringLiteral("Flag")).SetAsBoolean(true);
  t.FieldByName(QStringLiteral("Notes")).SetAsString(QString(300, QLatin1Char('n')));
  // The literal holds a NUL, so its length is given; without it, QByteArray would stop at the NUL.
  t.FieldByName(QStringLiteral("Blob")).SetValue(QByteArray("\x00\x01\xff", 3));
  t.Post();
  EXPECT_GT(t.FieldByName(QStringLiteral("Seq")).AsLargeInt(), firstSeq);

  // Read back through another session, by name and by position.
  auto other = OpenSession();
  // A second session reads the record, with the table named in another case and with the ".db"
  // suffix.
  Table r(*other, QStringLiteral("kinds.db"));
  r.Open();
  ASSERT_TRUE(r.FindKey({QStringLiteral("é1")}));
  EXPECT_EQ(r.Fields(1).AsFloat(), 2.5);
  // -1234.5678 is -12345678 counts of 1/10000, and it reads back as the same text.
  EXPECT_EQ(r.FieldByName(QStringLiteral("BALANCE")).AsMoneyCount(), -12345678);
  EXPECT_EQ(r.FieldByName(QStringLiteral("Balance")).AsString(), QStringLiteral("-1234.5678"));
  EXPECT_EQ(r.FieldByName(QStringLiteral("Small")).AsInteger(), -32768);
  EXPECT_EQ(r.FieldByName(QStringLiteral("Big")).AsInteger(), 2147483647);
  EXPECT_EQ(r.FieldByName(QStringLiteral("Day")).AsDate(), QDate(1999, 12, 31));
  EXPECT_EQ(r.FieldByName(QStringLiteral("At")).AsTime(), QTime(7, 5, 3, 250));
  EXPECT_EQ(r.FieldByName(QStringLiteral("Stamp")).AsDateTime(), stamp);
  EXPECT_TRUE(r.FieldByName(QStringLiteral("Flag")).AsBoolean());
  EXPECT_EQ(r.FieldByName(QStringLiteral("Notes")).AsString().size(), 300);
  EXPECT_EQ(r.FieldByName(QStringLiteral("Blob")).AsBytes(), QByteArray("\x00\x01\xff", 3));
  // Twelve fields, with Seq last at position 11.
  EXPECT_EQ(r.FieldCount(), 12);
  EXPECT_EQ(r.Fields(11).FieldName(), QStringLiteral("Seq"));
}

// Values at the ends of each kind, and blanks, read back as written: by a
// search (a read of one window), by an edit (a record read with its lock)
// and by a walk of the table.
TEST_P(TableTest, ValuesAtTheEndsOfEachKindReadBackAsWritten) {
  db_->CreateTable(AllTypes());
  // A NUL, a quote, a backslash and bytes above 0x7F, with the length given for the same NUL
  // reason.
  const QByteArray bytes("\x00'\\\xff\x80x", 6);
  // Code, Amount, Balance, Small, Big, Day, At, Stamp, Flag, Notes, Blob;
  // an invalid variant: left blank.
  const QList<QVariantList> rows = {
      {QStringLiteral("lo"), -std::numeric_limits<double>::max(), -std::numeric_limits<qint64>::max(),
       -32768, std::numeric_limits<qint32>::min(), QDate(1, 1, 1), QTime(0, 0), QDateTime(QDate(1, 1, 1), QTime(0, 0)), false,
       QStringLiteral("O'Brien \"q\" \\ é ∑ 😀"), bytes},
      {QStringLiteral("hi"), std::numeric_limits<double>::max(), std::numeric_limits<qint64>::max(),
       32767, std::numeric_limits<qint32>::max(), QDate(9999, 12, 31), QTime(23, 59, 59, 999),
       QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), true, QString(5000, QChar(0x00e9)), QByteArray(1000, '\x7f')},
      {QStringLiteral("mid"), 0.1, -5, 0, -1, QDate(2024, 2, 29), QTime(12, 0, 0, 50),
       QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 500)), true, QStringLiteral("'"), QByteArray("\x01", 1)},
      {QStringLiteral("tiny"), std::numeric_limits<double>::denorm_min(), 1, 1, 1, QDate(2000, 1, 1), QTime(0, 0, 0, 1),
       QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0, 1)), false, QStringLiteral("\t\n"), QVariant()},
      {QStringLiteral("blank"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
       QVariant(), QVariant()},
  };
  Table t(*db_, QStringLiteral("kinds"));
  t.Open();
  for (const QVariantList& row : rows) {
    t.Append();
    // Values are written by position, 0 to 10, with Seq left to the table; an invalid QVariant
    // leaves its field untouched and blank.
    for (int f = 0; f < row.size(); ++f)
      if (row[f].isValid()) {
        // Position 2 is Balance, whose values here are counts of 1/10000, so it is written as a
        // count rather than as a value.
        if (f == 2) t.Fields(f).SetMoneyCount(row[f].toLongLong());
        else t.Fields(f).SetValue(row[f]);
      }
    t.Post();
  }
  // A blank field may read as null or as empty text; every other field must equal the written
  // QVariant exactly.
  const auto check = [&](Table& r, const QVariantList& row, const char* how) {
    const QString code = row[0].toString();
    for (int f = 1; f < row.size(); ++f) {
      const TField& field = r.Fields(f);
      if (!row[f].isValid()) {
        EXPECT_TRUE(field.IsNull() || field.AsString().isEmpty()) << how << ' ' << qPrintable(code) << " field " << f;
        continue;
      }
      if (f == 2) EXPECT_EQ(field.AsMoneyCount(), row[f].toLongLong()) << how << ' ' << qPrintable(code);
      else EXPECT_EQ(field.Value(), row[f]) << how << ' ' << qPrintable(code) << " field " << f << ": "
                                            << qPrintable(field.AsString());
    }
  };
  auto other = OpenSession();
  Table r(*other, QStringLiteral("kinds"));
  r.Open();
  for (const QVariantList& row : rows) {
    // Each row is read three ways: by key, after Edit, and then by walking the table.
    ASSERT_TRUE(r.FindKey({row[0]}));
    check(r, row, "found");
    r.Edit();
    check(r, row, "edited");
    r.Cancel();
  }
  int n = 0;
  // The walk follows key order, not the list's order, so each record looks up its row by code.
  for (r.First(); !r.Eof(); r.Next(), ++n) {
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const QVariantList& x) {
      return x[0].toString() == r.Fields(0).AsString();
    });
    ASSERT_NE(row, rows.end());
    check(r, *row, "walked");
  }
  EXPECT_EQ(n, rows.size());
}

TEST_P(TableTest, AmountsAsCurrencyStayExact) {
  db_->CreateTable(AllTypes());
  Table t(*db_, QStringLiteral("KINDS"));
  t.Open();
  // A thousand additions of 0.01 make exactly 10, so the balance is 1010; an amount set as
  // currency also reads back exactly.
  Currency total;
  for (int i = 0; i < 1000; ++i) total += Currency::Parse(QStringLiteral("0.01"));
  t.Append();
  t.Fields(0).SetAsString(QStringLiteral("c1"));
  t.FieldByName(QStringLiteral("Balance")).SetAsCurrency(total + Currency::Parse(QStringLiteral("1000")));
  t.FieldByName(QStringLiteral("Amount")).SetAsCurrency(Currency::Parse(QStringLiteral("-12.3456")));
  t.Post();
  auto other = OpenSession();
  Table r(*other, QStringLiteral("KINDS"));
  r.Open();
  ASSERT_TRUE(r.FindKey({QStringLiteral("c1")}));
  EXPECT_EQ(r.FieldByName(QStringLiteral("Balance")).AsCurrency(), Currency::Parse(QStringLiteral("1010")));
  EXPECT_EQ(r.FieldByName(QStringLiteral("Amount")).AsCurrency(), Currency::Parse(QStringLiteral("-12.3456")));
}

// Rows bound as one value (TSqlDialect::BoundRows) are written by one
// statement in their order, each value as given: text with quotes, a
// backslash, a line break and letters outside ASCII, whole numbers, and
// amounts to the last of their 1/10000 at both ends of the range.
TEST_P(TableTest, RowsBoundAsOneValueAreWrittenExactlyInTheirOrder) {
  db_->CreateTable(AllTypes());
  using T = TFieldType;
  const QList<TSqlDialect::TBoundColumn> columns{
      {QStringLiteral("code"), T::Text}, {QStringLiteral("big"), T::Long}, {QStringLiteral("bal"), T::Money}};
  const QList<QList<QVariant>> rows{
      {QStringLiteral("z\"q'"), 2147483647, std::numeric_limits<qint64>::max()},
      {QStringLiteral("a\\b"), -7, -std::numeric_limits<qint64>::max()},
      {QStringLiteral("é\n😀"), 0, qint64{-5}},
      {QStringLiteral(""), 1, qint64{0}}};
  const TSqlDialect& d = db_->Dialect();
  // The rows travel as one bound value built by the dialect and are read as a row source named v,
  // all in one INSERT.
  Query q(*db_, QStringLiteral("INSERT INTO kinds (code, big, balance) SELECT v.code, v.big, v.bal FROM %1")
                    .arg(d.BoundRows(QStringLiteral(":rows"), columns, QStringLiteral("v"))));
  q.SetParam(QStringLiteral("rows"), d.BoundRowsValue(columns, rows));
  q.ExecSql();
  // One row is affected for each list entry.
  EXPECT_EQ(q.RowsAffected(), rows.size());

  Table t(*db_, QStringLiteral("KINDS"));
  t.Open();
  // An empty index name orders by the primary key.
  t.SetIndexName(QString());
  qint64 last = 0;
  for (const QList<QVariant>& row : rows) {
    SCOPED_TRACE(row[0].toString().toStdString());
    ASSERT_TRUE(t.FindKey({row[0]}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Big")).AsInteger(), row[1].toLongLong());
    EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), row[2].toLongLong());
    // Written in the rows' order: each takes a later autoincrement.
    const qint64 seq = t.FieldByName(QStringLiteral("Seq")).AsInteger();
    // Seq rises in list order although the codes do not sort that way, so the rows went in in the
    // list's order.
    EXPECT_GT(seq, last);
    last = seq;
  }
}

// A money field takes text as an exact amount (the fifth decimal rounds it
// half away from zero, later ones do not count) and reads back the same
// count through a window of several records; text that is no amount is
// refused and leaves the field as it was.
TEST_P(TableTest, MoneyTextIsReadExactly) {
  db_->CreateTable(AllTypes());
  // "-1234.56789" has 9 as its fifth decimal and rounds away from zero to -12345679; in
  // "1.00004999" the fifth decimal is 4 and the rest is ignored, giving 10000; " +7. " shows that
  // blanks, a sign and a bare point are accepted.
  const struct {
    const char* text;
    qint64 count;
  } cases[] = {
      {"0", 0},
      {"12.5", 125000},
      {"-0.0005", -5},
      {" +7. ", 70000},
      {".25", 2500},
      {"-1234.56789", -12345679},
      {"1.00004999", 10000},
      {"0.00005", 1},
      {"00012.0100", 120100},
      {"922337203685477.5807", std::numeric_limits<qint64>::max()},
      {"-922337203685477.5807", -std::numeric_limits<qint64>::max()},
  };
  Table t(*db_, QStringLiteral("KINDS"));
  t.Open();
  int n = 0;
  for (const auto& c : cases) {
    t.Append();
    // Two-digit codes m00 to m10 keep key order the same as case order, which the read-back walk
    // relies on.
    t.Fields(0).SetAsString(QStringLiteral("m%1").arg(n++, 2, 10, QLatin1Char('0')));
    t.FieldByName(QStringLiteral("Balance")).SetAsString(QLatin1String(c.text));
    t.Post();
  }
  // The first record holds "0", so a refused text must leave its count at 0.
  t.First();
  t.Edit();
  // Two points, a blank after the sign, letters, a bare point or sign, an exponent, and 16 whole
  // digits (one more than the largest amount has) are all refused.
  for (const char* bad : {"1.2.3", "- 5", "12a", ".", "+", "1e3", "1234567890123456"}) {
    EXPECT_EQ(HB_DB_ERROR_CODE(t.FieldByName(QStringLiteral("Balance")).SetAsString(QLatin1String(bad))), kDbInvalidRequest)
        << bad;
    EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 0) << bad;
  }
  t.Cancel();

  auto other = OpenSession();
  Table r(*other, QStringLiteral("KINDS"));
  r.Open();
  n = 0;
  // Read back through another session, across windows, in key order.
  for (r.First(); !r.Eof(); r.Next(), ++n) {
    ASSERT_LT(n, static_cast<int>(std::size(cases)));
    EXPECT_EQ(r.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), cases[n].count) << cases[n].text;
  }
  EXPECT_EQ(n, static_cast<int>(std::size(cases)));
}

TEST_P(TableTest, AnIntegerInAMoneyFieldIsWholeUnits) {
  db_->CreateTable(AllTypes());
  Table t(*db_, QStringLiteral("KINDS"));
  t.Open();
  t.Append();
  t.Fields(0).SetAsString(QStringLiteral("i1"));
  // An integer in a money field counts whole units: 5 becomes 5.0000.
  t.FieldByName(QStringLiteral("Balance")).SetAsInteger(5);
  t.FieldByName(QStringLiteral("Amount")).SetAsInteger(-7);
  t.Post();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsCurrency(), Currency::Parse(QStringLiteral("5")));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsInteger(), 5);
  EXPECT_EQ(t.FieldByName(QStringLiteral("Amount")).AsFloat(), -7.0);
  t.Edit();
  // qint64 max / 1000 whole units, times 10000 counts each, would exceed qint64, so it is refused
  // and the field keeps 5.
  EXPECT_EQ(HB_DB_ERROR_CODE(t.FieldByName(QStringLiteral("Balance")).SetAsInteger(std::numeric_limits<qint64>::max() / 1000)),
            kDbInvalidRequest);
  t.Cancel();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsInteger(), 5);
}

TEST(DbSettingsTest, BackendAndConnectionFromTheSettings) {
  QTemporaryDir dir;
  TSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
  // With nothing stored the backend is SQLite; section and key names match without case.
  EXPECT_EQ(DbConfigFromSettings(store).Backend, TDbBackend::SQLite);
  store.WriteString(QStringLiteral("database"), QStringLiteral("backend"), QStringLiteral("PostgreSQL"));
  store.WriteString(QStringLiteral("Database"), QStringLiteral("Host"), QStringLiteral("/run/postgresql"));
  store.WriteString(QStringLiteral("Database"), QStringLiteral("Port"), QStringLiteral("5433"));
  store.WriteString(QStringLiteral("Database"), QStringLiteral("Name"), QStringLiteral("books"));
  store.WriteString(QStringLiteral("Database"), QStringLiteral("User"), QStringLiteral("clerk"));
  store.WriteString(QStringLiteral("Database"), QStringLiteral("DataSet"), QStringLiteral("office"));
  const TDbConfig c = DbConfigFromSettings(store);
  EXPECT_EQ(c.PgDataSet, QStringLiteral("office"));
  // A host given as a socket path gets no TLS, a host name gets verify-full, a stated SslMode is
  // lower-cased, and "on" is refused.
  EXPECT_EQ(c.PgSslMode, QStringLiteral("disable"));  // a local socket
  store.WriteString(QStringLiteral("Database"), QStringLiteral("Host"), QStringLiteral("db.office.example"));
  EXPECT_EQ(DbConfigFromSettings(store).PgSslMode, QStringLiteral("verify-full"));
  store.WriteString(QStringLiteral("Database"), QStringLiteral("SslMode"), QStringLiteral("Require"));
  EXPECT_EQ(DbConfigFromSettings(store).PgSslMode, QStringLiteral("require"));
  // These read c, which was taken before the host and SslMode were changed.
  EXPECT_EQ(c.Backend, TDbBackend::PostgreSQL);
  EXPECT_EQ(c.PgHost, QStringLiteral("/run/postgresql"));
  EXPECT_EQ(c.PgPort, 5433);
  EXPECT_EQ(c.PgDatabase, QStringLiteral("books"));
  EXPECT_EQ(c.PgUser, QStringLiteral("clerk"));
  EXPECT_TRUE(c.PgPassword.isEmpty());
  EXPECT_TRUE(c.PgRole.isEmpty());
  store.WriteString(QStringLiteral("Database"), QStringLiteral("Role"), QStringLiteral("office"));
  store.WriteString(QStringLiteral("Database"), QStringLiteral("SslMode"), QStringLiteral("Require"));
  EXPECT_EQ(DbConfigFromSettings(store).PgRole, QStringLiteral("office"));
  EXPECT_EQ(DbConfigFromSettings(store).PgSslMode, QStringLiteral("require"));
  store.WriteString(QStringLiteral("Database"), QStringLiteral("SslMode"), QStringLiteral("on"));
  EXPECT_THROW(DbConfigFromSettings(store), EDBEngineError);
}

TEST(DbSettingsTest, OnlyTheTwoBackendNamesAreAccepted) {
  QTemporaryDir dir;
  TSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
  const struct {
    const char* name;
    int backend;  // -1: refused
  } cases[] = {{"SQLite", 0}, {"sqlite", 0}, {" SQLite ", 0}, {"", 0}, {"postgresql", 1},
               {"Postgres", -1}, {"pg", -1}, {"SQLite3", -1}, {"PostgreSQL;", -1}};
  for (const auto& c : cases) {
    store.WriteString(QStringLiteral("Database"), QStringLiteral("Backend"), QString::fromLatin1(c.name));
    // A refused name throws kDbConnectFailed with a message that names both accepted backends.
    if (c.backend < 0) {
      try {
        DbConfigFromSettings(store);
        ADD_FAILURE() << c.name << " was accepted";
      } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.LastCode(), kDbConnectFailed);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("SQLite or PostgreSQL"))) << e.Message().toStdString();
      }
    } else {
      EXPECT_EQ(DbConfigFromSettings(store).Backend, c.backend ? TDbBackend::PostgreSQL : TDbBackend::SQLite) << c.name;
    }
  }
}

// On PostgreSQL the books are named by the data set, not by where a
// workstation keeps its folders: two workstations with other local paths
// meet in the same schema; without a data set nothing opens.
TEST_P(TableTest, PostgreSqlSchemaIsNamedFromTheDataSetNotTheLocalPath) {
  if (GetParam() != TDbBackend::PostgreSQL) GTEST_SKIP() << "SQLite keeps the books in the folder";
  const QString here = QStringLiteral("/home/ann/Tyrg/data1");
  const QString there = QStringLiteral("/srv/other/Tyrg/data1");
  {
    Database first(config_, here);
    // Of the two paths only the last folder counts: the schema is the lower-cased data set plus
    // "_data1", so both workstations open the same tables.
    EXPECT_EQ(first.SchemaName(), config_.PgDataSet.toLower() + QStringLiteral("_data1"));
    first.CreateTable(AllTypes());
  }
  Database second(config_, there);
  EXPECT_TRUE(second.TableExists(QStringLiteral("Kinds.DB")));
  // Another data set names another schema, in which the table is absent.
  TDbConfig other = config_;
  other.PgDataSet = config_.PgDataSet + QStringLiteral("x");
  EXPECT_FALSE(Database(other, here).TableExists(QStringLiteral("Kinds.DB")));
  // An empty data set, one with a blank, and one with quotes and a semicolon are each refused when
  // the Database is constructed.
  for (const QString& bad : {QString(), QStringLiteral("my books"), QStringLiteral("a\"; DROP SCHEMA x; --")}) {
    other.PgDataSet = bad;
    EXPECT_EQ(HB_DB_ERROR_CODE(Database(other, here)), kDbConnectFailed) << bad.toStdString();
  }
  // Both schemas that were opened are dropped.
  DropTestSchema(config_, here);
  other.PgDataSet = config_.PgDataSet + QStringLiteral("x");
  DropTestSchema(other, here);
}

// A table description damaged in the database (a key naming a field the
// table lacks, text that is not a description) is reported, never followed.
TEST_P(TableTest, DamagedDescriptionInTheDatabaseIsReported) {
  // The description is stored as JSON; the first damage names a key field that does not exist, and
  // the second is not JSON at all.
  const QString good = QString::fromUtf8(TableDefToJson(AllTypes()));
  db_->CreateTable(AllTypes());
  for (const QString& damaged : {QString(good).replace(QStringLiteral("\"primaryKey\":[\"Code\"]"),
                                                       QStringLiteral("\"primaryKey\":[\"Nope\"]")),
                                 QStringLiteral("{not json")}) {
    // Makes sure the replace changed something, since otherwise the good description would be
    // tested.
    ASSERT_NE(damaged, good);
    // With no WHERE clause, every description row gets the damaged text.
    Query q(*db_, QStringLiteral("UPDATE hb_tables SET def = :def"));
    q.SetParam(QStringLiteral("def"), damaged);
    q.ExecSql();
    Table t(*db_, QStringLiteral("Kinds.DB"));
    try {
      t.Open();
      ADD_FAILURE() << "opened with " << damaged.toStdString();
    } catch (const EDBEngineError& e) {
      // Open must throw, and its message must say damaged.
      EXPECT_TRUE(e.Message().contains(QStringLiteral("damaged"))) << e.Message().toStdString();
    }
  }
}

TEST_P(TableTest, BadValuesAndBadNamesAreRefusedAndChangeNothing) {
  db_->CreateTable(AllTypes());
  Table t(*db_, QStringLiteral("kinds"));
  t.Open();
  t.Append();
  t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("A"));
  struct Case {
    const char* field;
    QVariant value;
  };
  // 40000 is beyond a short, "12x" is no integer and February 30 is no date; each is refused with
  // kDbInvalidRequest and the field stays blank.
  const Case cases[] = {{"Small", 40000}, {"Big", QStringLiteral("12x")}, {"Day", QStringLiteral("2024-02-30")},
                        {"Amount", QStringLiteral("abc")}, {"Balance", QStringLiteral("1.2.3")}};
  for (const Case& c : cases) {
    EXPECT_EQ(HB_DB_ERROR_CODE(t.FieldByName(QLatin1String(c.field)).SetValue(c.value)), kDbInvalidRequest) << c.field;
    EXPECT_TRUE(t.FieldByName(QLatin1String(c.field)).IsNull()) << c.field;
  }
  // An autoincrement field cannot be set, and an unknown field name is not found.
  EXPECT_EQ(HB_DB_ERROR_CODE(t.FieldByName(QStringLiteral("Seq")).SetAsInteger(5)), kDbInvalidRequest);
  EXPECT_EQ(HB_DB_ERROR_CODE(t.FieldByName(QStringLiteral("Nope"))), kDbNotFound);
  t.Cancel();
  // The cancelled append leaves the table empty.
  EXPECT_EQ(t.RecordCount(), 0);

  // Rejected: a table that already exists, names with characters outside the allowed set, and a
  // second field whose name differs only in case; none of them is created.
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->CreateTable(AllTypes())), kDbAlreadyExists);
  TTableDef bad = AllTypes();
  bad.Name = QStringLiteral("a-b");
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->CreateTable(bad)), kDbInvalidRequest);
  bad.Name = QStringLiteral("x'; DROP TABLE kinds; --");
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->CreateTable(bad)), kDbInvalidRequest);
  bad = AllTypes();
  bad.Name = QStringLiteral("other");
  bad.Fields.append({QStringLiteral("CODE"), TFieldType::Long});
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->CreateTable(bad)), kDbInvalidRequest);
  EXPECT_FALSE(db_->TableExists(QStringLiteral("other")));
  EXPECT_EQ(HB_DB_ERROR_CODE(Table(*db_, QStringLiteral("missing")).Open()), kDbNotFound);
}

TEST_P(TableTest, RequiredFieldsAndDuplicateKeysKeepTheRecordInItsState) {
  db_->CreateTable(Suppliers());
  Table t(*db_, QStringLiteral("sup"));
  t.Open();
  t.Append();
  // A failed post keeps the record in insert or edit state with its values, so the caller can
  // correct a field and post again.
  EXPECT_EQ(HB_DB_ERROR_CODE(t.Post()), kDbFieldRequired);
  EXPECT_EQ(t.State(), dsInsert);
  t.FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("A1"));
  t.Post();
  t.Append();
  t.FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("A1"));
  EXPECT_EQ(HB_DB_ERROR_CODE(t.Post()), kDbKeyViolation);
  EXPECT_EQ(t.State(), dsInsert);
  t.FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("A2"));
  t.Post();
  // Changing a key onto another record's key is a key violation too.
  ASSERT_TRUE(t.FindKey({QStringLiteral("A2")}));
  t.Edit();
  t.FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("A1"));
  EXPECT_EQ(HB_DB_ERROR_CODE(t.Post()), kDbKeyViolation);
  EXPECT_EQ(t.State(), dsEdit);
  t.Cancel();
  // Cancel put A2 back, so the keys are unchanged.
  EXPECT_EQ(Walk(t, QStringLiteral("Sup_code")), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
}

TEST_P(TableTest, TextKeysSortInByteOrderOnBothBackends) {
  TTableDef def = Suppliers();
  def.Fields[0].Required = false;  // a blank key is a key like any other
  db_->CreateTable(def);
  Table t(*db_, QStringLiteral("sup"));
  t.Open();
  // Blanks, trailing blanks, accents (composed and decomposed input), case.
  const QStringList codes = {QString(), QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("a "),
                             QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("e"),
                             QStringLiteral("é"), QStringLiteral("E\u0301x"), QStringLiteral("É"), QStringLiteral("z"),
                             QStringLiteral("Z"), QStringLiteral("ns "), QStringLiteral("ns"), QStringLiteral("~")};
  // Each code is also the name, which the ByNameCi walk below reads.
  for (const QString& c : codes) AddSupplier(t, c, c);
  QStringList expected;
  for (const QString& c : codes) expected << c.normalized(QString::NormalizationForm_C);
  std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
  EXPECT_EQ(Walk(t, QStringLiteral("Sup_code")), expected);
  QStringList backwards = expected;
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(WalkBack(t, QStringLiteral("Sup_code")), backwards);
  // The trailing blank is part of the key.
  EXPECT_TRUE(t.FindKey({QStringLiteral("a ")}));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("a "));
  EXPECT_TRUE(t.FindKey({QString()}));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QString());

  // A case-insensitive index folds ASCII letters only; ties follow the key.
  t.SetIndexName(QStringLiteral("ByNameCi"));
  // The case-insensitive name index.
  QStringList folded = expected;
  // A stable sort of the byte-ordered list, folding only A to Z, keeps equal names in key order,
  // as the index orders its ties.
  std::stable_sort(folded.begin(), folded.end(), [](const QString& a, const QString& b) {
    QByteArray la = a.toUtf8(), lb = b.toUtf8();
    for (char& c : la) c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    for (char& c : lb) c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    return la < lb;
  });
  EXPECT_EQ(Walk(t, QStringLiteral("Sup_name")), folded);
  // "NS " matches "ns " in this index, trailing blank included.
  EXPECT_TRUE(t.FindKey({QStringLiteral("NS ")}));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("ns "));
}

TEST_P(TableTest, SecondaryIndexesOrderTiesByPrimaryKeyAndBlanksFirst) {
  db_->CreateTable(Suppliers());
  Table t(*db_, QStringLiteral("sup"));
  t.Open();
  AddSupplier(t, QStringLiteral("S3"), QStringLiteral("Same"), QDate(2024, 1, 2));
  AddSupplier(t, QStringLiteral("S1"), QStringLiteral("Same"));
  AddSupplier(t, QStringLiteral("S2"), QStringLiteral("Alpha"), QDate(2024, 1, 1));
  AddSupplier(t, QStringLiteral("S4"), QStringLiteral("Same"), QDate(2024, 1, 1));
  AddSupplier(t, QStringLiteral("S0"), QStringLiteral("Zed"));
  t.SetIndexName(QStringLiteral("ByName"));
  // Alpha first, then the three named Same in code order S1, S3, S4, then Zed.
  EXPECT_EQ(Walk(t, QStringLiteral("Sup_code")), QStringList({"S2", "S1", "S3", "S4", "S0"}));
  t.SetIndexName(QStringLiteral("ByNameDesc"));
  // The descending index reverses the ties as well.
  EXPECT_EQ(Walk(t, QStringLiteral("Sup_code")), QStringList({"S0", "S4", "S3", "S1", "S2"}));
  EXPECT_EQ(WalkBack(t, QStringLiteral("Sup_code")), QStringList({"S2", "S1", "S3", "S4", "S0"}));
  t.SetIndexName(QStringLiteral("ByDate"));
  // Blank dates come first, as on the engine; then dates, ties by the key.
  EXPECT_EQ(Walk(t, QStringLiteral("Sup_code")), QStringList({"S0", "S1", "S2", "S4", "S3"}));
  EXPECT_EQ(WalkBack(t, QStringLiteral("Sup_code")), QStringList({"S3", "S4", "S2", "S1", "S0"}));
  // A null key finds the first blank date.
  EXPECT_TRUE(t.FindKey({QVariant()}));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("S0"));
  t.Next();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("S1"));
  t.Next();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("S2"));
  t.Prior();
  t.Prior();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("S0"));
  // Prior from the first record sets Bof.
  t.Prior();
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.IndexFieldNames(), QStringList{QStringLiteral("Sup_date")});
  // Changing the index keeps the current record.
  ASSERT_TRUE(t.FindKey({QDate(2024, 1, 2)}));
  t.SetIndexName(QString());
  // Found on the date index, S3 stays current on the primary key.
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("S3"));
}

TEST_P(TableTest, MovesAcrossManyWindowsSearchesRangesAndFilters) {
  db_->CreateTable(Suppliers());
  Table t(*db_, QStringLiteral("sup"));
  t.Open();
  {
    // All 1500 appends go inside one atomic write.
    TAtomicWrite scope(*db_);
    for (int i = 0; i < 1500; ++i)
      AddSupplier(t, QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("N%1").arg(i % 7), QDate(),
                  i * 100);
    scope.Commit();
  }
  EXPECT_EQ(t.RecordCount(), 1500);
  QStringList codes = Walk(t, QStringLiteral("Sup_code"));
  ASSERT_EQ(codes.size(), 1500);
  EXPECT_EQ(codes.front(), QStringLiteral("K0000"));
  EXPECT_EQ(codes.back(), QStringLiteral("K1499"));
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  EXPECT_EQ(WalkBack(t, QStringLiteral("Sup_code")).size(), 1500);
  // Forward then back across a window edge.
  t.First();
  // Seventy steps forward from K0000 and ten back reach K0060, crossing a window edge both ways.
  for (int i = 0; i < 70; ++i) t.Next();
  for (int i = 0; i < 10; ++i) t.Prior();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("K0060"));
  // Last sets Eof here, and Next past the end keeps the last record.
  t.Last();
  EXPECT_TRUE(t.Eof());
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("K1499"));

  // A failed FindKey leaves the cursor where it was.
  EXPECT_FALSE(t.FindKey({QStringLiteral("K9999")}));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("K1499"));
  // FindNearest lands on the first key at or after the value: "K0500x" sorts after K0500, so
  // K0501; "L" is past every key, so Eof with the last record kept.
  t.FindNearest({QStringLiteral("K0500x")});
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("K0501"));
  t.FindNearest({QStringLiteral("L")});
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("K1499"));
  // In key mode the field set next is the search value that GotoKey uses; K0042's balance is 42 ×
  // 100.
  t.SetKey();
  t.FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("K0042"));
  EXPECT_TRUE(t.GotoKey());
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_current_bal")).AsMoneyCount(), 4200);

  // The range is inclusive, 100 records, and a key outside it is not found.
  t.SetRange({QStringLiteral("K0100")}, {QStringLiteral("K0199")});
  EXPECT_EQ(t.RecordCount(), 100);
  codes = Walk(t, QStringLiteral("Sup_code"));
  EXPECT_EQ(codes.size(), 100);
  EXPECT_EQ(codes.front(), QStringLiteral("K0100"));
  EXPECT_FALSE(t.FindKey({QStringLiteral("K0200")}));
  t.SetIndexName(QStringLiteral("ByName"));  // a range belongs to its index
  t.SetRange({QStringLiteral("N3")}, {QStringLiteral("N3")});
  // i % 7 == 3 holds for i from 3 to 1494: (1494 − 3) / 7 + 1 = 214.
  EXPECT_EQ(t.RecordCount(), 214);
  // 100000 counts means i × 100 ≥ 100000, so i ≥ 1000; the N3 values run from 1004 to 1494: (1494
  // − 1004) / 7 + 1 = 71.
  t.SetFilter(QStringLiteral("sup_current_bal >= ?"), {t.Db().Dialect().MoneyValue(100000)});
  EXPECT_EQ(t.RecordCount(), 71);  // i % 7 == 3 and i >= 1000
  t.SetFilter(QString());
  t.CancelRange();
  EXPECT_EQ(t.RecordCount(), 1500);
}

// Reads by key for long lists: a cursor that serves them only reads
// nothing until asked; a window from a leading part of a key; the count
// read with the first window; two cursors sharing the session's
// statements, interleaved.
// A key looked for in several cursors at once, each on its own index,
// range and filter, in one statement that moves none of them.
TEST_P(TableTest, AKeyIsLookedForInSeveralCursorsInOneStatement) {
  db_->CreateTable(Suppliers());
  // Two cursors on one table: one by name, with case; the other without case and filtered to
  // balances of at least 100 counts, which only S2's 500 passes.
  Table byName(*db_, QStringLiteral("sup")), byNameCi(*db_, QStringLiteral("sup"));
  byName.Open();
  AddSupplier(byName, QStringLiteral("S1"), QStringLiteral("Acme"), QDate(), 0);
  AddSupplier(byName, QStringLiteral("S2"), QStringLiteral("Zinc"), QDate(), 500);
  byName.SetIndexName(QStringLiteral("ByName"));
  byNameCi.Open();
  byNameCi.SetIndexName(QStringLiteral("ByNameCi"));
  byNameCi.SetFilter(QStringLiteral("sup_current_bal >= ?"), {db_->Dialect().MoneyValue(100)});
  // Positioned so it can be seen that AnyHasKey moves neither cursor.
  byName.Last();
  byNameCi.First();
  struct TCase {
    QString name;
    bool found;
  };
  const std::vector<TCase> cases{{QStringLiteral("Acme"), true},   // by name
                                 {QStringLiteral("ZINC"), true},   // by name, case ignored, within the filter
                                 {QStringLiteral("ACME"), false},  // case ignored, but outside the filter
                                 {QStringLiteral("Nobody"), false}};
  // The first call is made outside the count, so each counted call sends exactly one statement.
  Table::AnyHasKey({&byName, &byNameCi}, {QStringLiteral("Acme")});  // prepared (counted on PostgreSQL)
  for (const TCase& c : cases) {
    const qint64 before = db_->StatementCount();
    // The key counts as found if any cursor has it within its index, range and filter.
    EXPECT_EQ(Table::AnyHasKey({&byName, &byNameCi}, {c.name}), c.found) << c.name.toStdString();
    EXPECT_EQ(db_->StatementCount() - before, 1);
  }
  // Still on S2: byName's last record and byNameCi's first filtered one.
  EXPECT_EQ(byName.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("S2"));
  EXPECT_EQ(byNameCi.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("S2"));
}

TEST_P(TableTest, KeysetReadsForLists) {
  db_->CreateTable(Suppliers());
  {
    Table t(*db_, QStringLiteral("sup"));
    t.Open();
    TAtomicWrite scope(*db_);
    // 300 suppliers, named N0 to N2 by i % 3, with a balance of i counts.
    for (int i = 0; i < 300; ++i)
      AddSupplier(t, QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("N%1").arg(i % 3), QDate(), i);
    scope.Commit();
  }
  Table list(*db_, QStringLiteral("sup"));
  // Set before Open.
  list.SetKeysetOnly(true);
  const qint64 before = db_->StatementCount();
  list.Open();
  list.SetIndexFieldNames({QStringLiteral("Sup_name")});
  list.SetFilter(QStringLiteral("sup_current_bal >= ?"), {db_->Dialect().MoneyValue(150)});
  // One statement: on SQLite the table's description; on PostgreSQL, where
  // descriptions are kept for the connection's life, the table lock.
  EXPECT_EQ(db_->StatementCount() - before, 1);
  // Nothing read yet: no order key and blank fields.
  EXPECT_TRUE(list.OrderKey().isEmpty());
  EXPECT_EQ(list.FieldByName(QStringLiteral("Sup_code")).AsString(), QString());

  // Visits up to limit records from a start point, reading only Sup_code, and can return the
  // filter's count.
  auto visit = [&list](TRowsFrom from, const QList<QVariant>& key, int limit, int* count = nullptr) {
    QStringList codes;
    list.VisitRows(
        from, key, limit,
        [&] {
          codes << list.FieldByName(QStringLiteral("Sup_code")).AsString();
          // A field not asked for reads blank.
          EXPECT_EQ(list.FieldByName(QStringLiteral("Sup_current_bal")).AsMoneyCount(), 0);
        },
        {QStringLiteral("Sup_code")}, count);
    return codes;
  };
  // Name, then code: N0 K0150 K0153 ..., N1 K0151 ...
  int count = -1;
  // The filter keeps i from 150 to 299, 150 records; ordered by name then code, N0 holds the
  // multiples of 3: K0150, K0153.
  EXPECT_EQ(visit(TRowsFrom::First, {}, 2, &count), (QStringList{"K0150", "K0153"}));
  EXPECT_EQ(count, 150);
  // Last is the largest N2 code, 299, since 299 % 3 == 2.
  EXPECT_EQ(visit(TRowsFrom::Last, {}, 1, &count), (QStringList{"K0299"}));
  EXPECT_EQ(count, 150);
  // A leading part of the order key: the name alone, both ways.
  EXPECT_EQ(visit(TRowsFrom::AtOrAfter, {QStringLiteral("N1")}, 2), (QStringList{"K0151", "K0154"}));
  // "N0x" sorts after every "N0" record and before "N1", so it starts at N1's first.
  EXPECT_EQ(visit(TRowsFrom::AtOrAfter, {QStringLiteral("N0x")}, 1), (QStringList{"K0151"}));
  // AtOrBefore on a leading part starts from N1's last record, 298, and gives the window in
  // ascending order: 295, 298.
  EXPECT_EQ(visit(TRowsFrom::AtOrBefore, {QStringLiteral("N1")}, 2), (QStringList{"K0295", "K0298"}));
  // After on a leading part is refused.
  EXPECT_EQ(HB_DB_ERROR_CODE(visit(TRowsFrom::After, {QStringLiteral("N1")}, 1)), kDbInvalidRequest);
  // Nothing in the filter: a count of 0.
  list.SetFilter(QStringLiteral("sup_current_bal < ?"), {db_->Dialect().MoneyValue(0)});
  // No balance is below 0.
  EXPECT_TRUE(visit(TRowsFrom::First, {}, 5, &count).isEmpty());
  EXPECT_EQ(count, 0);

  // A second cursor on the same order and filter shares the statements.
  list.SetFilter(QString());
  // Without the filter both cursors have the same order and share statements; the inner visit
  // restarts at K0000 for each outer row, and the outer one still goes on to K0003.
  Table other(*db_, QStringLiteral("sup"));
  other.SetKeysetOnly(true);
  other.Open();
  other.SetIndexFieldNames({QStringLiteral("Sup_name")});
  QStringList mine, theirs;
  list.VisitRows(TRowsFrom::First, {}, 2, [&] {
    mine << list.FieldByName(QStringLiteral("Sup_code")).AsString();
    other.VisitRows(TRowsFrom::First, {}, 1, [&] { theirs << other.FieldByName(QStringLiteral("Sup_code")).AsString(); });
  });
  EXPECT_EQ(mine, (QStringList{"K0000", "K0003"}));
  EXPECT_EQ(theirs, (QStringList{"K0000", "K0000"}));
  // A keyset-only cursor still moves when asked, with every field.
  list.First();
  list.Next();
  EXPECT_EQ(list.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("K0003"));
  EXPECT_EQ(list.FieldByName(QStringLiteral("Sup_current_bal")).AsMoneyCount(), 3);

  // A cursor that reads some fields (a report's): every move and search
  // reads those and its order's, the others blank; an edit reads the
  // whole record.
  list.SetFieldsRead({QStringLiteral("Sup_code")});
  int rows = 0, blankBalances = 0;
  for (list.First(); !list.Eof(); list.Next(), ++rows)
    blankBalances += list.FieldByName(QStringLiteral("Sup_current_bal")).AsMoneyCount() == 0 ? 1 : 0;
  EXPECT_EQ(rows, 300);
  EXPECT_EQ(blankBalances, 300);
  ASSERT_TRUE(list.FindKey({QStringLiteral("N1")}));
  EXPECT_EQ(list.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("K0001"));
  EXPECT_EQ(list.FieldByName(QStringLiteral("Sup_current_bal")).AsMoneyCount(), 0);
  list.Edit();
  EXPECT_EQ(list.FieldByName(QStringLiteral("Sup_current_bal")).AsMoneyCount(), 1);
  list.Cancel();
}

// A read of some fields that names the autoincrement field (the row id
// column) gets its value as a read of every field does, in moves, in
// windows read with their count and in reads by key; one that leaves it
// out reads it blank.
TEST_P(TableTest, SomeFieldsReadTheAutoincrementFieldAsAllFieldsDo) {
  db_->CreateTable(AllTypes());
  Table all(*db_, QStringLiteral("KINDS"));
  all.Open();
  // 70 records with Amount i × 1.5; their Seq and Amount values are noted in key order.
  for (int i = 0; i < 70; ++i) {
    all.Append();
    all.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')));
    all.FieldByName(QStringLiteral("Amount")).SetAsFloat(i * 1.5);
    all.Post();
  }
  QList<qint64> seqs;
  QList<double> amounts;
  for (all.First(); !all.Eof(); all.Next()) {
    seqs << all.FieldByName(QStringLiteral("Seq")).AsLargeInt();
    amounts << all.FieldByName(QStringLiteral("Amount")).AsFloat();
  }
  ASSERT_EQ(seqs.size(), 70);

  Table some(*db_, QStringLiteral("KINDS"));
  // Only Seq and Amount are read.
  some.SetFieldsRead({QStringLiteral("Seq"), QStringLiteral("Amount")});
  some.Open();
  int n = 0;
  for (some.First(); !some.Eof(); some.Next(), ++n) {  // windows of 64, then the rest
    EXPECT_EQ(some.FieldByName(QStringLiteral("Seq")).AsLargeInt(), seqs[n]) << n;
    EXPECT_EQ(some.FieldByName(QStringLiteral("Amount")).AsFloat(), amounts[n]) << n;
    EXPECT_TRUE(some.FieldByName(QStringLiteral("Notes")).AsString().isEmpty());
  }
  EXPECT_EQ(n, 70);
  ASSERT_TRUE(some.FindKey({QStringLiteral("c42")}));
  EXPECT_EQ(some.FieldByName(QStringLiteral("Seq")).AsLargeInt(), seqs[42]);
  // With Seq alone and with Seq plus Amount, a window of 5 after c09 gives records 10 to 14, and
  // the count is all 70.
  for (const QStringList& fields : {QStringList{QStringLiteral("Seq")}, QStringList{QStringLiteral("Seq"), QStringLiteral("Amount")}}) {
    int count = -1;
    n = 0;
    some.VisitRows(
        TRowsFrom::After, {QStringLiteral("c09")}, 5,
        [&] {
          EXPECT_EQ(some.FieldByName(QStringLiteral("Seq")).AsLargeInt(), seqs[10 + n]);
          ++n;
        },
        fields, &count);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(count, 70) << fields.size();
  }
  Table none(*db_, QStringLiteral("KINDS"));
  none.SetFieldsRead({QStringLiteral("Amount")});
  none.Open();
  none.First();
  EXPECT_EQ(none.FieldByName(QStringLiteral("Amount")).AsFloat(), amounts[0]);
  // A read that leaves Seq out gives 0 for it.
  EXPECT_EQ(none.FieldByName(QStringLiteral("Seq")).AsLargeInt(), 0);
}

// A range that holds text fields to one value (a document's lines): every
// record of it reads those fields as stored, both ways, past the first
// window, on a cursor that reads all fields and on one that reads some,
// after a post; a range on a leading part, a blank value and a range
// without case (whose records keep their own case) too.
TEST_P(TableTest, RecordsOfARangeReadTheFieldsItHoldsToOneValue) {
  // Line is an autoincrement primary key, so posting order is key order; ByOrder is on Doc and
  // Number, ByNumberCi on Number without case.
  db_->CreateTable(TTableDef{QStringLiteral("lines"),
                             {{QStringLiteral("Doc"), TFieldType::Text, 1},
                              {QStringLiteral("Number"), TFieldType::Text, 10},
                              {QStringLiteral("Line"), TFieldType::Autoinc},
                              {QStringLiteral("Descr"), TFieldType::Text, 20},
                              {QStringLiteral("Qty"), TFieldType::Number}},
                             {QStringLiteral("Line")},
                             {{QStringLiteral("ByOrder"), {QStringLiteral("Doc"), QStringLiteral("Number")}, 0},
                              {QStringLiteral("ByNumberCi"), {QStringLiteral("Number")}, ixCaseInsensitive}}});
  struct TLine {
    QString doc, number, descr;
  };
  // Mirrors the lines in posting order, which is Line order.
  std::vector<TLine> stored;
  {
    Table t(*db_, QStringLiteral("lines"));
    t.Open();
    TAtomicWrite scope(*db_);
    auto add = [&](const QString& doc, const QString& number, int n) {
      for (int i = 0; i < n; ++i) {
        const QString descr = QStringLiteral("%1%2-%3").arg(doc, number).arg(i);
        t.Append();
        t.FieldByName(QStringLiteral("Doc")).SetAsString(doc);
        t.FieldByName(QStringLiteral("Number")).SetAsString(number);
        t.FieldByName(QStringLiteral("Descr")).SetAsString(descr);
        t.FieldByName(QStringLiteral("Qty")).SetAsFloat(i);
        t.Post();
        stored.push_back({doc, number, descr});
      }
    };
    // A1 comes in two runs of 150 with other lines between, so its 300 lines are not next to each
    // other in Line order and run past the first window.
    add(QStringLiteral("2"), QStringLiteral("A1"), 150);
    add(QStringLiteral("1"), QStringLiteral("A1"), 2);
    add(QStringLiteral("2"), QStringLiteral("a1"), 3);
    add(QStringLiteral("2"), QString(), 2);
    add(QStringLiteral("2"), QStringLiteral("A1"), 150);  // the document's later lines: 300 in all
    scope.Commit();
  }
  auto text = [](const TLine& l) { return l.doc + QLatin1Char('|') + l.number + QLatin1Char('|') + l.descr; };
  struct TCase {
    const char* index;
    QVariantList range;
    std::function<bool(const TLine&)> in;
    std::function<QString(const TLine&)> order;  // before the line's number
  };
  // order gives what sorts ahead of Line within the range; empty means Line order alone.
  const TCase cases[] = {
      {"ByOrder", {QStringLiteral("2"), QStringLiteral("A1")},
       [](const TLine& l) { return l.doc == QLatin1String("2") && l.number == QLatin1String("A1"); },
       [](const TLine&) { return QString(); }},
      {"ByOrder", {QStringLiteral("2")}, [](const TLine& l) { return l.doc == QLatin1String("2"); },
       [](const TLine& l) { return l.number; }},
      {"ByOrder", {QStringLiteral("2"), QString()},
       [](const TLine& l) { return l.doc == QLatin1String("2") && l.number.isEmpty(); },
       [](const TLine&) { return QString(); }},
      {"ByNumberCi", {QStringLiteral("a1")}, [](const TLine& l) { return l.number.toLower() == QLatin1String("a1"); },
       [](const TLine&) { return QString(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.index + (QLatin1Char(' ') + c.range.last().toString()).toStdString());
    QStringList expected;
    std::vector<TLine> inRange;
    for (const TLine& l : stored)
      if (c.in(l)) inRange.push_back(l);
    // The stable sort keeps posting order among equal values, as the tie on Line does.
    std::stable_sort(inRange.begin(), inRange.end(),
                     [&](const TLine& a, const TLine& b) { return c.order(a).toUtf8() < c.order(b).toUtf8(); });
    for (const TLine& l : inRange) expected << text(l);
    for (bool some : {false, true}) {
      SCOPED_TRACE(some ? "some fields" : "all fields");
      Table t(*db_, QStringLiteral("lines"));
      // The fields a partial read takes; Number still reads as stored because the range or the
      // order holds it.
      const QStringList fields{QStringLiteral("Doc"), QStringLiteral("Descr")};
      if (some) t.SetFieldsRead(fields);
      t.Open();
      t.SetIndexName(QLatin1String(c.index));
      t.SetRange(c.range, c.range);
      auto current = [&] {
        return t.FieldByName(QStringLiteral("Doc")).AsString() + QLatin1Char('|') +
               t.FieldByName(QStringLiteral("Number")).AsString() + QLatin1Char('|') +
               t.FieldByName(QStringLiteral("Descr")).AsString();
      };
      QStringList forward, back, visited;
      for (t.First(); !t.Eof(); t.Next()) forward << current();
      EXPECT_EQ(forward, expected);
      for (t.Last(); !t.Bof(); t.Prior()) back.prepend(current());
      EXPECT_EQ(back, expected);
      t.VisitRows(TRowsFrom::First, {}, 5, [&] { visited << current(); }, fields);
      EXPECT_EQ(visited, expected.mid(0, 5));
      // The post is checked only on the cursor that reads all fields.
      if (some) continue;
      // A record posted in the range reads as stored again.
      t.First();
      t.Edit();
      t.FieldByName(QStringLiteral("Qty")).SetAsFloat(99);
      t.Post();
      EXPECT_EQ(current(), expected.front());
      // Reading again gives the same record with its new Qty.
      t.Refresh();
      EXPECT_EQ(current(), expected.front());
      EXPECT_EQ(t.FieldByName(QStringLiteral("Qty")).AsFloat(), 99);
    }
  }
}

// Windows read past a deep key of orders with computed parts (numbers
// kept as text: the shorter first, or by value whatever their leading
// zeros; names without case), which SQLite reads in arms: every window
// from a key, both ways, holds the records that follow it in the order,
// across the change of length (99 to 100), between equal numbers of two
// documents and between equal values ("7", "07", "0007").
TEST_P(TableTest, WindowsFromADeepKeyFollowOrdersWithComputedParts) {
  db_->CreateTable(TTableDef{QStringLiteral("orders"),
                             {{QStringLiteral("Doc"), TFieldType::Text, 1, true},
                              {QStringLiteral("Number"), TFieldType::Text, 10, true},
                              {QStringLiteral("Name"), TFieldType::Text, 20}},
                             {QStringLiteral("Doc"), QStringLiteral("Number")},
                             {{QStringLiteral("ByNumber"), {QStringLiteral("Number")}, ixNumericText},
                              {QStringLiteral("ByNumberDesc"), {QStringLiteral("Number")}, ixNumericText | ixDescending},
                              {QStringLiteral("ByDocNumber"), {QStringLiteral("Doc"), QStringLiteral("Number")}, ixNumericText},
                              {QStringLiteral("ByNameCi"), {QStringLiteral("Name")}, ixCaseInsensitive},
                              {QStringLiteral("ByValue"), {QStringLiteral("Number")}, ixNumberValue}}});
  struct TRow {
    QString doc, number, name;
  };
  std::vector<TRow> rows;
  for (int i = 1; i <= 400; ++i)
    rows.push_back({QStringLiteral("2"), QString::number(i), QLatin1String(i % 2 ? "Name" : "nAME") + QString::number(i % 3)});
  for (int i = 95; i <= 105; ++i) rows.push_back({QStringLiteral("1"), QString::number(i), QStringLiteral("name1")});
  // Numbers with leading zeros (none of three characters, which would fall
  // among 100 to 400 of the orders by length).
  for (const char* n : {"0007", "07", "7", "0099", "0010", "0", "00", "0000", "00100", "0400", "08"})
    rows.push_back({QStringLiteral("3"), QString::fromLatin1(n), QStringLiteral("name2")});
  Table t(*db_, QStringLiteral("orders"));
  t.Open();
  {
    TAtomicWrite scope(*db_);
    // Calls the lambda once for each record index to fill its fields.
    t.AppendRecords(static_cast<int>(rows.size()), [&](int i) {
      t.FieldByName(QStringLiteral("Doc")).SetAsString(rows[i].doc);
      t.FieldByName(QStringLiteral("Number")).SetAsString(rows[i].number);
      t.FieldByName(QStringLiteral("Name")).SetAsString(rows[i].name);
    });
    scope.Commit();
  }
  // Numeric text order: the shorter text first, and a character compare between texts of equal
  // length.
  auto numeric = [](const QString& a, const QString& b) {
    return a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : QString::compare(a, b);
  };
  auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
  using TLess = std::function<int(const TRow&, const TRow&)>;
  // Ties on the number go by Doc.
  const TLess byNumber = [&](const TRow& a, const TRow& b) {
    if (const int c = numeric(a.number, b.number)) return c;
    return sign(QString::compare(a.doc, b.doc));
  };
  struct TCase {
    QString index;
    TLess compare;
  };
  const std::vector<TCase> cases{
      {QStringLiteral("ByNumber"), byNumber},
      {QStringLiteral("ByNumberDesc"), [&](const TRow& a, const TRow& b) { return -byNumber(a, b); }},
      {QStringLiteral("ByDocNumber"),
       [&](const TRow& a, const TRow& b) {
         if (const int c = sign(QString::compare(a.doc, b.doc))) return c;
         return numeric(a.number, b.number);
       }},
      {QStringLiteral("ByNameCi"), [&](const TRow& a, const TRow& b) {
         if (const int c = sign(QString::compare(a.name.toLower(), b.name.toLower()))) return c;
         if (const int c = sign(QString::compare(a.doc, b.doc))) return c;
         return sign(QString::compare(a.number, b.number));
       }},
      {QStringLiteral("ByValue"), [&](const TRow& a, const TRow& b) {
         // value strips leading zeros, so "0", "00" and "0000" all have the value "" and tie; ties
         // go by the text itself, then by Doc.
         auto value = [](const QString& n) {
           qsizetype i = 0;
           while (i < n.size() && n[i] == QLatin1Char('0')) ++i;
           return n.mid(i);
         };
         if (const int c = numeric(value(a.number), value(b.number))) return sign(c);
         if (const int c = sign(QString::compare(a.number, b.number))) return c;
         return sign(QString::compare(a.doc, b.doc));
       }}};
  auto text = [&] {
    return t.FieldByName(QStringLiteral("Doc")).AsString() + QLatin1Char('/') + t.FieldByName(QStringLiteral("Number")).AsString();
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.index.toStdString());
    std::vector<TRow> sorted = rows;
    // The expected order is the rows sorted by the case's comparison.
    std::sort(sorted.begin(), sorted.end(), [&](const TRow& a, const TRow& b) { return c.compare(a, b) < 0; });
    QStringList expected;
    for (const TRow& r : sorted) expected << r.doc + QLatin1Char('/') + r.number;
    t.SetIndexName(c.index);
    // Moves across windows that grow, both ways.
    QStringList walked, back;
    QList<QList<QVariant>> keys;
    for (t.First(); !t.Eof(); t.Next()) {
      walked << text();
      // Every record's order key is kept for the window checks below.
      keys << t.OrderKey();
    }
    EXPECT_EQ(walked, expected);
    for (t.Last(); !t.Bof(); t.Prior()) back.prepend(text());
    EXPECT_EQ(back, expected);
    // A window of 64 past the key of each of these records, both ways.
    const int n = static_cast<int>(expected.size());
    // The start, 63 at the end of the first window, the change of length from 99 to 100, the
    // middle and the last two.
    for (int at : {0, 63, 97, 100, 200, 350, n - 2, n - 1}) {
      SCOPED_TRACE(at);
      auto window = [&](TRowsFrom from, const QList<QVariant>& key) {
        QStringList read;
        t.VisitRows(from, key, 64, [&] { read << text(); });
        return read;
      };
      // After gives the up to 64 that follow; Before gives the up to 64 that precede, in ascending
      // order; the At forms include the record, so at 10 AtOrBefore gives mid(0, 11).
      EXPECT_EQ(window(TRowsFrom::After, keys[at]), expected.mid(at + 1, 64));
      EXPECT_EQ(window(TRowsFrom::Before, keys[at]), expected.mid(std::max(0, at - 64), std::min(at, 64)));
      EXPECT_EQ(window(TRowsFrom::AtOrAfter, keys[at]), expected.mid(at, 64));
      EXPECT_EQ(window(TRowsFrom::AtOrBefore, keys[at]), expected.mid(std::max(0, at - 63), std::min(at + 1, 64)));
      // GotoOrderKey lands on the same record.
      ASSERT_TRUE(t.GotoOrderKey(keys[at]));
      EXPECT_EQ(text(), expected[at]);
    }
  }
  // A search on the leading part of a numeric order (a number without
  // its document) lands on its first record, past the shorter numbers.
  t.SetIndexName(QStringLiteral("ByNumberDesc"));
  // In descending numeric order, 100 of doc 2 comes before 100 of doc 1, and the shorter 99
  // follows them.
  t.FindNearest({QStringLiteral("100")});
  EXPECT_EQ(text(), QStringLiteral("2/100"));
  t.Next();
  EXPECT_EQ(text(), QStringLiteral("1/100"));
  t.Next();
  EXPECT_EQ(text(), QStringLiteral("2/99"));
  // By value, a search lands on its text among the equal values, or on
  // the first text of that value after it in byte order.
  t.SetIndexName(QStringLiteral("ByValue"));
  // "0007", "07" and "7" have the same value and are ordered by their text; "7" lands on 2/7
  // because doc 2 sorts before doc 3.
  t.FindNearest({QStringLiteral("7")});
  EXPECT_EQ(text(), QStringLiteral("2/7"));
  t.FindNearest({QStringLiteral("0007")});
  EXPECT_EQ(text(), QStringLiteral("3/0007"));
  // The same order asked for by field names, without a declared index.
  t.SetIndexFieldNames({QStringLiteral("Number"), QStringLiteral("Doc")}, ixNumberValue);
  QStringList byNames;
  for (t.First(); !t.Eof() && byNames.size() < 8; t.Next()) byNames << text();
  // First come the texts whose value is empty ("0", "00", "0000"), then 1 onward of doc 2.
  EXPECT_EQ(byNames, (QStringList{"3/0", "3/00", "3/0000", "2/1", "2/2", "2/3", "2/4", "2/5"}));
}

// What a list is about to show, from the records the cursor holds, without
// a read: the current record's values and the next ones'; inside a visit,
// those of the records visited.
TEST_P(TableTest, HeldValuesComeFromTheRecordsHeldWithoutARead) {
  db_->CreateTable(Suppliers());
  Table t(*db_, QStringLiteral("sup"));
  t.Open();
  for (int i = 0; i < 10; ++i) AddSupplier(t, QStringLiteral("K%1").arg(i), QStringLiteral("N%1").arg(i));
  // After First, Next, Next the cursor is on K2.
  t.First();
  t.Next();
  t.Next();
  auto texts = [](const QVariantList& values) {
    QStringList out;
    for (const QVariant& v : values) out << v.toString();
    return out;
  };
  qint64 before = db_->StatementCount();
  // K2 and the two held after it, with no statement sent.
  EXPECT_EQ(texts(t.HeldValues(QStringLiteral("Sup_code"), 3)), (QStringList{"K2", "K3", "K4"}));
  EXPECT_EQ(db_->StatementCount() - before, 0);
  QStringList visited;
  t.VisitRows(
      TRowsFrom::After, t.OrderKey(), 4,
      [&] {
        // Only the first visited row records anything.
        if (!visited.isEmpty()) return;
        before = db_->StatementCount();
        visited = texts(t.HeldValues(QStringLiteral("Sup_code"), 10));
        EXPECT_EQ(db_->StatementCount() - before, 0);
      },
      {QStringLiteral("Sup_code")});
  // Inside the visit the held records are the ones visited, at most the limit of 4 though 10 are
  // asked for.
  EXPECT_EQ(visited, (QStringList{"K3", "K4", "K5", "K6"}));
  // After the visit the cursor is back on K2.
  EXPECT_EQ(texts(t.HeldValues(QStringLiteral("Sup_code"), 1)), QStringList{"K2"});
}

// A list read from the first record just after First() takes the records
// First() read: once, with the count they give when they are the whole
// range or FirstAndCount read with them, and never after a change the
// session made since.
TEST_P(TableTest, AListTakesTheFirstWindowJustReadOnceAndNotAfterAChange) {
  db_->CreateTable(Suppliers());
  Table t(*db_, QStringLiteral("sup"));
  t.Open();
  {
    TAtomicWrite scope(*db_);
    // 100 suppliers, K0000 to K0099.
    for (int i = 0; i < 100; ++i) AddSupplier(t, QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("N"));
    scope.Commit();
  }
  int count = -1;
  auto list = [&](int limit) {
    QStringList codes;
    t.VisitRows(
        TRowsFrom::First, {}, limit, [&] { codes << t.FieldByName(QStringLiteral("Sup_code")).AsString(); },
        {QStringLiteral("Sup_code")}, &count);
    return codes;
  };
  const QStringList first3{"K0010", "K0011", "K0012"};

  // The whole range held (a document's lines): nothing read again.
  t.SetRange({QStringLiteral("K0010")}, {QStringLiteral("K0019")});
  // Setting the range read all 10 of its records, so the list of 3 and the count of 10 come
  // without a statement.
  qint64 before = db_->StatementCount();
  EXPECT_EQ(list(3), first3);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(db_->StatementCount() - before, 0);
  // Once only: the next list reads.
  before = db_->StatementCount();
  EXPECT_EQ(list(3), first3);
  EXPECT_EQ(count, 10);
  EXPECT_GE(db_->StatementCount() - before, 1);

  // Part of the list held: the rows from it, the count read alone.
  t.CancelRange();
  // Without the range only part is held: the rows come from it, the count of 100 is read on its
  // own, and the cursor stays.
  EXPECT_EQ(list(2), (QStringList{"K0000", "K0001"}));
  EXPECT_EQ(count, 100);
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("K0000"));  // the cursor stays

  // A record another cursor of the session posted since First() is listed.
  t.First();
  Table other(*db_, QStringLiteral("sup"));
  other.Open();
  // Another cursor of this session posts K0000A, which sorts right after K0000.
  AddSupplier(other, QStringLiteral("K0000A"), QStringLiteral("N"));
  EXPECT_EQ(list(2), (QStringList{"K0000", "K0000A"}));
  EXPECT_EQ(count, 101);

  // Counted with First (FirstAndCount): the list takes the rows and that
  // count without a statement, within the filter; a plain First forgets
  // the count, and a change since reads both again.
  struct TCounted {
    const char* filter;  // codes from this one
    bool plainFirstAfter;
    bool postAfter;
    int counted, listed;
    bool reads;
  };
  // Case 2: codes from K0050 are K0050 to K0099, 50 of them, since K0000A sorts before; case 4:
  // K90, posted after the count, sorts after K0050, so the list reads and finds 51.
  const TCounted cases[] = {{"", false, false, 101, 101, false},
                            {"K0050", false, false, 50, 50, false},
                            {"", true, false, 101, 101, true},
                            {"K0050", false, true, 50, 51, true}};
  int added = 0;
  for (const TCounted& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filter << " first " << c.plainFirstAfter << " post " << c.postAfter);
    if (*c.filter)
      t.SetFilter(QStringLiteral("sup_code >= ?"), {QLatin1String(c.filter)});
    else
      t.SetFilter(QString());
    EXPECT_EQ(t.FirstAndCount(), c.counted);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QLatin1String(*c.filter ? c.filter : "K0000"));
    if (c.plainFirstAfter) t.First();
    // added keeps each posted code distinct.
    if (c.postAfter) AddSupplier(other, QStringLiteral("K9%1").arg(added++), QStringLiteral("N"));
    before = db_->StatementCount();
    EXPECT_EQ(list(2).size(), 2);
    EXPECT_EQ(count, c.listed);
    EXPECT_EQ(db_->StatementCount() > before, c.reads);
  }
}

// A filtered list started by FirstAndCount reads on from the records it
// read: the windows after the first, in order and without a statement,
// until the session changes something or the list reads anything else.
TEST_P(TableTest, AFilteredListReadsOnFromTheRecordsFirstAndCountRead) {
  db_->CreateTable(Suppliers());
  Table t(*db_, QStringLiteral("sup"));
  t.Open();
  // Codes padded to four digits, so text order is number order.
  auto code = [](int i) { return QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')); };
  {
    TAtomicWrite scope(*db_);
    for (int i = 0; i < 100; ++i) AddSupplier(t, code(i), i % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
    scope.Commit();
  }
  Table other(*db_, QStringLiteral("sup"));
  other.Open();
  QList<QVariant> lastKey;
  // Records the last order key, so the next window can start after it.
  auto list = [&](TRowsFrom from, const QList<QVariant>& key, int limit) {
    QStringList codes;
    t.VisitRows(
        from, key, limit,
        [&] {
          codes << t.FieldByName(QStringLiteral("Sup_code")).AsString();
          lastKey = t.OrderKey();
        },
        {QStringLiteral("Sup_code")});
    return codes;
  };
  // The 50 "even" codes from the n-th, at most `limit`.
  auto evens = [&](int n, int limit) {
    QStringList codes;
    for (int i = n; i < n + limit && i < 50; ++i) codes << code(2 * i);
    return codes;
  };

  enum TBetween { kNothing, kTopAgain, kLastRecord, kPosted };
  struct TCase {
    TBetween between;  // what happens after the list's first window
    bool reads;        // its next windows read
  };
  // Only when nothing happens in between do the later windows come without a statement.
  const TCase cases[] = {{kNothing, false}, {kTopAgain, true}, {kLastRecord, true}, {kPosted, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.between);
    t.SetFilter(QStringLiteral("sup_name = ?"), {QStringLiteral("even")});
    // FirstAndCount reads the first records along with the count.
    ASSERT_EQ(t.FirstAndCount(), 50);
    qint64 before = db_->StatementCount();
    ASSERT_EQ(list(TRowsFrom::First, {}, 20), evens(0, 20));
    EXPECT_EQ(db_->StatementCount() - before, 0);
    // The key of K0038, the first window's last.
    const QList<QVariant> afterFirst = lastKey;
    QStringList next = evens(20, 20);
    QStringList rest = evens(40, 20);
    if (c.between == kTopAgain) {
      EXPECT_EQ(list(TRowsFrom::First, {}, 20), evens(0, 20));
    }
    if (c.between == kLastRecord) {
      EXPECT_EQ(list(TRowsFrom::Last, {}, 1), evens(49, 1));
    }
    if (c.between == kPosted) {
      // Listed after K0038, the first window's last.
      AddSupplier(other, code(39) + QLatin1Char('A'), QStringLiteral("even"));
      // K0039A sorts right after K0038, so it heads the next window, which then ends one even code
      // sooner.
      next = QStringList{code(39) + QLatin1Char('A')} + evens(20, 19);
      rest = evens(39, 20);
    }
    before = db_->StatementCount();
    EXPECT_EQ(list(TRowsFrom::After, afterFirst, 20), next);
    // The second window starts where the first one ended.
    EXPECT_EQ(list(TRowsFrom::After, lastKey, 20), rest);
    // A statement is sent only when something came in between.
    EXPECT_EQ(db_->StatementCount() > before, c.reads);
  }
  // The cursor stayed on its first record.
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), code(0));
}

TEST_P(TableTest, EditsInsertsAndDeletesMoveTheCursorAsTheEngineDoes) {
  db_->CreateTable(Suppliers());
  Table t(*db_, QStringLiteral("sup"));
  t.Open();
  for (const char* c : {"A", "B", "C", "D"}) AddSupplier(t, QLatin1String(c), QLatin1String(c));
  ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
  // Changing key B to E moves the cursor with the record to the end, so Prior gives D.
  t.Edit();
  t.FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("E"));
  t.Post();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("E"));
  t.Prior();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("D"));
  t.Edit();
  t.FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("changed"));
  t.Cancel();
  // Cancel restores the name.
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_name")).AsString(), QStringLiteral("D"));
  ASSERT_TRUE(t.FindKey({QStringLiteral("C")}));
  t.Delete();
  // Deleting C moves the cursor to the next record, D.
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("D"));
  // Last is on E.
  t.Last();
  t.Delete();  // the last one: the cursor goes back to the new last
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_code")).AsString(), QStringLiteral("D"));
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(Walk(t, QStringLiteral("Sup_code")), QStringList({"A", "D"}));
  t.First();
  // Deleting A and then D empties the table, leaving Eof and Bof both set and no current record.
  t.Delete();
  t.Delete();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Eof() && t.Bof());
  EXPECT_EQ(HB_DB_ERROR_CODE(t.Edit()), kDbNoCurrentRecord);
}

TEST_P(TableTest, FieldsAndIndexesAreAddedWithTheRowsKept) {
  db_->CreateTable(Suppliers());
  {
    Table t(*db_, QStringLiteral("sup"));
    t.Open();
    AddSupplier(t, QStringLiteral("B"), QStringLiteral("two"));
    AddSupplier(t, QStringLiteral("A"), QStringLiteral("one"));
    // Changing a table that this session has open is refused.
    EXPECT_EQ(HB_DB_ERROR_CODE(db_->AddField(QStringLiteral("sup"), {QStringLiteral("X"), TFieldType::Long})),
              kDbInvalidRequest);
  }
  // Once the open cursor is gone, fields can be added; table and field names match without case.
  db_->AddField(QStringLiteral("SUP"), {QStringLiteral("Sup_terr"), TFieldType::Text, 12});
  db_->AddField(QStringLiteral("sup"), {QStringLiteral("Sup_copies"), TFieldType::Short});
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->AddField(QStringLiteral("sup"), {QStringLiteral("SUP_TERR"), TFieldType::Long})),
            kDbAlreadyExists);
  // Index fields can be named in any case, and the index name must be new without case.
  db_->AddIndex(QStringLiteral("sup"), {QStringLiteral("ByTerr"), {QStringLiteral("sup_terr"), QStringLiteral("Sup_name")}, 0});
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->AddIndex(QStringLiteral("sup"), {QStringLiteral("BYTERR"), {QStringLiteral("Sup_name")}, 0})),
            kDbAlreadyExists);
  QStringList names;
  for (const TIndexDef& ix : db_->Indexes(QStringLiteral("sup"))) names << ix.Name;
  // Indexes are listed in the order they were created.
  EXPECT_EQ(names, QStringList({"ByName", "ByNameCi", "ByNameDesc", "ByDate", "ByTerr"}));

  Table t(*db_, QStringLiteral("sup"));
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
  // Four fields plus two; the new fields read blank in existing rows.
  EXPECT_EQ(t.FieldCount(), 6);
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_terr")).AsString(), QString());
  EXPECT_EQ(t.FieldByName(QStringLiteral("Sup_copies")).AsInteger(), 0);
  // The cursor is on A, the first in key order, which gets the territory.
  t.Edit();
  t.FieldByName(QStringLiteral("Sup_terr")).SetAsString(QStringLiteral("NORTH"));
  t.Post();
  t.SetIndexName(QStringLiteral("byterr"));
  // B's blank territory sorts before A's NORTH.
  EXPECT_EQ(Walk(t, QStringLiteral("Sup_code")), QStringList({"B", "A"}));
  // A unique index over duplicates is refused and leaves the table as it was.
  for (t.First(); !t.Eof(); t.Next()) {
    t.Edit();
    t.FieldByName(QStringLiteral("Sup_copies")).SetAsInteger(3);
    t.Post();
  }
  // Closed, because changing an open table is refused.
  t.Close();
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->AddIndex(QStringLiteral("sup"), {QStringLiteral("U"), {QStringLiteral("Sup_copies")}, ixUnique})),
            kDbKeyViolation);
  EXPECT_EQ(db_->Indexes(QStringLiteral("sup")).size(), 5);

  // Emptying keeps the table; after a drop, the same design can be created again and found as
  // "SUP.db".
  db_->EmptyTable(QStringLiteral("sup"));
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  t.Close();
  db_->DropTable(QStringLiteral("sup"));
  EXPECT_FALSE(db_->TableExists(QStringLiteral("sup")));
  db_->CreateTable(Suppliers());
  EXPECT_TRUE(db_->TableExists(QStringLiteral("SUP.db")));
}

TEST_P(TableTest, MoneyIsExactAfterManyAdditions) {
  db_->CreateTable(Suppliers());
  Table t(*db_, QStringLiteral("sup"));
  t.Open();
  AddSupplier(t, QStringLiteral("M"), QStringLiteral("m"));
  for (int i = 0; i < 1000; ++i) {
    t.Edit();
    TField& bal = t.FieldByName(QStringLiteral("Sup_current_bal"));
    bal.SetMoneyCount(bal.AsMoneyCount() + 100);
    t.Post();
  }
  auto other = OpenSession();
  Table r(*other, QStringLiteral("sup"));
  r.Open();
  // 1000 × 100 counts = 100000 counts, which is 10.0 exactly.
  EXPECT_EQ(r.FieldByName(QStringLiteral("Sup_current_bal")).AsMoneyCount(), 100000);
  EXPECT_EQ(r.FieldByName(QStringLiteral("Sup_current_bal")).AsFloat(), 10.0);
}

// A memory table answers as a stored table of the same design: the same
// orders, searches, ranges and keyset reads on every index, the same moves
// after edits and deletions, the same key violations; and it sends nothing
// to the backend, nor does a rollback touch it.
TEST_P(TableTest, AMemoryTableReadsAndWritesAsAStoredOne) {
  // The same design twice, stored and in memory, allowing blank codes and adding a unique index on
  // the balance.
  TTableDef def = Suppliers();
  def.Fields[0].Required = false;
  def.Indexes.append({QStringLiteral("Unique"), {QStringLiteral("Sup_current_bal")}, ixUnique});
  db_->CreateTable(def);
  def.Name = QStringLiteral("msup");
  db_->CreateMemoryTable(def);
  Table stored(*db_, QStringLiteral("sup")), memory(*db_, QStringLiteral("msup"));
  stored.Open();
  memory.Open();
  // Codes mixing case, accents, a trailing blank and digits; names that repeat with different case
  // and a blank.
  const QStringList codes = {QString(),         QStringLiteral("a "), QStringLiteral("a"), QStringLiteral("B"),
                             QStringLiteral("b"), QStringLiteral("é"),  QStringLiteral("É"), QStringLiteral("~"),
                             QStringLiteral("Z"), QStringLiteral("10"), QStringLiteral("9")};
  const QStringList names = {QStringLiteral("same"), QStringLiteral("Same"), QStringLiteral("alpha"),
                             QStringLiteral("SAME"), QString()};
  // Each row goes to both tables: a date on two of every three, and a balance of 100 × (i + 1),
  // distinct for the unique index.
  for (int i = 0; i < codes.size(); ++i)
    for (Table* t : {&stored, &memory})
      AddSupplier(*t, codes[i], names[i % names.size()], i % 3 ? QDate(2024, 1, i % 4 + 1) : QDate(), 100 * (i + 1));
  // The forward walk and the backward walk, joined.
  auto walk = [](Table& t) { return Walk(t, QStringLiteral("Sup_code")) + WalkBack(t, QStringLiteral("Sup_code")); };
  auto at = [](Table& t) { return t.Eof() && t.Bof() ? QStringLiteral("<none>") : t.FieldByName(QStringLiteral("Sup_code")).AsString(); };
  // Also checks that a visit's count equals RecordCount, from a key or from an end.
  auto visit = [](Table& t, TRowsFrom from, const QList<QVariant>& key, int limit) {
    QStringList seen;
    int count = -1;
    t.VisitRows(from, key, limit, [&] { seen << t.FieldByName(QStringLiteral("Sup_code")).AsString(); }, {}, &count);
    // From a key as from an end: the records of the range and filter.
    EXPECT_EQ(count, t.RecordCount());
    return seen.join(QLatin1Char('|')) + QStringLiteral(" #%1").arg(count);
  };
  struct TSearch {
    QVariantList key;
  };
  const std::vector<TSearch> searches{{{QString()}}, {{QStringLiteral("a")}}, {{QStringLiteral("same")}},
                                      {{QStringLiteral("SAME")}}, {{QDate(2024, 1, 2)}}, {{QVariant()}},
                                      {{QStringLiteral("nothing")}}};
  // The primary key, then each secondary index.
  for (const QString& index : {QString(), QStringLiteral("ByName"), QStringLiteral("ByNameCi"),
                               QStringLiteral("ByNameDesc"), QStringLiteral("ByDate")}) {
    SCOPED_TRACE(index.toStdString());
    stored.SetIndexName(index);
    memory.SetIndexName(index);
    EXPECT_EQ(walk(memory), walk(stored));
    for (const TSearch& s : searches) {
      const bool isDate = index == QLatin1String("ByDate");
      // Date keys and the null key go only to ByDate, and text keys only to the other indexes.
      if (isDate != (s.key[0].typeId() == QMetaType::QDate || !s.key[0].isValid())) continue;
      EXPECT_EQ(memory.FindKey(s.key), stored.FindKey(s.key));
      EXPECT_EQ(at(memory), at(stored));
      memory.FindNearest(s.key);
      stored.FindNearest(s.key);
      EXPECT_EQ(at(memory), at(stored));
      memory.Next();
      stored.Next();
      EXPECT_EQ(at(memory), at(stored));
    }
    stored.First();
    stored.Next();
    // The keys of the second and last records serve as starting points.
    const QList<QVariant> second = stored.OrderKey();
    stored.Last();
    const QList<QVariant> last = stored.OrderKey();
    for (TRowsFrom from : {TRowsFrom::First, TRowsFrom::Last, TRowsFrom::After, TRowsFrom::Before,
                           TRowsFrom::AtOrAfter, TRowsFrom::AtOrBefore}) {
      EXPECT_EQ(visit(memory, from, second, 4), visit(stored, from, second, 4));
      EXPECT_EQ(visit(memory, from, last, 4), visit(stored, from, last, 4));  // none after it
    }
    EXPECT_EQ(memory.GotoOrderKey(second), stored.GotoOrderKey(second));
    EXPECT_EQ(at(memory), at(stored));
    // On the primary key the range runs from "B" to "a" in byte order; the name indexes hold to
    // "same" exactly; ByDate gets no range.
    if (index.isEmpty()) {
      memory.SetRange({QStringLiteral("B")}, {QStringLiteral("a")});
      stored.SetRange({QStringLiteral("B")}, {QStringLiteral("a")});
    } else if (index != QLatin1String("ByDate")) {
      memory.SetRange({QStringLiteral("same")}, {QStringLiteral("same")});
      stored.SetRange({QStringLiteral("same")}, {QStringLiteral("same")});
    }
    EXPECT_EQ(walk(memory), walk(stored));
    EXPECT_EQ(memory.RecordCount(), stored.RecordCount());
    stored.First();
    // An empty range has no first key and is skipped.
    if (const QList<QVariant> first = stored.OrderKey(); !first.isEmpty()) {
      for (TRowsFrom from : {TRowsFrom::After, TRowsFrom::AtOrAfter, TRowsFrom::Before})
        EXPECT_EQ(visit(memory, from, first, 4), visit(stored, from, first, 4));
    }
    memory.CancelRange();
    stored.CancelRange();
  }

  // Edits and deletions move both cursors alike; the keys hold alike.
  stored.SetIndexName(QStringLiteral("ByName"));
  memory.SetIndexName(QStringLiteral("ByName"));
  // The same edits on both: alpha is renamed zulu, the cursor steps back, that record is deleted,
  // and a record with code "a" is appended.
  for (Table* t : {&stored, &memory}) {
    ASSERT_TRUE(t->FindKey({QStringLiteral("alpha")}));
    t->Edit();
    t->FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("zulu"));
    t->Post();
    t->Prior();
    t->Delete();
    t->Append();
    t->FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("a"));
  }
  // Both refuse the post and keep the record in the same state.
  EXPECT_EQ(HB_DB_ERROR_CODE(memory.Post()), kDbKeyViolation);
  EXPECT_EQ(HB_DB_ERROR_CODE(stored.Post()), kDbKeyViolation);
  EXPECT_EQ(memory.State(), stored.State());
  for (Table* t : {&stored, &memory}) {
    t->FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("new"));
    t->FieldByName(QStringLiteral("Sup_current_bal")).SetMoneyCount(100 * 2);  // the unique index
  }
  EXPECT_EQ(HB_DB_ERROR_CODE(memory.Post()), kDbKeyViolation);
  EXPECT_EQ(HB_DB_ERROR_CODE(stored.Post()), kDbKeyViolation);
  // Both appends are dropped, so the walks still match.
  memory.Cancel();
  stored.Cancel();
  EXPECT_EQ(walk(memory), walk(stored));
  memory.SetIndexName(QString());
  stored.SetIndexName(QString());

  // Nothing of the memory table reaches the backend, nor does a rollback
  // change it; emptied, its open cursors stand on no record.
  db_->StartTransaction();
  const qint64 sent = db_->StatementCount();
  memory.Last();
  memory.Edit();
  memory.FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("kept"));
  memory.Post();
  memory.First();
  memory.Delete();
  EXPECT_EQ(db_->StatementCount(), sent);
  db_->Rollback();
  memory.Last();
  EXPECT_EQ(memory.FieldByName(QStringLiteral("Sup_name")).AsString(), QStringLiteral("kept"));
  // One record fewer than the stored table, after the delete.
  EXPECT_EQ(memory.RecordCount(), stored.RecordCount() - 1);
  // A filter on a memory table is refused.
  EXPECT_EQ(HB_DB_ERROR_CODE(memory.SetFilter(QStringLiteral("Sup_code = ?"), {QStringLiteral("a")})), kDbInvalidRequest);
  EXPECT_TRUE(db_->TableExists(QStringLiteral("msup")));
  EXPECT_EQ(db_->TableDef(QStringLiteral("msup")).Indexes, def.Indexes);
  // Emptying moves the open cursor to no record; a drop is refused while a cursor is open and
  // allowed after Close.
  db_->EmptyTable(QStringLiteral("msup"));
  EXPECT_TRUE(memory.Eof() && memory.Bof());
  EXPECT_TRUE(memory.IsEmpty());
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->DropTable(QStringLiteral("msup"))), kDbInvalidRequest);  // still open
  memory.Close();
  db_->DropTable(QStringLiteral("msup"));
  EXPECT_FALSE(db_->TableExists(QStringLiteral("msup")));
}

}  // namespace
