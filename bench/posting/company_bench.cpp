/*
 * Reads a generated-company benchmark's options for BenchMain: each key goes to
 * ReadGeneratedCompanyOption first, then --repeat is taken here, and any other key stays unknown.
 */
#include "bench/posting/company_bench.h"

#include <algorithm>
#include <cstdio>

#include "tests/runtime/db/db_test_config.h"

int CompanyBenchMain(int argc, char** argv, TCompanyBenchOptions& o, const char* usage,
                     const std::function<void(const TDbConfig&)>& run) {
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (ReadGeneratedCompanyOption(k, v, o.size, o.docs)) return true;
        if (k != QLatin1String("--repeat")) return false;
        // A zero, negative or non-numeric value (toInt gives 0) still means one run.
        o.repeat = std::max(1, v.toInt());
        return true;
      },
      usage, run);
}
