// Rights bitmap, menu security, option lists and North-American captions.

#include <gtest/gtest.h>

#include "shell/core/menu_model.h"

namespace {

// Searches each module's favourites before its rights submenus and returns the first option with
// that name, or nullptr. The tests dereference the result directly, so a misspelt name crashes the
// test rather than failing an expectation.
const TMenuOption* Find(const std::vector<TModuleMenu>& menus, const QString& name) {
  for (const TModuleMenu& m : menus) {
    for (const TMenuOption& f : m.Favourites)
      if (f.Name == name) return &f;
    for (const TRightsSubMenu& s : m.Rights)
      for (const TMenuOption& i : s.Items)
        if (i.Name == name) return &i;
  }
  return nullptr;
}

// Builds a zero-filled bitmap of TUserRights::kBytes bytes and sets each listed bit, low bit first
// within its byte: bit 105 sets byte 13 with mask 1 << 1. The bytes then go through LoadRights,
// the same path a stored field takes.
TUserRights RightsWithBits(std::initializer_list<int> bits) {
  QByteArray bytes(TUserRights::kBytes, '\0');
  for (int b : bits) bytes[b / 8] = static_cast<char>(bytes[b / 8] | (1 << (b % 8)));
  TUserRights rights;
  rights.LoadRights(bytes);
  return rights;
}

TEST(UserRightsTest, BitsEnableTheirItems) {
  auto menus = StandardModuleMenus();
  // The fourth bit evaluates to 15 * 2 + 105 * 2 + 1 = 241. Bit 241 lies in byte 30, so kBytes
  // must be at least 31.
  ApplyMenuSecurity(menus, RightsWithBits({0, 105, 240, 15 * 2 + 105 * 2 + 1}));
  EXPECT_TRUE(Find(menus, QStringLiteral("acctmaint"))->Enabled);    // bit 0
  EXPECT_TRUE(Find(menus, QStringLiteral("custmaint"))->Enabled);    // bit 105
  EXPECT_TRUE(Find(menus, QStringLiteral("vendinquiry"))->Enabled);  // bit 240
  EXPECT_TRUE(Find(menus, QStringLiteral("vendaging"))->Enabled);
  // No bit was set for budgetmaint or buyentry, so both stay disabled.
  EXPECT_FALSE(Find(menus, QStringLiteral("budgetmaint"))->Enabled);
  EXPECT_FALSE(Find(menus, QStringLiteral("buyentry"))->Enabled);
  // A favourite follows its option.
  EXPECT_TRUE(Find(menus, QStringLiteral("vendinquiryf"))->Enabled);
  EXPECT_FALSE(Find(menus, QStringLiteral("buyentryf"))->Enabled);

  // Bits round-trip through the stored field.
  TUserRights r;
  r.SetAllowed(6, 1, 2, true);  // purchasing, Transactions, autobuy
  TUserRights copy;
  // StoreRights produces a value that LoadRights accepts, so a bit set through SetAllowed survives
  // the round-trip.
  copy.LoadRights(r.StoreRights());
  EXPECT_TRUE(copy.IsAllowed(6, 1, 2));
  int word = 0;
  quint32 mask = 0;
  // BitLocation turns the three indices into a 32-bit word index and a mask. For bit 1004 that is
  // word 31 (31 * 32 = 992) and mask 1 << 12.
  TUserRights::BitLocation(9, 3, 14, word, mask);  // bit 1004
  EXPECT_EQ(word, 1004 / 32);
  EXPECT_EQ(mask, quint32(1) << (1004 % 32));
}

TEST(UserRightsTest, FieldThatIsNotABitmapRefusesEverything) {
  // The three fields are an empty variant, a string, and a byte array of only 10 bytes with every
  // bit set. Each is refused, so a short array fails on its length even though all its bits are
  // set.
  for (const QVariant& field : {QVariant(), QVariant(QStringLiteral("all")), QVariant(QByteArray(10, '\xff'))}) {
    auto menus = StandardModuleMenus();
    TUserRights rights;
    rights.LoadRights(field);
    ApplyMenuSecurity(menus, rights);
    // Only the rights submenus are checked here; favourites are not walked.
    for (const TModuleMenu& m : menus)
      for (const TRightsSubMenu& s : m.Rights)
        for (const TMenuOption& i : s.Items) EXPECT_FALSE(i.Enabled) << i.Name.toStdString();
  }
}

TEST(OptionListsTest, AlignedLinesFamiliesAndOptionalModules) {
  auto menus = StandardModuleMenus();
  ApplyMenuSecurity(menus, RightsWithBits({105, 106}));  // custmaint, salesrepmaint
  // Find hands back a const pointer, so a const_cast is needed to hide holdbacklist in this test's
  // own copy of the menus.
  const_cast<TMenuOption*>(Find(menus, QStringLiteral("holdbacklist")))->Visible = false;
  QStringList suffixes;
  // Thirteen suffixes, " (0)" to " (12)", let each entry show which suffix index it received;
  // custmaint is expected to get index 4.
  for (int i = 0; i < 13; ++i) suffixes << QStringLiteral(" (%1)").arg(i);

  const TModuleFlags off{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")};
  const TOptionLists lists = BuildOptionLists(menus, off, suffixes, true, false);
  // The two lists run in parallel: entry i of OptionNames labels entry i of DllList.
  ASSERT_EQ(lists.OptionNames.size(), lists.DllList.size());
  const qsizetype custmaint = lists.DllList.indexOf(QStringLiteral("custmaint"));
  ASSERT_GE(custmaint, 0);
  EXPECT_EQ(lists.OptionNames[custmaint], QStringLiteral("custmaint (4)"));  // group 1: line 4
  EXPECT_EQ(lists.DllList[custmaint + 1], QStringLiteral("salesrepmaint"));
  EXPECT_EQ(lists.DllList[custmaint + 2], QString());  // custrepdesign: not allowed
  EXPECT_FALSE(lists.OptionNames.contains(QStringLiteral("holdbacklist (4)")));
  // With the payroll flag "N", payroll options such as wagemaint are left out entirely.
  EXPECT_FALSE(lists.DllList.contains(QStringLiteral("wagemaint")));
  EXPECT_EQ(lists.OptionNames.indexOf(QStringLiteral("depolist (4)")) + 1,
            lists.OptionNames.indexOf(QStringLiteral("credithold (4)")));

  // Every option, enabled or not, for the tools maintenance; payroll only when "Y".
  const TModuleFlags payroll{QStringLiteral("Y"), QString(), QString()};
  // In this listing the payroll flag "Y" brings in wageentry, while the empty third flag keeps
  // caseentry out. That differs from the sign-on listing checked at the end of this test.
  const TOptionLists all = BuildOptionLists(menus, payroll, suffixes, false, true);
  EXPECT_TRUE(all.DllList.contains(QStringLiteral("custrepdesign")));
  EXPECT_TRUE(all.DllList.contains(QStringLiteral("wageentry")));
  EXPECT_FALSE(all.DllList.contains(QStringLiteral("caseentry")));
  EXPECT_LT(all.DllList.indexOf(QStringLiteral("settingsmaint")), all.DllList.indexOf(QStringLiteral("billentry")));
  // At sign-on the optional modules count unless their flag is "N".
  EXPECT_TRUE(BuildOptionLists(menus, payroll, suffixes, true, false).OptionNames.contains(QStringLiteral("caseaging (11)")));
}

// Shortcut captions and the option lists show captions without their
// accelerator mark.
TEST(OptionListsTest, CaptionsLoseTheirAcceleratorMark) {
  // A lone & is dropped, && becomes a literal &, a trailing & disappears, and "&&&" keeps one
  // literal &.
  const struct {
    const char* caption;
    const char* plain;
  } cases[] = {{"&Purchases", "Purchases"}, {"Sales && receipts", "Sales & receipts"}, {"E&xit", "Exit"},
               {"Plain", "Plain"}, {"&&&Both", "&Both"}, {"trailing&", "trailing"}};
  for (const auto& c : cases)
    EXPECT_EQ(CaptionWithoutAccelerator(QString::fromUtf8(c.caption)), QString::fromUtf8(c.plain)) << c.caption;
  auto menus = StandardModuleMenus();
  ApplyMenuSecurity(menus, RightsWithBits({105}));  // custmaint
  // Renaming custmaint's caption to "&Clients" shows that the lists take the caption, with its
  // mark stripped, and not the option name.
  const_cast<TMenuOption*>(Find(menus, QStringLiteral("custmaint")))->Caption = QStringLiteral("&Clients");
  const TModuleFlags off{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")};
  // An empty suffix list adds no suffix, so the expected entry is exactly "Clients".
  const TOptionLists lists = BuildOptionLists(menus, off, {}, true, false);
  // QStringList::value returns an empty string for index -1, so a missing custmaint fails the
  // comparison instead of crashing.
  EXPECT_EQ(lists.OptionNames.value(lists.DllList.indexOf(QStringLiteral("custmaint"))), QStringLiteral("Clients"));
}

TEST(RunnableOptionsTest, AllowedItemsOfTheSignOnListsWithTheJobCostReportOnlyWhenInUse) {
  TUserRights rights;
  rights.SetAllowed(1, 2, 7, true);  // holdbacklist
  rights.SetAllowed(2, 0, 0, true);  // vendmaint
  rights.SetAllowed(9, 0, 1, true);  // projmaint
  const QStringList suffixes{"0", "1", "2", "3", " (AR)", " (AP)", "6", "7", "8", "9", "10", "11", " (JC)"};  // line = group + 3
  // Flattens each runnable option to "name|caption". Only the third module flag varies, taken from
  // jobCost; the other two are always "n".
  auto names = [&](const char* jobCost) {
    QStringList out;
    for (const TRunnableOption& o : RunnableOptions(rights, {"n", "n", QString::fromLatin1(jobCost)}, suffixes))
      out << o.Name + QLatin1Char('|') + o.Caption;
    return out;
  };
  // With "n", holdbacklist and projmaint are both dropped despite their rights, which leaves
  // vendmaint alone.
  EXPECT_EQ(names("n"), (QStringList{"vendmaint|vendmaint (AP)"}));
  // The captions follow the group + 3 rule: module 1 takes " (AR)" at index 4, module 2 takes "
  // (AP)" at index 5, and module 9 takes " (JC)" at index 12.
  EXPECT_EQ(names("y"), (QStringList{"holdbacklist|holdbacklist (AR)", "vendmaint|vendmaint (AP)", "projmaint|projmaint (JC)"}));
}

TEST(InternationalizeTest, CheckWordingByLanguage) {
  const struct {
    const char* flag;
    int language;
    const char* option;
    const char* caption;
  } cases[] = {
      {"Y", 1, "chqprint", "Print and update checks"},
      {"y", 1, "salestaxreport", "Tax 1 and Tax 2 report"},
      {"Y", 2, "salestaxreport", "Rapport Tax 1 et Tax 2"},
      {"Y", 2, "chqprint", "chqprint"},
      {"N", 1, "chqprint", "chqprint"},
  };
  // The flag is matched without regard to case, since "y" and "Y" both rewrite. Language 2
  // rewrites salestaxreport but leaves chqprint with its name as caption, and "N" leaves captions
  // as the option names.
  for (const auto& c : cases) {
    auto menus = StandardModuleMenus();
    Internationalize(menus, QString::fromLatin1(c.flag), c.language);
    EXPECT_EQ(Find(menus, QString::fromLatin1(c.option))->Caption, QString::fromUtf8(c.caption));
  }
}

TEST(PayrollMenusTest, ConstructionOptionsOnlyWithTheirSwitch) {
  auto visible = [](const std::vector<TModuleMenu>& menus, const char* name) {
    return Find(menus, QString::fromLatin1(name))->Visible;
  };
  const struct {
    const char *payroll, *ccq;
    bool menu, ccqItems;
  } cases[] = {{"y", "n", true, false}, {"Y", "y", true, true}, {"n", "y", false, true}, {"N", "N", false, true}};
  for (const auto& c : cases) {
    std::vector<TModuleMenu> menus = StandardModuleMenus();
    EXPECT_EQ(ApplyPayrollMenus(menus, QString::fromLatin1(c.payroll), QString::fromLatin1(c.ccq)), c.menu);
    EXPECT_EQ(visible(menus, "wageunions"), c.ccqItems) << c.payroll << c.ccq;
    EXPECT_EQ(visible(menus, "wageccqreport"), c.ccqItems);
    EXPECT_TRUE(visible(menus, "wageemployees"));
  }
}

}  // namespace
