#include "bench/posting/company_bench.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>

#include "tests/runtime/db/db_test_config.h"

int CompanyBenchMain(int argc, char** argv, TCompanyBenchOptions& o, const char* usage,
                     const std::function<void(const TDbConfig&)>& run) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool known = ReadBenchArguments(
      app.arguments(), o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (ReadGeneratedCompanyOption(k, v, o.size, o.docs)) return true;
        if (k != QLatin1String("--repeat")) return false;
        o.repeat = std::max(1, v.toInt());
        return true;
      },
      usage);
  if (!known) return 2;
  return RunOnBackends(o.backends, run);
}
