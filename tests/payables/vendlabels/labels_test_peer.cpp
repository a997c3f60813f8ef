// The other station of the label layout tests, started by test_vendlabels:
//   labels_test_peer sqlite|pg FOLDER STATION SAVES
//       prints "ready"; once a line arrives on its input saves the supplier
//       label layout SAVES times in FOLDER, save n holding STATION * 1000 + n
//       in every box, then prints "saved". After each save the layout it
//       reads must hold one row per code: a station whose save added to
//       another's rows fails with the count on stderr.

#include "payables/common/supplier_labels.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 4, "labels_test_peer sqlite|pg FOLDER STATION SAVES", [](const QStringList& args) {
    Database db(TestConfig(args[1]), args[2]);
    const TLabelProfile& profile = SupplierLabelProfile();
    TTestWait wait(2);
    PeerSay("ready");
    if (!PeerWaitForLine()) return 1;
    for (int n = 1; n <= args[4].toInt(); ++n) {
      TLabelBoxes boxes;
      for (int code : LabelLayoutCodes(profile)) boxes.insert(code, QString::number(args[3].toInt() * 1000 + n));
      WriteLabelLayout(db, profile, boxes, wait);
      Table layout(db, profile.LayoutTable);
      layout.Open();
      const int rows = layout.RecordCount();
      if (rows != boxes.size()) throw Exception(QStringLiteral("The layout holds %1 rows.").arg(rows));
    }
    PeerSay("saved");
    return 0;
  });
}
