// The grid model over a long table, without a window, on both backends:
// any row in one step with a few window reads, a refresh that reads one
// window, bounded memory, and changes of another session after refresh.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "runtime/db/db_error.h"
#include "runtime/db/query.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/dialogs.h"
#include "runtime/settings/exception.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

constexpr int kRows = 100000;

// Code of row i: "K" and 2 * i in six digits, so that codes in between are free.
QString Code(int i) { return QStringLiteral("K%1").arg(2 * i, 6, 10, QLatin1Char('0')); }

class DbGridTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    db_->CreateTable({QStringLiteral("longlist"),
                      {{QStringLiteral("Code"), TFieldType::Text, 10},
                       {QStringLiteral("Name"), TFieldType::Text, 30},
                       {QStringLiteral("Notes"), TFieldType::Memo}},
                      {QStringLiteral("Code")},
                      {}});
    // One statement writes the fixture; the grid reads it through the data layer.
    const QString code = db_->Backend() == TDbBackend::SQLite ? QStringLiteral("printf('K%06d', 2 * i)")
                                                              : QStringLiteral("'K' || lpad((2 * i)::text, 6, '0')");
    Query fill(*db_, QStringLiteral("INSERT INTO longlist (code, name, notes) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                                    "SELECT i + 1 FROM n WHERE i < %1) SELECT %2, 'Row ' || i, '' FROM n")
                         .arg(kRows - 1)
                         .arg(code));
    fill.ExecSql();
    table_ = std::make_unique<Table>(*db_, QStringLiteral("longlist"));
    table_->Open();
    source_.SetDataSet(table_.get());
    model_.SetColumns({QStringLiteral("Code"), QStringLiteral("Name")});
    model_.SetDataSource(&source_);
  }
  void TearDown() override {
    model_.SetDataSource(nullptr);
    source_.SetDataSet(nullptr);
    table_.reset();
    DbTest::TearDown();
  }

  QString Shown(int row) { return model_.index(row, 0).data().toString(); }

  // A change by another session.
  void OtherSession(const std::function<void(Table&)>& change) {
    auto other = OpenSession();
    Table t(*other, QStringLiteral("longlist"));
    t.Open();
    change(t);
  }

  std::unique_ptr<Table> table_;
  TDataSource source_;
  TDBGridModel model_;
};

TEST_P(DbGridTest, FirstLastAKeyAndAnyPositionInOneStepEach) {
  EXPECT_EQ(model_.rowCount(), kRows);
  EXPECT_EQ(model_.RowsHeld(), TDBGridModel::kWindow);
  EXPECT_EQ(model_.CurrentRow(), 0);
  EXPECT_EQ(Shown(0), Code(0));

  int reads = model_.WindowReads();
  source_.Last();
  EXPECT_EQ(model_.CurrentRow(), kRows - 1);
  EXPECT_EQ(Shown(kRows - 1), Code(kRows - 1));
  EXPECT_EQ(Shown(kRows - 2), Code(kRows - 2));
  EXPECT_LE(model_.WindowReads() - reads, 3);

  // A typed code: a key search on the table, its row estimated from the keys.
  reads = model_.WindowReads();
  ASSERT_TRUE(model_.MoveToNearest(QStringLiteral("K100001")));
  EXPECT_EQ(table_->FieldByName(QStringLiteral("Code")).AsString(), Code(50001));
  const int row = model_.CurrentRow();
  EXPECT_NEAR(row, 50001, 500);
  EXPECT_EQ(Shown(row), Code(50001));
  EXPECT_EQ(Shown(row + 1), Code(50002));
  EXPECT_LE(model_.WindowReads() - reads, 3);

  // The scroll bar's thumb: any position, by key (interpolated between
  // the first and the last: exact on even keys), one read each.
  reads = model_.WindowReads();
  EXPECT_EQ(Shown(25000), Code(25000));
  EXPECT_EQ(Shown(80000), Code(80000));
  EXPECT_EQ(model_.WindowReads() - reads, 2);
  model_.MoveTo(80000);
  EXPECT_EQ(table_->FieldByName(QStringLiteral("Code")).AsString(), Code(80000));

  // Home again.
  source_.First();
  EXPECT_EQ(model_.CurrentRow(), 0);
  EXPECT_EQ(Shown(0), Code(0));
}

TEST_P(DbGridTest, MemoryStaysBoundedWhateverIsScrolled) {
  for (int r = 0; r < 5000; ++r) {
    ASSERT_EQ(Shown(r), Code(r));
    ASSERT_LE(model_.RowsHeld(), TDBGridModel::kMaxRows);
  }
  for (int r = 5000; r-- > 3000;) {
    ASSERT_EQ(Shown(r), Code(r));
    ASSERT_LE(model_.RowsHeld(), TDBGridModel::kMaxRows);
  }
  // Closing frees what was read.
  source_.SetDataSet(nullptr);
  EXPECT_EQ(model_.rowCount(), 0);
  EXPECT_EQ(model_.RowsHeld(), 0);
}

TEST_P(DbGridTest, RefreshReadsOneWindowAndShowsAnotherSessionsChangesInPlace) {
  source_.Last();
  model_.Refresh();
  EXPECT_EQ(model_.WindowReads(), 1);
  EXPECT_EQ(model_.CurrentRow(), kRows - 1);

  model_.MoveTo(50000);
  OtherSession([](Table& t) {
    for (const QString& code : {QStringLiteral("K099999"), QStringLiteral("K100001")}) {
      t.Append();
      t.FieldByName(QStringLiteral("Code")).SetAsString(code);
      t.Post();
    }
    ASSERT_TRUE(t.FindKey({Code(50001)}));
    t.Delete();
  });
  table_->Refresh();
  const qint64 before = db_->StatementCount();
  model_.Refresh();
  EXPECT_EQ(db_->StatementCount() - before, 1);  // the window with the count
  EXPECT_EQ(model_.WindowReads(), 1);
  EXPECT_EQ(model_.rowCount(), kRows + 1);
  EXPECT_EQ(model_.CurrentRow(), 50000);
  EXPECT_EQ(Shown(50000), Code(50000));
  EXPECT_EQ(Shown(50001), QStringLiteral("K100001"));
  EXPECT_EQ(Shown(50002), Code(50002));
  EXPECT_EQ(Shown(49999), QStringLiteral("K099999"));

  // The current record deleted elsewhere: the next one takes its row.
  OtherSession([](Table& t) {
    ASSERT_TRUE(t.FindKey({Code(50000)}));
    t.Delete();
  });
  table_->Refresh();
  model_.Refresh();
  EXPECT_EQ(model_.CurrentRow(), 50000);
  EXPECT_EQ(Shown(50000), QStringLiteral("K100001"));
  EXPECT_EQ(table_->FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("K100001"));
}

// A row number estimated from uneven keys is set right when the rows
// reach the ends: every record shows once, in order.
TEST_P(DbGridTest, AnEstimatedRowIsSetRightAtTheEnds) {
  model_.SetDataSource(nullptr);
  source_.SetDataSet(nullptr);
  table_.reset();
  db_->CreateTable({QStringLiteral("uneven"), {{QStringLiteral("Code"), TFieldType::Text, 10}}, {QStringLiteral("Code")}, {}});
  Table t(*db_, QStringLiteral("uneven"));
  t.Open();
  QStringList codes;
  for (int i = 0; i < 1000; ++i) codes << QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'));
  codes << QStringLiteral("Z");
  for (const QString& c : codes) {
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(c);
    t.Post();
  }
  source_.SetDataSet(&t);
  model_.SetColumns({QStringLiteral("Code")});
  model_.SetDataSource(&source_);
  // The thumb two thirds down: "Z" pulls the interpolated key far past
  // its row (to "Z" itself); the row above is still the record before it.
  const int thumb = 667;
  const int from = static_cast<int>(codes.indexOf(Shown(thumb)));
  ASSERT_GT(from, 0);
  EXPECT_EQ(Shown(thumb - 1), codes[from - 1]);
  ASSERT_TRUE(model_.MoveToNearest(QStringLiteral("A0500")));
  EXPECT_EQ(Shown(model_.CurrentRow()), QStringLiteral("A0500"));
  EXPECT_LT(model_.CurrentRow(), 100);  // the estimate is far off

  // Up to the top as a view would go, then the whole list down (a view
  // paints first: the row count changes once it has).
  auto text = [this](int row) {
    const QString t = Shown(row);
    QCoreApplication::processEvents();
    return t;
  };
  for (int before = -1; before != model_.rowCount();) {
    before = model_.rowCount();
    text(0);
  }
  QStringList shown;
  for (int r = 0; r < model_.rowCount(); ++r) shown << text(r);
  EXPECT_EQ(shown, codes);
  EXPECT_EQ(model_.rowCount(), 1001);
  source_.SetDataSet(nullptr);
}

HB_DB_TEST_SUITE(DbGridTest);

}  // namespace

// ---- Editing in the grid, with the data source's events

namespace {

// A small table of three items shown in a grid view.
class DbGridEditTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    db_->CreateTable({QStringLiteral("items"),
                      {{QStringLiteral("Code"), TFieldType::Text, 10}, {QStringLiteral("Name"), TFieldType::Text, 20}},
                      {QStringLiteral("Code")},
                      {}});
    table_ = std::make_unique<Table>(*db_, QStringLiteral("items"));
    table_->Open();
    for (const char* code : {"A", "B", "C"}) {
      table_->Append();
      table_->FieldByName(QStringLiteral("Code")).SetAsString(QLatin1String(code));
      table_->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Item ") + QLatin1String(code));
      table_->Post();
    }
    table_->First();
    source_.SetDataSet(table_.get());
    grid_ = std::make_unique<THollenbyDBGrid>();
    grid_->SetColumns({QStringLiteral("Code"), QStringLiteral("Name")});
    grid_->SetDataSource(&source_);
    grid_->SetReadOnly(false);
    grid_->SetReadOnlyColumns({QStringLiteral("Code")});
    grid_->show();
    SetDialogHook([this](const TDialogRequest& r) {
      shown_ << r.Text;
      return TDialogAnswer{};
    });
  }
  void TearDown() override {
    SetDialogHook({});
    grid_.reset();
    source_.SetDataSet(nullptr);
    table_.reset();
    DbTest::TearDown();
  }

  TDBGridModel& Model() { return *grid_->GridModel(); }
  QString Shown(int row, int column) { return Model().index(row, column).data().toString(); }
  // The names as another session reads them.
  QStringList Stored() {
    Query q(*db_, QStringLiteral("SELECT name FROM items ORDER BY code"));
    q.Open();
    QStringList names;
    for (; !q.Eof(); q.Next()) names << q.Value(0).toString();
    return names;
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(grid_.get(), &press);
  }

  std::unique_ptr<Table> table_;
  TDataSource source_;
  std::unique_ptr<THollenbyDBGrid> grid_;
  QStringList shown_;
};

// A cell goes through its field's binding and the row is posted when the
// grid leaves it; a refused post keeps the row in edit with what was typed,
// and the grid on it.
TEST_P(DbGridEditTest, ACellIsPostedWhenTheRowIsLeftUnlessItsPostIsRefused) {
  QStringList changed;
  source_.Binding(QStringLiteral("Name"))->OnChange = [&](TField& f) { changed << f.AsString(); };
  ASSERT_TRUE(Model().setData(Model().index(0, 1), QStringLiteral("First")));
  EXPECT_EQ(source_.State(), dsEdit);
  EXPECT_EQ(Shown(0, 1), QStringLiteral("First"));
  EXPECT_EQ(Stored(), (QStringList{"Item A", "Item B", "Item C"}));
  grid_->setCurrentIndex(Model().index(1, 1));
  EXPECT_EQ(grid_->currentIndex(), Model().index(1, 1));  // the cell keeps its column
  EXPECT_EQ(Stored(), (QStringList{"First", "Item B", "Item C"}));
  EXPECT_EQ(changed, QStringList{"First"});

  // Enter posts as well.
  ASSERT_TRUE(Model().setData(Model().index(1, 1), QStringLiteral("Second")));
  Key(Qt::Key_Return);
  EXPECT_EQ(source_.State(), dsBrowse);
  EXPECT_EQ(Stored(), (QStringList{"First", "Second", "Item C"}));

  source_.Events().BeforePost = [] { throw Exception(QStringLiteral("Not now")); };
  ASSERT_TRUE(Model().setData(Model().index(1, 1), QStringLiteral("Third")));
  grid_->setCurrentIndex(Model().index(2, 1));
  EXPECT_EQ(shown_, QStringList{"Not now"});
  EXPECT_EQ(source_.State(), dsEdit);
  EXPECT_EQ(grid_->currentIndex().row(), 1);
  EXPECT_EQ(Model().CurrentRow(), 1);
  EXPECT_EQ(Shown(1, 1), QStringLiteral("Third"));
  EXPECT_EQ(Stored(), (QStringList{"First", "Second", "Item C"}));
  // A value the field's validation refuses leaves the field as it was.
  source_.Binding(QStringLiteral("Name"))->OnValidate = [](TField&) { throw EAbandon(); };
  EXPECT_FALSE(Model().setData(Model().index(1, 1), QStringLiteral("Fourth")));
  EXPECT_EQ(Shown(1, 1), QStringLiteral("Third"));
  EXPECT_EQ(shown_.size(), 1);
}

// A read-only column takes no edit; inserts and deletes from the keyboard
// go through the data source's events, and a refused one changes nothing.
TEST_P(DbGridEditTest, ReadOnlyColumnsAndRefusedInsertsAndDeletesChangeNothing) {
  EXPECT_FALSE(Model().flags(Model().index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(Model().flags(Model().index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model().setData(Model().index(0, 0), QStringLiteral("Z")));
  EXPECT_EQ(source_.State(), dsBrowse);

  bool refuse = true;
  source_.Events().BeforeInsert = [&] {
    if (refuse) throw EAbandon();
  };
  source_.Events().BeforeDelete = [] { throw EAbandon(); };
  Key(Qt::Key_Insert);
  EXPECT_EQ(source_.State(), dsBrowse);
  EXPECT_EQ(Model().rowCount(), 3);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(table_->RecordCount(), 3);
  EXPECT_EQ(shown_, QStringList());

  // Allowed: the new record shows as a last row until it is posted.
  refuse = false;
  source_.Events().OnNewRecord = [&] { table_->FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("D")); };
  Key(Qt::Key_Insert);
  EXPECT_EQ(source_.State(), dsInsert);
  EXPECT_EQ(Model().rowCount(), 4);
  EXPECT_EQ(Model().InsertRowIndex(), 3);
  EXPECT_EQ(Shown(3, 0), QStringLiteral("D"));
  ASSERT_TRUE(Model().setData(Model().index(3, 1), QStringLiteral("Item D")));
  EXPECT_EQ(Shown(3, 1), QStringLiteral("Item D"));
  Key(Qt::Key_Return);
  EXPECT_EQ(source_.State(), dsBrowse);
  EXPECT_EQ(Model().rowCount(), 4);
  EXPECT_EQ(Stored(), (QStringList{"Item A", "Item B", "Item C", "Item D"}));
  EXPECT_EQ(Shown(3, 1), QStringLiteral("Item D"));
}

// The ellipsis of a column signals its row from the cell's editor; the key
// hook sees the keys first, in the grid and in an editor.
TEST_P(DbGridEditTest, TheEllipsisSignalsItsRowAndTheKeyHookSeesKeysFirst) {
  grid_->SetEllipsisColumns({QStringLiteral("Name")});
  QList<QPair<int, int>> clicked;
  QObject::connect(grid_.get(), &THollenbyDBGrid::EditButtonClick, [&](int row, int column) { clicked.append({row, column}); });
  QList<int> hooked;
  grid_->SetKeyHook([&](QKeyEvent* e) {
    hooked << e->key();
    return e->key() == Qt::Key_Escape;
  });
  const QModelIndex cell = Model().index(2, 1);
  grid_->setCurrentIndex(cell);
  grid_->edit(cell);
  QPointer<QLineEdit> editor = grid_->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QAction* button = editor->findChild<QAction*>(QStringLiteral("EllipsisButton"));
  ASSERT_NE(button, nullptr);
  button->trigger();
  EXPECT_EQ(clicked, (QList<QPair<int, int>>{{2, 1}}));

  // Esc in the editor is the hook's: the editor stays open.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(editor, &esc);
  EXPECT_EQ(hooked, QList<int>{Qt::Key_Escape});
  QCoreApplication::processEvents();
  ASSERT_FALSE(editor.isNull());
  EXPECT_TRUE(editor->isVisible());
  // A column without the ellipsis has no button.
  EXPECT_FALSE(grid_->HasEllipsis(0));
}

// A field whose change posts the new row under its open cell editor and
// edits it again (order entry posts a line once its product is found): Tab
// still goes to the next cell of that row, with its editor, the focus stays
// in the grid, and the rows before it still show.
TEST_P(DbGridEditTest, TabFromACellWhoseChangePostsTheRowGoesToTheNextCell) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(grid_.get());
  layout->addWidget(new QLineEdit(&window));
  window.show();
  window.activateWindow();
  grid_->SetReadOnlyColumns({});
  source_.Binding(QStringLiteral("Code"))->OnChange = [&](TField&) {
    if (source_.State() != dsInsert) return;
    source_.Post();
    source_.Edit();
  };
  grid_->setFocus();
  Key(Qt::Key_Insert);
  ASSERT_EQ(Model().InsertRowIndex(), 3);
  const QModelIndex code = Model().index(3, 0);
  grid_->setCurrentIndex(code);
  grid_->edit(code);
  QCoreApplication::processEvents();
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("D"));
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(editor, &tab);
  QCoreApplication::processEvents();

  EXPECT_EQ(Stored(), (QStringList{"Item A", "Item B", "Item C", ""}));
  QWidget* focus = QApplication::focusWidget();
  EXPECT_TRUE(focus && (focus == grid_.get() || grid_->isAncestorOf(focus)));
  EXPECT_EQ(grid_->currentIndex(), Model().index(3, 1));
  EXPECT_NE(grid_->indexWidget(Model().index(3, 1)), nullptr);  // its editor open
  // The other rows still show while the new one is edited again.
  EXPECT_EQ(Shown(0, 1), QStringLiteral("Item A"));
  EXPECT_EQ(Shown(2, 1), QStringLiteral("Item C"));
  layout->removeWidget(grid_.get());
  grid_->setParent(nullptr);
}

// Insert pressed in an open cell editor writes the editor's text to its row
// first, then starts the new row, with the focus in the grid.
TEST_P(DbGridEditTest, InsertFromAnOpenCellEditorWritesItsTextFirst) {
  grid_->activateWindow();
  grid_->setFocus();
  const QModelIndex cell = Model().index(0, 1);
  grid_->setCurrentIndex(cell);
  grid_->edit(cell);
  QCoreApplication::processEvents();
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Typed"));
  QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
  QCoreApplication::sendEvent(editor, &insert);
  QCoreApplication::processEvents();
  EXPECT_EQ(Stored(), (QStringList{"Typed", "Item B", "Item C"}));
  EXPECT_EQ(source_.State(), dsInsert);
  EXPECT_EQ(grid_->currentIndex().row(), 3);
  EXPECT_EQ(QApplication::focusWidget(), grid_.get());
}

}  // namespace

HB_DB_TEST_SUITE(DbGridEditTest);
