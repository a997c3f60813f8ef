// The pickers: their rows over a table (windows, sort, search, the order
// kind) on both backends, and each lookup library loaded by name, driven
// from the keyboard offscreen.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "outside/pickers/picker_defs.h"
#include "outside/pickers/picker_dialog.h"
#include "outside/pickers/picker_model.h"
#include "runtime/db/db_settings.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/link/plugin_loader.h"
#include "payables/common/payables_tables.h"
#include "receivables/common/receivables_tables.h"
#include "purchasing/common/job_cost.h"
#include "purchasing/common/purchasing_tables.h"
#include "runtime/books/company_tables.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The real definition of the tables this system defines; for the others a
// table shaped as the picker lists it: its columns (and the kind field),
// keyed as the real tables are.
TTableDef FixtureDef(const TPickerDef& def) {
  if (def.Table == QLatin1String("sup")) return SupTableDef();
  if (def.Table == QLatin1String("glm")) return GlmTableDef();
  if (def.Table == QLatin1String("cli")) return CliTableDef();
  if (def.Table == QLatin1String("slsm")) return SlsmTableDef();
  if (def.Table == QLatin1String("arterr")) return ArterrTableDef();
  if (def.Table == QLatin1String("apterr")) return ApterrTableDef();
  if (def.Table == QLatin1String("arterms")) return ArtermsTableDef();
  if (def.Table == QLatin1String("ivprod")) return IvprodTableDef();
  if (def.Table == QLatin1String("ivmag")) return IvmagTableDef();
  if (def.Table == QLatin1String("cfhdr")) return CfhdrTableDef();
  if (def.Table == QLatin1String("jcproject")) return JcprojectTableDef();
  TTableDef t{def.Table, {}, {}, {}};
  if (!def.ParameterField.isEmpty()) {
    t.Fields << TFieldDef{def.ParameterField, TFieldType::Text, 1};
    t.PrimaryKey << def.ParameterField;
  }
  for (const TPickerColumn& c : def.Columns)
    t.Fields << (c.Kind == TPickerColumnKind::Integer ? TFieldDef{c.Field, TFieldType::Long}
                                                       : TFieldDef{c.Field, TFieldType::Text, 40});
  t.PrimaryKey << def.Columns[0].Field;
  if (def.Result == TPickerResult::ProductKey) t.PrimaryKey << def.Columns[1].Field;
  return t;
}

// Row i: text column c holds letter c and i ("A2", "B2"), an integer column
// i * 10; `kind` fills the kind field.
void AddRows(Database& db, const TPickerDef& def, int from, int to, const QString& kind = QStringLiteral("2")) {
  Table t(db, def.Table);
  t.Open();
  for (int i = from; i <= to; ++i) {
    t.Append();
    if (!def.ParameterField.isEmpty()) t.FieldByName(def.ParameterField).SetAsString(kind);
    for (size_t c = 0; c < def.Columns.size(); ++c) {
      TField& f = t.FieldByName(def.Columns[c].Field);
      if (def.Columns[c].Kind == TPickerColumnKind::Integer)
        f.SetAsInteger(i * 10);
      else
        f.SetAsString(QString(QChar(u'A' + static_cast<char16_t>(c))) + QString::number(i));
    }
    t.Post();
  }
}

QStringList Column(const TPickerModel& m, int column) {
  QStringList values;
  for (int r = 0; r < m.rowCount(); ++r) values << m.data(m.index(r, column)).toString();
  return values;
}

// ------------------------------------------------------------ rows, both backends

class PickerModelTest : public DbTest {};

TEST_P(PickerModelTest, ReadsWindowsSortsAndSearches) {
  const TPickerDef& supplier = *FindPickerDef(QStringLiteral("vendpick"));
  db_->CreateTable(FixtureDef(supplier));
  AddRows(*db_, supplier, 1, 150);  // more than two windows
  TPickerModel m(*db_, supplier, QString(), 1);
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
  {
    // A list to choose from takes no table lock: a table change may go on.
    auto other = OpenSession();
    Table excl(*other, supplier.Table);
    excl.SetExclusive(true);
    excl.Open();
  }

  // The first window comes before the rows are counted: the rows held,
  // and more to fetch, which counts them.
  EXPECT_EQ(m.rowCount(), TPickerModel::kWindowRows);
  ASSERT_TRUE(m.canFetchMore({}));
  m.fetchMore({});
  EXPECT_FALSE(m.canFetchMore({}));

  // Every row is in the list; one window is read at a time, in the code's
  // byte order.
  EXPECT_EQ(m.rowCount(), 150);
  EXPECT_EQ(m.RowsHeld(), TPickerModel::kWindowRows);
  EXPECT_EQ(Column(m, 0).mid(0, 3), (QStringList{"A1", "A10", "A100"}));

  m.sort(1, Qt::DescendingOrder);
  EXPECT_EQ(m.RowsHeld(), TPickerModel::kWindowRows);
  EXPECT_EQ(Column(m, 1).mid(0, 2), (QStringList{"B99", "B98"}));

  // Letters in either case; the search text is not a pattern.
  m.SetSearch(QStringLiteral("b14"));
  EXPECT_EQ(Column(m, 1), (QStringList{"B149", "B148", "B147", "B146", "B145", "B144", "B143", "B142", "B141",
                                       "B140", "B14"}));
  EXPECT_EQ(m.ResultValue(10).toString(), QStringLiteral("A14"));
  m.SetSearch(QStringLiteral("%"));
  EXPECT_EQ(m.rowCount(), 0);
  EXPECT_FALSE(m.ResultValue(0).isValid());
}

TEST_P(PickerModelTest, OrdersOfTheKindInNumberOrder) {
  const TPickerDef& orders = *FindPickerDef(QStringLiteral("orderpick"));
  db_->CreateTable(FixtureDef(orders));
  Table t(*db_, orders.Table);
  t.Open();
  const struct {
    const char* kind;
    const char* number;
  } rows[] = {{"2", "100"}, {"2", "9"}, {"1", "5"}, {"2", "10"}};
  for (const auto& r : rows) {
    t.Append();
    t.FieldByName(QStringLiteral("Cfhdr_doc")).SetAsString(QString::fromLatin1(r.kind));
    t.FieldByName(QStringLiteral("Cfhdr_order_number")).SetAsString(QString::fromLatin1(r.number));
    t.Post();
  }
  TPickerModel m(*db_, orders, QStringLiteral("2"), 2);
  EXPECT_EQ(Column(m, 0), (QStringList{"9", "10", "100"}));
  EXPECT_EQ(m.ResultValue(1).toString(), QStringLiteral("10"));
  EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Numéro"));
  m.sort(0, Qt::DescendingOrder);
  EXPECT_EQ(Column(m, 0), (QStringList{"100", "10", "9"}));
  TPickerModel none(*db_, orders, QString(), 1);
  EXPECT_EQ(none.rowCount(), 0);
}

TEST_P(PickerModelTest, NumbersAndProductKeys) {
  const TPickerDef& accounts = *FindPickerDef(QStringLiteral("ledgerpick"));
  db_->CreateTable(FixtureDef(accounts));
  AddRows(*db_, accounts, 1, 12);
  TPickerModel m(*db_, accounts, QString(), 1);
  EXPECT_EQ(Column(m, 0).mid(0, 3), (QStringList{"10", "20", "30"}));  // as numbers
  m.SetSearch(QStringLiteral("12"));
  EXPECT_EQ(Column(m, 0), (QStringList{"120"}));
  EXPECT_EQ(m.ResultValue(0), QVariant(120));

  const TPickerDef& products = *FindPickerDef(QStringLiteral("classpick"));
  db_->CreateTable(FixtureDef(products));
  AddRows(*db_, products, 7, 7);
  TPickerModel p(*db_, products, QString(), 1);
  EXPECT_EQ(p.ResultValue(0).toString(), QStringLiteral("A7 B7"));

  const TPickerDef& stores = *FindPickerDef(QStringLiteral("depotpick"));
  db_->CreateTable(FixtureDef(stores));
  AddRows(*db_, stores, 2, 3);
  TPickerModel s(*db_, stores, QString(), 1);
  EXPECT_EQ(Column(s, 1), (QStringList{"B2", "B3"}));
  EXPECT_EQ(s.ResultValue(1), QVariant(30));
}

TEST_P(PickerModelTest, LastRowSortByNameAndSearchOverManySuppliers) {
  const TPickerDef& supplier = *FindPickerDef(QStringLiteral("vendpick"));
  db_->CreateTable(SupTableDef());
  constexpr int kSuppliers = 2000;
  {
    Table t(*db_, QStringLiteral("sup"));
    t.Open();
    TAtomicWrite scope(*db_);
    for (int i = 0; i < kSuppliers; ++i) {
      t.Append();
      t.FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')));
      t.FieldByName(QStringLiteral("Sup_name"))
          .SetAsString(QStringLiteral("Name %1").arg(kSuppliers - 1 - i, 4, 10, QLatin1Char('0')));
      t.Post();
    }
    scope.Commit();
  }
  TPickerModel m(*db_, supplier, QString(), 1);
  m.TakeCount();
  ASSERT_EQ(m.rowCount(), kSuppliers);
  auto at = [&m](int row, int column) { return m.data(m.index(row, column)).toString(); };

  // The last row in one read.
  const int reads = m.WindowReads();
  EXPECT_EQ(at(kSuppliers - 1, 0), QStringLiteral("S1999"));
  EXPECT_EQ(m.WindowReads() - reads, 1);

  // By name, both ways, ties and all.
  m.sort(1, Qt::AscendingOrder);
  EXPECT_EQ(at(0, 1), QStringLiteral("Name 0000"));
  EXPECT_EQ(at(0, 0), QStringLiteral("S1999"));
  EXPECT_EQ(at(kSuppliers - 1, 1), QStringLiteral("Name 1999"));
  EXPECT_EQ(at(1000, 1), QStringLiteral("Name 1000"));
  m.sort(1, Qt::DescendingOrder);
  EXPECT_EQ(at(0, 1), QStringLiteral("Name 1999"));
  EXPECT_EQ(at(kSuppliers - 1, 0), QStringLiteral("S1999"));
  EXPECT_EQ(at(kSuppliers - 2, 1), QStringLiteral("Name 0001"));

  // A search keeps the order; its last row too.
  m.SetSearch(QStringLiteral("name 19"));
  m.TakeCount();
  ASSERT_EQ(m.rowCount(), 100);
  EXPECT_EQ(at(0, 1), QStringLiteral("Name 1999"));
  EXPECT_EQ(at(99, 1), QStringLiteral("Name 1900"));
  EXPECT_EQ(m.ResultValue(99).toString(), QStringLiteral("S0099"));
}

// The picker window over a list longer than its first window: the count
// comes once the window has shown its rows, or at once when End needs it;
// either way End reaches the last supplier and the count is exact.
TEST_P(PickerModelTest, WindowCountsAfterShowingAndEndReachesTheLastRow) {
  const TPickerDef& supplier = *FindPickerDef(QStringLiteral("vendpick"));
  db_->CreateTable(FixtureDef(supplier));
  AddRows(*db_, supplier, 1, 150);
  const QString last = QStringLiteral("A99");  // in the code's byte order
  for (const bool shownFirst : {true, false}) {
    SCOPED_TRACE(shownFirst ? "shown, then End" : "End at once");
    const qint64 before = db_->StatementCount();
    TPickerModel m(*db_, supplier, QString(), 1);
    // Opened again: its first window alone, on either backend.
    if (!shownFirst) {
      EXPECT_EQ(db_->StatementCount() - before, 1);
    }
    TPickerDialog dialog(m, supplier, 1);
    EXPECT_TRUE(m.CountPending());
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("A1"));
    if (shownFirst) {
      dialog.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      EXPECT_TRUE(QTest::qWaitFor([&] { return !m.CountPending(); }));
      EXPECT_EQ(m.rowCount(), 150);
    }
    QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("Search")), Qt::Key_End);
    EXPECT_EQ(m.rowCount(), 150);
    EXPECT_EQ(dialog.Chosen().toString(), last);
    EXPECT_EQ(m.data(m.index(149, 0)).toString(), last);
  }
}

TEST_P(PickerModelTest, MissingTableOrFieldIsNotFound) {
  const TPickerDef& reps = *FindPickerDef(QStringLiteral("reppick"));
  EXPECT_EQ(HB_DB_ERROR_CODE((TPickerModel(*db_, reps, QString(), 1))), kDbNotFound);
  db_->CreateTable(TTableDef{reps.Table, {{QStringLiteral("Slsm_code"), TFieldType::Text, 10}}, {}, {}});
  EXPECT_EQ(HB_DB_ERROR_CODE((TPickerModel(*db_, reps, QString(), 1))), kDbNotFound);
}

HB_DB_TEST_SUITE(PickerModelTest);

// ------------------------------------------------------------ the libraries

// A data root with company 1, on the backend of the settings (SQLite).
class PickerLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    link_ = SampleLinkSection();
    link_.DataDir = dir_.path() + QLatin1Char('/');
    link_.Parameter = QStringLiteral("2");
  }

  void MakeFixture(const TPickerDef& def) {
    const QString folder = link_.DataDir + (def.Folder == TPickerFolder::Company ? link_.CompanyCode : QString());
    QDir().mkpath(folder);
    Database db(DbConfigFromSettings(), folder);
    // A company picker opened before has brought the company's own tables in.
    if (!db.TableExists(def.Table)) db.CreateTable(FixtureDef(def));
    AddRows(db, def, 1, 3);
    AddRows(db, def, 4, 4, QStringLiteral("1"));  // another kind of document, where there are kinds
  }

  // Calls the library's function while `drive` works the picker window.
  QVariant Call(const TPickerDef& def, std::function<void(QDialog*)> drive) {
    QTimer::singleShot(0, qApp, [drive] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        ADD_FAILURE() << "no picker window";
        return;
      }
      drive(dialog);
    });
    const QByteArray fn = def.Function.toLatin1();
    if (def.Result == TPickerResult::Integer) return CallOutsideInt(def.Library, fn.constData(), link_);
    return CallOutsideString(def.Library, fn.constData(), link_);
  }

  QTemporaryDir dir_;
  TLinkSection link_;
};

QVariant Expected(const TPickerDef& def, int row) {
  switch (def.Result) {
    case TPickerResult::Integer:
      return row * 10;
    case TPickerResult::ProductKey:
      return QStringLiteral("A%1 B%1").arg(row);
    case TPickerResult::Text:
      break;
  }
  return QStringLiteral("A%1").arg(row);
}

QVariant Nothing(const TPickerDef& def) {
  return def.Result == TPickerResult::Integer ? QVariant(0) : QVariant(QString());
}

TEST_F(PickerLibraryTest, EachLibraryReturnsTheChosenCodeOrNothing) {
  for (const TPickerDef& def : PickerDefs()) {
    SCOPED_TRACE(def.Library.toStdString());
    MakeFixture(def);
    // Typing narrows the list to row 2; Enter chooses it.
    EXPECT_EQ(Call(def,
                   [](QDialog* d) {
                     QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("Search")), QStringLiteral("2"));
                     QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("Search")), Qt::Key_Return);
                   }),
              Expected(def, 2));
    // Down moves from the first row to the next; Enter chooses it.
    EXPECT_EQ(Call(def,
                   [](QDialog* d) {
                     auto* search = d->findChild<QLineEdit*>(QStringLiteral("Search"));
                     QTest::keyClick(search, Qt::Key_Down);
                     QTest::keyClick(search, Qt::Key_Return);
                   }),
              Expected(def, 2));
    // End goes to the last row, Home to the first.
    const int last = def.ParameterField.isEmpty() ? 4 : 3;
    EXPECT_EQ(Call(def,
                   [](QDialog* d) {
                     auto* search = d->findChild<QLineEdit*>(QStringLiteral("Search"));
                     QTest::keyClick(search, Qt::Key_End);
                     QTest::keyClick(search, Qt::Key_Return);
                   }),
              Expected(def, last));
    EXPECT_EQ(Call(def,
                   [](QDialog* d) {
                     auto* search = d->findChild<QLineEdit*>(QStringLiteral("Search"));
                     QTest::keyClick(search, Qt::Key_End, Qt::ControlModifier);
                     QTest::keyClick(search, Qt::Key_Home);
                     QTest::keyClick(search, Qt::Key_Return);
                   }),
              Expected(def, 1));
    // Escape cancels.
    EXPECT_EQ(Call(def, [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }), Nothing(def));
    // Enter on an empty list chooses nothing; the window stays until cancelled.
    EXPECT_EQ(Call(def,
                   [](QDialog* d) {
                     auto* search = d->findChild<QLineEdit*>(QStringLiteral("Search"));
                     QTest::keyClicks(search, QStringLiteral("no such row"));
                     QTest::keyClick(search, Qt::Key_Return);
                     EXPECT_TRUE(d->isVisible());
                     d->reject();
                   }),
              Nothing(def));
  }
}

TEST_F(PickerLibraryTest, OrderPickerListsTheKindOfTheParameter) {
  const TPickerDef& def = *FindPickerDef(QStringLiteral("orderpick"));
  MakeFixture(def);
  QStringList listed;
  auto collect = [&listed](QDialog* d) {
    auto* model = d->findChild<QAbstractItemView*>(QStringLiteral("Grid"))->model();
    for (int r = 0; r < model->rowCount(); ++r) listed << model->index(r, 0).data().toString();
    d->reject();
  };
  Call(def, collect);
  EXPECT_EQ(listed, (QStringList{"A1", "A2", "A3"}));
  listed.clear();
  link_.Parameter = QStringLiteral("1");
  Call(def, collect);
  EXPECT_EQ(listed, (QStringList{"A4"}));
}

TEST_F(PickerLibraryTest, ATableThatCannotBeOpenedIsReported) {
  QStringList shown;
  SetDialogHook([&](const TDialogRequest& r) {
    shown << r.Text;
    return TDialogAnswer{};
  });
  EXPECT_EQ(CallOutsideString(QStringLiteral("vendpick"), "PickSupplierCode", link_), QString());
  link_.Language = 1;
  EXPECT_EQ(CallOutsideInt(QStringLiteral("ledgerpick"), "PickLedgerAccount", link_), 0);
  SetDialogHook({});
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Erreur lors de l'ouverture de la table sup"),
                                QStringLiteral("Error opening table glm")}));
}

}  // namespace
