#pragma once
// What the purchasing documents look up alike: a product by one of its
// alternate keys, and the user's store.

#include <QString>
#include <memory>
#include <optional>

#include "runtime/db/database.h"
#include "runtime/db/table.h"

// A product's own codes.
struct TProductCodes {
  QString LineCode;
  QString ItemCode;
};

// The products by `Ivprod_alt_key1`, then by `Ivprod_alt_key2`: a line code
// and item code typed in a document line that name no product are looked
// up as the text line code + item code. Two cursors of their own on `db`.
class TAlternateKeys {
 public:
  explicit TAlternateKeys(Database& db);
  ~TAlternateKeys();
  TAlternateKeys(const TAlternateKeys&) = delete;
  TAlternateKeys& operator=(const TAlternateKeys&) = delete;

  // The product whose alternate key 1, else 2, is `lineCode` + `itemCode`;
  // none for an empty text.
  std::optional<TProductCodes> Find(const QString& lineCode, const QString& itemCode);

 private:
  std::unique_ptr<Table> alt1_, alt2_;
};

// The store of the user whose `User_name` is exactly `userName`, in the
// `user` table of the data root; none for an empty name or no such user.
std::optional<int> UserStore(Database& dataRoot, const QString& userName);
