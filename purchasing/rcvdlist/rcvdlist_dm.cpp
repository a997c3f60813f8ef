/*
 * Creates the module's two tables by name: the control record as Table1 and the stores as ivmag.
 */
#include "purchasing/rcvdlist/rcvdlist_dm.h"

Trcvdlist_dm::Trcvdlist_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("rcvdlist_dm")); }
Trcvdlist_dm::~Trcvdlist_dm() = default;

void Trcvdlist_dm::CreateTables() {
  Table1 = AddTable(QStringLiteral("ctrl"));
  ivmag = AddTable(QStringLiteral("ivmag"));
}
