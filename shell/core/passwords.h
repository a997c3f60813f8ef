#pragma once
// Sign-on passwords: kept as salted, slow one-way hashes (PBKDF2 with
// SHA-256). A password still stored in the clear by an older user
// maintenance is accepted as it stands and should be replaced by its
// protected form at that sign-on.

#include <QString>
#include <QStringList>

// The protected form of a password: "$pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (salt and hash in base64).
QString ProtectPassword(const QString& password);

// Whether a stored value is in the protected form.
bool IsProtectedPassword(const QString& stored);

// Whether `typed` is the password that `stored` keeps (protected, or in the
// clear); compares exactly, never by prefix.
bool VerifyPassword(const QString& stored, const QString& typed);

// The password identifies the user: the index of the one stored value that
// `typed` verifies against, kNoUser when none does, kAmbiguousUser when
// several do (sign-on never picks between them).
inline constexpr int kNoUser = -1;
inline constexpr int kAmbiguousUser = -2;
int FindUserByPassword(const QStringList& storedPasswords, const QString& typed);
