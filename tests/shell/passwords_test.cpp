// Protected sign-on passwords.

#include <gtest/gtest.h>

#include "shell/core/passwords.h"

namespace {

// A protected value must be recognised as protected, must not contain the plain text, and must
// differ from call to call. Verification is exact on case, length and leading spaces.
TEST(PasswordsTest, ProtectedFormVerifiesOnlyTheSamePassword) {
  const QString stored = ProtectPassword(QStringLiteral("SECRET"));
  EXPECT_TRUE(IsProtectedPassword(stored));
  EXPECT_FALSE(stored.contains(QStringLiteral("SECRET")));
  EXPECT_NE(stored, ProtectPassword(QStringLiteral("SECRET")));  // salted
  EXPECT_TRUE(VerifyPassword(stored, QStringLiteral("SECRET")));
  for (const char* wrong : {"secret", "SECRE", "SECRETS", "", " SECRET"})
    EXPECT_FALSE(VerifyPassword(stored, QString::fromLatin1(wrong))) << wrong;
  // A damaged stored value verifies nothing.
  EXPECT_FALSE(VerifyPassword(stored.left(stored.size() - 4), QStringLiteral("SECRET")));
  // A value shaped like the protected form but with made-up contents still verifies nothing.
  EXPECT_FALSE(VerifyPassword(QStringLiteral("$pbkdf2-sha256$0$AAAA$BBBB"), QStringLiteral("SECRET")));
}

TEST(PasswordsTest, ClearValuesAreMatchedExactly) {
  EXPECT_TRUE(VerifyPassword(QStringLiteral("ADMIN"), QStringLiteral("ADMIN")));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("ADMIN"), QStringLiteral("ADM")));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("ADMIN"), QStringLiteral("ADMIN2")));
  // An empty stored value matches nothing, not even an empty entry.
  EXPECT_FALSE(VerifyPassword(QString(), QString()));
}

// The index of the single stored entry that verifies is returned, whether protected or clear.
// kNoUser is returned when none verifies, and kAmbiguousUser when two do, as with the second
// protected PAUL appended at the end.
TEST(PasswordsTest, ThePasswordIdentifiesOneUserOrNone) {
  const QStringList stored = {ProtectPassword(QStringLiteral("ANNE")), QStringLiteral("PAUL"),
                              ProtectPassword(QStringLiteral("MARIE"))};
  EXPECT_EQ(FindUserByPassword(stored, QStringLiteral("ANNE")), 0);
  EXPECT_EQ(FindUserByPassword(stored, QStringLiteral("PAUL")), 1);
  EXPECT_EQ(FindUserByPassword(stored, QStringLiteral("MARIE")), 2);
  EXPECT_EQ(FindUserByPassword(stored, QStringLiteral("PAU")), kNoUser);
  EXPECT_EQ(FindUserByPassword(stored + QStringList{ProtectPassword(QStringLiteral("PAUL"))}, QStringLiteral("PAUL")),
            kAmbiguousUser);
}

}  // namespace
