#pragma once
// The main of a benchmark on the generated company (company_gen.h).

#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>

#include "bench/posting/bench_folder.h"
#include "bench/posting/company_gen.h"
#include "runtime/db/db_config.h"

// The options of a benchmark on the generated company: --backend, --folder,
// the generated company's (--suppliers, --rows, --clients, --car-rows and
// --docs, 0 when not given) and --repeat (at least 1).
struct TCompanyBenchOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  QString folder = QDir::tempPath();
  TGeneratedCompany size;
  int repeat = 3;
  int docs = 0;
};

// The main of such a benchmark: the Qt application (offscreen unless
// QT_QPA_PLATFORM says otherwise), the arguments into `o` (an unknown key
// prints `usage` and gives exit status 2), then `run` on each backend
// (RunOnBackends).
int CompanyBenchMain(int argc, char** argv, TCompanyBenchOptions& o, const char* usage,
                     const std::function<void(const TDbConfig&)>& run);
