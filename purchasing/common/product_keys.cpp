/*
 * Looks up products by the text line code + item code on two read-only cursors of ivprod, one per
 * alternate key index, tried in turn. It also reads a user's store through a bound filter on the
 * data root's user table.
 */
#include "purchasing/common/product_keys.h"

TAlternateKeys::TAlternateKeys(Database& db)
    : alt1_(std::make_unique<Table>(db, QStringLiteral("ivprod"))), alt2_(std::make_unique<Table>(db, QStringLiteral("ivprod"))) {
  alt1_->SetReadOnly(true);
  alt2_->SetReadOnly(true);
  alt1_->Open();
  alt2_->Open();
  alt1_->SetIndexName(QStringLiteral("AltKey1"));
  alt2_->SetIndexName(QStringLiteral("AltKey2"));
}

TAlternateKeys::~TAlternateKeys() = default;

std::optional<TProductCodes> TAlternateKeys::Find(const QString& lineCode, const QString& itemCode) {
  const QString key = lineCode + itemCode;
  // When both codes are empty, nothing is looked up.
  if (key.isEmpty()) return std::nullopt;
  // Key 1 is tried first, so it wins when both indexes hold the text; for example, "AB" + "123" is
  // looked for as "AB123" in AltKey1, then in AltKey2.
  for (Table* alt : {alt1_.get(), alt2_.get()})
    if (alt->FindKey({key}))
      return TProductCodes{alt->FieldByName(QStringLiteral("Ivprod_line_code")).AsString(),
                           alt->FieldByName(QStringLiteral("Ivprod_item_code")).AsString()};
  return std::nullopt;
}

std::optional<int> UserStore(Database& dataRoot, const QString& userName) {
  if (userName.isEmpty()) return std::nullopt;
  Table user(dataRoot, QStringLiteral("user"));
  user.SetReadOnly(true);
  user.Open();
  user.SetFilter(QStringLiteral("User_name = ?"), {userName});
  std::optional<int> store;
  if (!user.Eof()) store = user.FieldByName(QStringLiteral("User_store")).AsInteger();
  user.Close();
  return store;
}
