// Fills a company of a desktop's data folder with the generated company
// (suppliers, payables rows, products, stock, orders, statistics), so that
// the desktop shows generated data. Everything the company held is
// replaced; no desktop may have the company open meanwhile.
//
//   HOLLENBY_SETTINGS=$PWD/local/settings.ini build/ci/bin/hb_fill_company --data local/Tyrg/data
//       [--company N] [--suppliers N] [--rows N] [--products N] [--orders N]
//
// The database (SQLite or PostgreSQL) is the one of the settings.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

#include "bench/posting/company_gen.h"
#include "bench/posting/purchasing_gen.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/db_settings.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QString data;
  QString company = QStringLiteral("1");
  TGeneratedCompany size{10000, 100000};
  TGeneratedPurchasing purchasing;
  for (int i = 1; i + 1 < args.size(); i += 2) {
    const QString& k = args[i];
    const QString& v = args[i + 1];
    if (k == QLatin1String("--data")) data = v;
    else if (k == QLatin1String("--company")) company = v;
    else if (k == QLatin1String("--suppliers")) size.Suppliers = std::max(1, v.toInt());
    else if (k == QLatin1String("--rows")) size.CapRows = std::max(0, v.toInt());
    else if (k == QLatin1String("--products")) purchasing.Products = std::max(1, v.toInt());
    else if (k == QLatin1String("--orders")) purchasing.Orders = std::max(1, v.toInt());
    else data.clear(), i = static_cast<int>(args.size());
  }
  if (data.isEmpty() || args.size() % 2 == 0) {
    std::fprintf(stderr, "usage: hb_fill_company --data FOLDER [--company N] [--suppliers N] [--rows N] [--products N] "
                         "[--orders N]\n");
    return 2;
  }
  try {
    // The company folder is the data folder followed by the company code.
    QString folder = QDir::cleanPath(QDir(data).absolutePath()) + company;
    auto db = OpenCompany(DbConfigFromSettings(), folder);
    QElapsedTimer t;
    t.start();
    GenerateCompany(*db, size);
    GeneratePurchasing(*db, purchasing);
    std::printf("%s: %d suppliers, %d payables rows, %d products, %d orders in %.1f s\n", qPrintable(folder), size.Suppliers,
                size.CapRows, purchasing.Products, purchasing.Orders, static_cast<double>(t.elapsed()) / 1000);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hb_fill_company: %s\n", e.what());
    return 1;
  }
}
