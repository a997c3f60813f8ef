#include "tests/ledger/label_cases.h"

#include <gtest/gtest.h>

#include "runtime/db/company_schema.h"
#include "runtime/db/database.h"
#include "runtime/db/root_schema.h"
#include "runtime/db/table.h"
#include "runtime/report/report.h"
#include "runtime/report/report_layout.h"

namespace {

QString FieldOfCode(const TLabelProfile& p, int code) {
  for (const TLabelField& f : p.Fields)
    if (f.Code == code) return f.Field;
  return {};
}

}  // namespace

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
    t.FieldByName(p.BalanceField).SetAsCurrency(Currency::Parse(QString::fromLatin1(party.balance)));
    t.Post();
  }
}

QStringList SelectedCodes(Database& db, const TLabelProfile& profile, const TLabelSelection& selection) {
  Table t(db);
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
  db.UpgradeTables(CompanyTableDefs());
  CreateCompanyFirstRows(db);
  AddLabelParties(db, profile, parties);
}

void CreateLabelRoot(const TDbConfig& config, const QString& dataRoot) {
  Database(config, dataRoot).UpgradeTables(RootTableDefs());
}
