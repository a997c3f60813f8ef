// Tables brought up to their definitions in place, on both backends: fields
// and indexes added with the rows kept, what cannot change by itself refused
// with nothing changed, no index that duplicates another, and a company
// folder written before the upgrade existed opened with its tables upgraded;
// the build of a session's work table.

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "payables/common/payables_tables.h"
#include "runtime/books/company_tables.h"
#include "runtime/books/ctrl.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/db/work_table.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

class UpgradeTest : public DbTest {
 protected:
  // The names of the backend's indexes on a table (the data layer's own,
  // "hbix_<table id>_<index>").
  QStringList PhysicalIndexes(const QString& table) {
    Query q(*db_, db_->Backend() == TDbBackend::PostgreSQL
                      ? QStringLiteral("SELECT indexname AS n FROM pg_indexes WHERE schemaname = :s AND tablename = :t "
                                       "AND indexname LIKE 'hbix%' ORDER BY 1")
                      : QStringLiteral("SELECT name AS n FROM sqlite_master WHERE type = 'index' AND tbl_name = :t "
                                       "AND name LIKE 'hbix%' ORDER BY 1"));
    if (db_->Backend() == TDbBackend::PostgreSQL) q.SetParam(QStringLiteral("s"), db_->SchemaName());
    q.SetParam(QStringLiteral("t"), table);
    q.Open();
    QStringList names;
    for (; !q.Eof(); q.Next()) names << q.AsString(QStringLiteral("n"));
    return names;
  }

  // A statement on a connection of its own, as an older program would have
  // run it (the data layer prepares every statement, which PostgreSQL
  // refuses for DDL).
  void RunRaw(const QString& sql) {
    {
      QSqlDatabase raw = OpenRawConnection(config_, dir_.path(), db_->SchemaName(), QStringLiteral("raw"));
      QSqlQuery q(raw);
      EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
  }

  qint64 TableId(const QString& table) {
    Query q(*db_, QStringLiteral("SELECT id FROM hb_tables WHERE name = :t"));
    q.SetParam(QStringLiteral("t"), table);
    q.Open();
    return q.AsInteger(QStringLiteral("id"));
  }

  qint64 SchemaVersion(const QString& table) {
    Query q(*db_, QStringLiteral("SELECT version FROM hb_schema WHERE name = :t"));
    q.SetParam(QStringLiteral("t"), table);
    q.Open();
    return q.Eof() ? 0 : q.AsInteger(QStringLiteral("version"));
  }
};
HB_DB_TEST_SUITE(UpgradeTest);

TTableDef Items() {
  return TTableDef{QStringLiteral("items"),
                   {{QStringLiteral("Code"), TFieldType::Text, 10, true}, {QStringLiteral("Name"), TFieldType::Text, 20}},
                   {QStringLiteral("Code")},
                   {{QStringLiteral("ByName"), {QStringLiteral("Name")}, 0}}};
}

// The definition a later version of the program gives the same table.
TTableDef ItemsLater() {
  TTableDef def = Items();
  def.Fields[1].Size = 40;
  def.Fields.append({QStringLiteral("Qty"), TFieldType::Long});
  def.Fields.append({QStringLiteral("Price"), TFieldType::Money});
  def.Fields.append({QStringLiteral("Note"), TFieldType::Text, 30});
  def.Fields.append({QStringLiteral("Active"), TFieldType::Logical});
  def.Fields.append({QStringLiteral("Due"), TFieldType::Date});
  def.Indexes.append({QStringLiteral("ByQty"), {QStringLiteral("Qty")}, ixDescending});
  return def;
}

TTableDef Notes() {
  return TTableDef{QStringLiteral("notes"), {{QStringLiteral("Id"), TFieldType::Long}}, {QStringLiteral("Id")}, {}};
}

TEST_P(UpgradeTest, ALaterDefinitionAddsFieldsAndIndexesAndKeepsTheRows) {
  db_->UpgradeTables({Items()});
  {
    Table t(*db_, QStringLiteral("items"));
    t.Open();
    for (const char* code : {"B", "A"}) {
      t.Append();
      t.FieldByName(QStringLiteral("Code")).SetAsString(QLatin1String(code));
      t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Item ") + QLatin1String(code));
      t.Post();
    }
  }
  EXPECT_EQ(SchemaVersion(QStringLiteral("items")), 1);

  db_->UpgradeTables({ItemsLater(), Notes()});
  EXPECT_TRUE(db_->TableExists(QStringLiteral("notes")));
  EXPECT_EQ(SchemaVersion(QStringLiteral("items")), 2);
  Table t(*db_, QStringLiteral("items"));
  t.Open();
  ASSERT_EQ(t.RecordCount(), 2);
  t.First();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Item A"));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Qty")).AsInteger(), 0);
  EXPECT_EQ(t.FieldByName(QStringLiteral("Price")).AsCurrency(), Currency());
  EXPECT_EQ(t.FieldByName(QStringLiteral("Note")).AsString(), QString());
  EXPECT_FALSE(t.FieldByName(QStringLiteral("Active")).AsBoolean());
  EXPECT_TRUE(t.FieldByName(QStringLiteral("Due")).AsDate().isNull());
  // The wider name and the new index are in use.
  t.Edit();
  t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("A name of thirty-one characters"));
  t.FieldByName(QStringLiteral("Qty")).SetAsInteger(5);
  t.Post();
  t.SetIndexName(QStringLiteral("ByQty"));
  t.First();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("A name of thirty-one characters"));
  EXPECT_EQ(PhysicalIndexes(QStringLiteral("items")).size(), 3);
  t.Close();

  // Up to date: nothing more is done.
  db_->UpgradeTables({ItemsLater(), Notes()});
  EXPECT_EQ(SchemaVersion(QStringLiteral("items")), 2);
}

TEST_P(UpgradeTest, WhatCannotChangeByItselfIsRefusedAndNothingChanges) {
  struct Case {
    const char* what;
    std::function<void(TTableDef&)> change;
    const char* field;
  };
  const Case cases[] = {
      {"another type", [](TTableDef& d) { d.Fields[1].Type = TFieldType::Long; }, "Name"},
      {"a narrower text", [](TTableDef& d) { d.Fields[1].Size = 10; }, "Name"},
      {"another primary key", [](TTableDef& d) { d.PrimaryKey = {QStringLiteral("Name")}; }, ""},
      {"an autoincrement to add", [](TTableDef& d) { d.Fields.append({QStringLiteral("Seq"), TFieldType::Autoinc}); }, "Seq"},
  };
  db_->UpgradeTables({Items(), Notes()});
  TTableDef notesLater = Notes();
  notesLater.Fields.append({QStringLiteral("Text"), TFieldType::Memo});
  for (const Case& c : cases) {
    TTableDef items = Items();
    c.change(items);
    try {
      db_->UpgradeTables({notesLater, items});
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ETableMismatch& e) {
      EXPECT_EQ(e.LastCode(), kDbTableMismatch) << c.what;
      EXPECT_EQ(e.Table, QStringLiteral("items")) << c.what;
      EXPECT_EQ(e.Field, QLatin1String(c.field)) << c.what;
      EXPECT_FALSE(e.Message().isEmpty()) << c.what;
    }
    // The other table of the same upgrade was left as it was.
    EXPECT_EQ(db_->TableDef(QStringLiteral("notes")).Fields.size(), 1) << c.what;
    EXPECT_EQ(SchemaVersion(QStringLiteral("notes")), 1) << c.what;
  }
  EXPECT_EQ(db_->TableDef(QStringLiteral("items")).Fields[1].Type, TFieldType::Text);
}

TEST_P(UpgradeTest, ATableThatAnotherSessionHasOpenIsNotChanged) {
  db_->UpgradeTables({Items()});
  auto other = OpenSession();
  Table open(*other, QStringLiteral("items"));
  open.Open();
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->UpgradeTables({ItemsLater()})), kDbTableLocked);
  open.Close();
  db_->UpgradeTables({ItemsLater()});
  EXPECT_GE(db_->TableDef(QStringLiteral("items")).FieldIndex(QStringLiteral("Qty")), 0);
}

TEST_P(UpgradeTest, AnIndexThatIsThePrimaryKeyIsNotBuiltTwice) {
  // "BySupplier" on the supplier, with the primary key's fields as ties, is
  // the primary key of `cap`.
  db_->CreateTable(CapTableDef());
  EXPECT_EQ(PhysicalIndexes(QStringLiteral("cap")).size(), 1);
  Table cap(*db_, QStringLiteral("cap"));
  cap.Open();
  int invoice = 0;
  for (const char* supplier : {"S2", "S1", "S2"}) {
    cap.Append();
    cap.FieldByName(QStringLiteral("Cap_supplier")).SetAsString(QLatin1String(supplier));
    cap.FieldByName(QStringLiteral("Cap_invoice")).SetAsString(QStringLiteral("I%1").arg(invoice++));
    cap.FieldByName(QStringLiteral("Cap_date")).SetAsDate(QDate(2026, 1, 5));
    cap.Post();
  }
  cap.SetIndexName(QStringLiteral("BySupplier"));
  QStringList order;
  for (cap.First(); !cap.Eof(); cap.Next())
    order << cap.FieldByName(QStringLiteral("Cap_supplier")).AsString() + cap.FieldByName(QStringLiteral("Cap_invoice")).AsString();
  EXPECT_EQ(order, (QStringList{QStringLiteral("S1I1"), QStringLiteral("S2I0"), QStringLiteral("S2I2")}));
  cap.Close();

  // Added later, or unique on the key's own fields, it is not built either;
  // an index that orders otherwise is.
  db_->AddIndex(QStringLiteral("cap"), {QStringLiteral("ByKey"), CapTableDef().PrimaryKey, ixUnique});
  db_->AddIndex(QStringLiteral("cap"), {QStringLiteral("ByAmount"), {QStringLiteral("Cap_amount")}, 0});
  EXPECT_EQ(PhysicalIndexes(QStringLiteral("cap")).size(), 2);
}

// A primary key that is the autoincrement field alone is the table's own
// key on both backends: no index of the data layer's duplicates it, and the
// key still finds, orders and refuses a duplicate.
TEST_P(UpgradeTest, AnAutoincrementKeyIsNotIndexedTwice) {
  db_->CreateTable(TTableDef{QStringLiteral("lines"),
                             {{QStringLiteral("Seq"), TFieldType::Long},
                              {QStringLiteral("Inc"), TFieldType::Autoinc},
                              {QStringLiteral("Name"), TFieldType::Text, 10}},
                             {QStringLiteral("Inc")},
                             {{QStringLiteral("BySeq"), {QStringLiteral("Seq"), QStringLiteral("Inc")}, 0}}});
  EXPECT_EQ(PhysicalIndexes(QStringLiteral("lines")), QStringList{QStringLiteral("hbix_%1_byseq").arg(TableId(QStringLiteral("lines")))});
  Table t(*db_, QStringLiteral("lines"));
  t.Open();
  for (int seq : {2, 1, 2}) {
    t.Append();
    t.FieldByName(QStringLiteral("Seq")).SetAsInteger(seq);
    t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("L%1").arg(t.RecordCount()));
    t.Post();
  }
  auto names = [&] {
    QStringList n;
    for (t.First(); !t.Eof(); t.Next()) n << t.FieldByName(QStringLiteral("Name")).AsString();
    return n;
  };
  EXPECT_EQ(names(), (QStringList{QStringLiteral("L0"), QStringLiteral("L1"), QStringLiteral("L2")}));
  ASSERT_TRUE(t.FindKey({2}));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("L1"));
  t.SetIndexName(QStringLiteral("BySeq"));
  EXPECT_EQ(names(), (QStringList{QStringLiteral("L1"), QStringLiteral("L0"), QStringLiteral("L2")}));
  t.Close();
  EXPECT_EQ(HB_DB_ERROR_CODE(Query(*db_, QStringLiteral("INSERT INTO lines (inc, seq) VALUES (2, 9)")).ExecSql()),
            kDbKeyViolation);
}

// A work table keyed on its autoincrement field has no index of its own
// for the key, and on PostgreSQL skips the write-ahead log; one built
// before (logged, with that index, its stored definition without the
// build) is brought to this build by the first emptying of a session, its
// rows and order kept working. A table of this build, or one brought up
// to date once, costs a connection's first emptying no more statements
// than any later one.
TEST_P(UpgradeTest, AWorkTableSkipsTheLogAndAnIndexOfItsAutoincrementKey) {
  const bool pg = db_->Backend() == TDbBackend::PostgreSQL;
  TTableDef design{QStringLiteral("wk"),
                   {{QStringLiteral("Code"), TFieldType::Text, 10}, {QStringLiteral("Seq"), TFieldType::Autoinc}},
                   {QStringLiteral("Seq")},
                   {{QStringLiteral("ByCode"), {QStringLiteral("Code")}, 0}},
                   true};
  const QString name = PrepareSessionTable(*db_, QStringLiteral("wk"), 1, design);
  const QString keyIndex = QStringLiteral("hbix_%1_pk").arg(TableId(name));
  const auto logged = [&] {
    Query q(*db_, QStringLiteral("SELECT relpersistence AS p FROM pg_class WHERE oid = to_regclass(:t)"));
    q.SetParam(QStringLiteral("t"), db_->SchemaName() + QLatin1Char('.') + name);
    q.Open();
    return q.AsString(QStringLiteral("p")) == QLatin1String("p");
  };
  const auto expectWorkBuild = [&] {
    EXPECT_FALSE(PhysicalIndexes(name).contains(keyIndex));
    EXPECT_TRUE(PhysicalIndexes(name).contains(QStringLiteral("hbix_%1_bycode").arg(TableId(name))));
    if (pg) {
      EXPECT_FALSE(logged());
    }
  };
  // The statements of a new connection's first emptying, less those of its
  // second.
  const auto firstEmptyingExtra = [&] {
    std::unique_ptr<Database> session = OpenSession();
    session->TableDef(name);
    qint64 before = session->StatementCount();
    session->EmptyTable(name);
    const qint64 first = session->StatementCount() - before;
    before = session->StatementCount();
    session->EmptyTable(name);
    return first - (session->StatementCount() - before);
  };
  expectWorkBuild();
  EXPECT_EQ(firstEmptyingExtra(), 0);
  if (pg) {
    // As an older program built it.
    RunRaw(QStringLiteral("ALTER TABLE %1 SET LOGGED").arg(name));
    RunRaw(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (seq)").arg(keyIndex, name));
    TTableDef older = design;
    older.Name = name;
    Query stored(*db_, QStringLiteral("UPDATE hb_tables SET def = :d WHERE name = :t"));
    stored.SetParam(QStringLiteral("d"), QString::fromUtf8(TableDefToJson(older)));
    stored.SetParam(QStringLiteral("t"), name);
    stored.ExecSql();
    ASSERT_TRUE(logged());
  }
  Table t(*db_, name);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(PrepareSessionTable(*db_, QStringLiteral("wk"), 1, design), name);
    expectWorkBuild();
    if (!t.Active()) t.Open();
    t.First();
    EXPECT_TRUE(t.IsEmpty());
    for (const char* code : {"B", "A"}) {
      t.Append();
      t.FieldByName(QStringLiteral("Code")).SetAsString(QLatin1String(code));
      t.Post();
    }
    QStringList order;
    for (t.First(); !t.Eof(); t.Next()) order << t.FieldByName(QStringLiteral("Code")).AsString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
  }
  t.Close();
  EXPECT_EQ(firstEmptyingExtra(), 0);
}

TEST_P(UpgradeTest, ACompanyWrittenBeforeUpgradesExistedOpensWithItsTablesUpgraded) {
  // As the company-creation option wrote it: every table then declared, an
  // older control record, no table of versions, and a second copy of the
  // primary key of `cap` built for its supplier index.
  TTableDef olderCtrl = CtrlTableDef();
  olderCtrl.Fields.resize(olderCtrl.Fields.size() - 3);
  for (TTableDef def : CompanyTableDefs()) {
    if (def.Name == QStringLiteral("sup")) continue;  // a table added since
    db_->CreateTable(def.Name == QStringLiteral("ctrl") ? olderCtrl : def);
  }
  for (const char* table : {"cap", "caph"})
    RunRaw(QStringLiteral("CREATE INDEX hbix_%1_bysupplier ON %2 (cap_supplier, cap_invoice, cap_ref, cap_date, cap_type)")
               .arg(TableId(QLatin1String(table)))
               .arg(QLatin1String(table)));
  ASSERT_EQ(PhysicalIndexes(QStringLiteral("cap")).size(), 2);
  {
    Table ctrl(*db_, QStringLiteral("ctrl"));
    ctrl.Open();
    ctrl.Append();
    ctrl.FieldByName(QStringLiteral("Ctrl_ap_period")).SetAsInteger(4);
    ctrl.Post();
  }
  db_.reset();

  db_ = OpenCompany(config_, dir_.path());
  EXPECT_TRUE(db_->TableExists(QStringLiteral("sup")));
  // The copy is gone; the declared indexes are there.
  const auto declaredIndexes = [](const char* table) {
    for (const TTableDef& def : CompanyTableDefs())
      if (def.Name == QLatin1String(table)) return def.Indexes.size();
    return qsizetype(-1);
  };
  EXPECT_EQ(PhysicalIndexes(QStringLiteral("cap")).size(), declaredIndexes("cap"));
  EXPECT_EQ(PhysicalIndexes(QStringLiteral("caph")).size(), declaredIndexes("caph"));
  Table ctrl(*db_, QStringLiteral("ctrl"));
  ctrl.Open();
  EXPECT_EQ(ctrl.FieldCount(), CtrlTableDef().Fields.size());
  EXPECT_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_ap_period")).AsInteger(), 4);
  for (const TTableDef& def : CompanyTableDefs()) EXPECT_EQ(SchemaVersion(TableKey(def.Name)), 1) << def.Name.toStdString();
}

}  // namespace
