#pragma once
// The other stations of the payables concurrency tests: payables_test_peer
// (see its modes there) on the test's backend and folder.

#include <QProcess>
#include <QStringList>

#include "runtime/db/db_config.h"
#include "tests/support/test_support.h"

inline QProcess* StartPayablesPeer(TTestStations& stations, TDbBackend backend, const QString& folder,
                                   const QStringList& args) {
  return stations.Start(QStringLiteral("payables_test_peer"),
                        QStringList{backend == TDbBackend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"), folder} +
                            args);
}
