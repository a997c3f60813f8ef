// What the data layer refuses rather than get wrong, on both backends: a
// read that the backend stopped part way, a text holding a NUL character, a
// figure added past its field's range, and a name kept past the plug-in
// that passed it.

#include <QProcess>
#include <functional>

#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

class GuardTest : public DbTest {
 protected:
  bool Pg() const { return GetParam() == TDbBackend::PostgreSQL; }

  // An integer expression of `column` that the backend fails to compute
  // when the column holds `at` (a division by zero on PostgreSQL; SQLite
  // divides by zero without an error, but not the absolute value of the
  // smallest integer).
  QString FailingAt(const QString& column, int at) const {
    return Pg() ? QStringLiteral("1 / (%1 - %2)").arg(at).arg(column)
                : QStringLiteral("abs(CASE WHEN %1 = %2 THEN -9223372036854775807 - 1 ELSE %1 END)").arg(column).arg(at);
  }

  // The message of the engine error that `step` raises, with its code.
  static std::pair<int, QString> Refusal(const std::function<void()>& step) {
    try {
      step();
    } catch (const EDBEngineError& e) {
      return {e.LastCode(), e.LastError().Message};
    }
    return {0, {}};
  }
};
HB_DB_TEST_SUITE(GuardTest);

// The numbers 1 to 5,000, read by a query or by a cursor, with a column
// that the backend fails to compute at one of them: the read fails with
// the backend's error, whether it stops at the first row or part way, and
// the session reads on afterwards.
TEST_P(GuardTest, AReadThatTheBackendStopsPartWayFailsInsteadOfEndingShort) {
  const QString series = QStringLiteral("WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < 5000) ");
  for (const int at : {3000, 1}) {
    SCOPED_TRACE(at);
    Query q(*db_, series + QStringLiteral("SELECT x, %1 AS y FROM s").arg(FailingAt(QStringLiteral("x"), at)));
    EXPECT_EQ(HB_DB_ERROR_CODE(q.Open()), kDbBackendError);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.RecordCount(), 0);
  }
  Query whole(*db_, series + QStringLiteral("SELECT x FROM s"));
  whole.Open();
  EXPECT_EQ(whole.RecordCount(), 5000);

  db_->CreateTable(TTableDef{QStringLiteral("numbers"), {{QStringLiteral("N"), TFieldType::Long}}, {QStringLiteral("N")}, {}});
  Table t(*db_, QStringLiteral("numbers"));
  t.Open();
  t.AppendRecords(1000, [&](int i) { t.FieldByName(QStringLiteral("N")).SetAsInteger(i + 1); });
  t.SetFilter(FailingAt(QStringLiteral("n"), 600) + QStringLiteral(" >= 0"));
  int visited = 0;
  EXPECT_EQ(HB_DB_ERROR_CODE(t.VisitRows(TRowsFrom::First, {}, 1000, [&] { ++visited; })), kDbBackendError);
  EXPECT_EQ(visited, 0);
  t.SetFilter(QString());
  EXPECT_EQ(t.VisitRows(TRowsFrom::First, {}, 1000, [&] { ++visited; }), 1000);
}

// A NUL character in a field's text or a query's value is refused with the
// field's or the parameter's name, and nothing is written.
TEST_P(GuardTest, ATextHoldingANulCharacterIsRefusedNamingItsField) {
  db_->CreateTable(TTableDef{QStringLiteral("notes"),
                             {{QStringLiteral("Code"), TFieldType::Text, 10, true}, {QStringLiteral("Note"), TFieldType::Memo}},
                             {QStringLiteral("Code")},
                             {}});
  Table t(*db_, QStringLiteral("notes"));
  t.Open();
  const QString nul = QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B");
  const struct {
    const char* what;
    std::function<void()> step;
    const char* named;
  } cases[] = {
      {"text field", [&] { t.FieldByName(QStringLiteral("Code")).SetAsString(nul); }, "Field Code"},
      {"memo field", [&] { t.FieldByName(QStringLiteral("Note")).SetAsString(nul); }, "Field Note"},
      {"query value",
       [&] {
         Query insert(*db_, QStringLiteral("INSERT INTO notes (code, note) VALUES ('Q', :note)"));
         insert.SetParam(QStringLiteral("note"), nul);
         insert.ExecSql();
       },
       "Parameter :note"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("N"));
    const auto [code, message] = Refusal(c.step);
    EXPECT_EQ(code, kDbInvalidRequest);
    EXPECT_TRUE(message.startsWith(QLatin1String(c.named))) << message.toStdString();
    t.Cancel();
  }
  EXPECT_EQ(t.RecordCount(), 0);
}

// Figures added in SQL keep their field's range: a money field that of a
// currency amount (a 64-bit count of 1/10000), a number field the same in
// units, short and long fields their own. An addition past it refuses the
// whole write (the other record's change with it), directly or among
// writes sent together, and names the field.
TEST_P(GuardTest, AnAdditionPastItsFieldsRangeRefusesTheWholeWrite) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max(), kMin = std::numeric_limits<qint64>::min();
  db_->CreateTable(TTableDef{QStringLiteral("figs"),
                             {{QStringLiteral("Code"), TFieldType::Text, 10, true},
                              {QStringLiteral("M"), TFieldType::Money},
                              {QStringLiteral("N"), TFieldType::Number},
                              {QStringLiteral("S"), TFieldType::Short},
                              {QStringLiteral("L"), TFieldType::Long}},
                             {QStringLiteral("Code")},
                             {}});
  Table t(*db_, QStringLiteral("figs"));
  t.Open();
  for (const char* code : {"A", "B"}) {
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(QLatin1String(code));
    t.Post();
  }
  // The field, its value before, the amount added; whether it is refused.
  const struct {
    const char* field;
    QVariant start, added;
    bool refused;
  } cases[] = {
      {"M", kMax - 1, 1, false},
      {"M", kMax - 1, 2, true},
      {"M", kMin + 1, -2, true},
      {"M", kMax / 2 + 1, kMax / 2 + 1, true},
      {"M", kMin + 5, kMax, false},
      {"N", 922337203685477.0, 0.5, false},
      {"N", 9.2e14, 1e13, true},
      {"S", 32766, 1, false},
      {"S", 32767, 1, true},
      {"S", -32768, -1, true},
      {"L", 2147483647, 1, true},
      {"L", 100, -5, false},
  };
  TTestWait wait;
  for (const bool together : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 %2 + %3%4")
                       .arg(QLatin1String(c.field), c.start.toString(), c.added.toString(),
                            together ? QStringLiteral(" together") : QString())
                       .toStdString());
      const QString field = QLatin1String(c.field);
      const bool money = field == QLatin1String("M"), number = field == QLatin1String("N");
      const auto text = [&](const QVariant& v) { return number ? QString::number(v.toDouble(), 'f', 4) : QString::number(v.toLongLong()); };
      const auto read = [&](const TField& f) {
        return text(money ? QVariant(f.AsMoneyCount()) : number ? QVariant(f.AsFloat()) : QVariant(f.AsLargeInt()));
      };
      ASSERT_TRUE(t.FindKey({QStringLiteral("A")}));
      t.Edit();
      if (money) t.FieldByName(field).SetMoneyCount(c.start.toLongLong());
      else t.FieldByName(field).SetValue(c.start);
      t.Post();
      TLockedWrite write(*db_, wait);
      int a = -1, b = -1;
      const auto [code, message] = Refusal([&] {
        write.Run(
            [&] {
              ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
              b = write.LockShared(t);
              ASSERT_TRUE(t.FindKey({QStringLiteral("A")}));
              a = write.LockShared(t);
            },
            [&] {
              const auto changes = [&] {
                write.ChangeFields(t, b, {{QStringLiteral("L"), 1, true}});
                write.ChangeFields(t, a, {{field, c.added, true}});
              };
              if (together) write.Scope().Together(changes);
              else changes();
            });
      });
      const auto session = OpenSession();
      Table other(*session, QStringLiteral("figs"));
      other.Open();
      ASSERT_TRUE(other.FindKey({QStringLiteral("A")}));
      const QString now = read(other.FieldByName(field));
      ASSERT_TRUE(other.FindKey({QStringLiteral("B")}));
      const int bLong = other.FieldByName(QStringLiteral("L")).AsInteger();
      if (c.refused) {
        EXPECT_EQ(code, kDbOutOfRange) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral(" %1 of figs").arg(field))) << message.toStdString();
        EXPECT_EQ(now, text(c.start));
        EXPECT_EQ(bLong, 0);
      } else {
        EXPECT_EQ(code, 0) << message.toStdString();
        EXPECT_EQ(now, number ? text(c.start.toDouble() + c.added.toDouble()) : text(c.start.toLongLong() + c.added.toLongLong()));
        EXPECT_EQ(bLong, 1);
        ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
        t.Edit();
        t.FieldByName(QStringLiteral("L")).SetAsInteger(0);
        t.Post();
      }
    }
  }
}

// A plug-in reads a table by names of its constant data and is unloaded,
// its memory fenced off; another plug-in (the same source, built apart)
// then reads the same table, on PostgreSQL through the connection the first
// one left with its table definitions and statements: nothing kept points
// into the first one's memory. (A crash of the station is the fault.)
TEST_P(GuardTest, WhatAPluginPassedOutlivesItsUnloading) {
  db_->CreateTable(TTableDef{QStringLiteral("unloadt"), {{QStringLiteral("Code"), TFieldType::Text, 10, true}}, {QStringLiteral("Code")}, {}});
  Table t(*db_, QStringLiteral("unloadt"));
  t.Open();
  for (const char* code : {"A", "B", "C"}) {
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(QLatin1String(code));
    t.Post();
  }
  t.Close();
  QProcess station;
  station.start(ProgramDir() + QStringLiteral("/db_test_peer"),
                {Pg() ? QStringLiteral("pg") : QStringLiteral("sqlite"), dir_.path(), QStringLiteral("unload"),
                 QStringLiteral("hbtest_tables_a"), QStringLiteral("hbtest_tables_b")});
  ASSERT_TRUE(station.waitForFinished(60000));
  const QString err = QString::fromUtf8(station.readAllStandardError());
  ASSERT_EQ(station.exitStatus(), QProcess::NormalExit) << "the station crashed: " << err.toStdString();
  ASSERT_EQ(station.exitCode(), 0) << err.toStdString();
  EXPECT_EQ(QString::fromUtf8(station.readAllStandardOutput()),
            QStringLiteral("hbtest_tables_a: A B C B C 16/12/2026 1,234.50\n"
                           "hbtest_tables_b: A B C B C 16/12/2026 1,234.50\n"));
}

}  // namespace
