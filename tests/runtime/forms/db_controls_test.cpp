// The data-aware controls and the data grid over a table of the data layer,
// on both backends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "runtime/forms/db_controls.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/dialogs.h"
#include "runtime/lang/translate.h"
#include "runtime/link/application.h"
#include "runtime/link/linku.h"
#include "runtime/settings/regional.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Every test starts from the same data: items holds kRows rows with codes C000 to C149, all with
// currency key 1, and currencies holds key 1 "Dollar" and key 2 "Euro". table_ is open on items
// and bound to source_, so the controls in each test read and write through that one cursor.
class DbControlsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base setup leaves no database, there is nothing to build on, and returning here
    // avoids dereferencing db_.
    if (!db_) return;
    // items has no secondary index, so the primary key on Code sets the order the grid and
    // navigator walk.
    db_->CreateTable({QStringLiteral("items"),
                      {{QStringLiteral("Code"), TFieldType::Text, 10},
                       {QStringLiteral("Name"), TFieldType::Text, 30},
                       {QStringLiteral("Price"), TFieldType::Money},
                       {QStringLiteral("Since"), TFieldType::Date},
                       {QStringLiteral("Curr"), TFieldType::Long}},
                      {QStringLiteral("Code")},
                      {}});
    // The list side of the lookup combo: its key field CurrKey matches the values stored in
    // items.Curr.
    db_->CreateTable({QStringLiteral("currencies"),
                      {{QStringLiteral("CurrKey"), TFieldType::Long}, {QStringLiteral("CurrName"), TFieldType::Text, 20}},
                      {QStringLiteral("CurrKey")},
                      {}});
    // Rows are written through a cursor of their own before table_ is opened.
    Table items(*db_, QStringLiteral("items"));
    items.Open();
    for (int i = 0; i < kRows; ++i) {
      items.Append();
      // The code is zero-padded to three digits, so text order is number order. For example, i = 7
      // gives "C007" and i = 149 gives "C149", and C099 sorts before C100.
      items.FieldByName("Code").SetAsString(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')));
      items.FieldByName("Name").SetAsString(QStringLiteral("Item %1").arg(i));
      // Every item starts on currency 1, which the lookup combo shows as "Dollar".
      items.FieldByName("Curr").SetAsInteger(1);
      items.Post();
    }
    Table curr(*db_, QStringLiteral("currencies"));
    curr.Open();
    for (const auto& [key, name] : {std::pair{1, "Dollar"}, std::pair{2, "Euro"}}) {
      curr.Append();
      curr.FieldByName("CurrKey").SetAsInteger(key);
      curr.FieldByName("CurrName").SetAsString(QString::fromLatin1(name));
      curr.Post();
    }
    // Opened after the rows exist, so the cursor starts on C000, the first record by key.
    table_ = std::make_unique<Table>(*db_, QStringLiteral("items"));
    table_->Open();
    source_.SetDataSet(table_.get());
  }
  void TearDown() override {
    // Undoes SetUp in reverse, detaching the source before table_ is destroyed so the source never
    // points at a freed table.
    source_.SetDataSet(nullptr);
    table_.reset();
    DbTest::TearDown();
  }

  // Reads through a fresh cursor, so it reports what is stored in the database, not table_'s
  // unposted buffer. It returns "<missing>" when the key is not found, which the delete test
  // compares against.
  QString StoredName(const QString& code) {
    Table t(*db_, QStringLiteral("items"));
    t.Open();
    return t.FindKey({code}) ? t.FieldByName("Name").AsString() : QStringLiteral("<missing>");
  }

  // Large enough that the grid's first read holds only a window of rows rather than the whole
  // table.
  static constexpr int kRows = 150;
  std::unique_ptr<Table> table_;
  TDataSource source_;
};

TEST_P(DbControlsTest, GridReadsInWindowsAndItsCurrentRowFollowsTheCursorBothWays) {
  THollenbyDBGrid grid;
  grid.SetColumns({QStringLiteral("Code"), QStringLiteral("Name")});
  grid.SetDataSource(&source_);
  TDBGridModel* model = grid.GridModel();
  // The model has read just one window. It does not count or fetch all 150 rows up front.
  EXPECT_EQ(model->RowsHeld(), TDBGridModel::kWindow);  // not the whole table
  EXPECT_EQ(model->CurrentRow(), 0);
  EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("Item 1"));

  // The selection moves the cursor (reading on as far as needed)...
  model->MoveTo(100);
  // MoveTo(100) reads further windows until row 100 is held and moves table_ there, so row 100 is
  // C100. Fewer than kRows rows are held afterwards.
  EXPECT_EQ(table_->FieldByName("Code").AsString(), QStringLiteral("C100"));
  EXPECT_LT(model->RowsHeld(), kRows);
  EXPECT_EQ(grid.selectionModel()->currentIndex().row(), 100);
  // ... and the cursor moves the selection.
  source_.Next();
  // Moving the cursor through the source is picked up by the model, which updates both its current
  // row and the view's selection.
  EXPECT_EQ(model->CurrentRow(), 101);
  EXPECT_EQ(grid.selectionModel()->currentIndex().row(), 101);
  source_.Last();
  // Last forces the model to reach the end: row kRows - 1 = 149, which holds C149.
  EXPECT_EQ(model->CurrentRow(), kRows - 1);
  EXPECT_EQ(model->index(kRows - 1, 0).data().toString(), QStringLiteral("C149"));
  // The other direction: setting the view's current index moves table_, and row 3 is C003.
  grid.selectionModel()->setCurrentIndex(model->index(3, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(table_->FieldByName("Code").AsString(), QStringLiteral("C003"));

  // A posted change shows in its row; the titles change through the model.
  source_.Edit();
  // Edited and posted through source_; the model refreshes row 3 and shows the new name.
  table_->FieldByName("Name").SetAsString(QStringLiteral("Renamed"));
  source_.Post();
  EXPECT_EQ(model->index(3, 1).data().toString(), QStringLiteral("Renamed"));
  // An IsDBGrid row's lines become column titles in column order. The grid has two columns, so the
  // third line has no column to title.
  TLanguageRows rows;
  TLangRow titles;
  titles.IsDBGrid = true;
  titles.Lines = {QStringLiteral("Numéro"), QStringLiteral("Nom"), QStringLiteral("extra")};
  QDialog form;
  form.setObjectName(QStringLiteral("f"));
  // The translation finds the grid by its form's objectName and its own. It is unparented again
  // afterwards because form is destroyed before grid, and as a child the stack grid would be
  // deleted twice.
  grid.setParent(&form);
  grid.setObjectName(QStringLiteral("DBGrid1"));
  rows.Add(QStringLiteral("f"), QStringLiteral("DBGrid1"), titles);
  TranslateFormFrom(&form, rows);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Numéro"));
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nom"));
  grid.setParent(nullptr);

  // A press is the view's (the row under it becomes current), then the
  // grid's mouse-down with the same button and point.
  grid.resize(400, 300);
  // Shown and sized so visualRect gives real geometry for row 2.
  grid.show();
  // MouseDown's arguments are checked by position: 0 is the button and 2 is the point.
  QSignalSpy downs(&grid, &THollenbyDBGrid::MouseDown);
  const QPoint point = grid.visualRect(model->index(2, 0)).center();
  // Shift is held to check that the modifier does not stop the press from selecting row 2, which
  // makes C002 current.
  QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, point);
  ASSERT_EQ(downs.size(), 1);
  EXPECT_EQ(downs.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
  EXPECT_EQ(downs.at(0).at(2).toPoint(), point);
  EXPECT_EQ(table_->FieldByName("Code").AsString(), QStringLiteral("C002"));
  QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, point);
  // Back on C003, so the delete below removes row 3 and C004 moves up into it.
  model->MoveTo(3);

  // A deleted record leaves the grid.
  source_.Delete();
  EXPECT_EQ(model->index(3, 0).data().toString(), QStringLiteral("C004"));
}

TEST_P(DbControlsTest, EditsThroughTheControlsArePostedOrCancelled) {
  QDialog form;
  // The form owns the three controls through their parent pointers and deletes them with itself.
  auto* name = new THollenbyDBEdit(&form);
  name->SetDataField(QStringLiteral("Name"));
  name->SetDataSource(&source_);
  auto* text = new TDBText(&form);
  text->SetDataField(QStringLiteral("Name"));
  text->SetDataSource(&source_);
  auto* curr = new TDBLookupComboBox(&form);
  curr->SetDataField(QStringLiteral("Curr"));
  curr->SetKeyField(QStringLiteral("CurrKey"));
  curr->SetListField(QStringLiteral("CurrName"));
  curr->SetDataSource(&source_);
  Table currencies(*db_, QStringLiteral("currencies"));
  currencies.Open();
  TDataSource currencySource(nullptr, &currencies);
  // A separate source over currencies gives the combo its key and name pairs.
  curr->SetListSource(&currencySource);
  EXPECT_EQ(name->text(), QStringLiteral("Item 0"));
  // C000 holds Curr 1, so the combo shows the matching CurrName.
  EXPECT_EQ(curr->currentText(), QStringLiteral("Dollar"));

  // Typing puts the record into edit; Post writes it.
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Bolt"));
  // Typing alone switches the table into edit, with no explicit Edit call.
  EXPECT_EQ(table_->State(), dsEdit);
  // In Qt, setCurrentIndex does not emit activated, which fires only on user choice. The signal is
  // emitted by hand so the binding writes key 2 into Curr.
  curr->setCurrentIndex(1);
  emit curr->activated(1);
  source_.Post();
  EXPECT_EQ(StoredName(QStringLiteral("C000")), QStringLiteral("Bolt"));
  EXPECT_EQ(text->text(), QStringLiteral("Bolt"));
  EXPECT_EQ(table_->FieldByName("Curr").AsInteger(), 2);

  // Cancel leaves the table as it was and the control shows it again.
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Nut"));
  // Cancel drops the unposted "Nut", and the edit control is reloaded from the stored record.
  source_.Cancel();
  EXPECT_EQ(StoredName(QStringLiteral("C000")), QStringLiteral("Bolt"));
  EXPECT_EQ(name->text(), QStringLiteral("Bolt"));
}

TEST_P(DbControlsTest, CurrencyAndDateFieldsTakeTheirTextRules) {
  auto* price = new THollenbyCurrencyField(&source_, QStringLiteral("Price"));
  auto* since = new TDateField(&source_, QStringLiteral("Since"));
  // Gives the date fields on source_ the mask built from this pattern, which EditMask then
  // reports.
  SetDateFieldMasks(&source_, QStringLiteral("MM/DD/YYYY"));
  EXPECT_EQ(since->EditMask(), DateMask(QStringLiteral("MM/DD/YYYY")));
  source_.Edit();
  // A trailing minus is taken as the sign: "12.50-" stores -12.50.
  price->SetText(QStringLiteral("12.50-"));
  since->SetText(QStringLiteral("03/31/2024"));
  source_.Post();
  EXPECT_EQ(table_->FieldByName("Price").AsCurrency(), Currency::Parse(QStringLiteral("-12.5")));
  EXPECT_EQ(table_->FieldByName("Since").AsDate(), QDate(2024, 3, 31));
  EXPECT_EQ(since->DisplayText(), QStringLiteral("03/31/2024"));

  // Text a field cannot take changes nothing.
  source_.Edit();
  // Text a field cannot parse throws and leaves the field as it was. The Cancel below then keeps
  // -12.5.
  EXPECT_THROW(price->SetText(QStringLiteral("12,5x")), Exception);
  EXPECT_THROW(since->SetText(QStringLiteral("31/31/2024")), Exception);
  // A mask left blank stores null rather than failing.
  since->SetText(QStringLiteral("  /  /    "));
  EXPECT_TRUE(table_->FieldByName("Since").IsNull());
  source_.Cancel();
  EXPECT_EQ(table_->FieldByName("Price").AsCurrency(), Currency::Parse(QStringLiteral("-12.5")));
}

// Typed money is what posts: rounded to the cents the control shows, in
// the session's language. A whole-number field refuses a fraction with a
// message in that language instead of cutting it.
TEST_P(DbControlsTest, TypedMoneyKeepsTheCentsShownAndWholeNumbersTakeNoFraction) {
  struct Case {
    const char* field;
    const char* typed;
    int language;
    const char* stored;  // null: refused, the field unchanged
    const char* shown;
  };
  // Money rounds half away from zero to cents: 50.555 gives 50.56 and -0.005 gives -0.01, while
  // 0.004 gives 0 shown as "0.00". Language 2 reads a space as the thousands separator and a comma
  // as the decimal point, so "1 234,565" gives 1234.57. A whole-number field takes "1000.00" as
  // 1000 but refuses any real fraction.
  const Case cases[] = {
      {"Price", "50.555", 1, "50.56", "50.56"},
      {"Price", "12.345", 1, "12.35", "12.35"},
      {"Price", "-0.005", 1, "-0.01", "-0.01"},
      {"Price", "0.004", 1, "0", "0.00"},
      {"Price", "1,000.555", 1, "1000.56", "1000.56"},
      {"Price", "12.345-", 1, "-12.35", "-12.35"},
      {"Price", "1 234,565", 2, "1234.57", "1234.57"},
      {"Price", "1.2.3", 1, nullptr, "7.00"},
      {"Curr", "1000", 1, "1000", "1000"},
      {"Curr", "1000.00", 1, "1000", "1000"},
      {"Curr", "1000.555", 1, nullptr, "7"},
      {"Curr", "1000.555", 2, nullptr, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    // A global setting, so it is reset at the end to keep later tests on the default language.
    LinkSection.Language = c.language;
    TFieldBinding* binding = source_.Binding(QLatin1String(c.field));
    TField& field = table_->FieldByName(QLatin1String(c.field));
    source_.Edit();
    // Each case first sets 7, so a refused assignment shows as the field keeping 7, displayed as
    // "7.00" for money and "7" for Curr.
    field.SetAsInteger(7);
    if (c.stored) {
      binding->Assign(QLatin1String(c.typed));
      if (field.DataType() == TFieldType::Money) EXPECT_EQ(field.AsCurrency(), Currency::Parse(QLatin1String(c.stored)));
      else EXPECT_EQ(field.AsString(), QLatin1String(c.stored));
    } else {
      try {
        binding->Assign(QLatin1String(c.typed));
        ADD_FAILURE() << "taken";
      } catch (const Exception& e) {
        // Only the whole-number refusal's message is pinned, in both languages. The money refusal
        // is checked just for throwing.
        if (field.DataType() != TFieldType::Money) {
          EXPECT_EQ(e.Message(), c.language == 2 ? QStringLiteral("« 1000.555 » n'est pas un nombre entier.")
                                                 : QStringLiteral("'1000.555' is not a whole number."));
        }
      }
    }
    // Posting runs after a refusal too, storing the 7 that DisplayText is then compared against.
    source_.Post();
    EXPECT_EQ(binding->DisplayText(), QLatin1String(c.shown));
  }
  LinkSection = TLinkSection{};
}

TEST_P(DbControlsTest, NavigatorButtonsMoveTheCursorAndNameThemselves) {
  TDBNavigator nav;
  nav.SetDataSource(&source_);
  QSignalSpy clicks(&nav, &TDBNavigator::Click);
  // Each BtnClick and each click on a button emits Click. The four moves here are Next, Next, Last
  // and First, so index 2 is nbLast.
  nav.BtnClick(nbNext);
  nav.BtnClick(nbNext);
  EXPECT_EQ(table_->FieldByName("Code").AsString(), QStringLiteral("C002"));
  nav.BtnClick(nbLast);
  EXPECT_EQ(table_->FieldByName("Code").AsString(), QStringLiteral("C149"));
  nav.Button(nbFirst)->click();
  EXPECT_EQ(table_->FieldByName("Code").AsString(), QStringLiteral("C000"));
  ASSERT_EQ(clicks.size(), 4);
  EXPECT_EQ(clicks.at(2).at(0).value<TNavigateBtn>(), nbLast);
  // Post is only enabled while the record is in edit.
  EXPECT_FALSE(nav.Button(nbPost)->isEnabled());
  nav.BtnClick(nbEdit);
  EXPECT_TRUE(nav.Button(nbPost)->isEnabled());
  nav.BtnClick(nbCancel);
  // Hints are assigned in button order, so only the first two buttons get the new text, and Next
  // keeps its English default.
  nav.SetHints({QStringLiteral("Première"), QStringLiteral("Précédente")});
  EXPECT_EQ(nav.Button(nbPrior)->toolTip(), QStringLiteral("Précédente"));
  EXPECT_EQ(nav.Button(nbNext)->toolTip(), QStringLiteral("Next"));
}

// Delete asks in the session's language and deletes only on OK; the click
// is named either way.
TEST_P(DbControlsTest, NavigatorDeleteAsksFirstInTheSessionsLanguage) {
  QTemporaryDir languages;
  TModuleTestSurroundings surroundings(languages.path(), QStringLiteral(HB_LANGUAGES_SOURCE));
  // Saved here and restored at the end, since the loop overwrites this global.
  const QString savedLang = LinkSection.LangCode;
  struct TCase {
    const char* lang;
    int answer;
    const char* question;
    bool deleted;
  } const cases[] = {{"en", mbCancel, "Delete record?", false},
                     {"fr", mbCancel, "Supprimer l'enregistrement ?", false},
                     {"en", mbOK, "Delete record?", true},
                     {"fr", mbOK, "Supprimer l'enregistrement ?", true}};
  TDBNavigator nav;
  nav.SetDataSource(&source_);
  QSignalSpy clicks(&nav, &TDBNavigator::Click);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + (c.deleted ? " OK" : " Cancel"));
    LinkSection.LangCode = QLatin1String(c.lang);
    QList<TDialogRequest> asked;
    // Replaces the real dialog: it records the request and answers with the case's button. The
    // lambda captures c by reference and is reinstalled on each pass.
    SetDialogHook([&](const TDialogRequest& r) {
      asked << r;
      return TDialogAnswer{c.answer, {}};
    });
    // Taken before the click, because a delete moves the cursor to another record.
    const QString code = table_->FieldByName("Code").AsString();
    const qint64 rows = table_->RecordCount();
    clicks.clear();
    nav.BtnClick(nbDelete);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Text, QString::fromUtf8(c.question));
    EXPECT_EQ(asked[0].Buttons, mbOK | mbCancel);
    // Across the four cases only the two OK answers delete, each removing exactly one row.
    EXPECT_EQ(table_->RecordCount(), c.deleted ? rows - 1 : rows);
    EXPECT_EQ(StoredName(code) == QStringLiteral("<missing>"), c.deleted);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<TNavigateBtn>(), nbDelete);
  }
  // Clears the hook so later dialogs are not answered by a lambda whose captures are gone.
  SetDialogHook({});
  LinkSection.LangCode = savedLang;
}

TEST_P(DbControlsTest, ARecordHeldByAnotherSessionReachesTheApplicationHandler) {
  // The other session's cursor opens on C000 and holds it in edit, the same record table_ is on.
  auto other = OpenSession();
  Table held(*other, QStringLiteral("items"));
  held.Open();
  held.Edit();
  int code = 0;
  // Typing makes the control try to edit. The lock error is passed to this handler instead of
  // escaping the key click, and the handler keeps its code.
  SetApplicationExceptionHandler([&](const std::exception_ptr& e) { code = DBErrorCode(e); });
  THollenbyDBEdit name;
  name.SetDataField(QStringLiteral("Name"));
  name.SetDataSource(&source_);
  QTest::keyClicks(&name, QStringLiteral("x"));
  ClearApplicationExceptionHandler();
  EXPECT_EQ(code, kDbRecordLocked);
  // The failed edit leaves the table browsing and the control showing the stored name again.
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(name.text(), QStringLiteral("Item 0"));
  // Releases the other session's hold on the record.
  held.Cancel();
}

// The data source's events run around its operations in order; a refusing
// before-event leaves the table as it was; a field check restores the value.
TEST_P(DbControlsTest, DataSourceEventsRunInOrderAndRefusalsChangeNothing) {
  QStringList log;
  QString refuse;  // the event that throws
  // Builds an event that logs its own name and throws EAbandon when refuse names it. name points
  // to a string literal, so capturing it by value stays valid.
  auto ev = [&](const char* name) {
    return [&log, &refuse, name] {
      log << QLatin1String(name);
      if (refuse == QLatin1String(name)) throw EAbandon();
    };
  };
  TDataSetEvents& e = source_.Events();
  e.BeforeEdit = ev("BeforeEdit");
  e.AfterEdit = ev("AfterEdit");
  e.BeforeInsert = ev("BeforeInsert");
  // Fills Name before the possible refusal, so a refused OnNewRecord has already written to the
  // new record.
  e.OnNewRecord = [&] {
    log << QStringLiteral("OnNewRecord");
    table_->FieldByName("Name").SetAsString(QStringLiteral("New"));
    if (refuse == QLatin1String("OnNewRecord")) throw EAbandon();
  };
  e.AfterInsert = ev("AfterInsert");
  e.BeforePost = ev("BeforePost");
  e.AfterPost = ev("AfterPost");
  e.BeforeDelete = ev("BeforeDelete");
  e.AfterDelete = ev("AfterDelete");
  e.BeforeCancel = ev("BeforeCancel");
  e.AfterCancel = ev("AfterCancel");
  int scrolls = 0;
  e.AfterScroll = [&] {
    ++scrolls;
    // Scrolls are counted below, so a re-entered handler would show up as an extra count.
    source_.Refresh();  // a handler that re-reads the record is not re-entered
  };
  THollenbyDBEdit name;
  name.SetDataField(QStringLiteral("Name"));
  name.SetDataSource(&source_);

  // Typing edits; a refused post keeps the typed value in edit.
  QTest::keyClicks(&name, QStringLiteral("X"));
  refuse = QStringLiteral("BeforePost");
  EXPECT_THROW(source_.Post(), EAbandon);
  EXPECT_EQ(table_->State(), dsEdit);
  EXPECT_EQ(table_->FieldByName("Name").AsString(), QStringLiteral("Item 0X"));
  EXPECT_EQ(StoredName(QStringLiteral("C000")), QStringLiteral("Item 0"));
  refuse.clear();
  source_.Post();
  EXPECT_EQ(StoredName(QStringLiteral("C000")), QStringLiteral("Item 0X"));
  // The first two entries come from typing. BeforePost appears twice, once refused and once
  // passing, and only the passing post reaches AfterPost.
  EXPECT_EQ(log, (QStringList{"BeforeEdit", "AfterEdit", "BeforePost", "BeforePost", "AfterPost"}));

  // Refused edit, insert and delete leave the table browsing, unchanged.
  const qint64 rows = table_->RecordCount();
  // An OnNewRecord refusal comes through Insert, like BeforeInsert.
  for (const char* which : {"BeforeEdit", "BeforeInsert", "OnNewRecord", "BeforeDelete"}) {
    SCOPED_TRACE(which);
    refuse = QLatin1String(which);
    // A copy, so the branch does not depend on refuse while the events run.
    const QString w = refuse;
    if (w == QLatin1String("BeforeEdit")) {
      EXPECT_THROW(source_.Edit(), EAbandon);
    } else if (w == QLatin1String("BeforeDelete")) {
      EXPECT_THROW(source_.Delete(), EAbandon);
    } else {
      EXPECT_THROW(source_.Insert(), EAbandon);
    }
    EXPECT_EQ(table_->State(), dsBrowse);
    EXPECT_EQ(table_->RecordCount(), rows);
  }
  refuse.clear();

  // An insert fills the new record; cancelling it scrolls back.
  log.clear();
  scrolls = 0;
  source_.Insert();
  EXPECT_EQ(name.text(), QStringLiteral("New"));
  source_.Cancel();
  EXPECT_EQ(log, (QStringList{"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforeCancel", "AfterCancel"}));
  // Cancelling the insert returns to the old record, which counts as one scroll.
  EXPECT_EQ(scrolls, 1);
  source_.Next();
  EXPECT_EQ(scrolls, 2);
  log.clear();
  // After Next the cursor is on C001, and deleting it lands on C002, the third scroll.
  source_.Delete();
  EXPECT_EQ(log, (QStringList{"BeforeDelete", "AfterDelete"}));
  EXPECT_EQ(scrolls, 3);
  EXPECT_EQ(table_->RecordCount(), rows - 1);

  // A field check sees the new value; a refusal restores the old one.
  TFieldBinding* binding = source_.Binding(QStringLiteral("Name"));
  QStringList changes;
  // Throws for any value containing '!', which the binding must undo.
  binding->OnValidate = [](TField& f) {
    if (f.AsString().contains(QLatin1Char('!'))) throw EAbandon();
  };
  binding->OnChange = [&](TField& f) { changes << f.AsString(); };
  source_.Edit();
  EXPECT_THROW(binding->Assign(QStringLiteral("Bad!")), EAbandon);
  // The refused "Bad!" is rolled back to the value before the assignment, which is C002's "Item
  // 2".
  EXPECT_EQ(table_->FieldByName("Name").AsString(), QStringLiteral("Item 2"));
  binding->Assign(QStringLiteral("Good"));
  // OnChange ran only for the accepted value, never for the refused one.
  EXPECT_EQ(changes, QStringList{QStringLiteral("Good")});
  source_.Cancel();
}

// Registers the parameterized fixture, so each test above runs once per backend parameter.
HB_DB_TEST_SUITE(DbControlsTest);

}  // namespace
