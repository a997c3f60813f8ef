#pragma once
// What the tests of both label modules share: a small party file written
// through a label profile, the codes a selection reads, the pages of a run,
// and a company set up for the plug-ins.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

#include "ledger/labels.h"
#include "tests/support/module_driver.h"
#include "runtime/db/db_config.h"
#include "runtime/report/report_page.h"

class Database;

// One party: its code, name, address 1, city, phone, territory,
// representative (clients only) and balance (plain decimal text).
struct TLabelParty {
  const char* code;
  const char* name = "";
  const char* adr1 = "";
  const char* city = "";
  const char* tel = "";
  const char* terr = "";
  const char* rep = "";
  const char* balance = "0";
};

// The party file of `profile` with those rows (the table created when
// missing). The name, address, city and phone go to the fields of codes 2,
// 4, 6 and 10.
void AddLabelParties(Database& db, const TLabelProfile& profile, std::initializer_list<TLabelParty> parties);

// The codes the selection reads, in the run's order.
QStringList SelectedCodes(Database& db, const TLabelProfile& profile, const TLabelSelection& selection);

// Boxes from (code, text) pairs.
TLabelBoxes LabelBoxes(std::initializer_list<std::pair<int, const char*>> boxes);

// The pages of a run of the labels (its geometry from the boxes, which
// must be accepted).
std::vector<TReportPage> LabelPages(Database& db, const TLabelProfile& profile, const TLabelBoxes& boxes,
                                    const TLabelSelection& selection = {});

// The layout table's rows as "code=line", in table order.
QStringList LayoutRows(Database& db, const TLabelProfile& profile);

// A company for the plug-ins: every company table, its first rows and the
// parties.
void CreateLabelCompany(Database& db, const TLabelProfile& profile, std::initializer_list<TLabelParty> parties);

// A label plug-in's test on both backends: company 1 made by
// `createCompany` (CreateLabelCompany), the data root's tables, and company
// 2's folder (empty) for the layouts of another company.
class TLabelModuleTest : public TModuleFormTest, public ::testing::WithParamInterface<TDbBackend> {
 protected:
  void SetUpLabels(void (*createCompany)(Database&));
  void TearDown() override;
  QString Root() const { return dir_.path() + QStringLiteral("/data/"); }
  // The session record of company 2.
  TLinkSection SecondCompany() const;
  static void Type(TModuleMainForm* f, const char* box, const char* text);

  // Exit clicked while another session holds the layout table exclusively
  // (`box` typed first): whether the window closed, and the error forms
  // shown.
  struct THeldExit {
    bool Closed = false;
    QStringList ErrorForms;
  };
  THeldExit ExitWhileHeld(const TLabelProfile& profile, Database& other, const char* box, const char* text);
};
