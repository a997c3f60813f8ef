/*
 * Helpers shared by the label module tests, built on a TLabelProfile that names the party table,
 * its code, territory, representative and balance fields, the fields by code and the layout table.
 * AddLabelParties writes parties through that profile, SelectedCodes reads back what a selection
 * picks, LabelPages runs the labels for given boxes, and LayoutRows lists saved layout rows.
 * TLabelModuleTest sets up company 1 plus the root tables and company 2's folder, removes
 * PostgreSQL schemas on teardown, and drives the plug-in's window to test an exit while another
 * session holds the layout table.
 */
#include "tests/ledger/label_cases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>

#include "runtime/db/company_schema.h"
#include "runtime/db/database.h"
#include "runtime/db/root_schema.h"
#include "runtime/db/table.h"
#include "runtime/report/report.h"
#include "runtime/forms/main_form.h"
#include "runtime/report/report_layout.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Linear search of the profile's fields for the code; an empty string when no field has it.
QString FieldOfCode(const TLabelProfile& p, int code) {
  for (const TLabelField& f : p.Fields)
    if (f.Code == code) return f.Field;
  return {};
}

}  // namespace

// One Append and Post per party, in list order; name, address, city and phone go to the fields of
// codes 2, 4, 6 and 10, and the representative is written only when the profile names a field for
// it.
void AddLabelParties(Database& db, const TLabelProfile& p, std::initializer_list<TLabelParty> parties) {
  Table t(db, p.PartyTable);
  t.Open();
  for (const TLabelParty& party : parties) {
    t.Append();
    t.FieldByName(p.CodeField).SetAsString(QString::fromUtf8(party.code));
    t.FieldByName(FieldOfCode(p, 2)).SetAsString(QString::fromUtf8(party.name));
    t.FieldByName(FieldOfCode(p, 4)).SetAsString(QString::fromUtf8(party.adr1));
    t.FieldByName(FieldOfCode(p, 6)).SetAsString(QString::fromUtf8(party.city));
    t.FieldByName(FieldOfCode(p, 10)).SetAsString(QString::fromUtf8(party.tel));
    t.FieldByName(p.TerritoryField).SetAsString(QString::fromUtf8(party.terr));
    if (!p.RepresentativeField.isEmpty()) t.FieldByName(p.RepresentativeField).SetAsString(QString::fromUtf8(party.rep));
    // The balance text is read as Latin-1 and parsed as a decimal into a currency value, "0" when
    // not given.
    t.FieldByName(p.BalanceField).SetAsCurrency(Currency::Parse(QString::fromLatin1(party.balance)));
    t.Post();
  }
}

QStringList SelectedCodes(Database& db, const TLabelProfile& profile, const TLabelSelection& selection) {
  Table t(db);
  // SelectLabelParties prepares the table for the selection; the loop then reads the code field of
  // each row from first to end.
  SelectLabelParties(t, profile, selection);
  QStringList codes;
  for (t.First(); !t.Eof(); t.Next()) codes << t.FieldByName(profile.CodeField).AsString();
  return codes;
}

TLabelBoxes LabelBoxes(std::initializer_list<std::pair<int, const char*>> boxes) {
  TLabelBoxes b;
  for (const auto& [code, text] : boxes) b.insert(code, QString::fromUtf8(text));
  return b;
}

std::vector<TReportPage> LabelPages(Database& db, const TLabelProfile& profile, const TLabelBoxes& boxes,
                                    const TLabelSelection& selection) {
  // A rejected geometry records a failure but returns no pages, so the calling test goes on to its
  // other checks.
  const TLabelGeometryCheck check = CheckLabelGeometry(boxes);
  EXPECT_TRUE(check.Geometry.has_value());
  if (!check.Geometry) return {};
  TLabelReport labels(db, profile, boxes, *check.Geometry, selection);
  return LayoutPages(labels.Report());
}

QStringList LayoutRows(Database& db, const TLabelProfile& p) {
  Table t(db, p.LayoutTable);
  t.Open();
  QStringList rows;
  for (t.First(); !t.Eof(); t.Next())
    rows << QStringLiteral("%1=%2").arg(t.FieldByName(p.LayoutPrefix + QStringLiteral("_field")).AsInteger())
                .arg(t.FieldByName(p.LayoutPrefix + QStringLiteral("_line")).AsInteger());
  return rows;
}

void CreateLabelCompany(Database& db, const TLabelProfile& profile, std::initializer_list<TLabelParty> parties) {
  // Tables first, then the company's first rows, then the parties, which need the party table to
  // exist.
  db.UpgradeTables(CompanyTableDefs());
  CreateCompanyFirstRows(db);
  AddLabelParties(db, profile, parties);
}

void TLabelModuleTest::SetUpLabels(void (*createCompany)(Database&)) {
  // Company 1 is created on the backend given by the test parameter; when the case is stopped,
  // nothing further is set up.
  SetUpCompany(QStringLiteral(HB_LANGUAGES), createCompany, GetParam());
  if (TestCaseStopped()) return;
  Database(config_, Root()).UpgradeTables(RootTableDefs());
  // Company 2's data folder is made empty beside company 1's; a failure to create it ends the
  // setup.
  ASSERT_TRUE(QDir().mkpath(Root() + QStringLiteral("2")));
}

void TLabelModuleTest::TearDown() {
  // On PostgreSQL both companies' schemas are dropped before the base teardown.
  if (config_.Backend == TDbBackend::PostgreSQL) {
    DropTestSchema(config_, Root());
    DropTestSchema(config_, Root() + QStringLiteral("2"));
  }
  TModuleFormTest::TearDown();
}

TLinkSection TLabelModuleTest::SecondCompany() const {
  // A copy of this test's session record pointing at company 2, whose folder SetUpLabels made.
  TLinkSection second = link_;
  second.CompanyCode = QStringLiteral("2");
  return second;
}

void TLabelModuleTest::Type(TModuleMainForm* f, const char* box, const char* text) {
  f->findChild<QLineEdit*>(QLatin1String(box))->setText(QString::fromUtf8(text));
}

TLabelModuleTest::THeldExit TLabelModuleTest::ExitWhileHeld(const TLabelProfile& profile, Database& other,
                                                           const char* box, const char* text) {
  THeldExit seen;
  Table held(other, profile.LayoutTable);
  EXPECT_TRUE(LaunchModule(
      profile.ModuleCode, link_,
      [&](TModuleMainForm* f) {
        Type(f, box, text);
        held.SetExclusive(true);
        held.Open();
        ClickButton(f, "Exit_btn");
        seen.Closed = !f->isVisible();
      },
      &seen.ErrorForms));
  return seen;
}
