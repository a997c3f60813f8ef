#pragma once
// The lists of archived statistics years kept beside a company's tables:
// "SastatYears" (purchase statistics) and "SvstatYears" (sales statistics),
// text files in the company folder, one year per line.

#include <QString>
#include <QStringList>

inline constexpr char kPurchaseStatsYearsFile[] = "SastatYears";
inline constexpr char kSalesStatsYearsFile[] = "SvstatYears";

// The years listed in `fileName` of `companyFolder`, the line read last
// first; only lines of exactly four ASCII digits count. A missing file is
// created empty (nothing listed); when it cannot be created, nothing is
// listed either.
QStringList ReadArchiveYears(const QString& companyFolder, const QString& fileName);
