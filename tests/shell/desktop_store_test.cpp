// The user's desktop in Desktop.db: the stored form of each component, the
// save and restore of a user's rows, and the panel rules.

#include <gtest/gtest.h>

#include "shell/core/desktop_store.h"
#include "shell/core/root_tables.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Each component is encoded and decoded back, and every field, including the accented caption and
// the glyph's pixels, must survive unchanged.
TEST(DesktopStore, ComponentsComeBackAsTheyWereStored) {
  QImage glyph(32, 16, QImage::Format_ARGB32);
  glyph.fill(qRgba(10, 20, 30, 255));
  const TShortcutState icon{QStringLiteral("vendmaintS"), QStringLiteral("Suppliers é"), {296, 256, 89, 89}, 1, 0,
                            false, glyph};
  const auto back = DecodeShortcut(EncodeShortcut(icon));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Name, icon.Name);
  EXPECT_EQ(back->Caption, icon.Caption);
  EXPECT_EQ(back->Geometry, icon.Geometry);
  EXPECT_FALSE(back->Movable);
  EXPECT_EQ(back->Glyph.convertToFormat(QImage::Format_ARGB32), glyph);

  const auto panel = DecodePanel(EncodePanel({{5, 6, 300, 200}, 1}));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->Geometry, QRect(5, 6, 300, 200));
  EXPECT_EQ(panel->Tag, 1);
  EXPECT_EQ(DecodeGrid(EncodeGrid({{40, 120, 0}}))->ColumnWidths, (QList<int>{40, 120, 0}));
  EXPECT_EQ(DecodeThingsToDo(EncodeThingsToDo({QStringLiteral("<b>call</b>")}))->Html, QStringLiteral("<b>call</b>"));
  EXPECT_TRUE(DecodeWallpaper(EncodeWallpaper({}))->Picture.isNull());

  // Another version, or something that is not ours, is ignored.
  EXPECT_FALSE(DecodePanel(QByteArray("{\"v\":2,\"tag\":1}")));
  EXPECT_FALSE(DecodePanel(QByteArray("\x01\x02TPF0", 6)));
  EXPECT_FALSE(DecodeShortcut(QByteArray("{\"v\":1}")));  // an icon without a name
}

// Panel 1 is allowed by the names given and panel 0 is not, while panel 4 needs none. A lookup
// past the last grid or panel gives null.
TEST(DesktopStore, PanelRulesAndRights) {
  const QStringList allowed{QStringLiteral("vendinquiry"), QStringLiteral("journalentry")};
  EXPECT_TRUE(PanelAllowed(*FindPanelByNumber(1), allowed));
  EXPECT_FALSE(PanelAllowed(*FindPanelByNumber(0), allowed));  // custinquiry
  EXPECT_TRUE(PanelAllowed(*FindPanelByNumber(4), {}));        // things to do needs nothing
  EXPECT_FALSE(PanelAllowed(*FindPanelByNumber(1), {QStringLiteral("vendinquiryX")}));  // exact names only
  EXPECT_EQ(FindPanelByGrid(4)->Name, QStringLiteral("ProductList"));
  EXPECT_EQ(FindPanelByGrid(5), nullptr);
  EXPECT_EQ(FindPanelByNumber(6), nullptr);

  EXPECT_TRUE(ShortcutAllowed(QStringLiteral("journalentryS"), allowed));
  EXPECT_FALSE(ShortcutAllowed(QStringLiteral("journalreportS"), allowed));
  EXPECT_TRUE(ShortcutAllowed(QStringLiteral("SupplierBtn"), allowed));
  EXPECT_FALSE(ShortcutAllowed(QStringLiteral("ClientBtn"), allowed));
  EXPECT_TRUE(ShortcutAllowed(QStringLiteral("ToDoListBtn"), {}));
  EXPECT_FALSE(ShortcutAllowed(QStringLiteral("journalentry"), allowed));  // not an icon name

  // Enlarging then reducing returns within one pixel of truncation.
  for (QSize s : {QSize(300, 200), QSize(217, 143), QSize(1, 1)}) {
    for (const QSize back : {ReducedPanel(EnlargedPanel(s)), ReducedToDo(EnlargedToDo(s))}) {
      EXPECT_LE(std::abs(back.width() - s.width()), 1) << s.width();
      EXPECT_LE(std::abs(back.height() - s.height()), 1) << s.height();
    }
  }
  // The width factor falls just below 1.15, so 100 becomes 114 and not 115. Heights use their own
  // factors: 100 becomes 125 for a panel, and 200 becomes 229 for things to do.
  EXPECT_EQ(EnlargedPanel({100, 100}), QSize(114, 125));  // 114.99999 truncates
  EXPECT_EQ(EnlargedToDo({100, 200}), QSize(114, 229));
}

class DesktopStoreTest : public DbTest {
 protected:
  // The desktop table is created only when the base set-up has not stopped the test case.
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    db_->CreateTable(DesktopTableDef());
  }
};

// Rows come back in the order they were saved, so they are compared position by position. A user
// with no saved rows gets an empty list.
TEST_P(DesktopStoreTest, SaveReplacesOnlyThatUsersRowsAndAFailureKeepsThem) {
  const std::vector<TDesktopRow> ann = {{TDesktopComponentType::Wallpaper, 0, EncodeWallpaper({})},
                                        {TDesktopComponentType::ListPanel, 1, EncodePanel({{1, 2, 3, 4}, 1})},
                                        {TDesktopComponentType::Shortcut, 7, QByteArray("x")}};
  SaveDesktop(*db_, QStringLiteral("ANN"), ann);
  SaveDesktop(*db_, QStringLiteral("BOB"), {{TDesktopComponentType::ThingsToDo, 4, QByteArray("bob")}});
  SaveDesktop(*db_, QStringLiteral("ANN"), ann);  // saved again: replaced, not added
  std::vector<TDesktopRow> back = LoadDesktop(*db_, QStringLiteral("ANN"));
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].Type, ann[i].Type);
    EXPECT_EQ(back[i].Index, ann[i].Index);
    EXPECT_EQ(back[i].Component, ann[i].Component);
  }
  ASSERT_EQ(LoadDesktop(*db_, QStringLiteral("BOB")).size(), 1u);
  EXPECT_TRUE(LoadDesktop(*db_, QStringLiteral("CAROL")).empty());

  // A row that cannot be written: the rows already deleted and added are
  // rolled back, so the saved desktop stays.
  std::vector<TDesktopRow> bad = {{TDesktopComponentType::ListPanel, 0, QByteArray("new")},
                                  {static_cast<TDesktopComponentType>(9), 0, QByteArray()}};
  // The second row's type is not one the store knows, so the save throws after its first row has
  // already been handled.
  EXPECT_THROW(SaveDesktop(*db_, QStringLiteral("ANN"), bad), std::exception);
  back = LoadDesktop(*db_, QStringLiteral("ANN"));
  ASSERT_EQ(back.size(), 3u);
  // The third of Ann's old rows is still there, and Bob's row is untouched by Ann's failed save.
  EXPECT_EQ(back[2].Component, QByteArray("x"));
  EXPECT_EQ(LoadDesktop(*db_, QStringLiteral("BOB")).size(), 1u);
}

HB_DB_TEST_SUITE(DesktopStoreTest);

}  // namespace
