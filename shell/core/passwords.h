#pragma once
// Sign-on and company passwords: kept as salted, slow one-way hashes
// (PBKDF2 with HMAC-SHA-256 through OpenSSL), the work factor stored with
// each hash so that it can rise later: a hash made with fewer iterations
// than today's, and a password still stored in the clear by an older
// maintenance program, verify as they stand and are rewritten at the next
// match (NeedsRehash).

#include <QString>
#include <QStringList>

// Today's work factor of ProtectPassword.
inline constexpr int kPasswordIterations = 600000;

// The protected form of a password: "$pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (salt and hash in base64).
QString ProtectPassword(const QString& password);

// Whether a stored value is in the protected form.
bool IsProtectedPassword(const QString& stored);

// Whether a stored value that verified should be rewritten with
// ProtectPassword: it is in the clear, or protected with less work than
// today's.
bool NeedsRehash(const QString& stored);

// Whether `typed` is the password that `stored` keeps (protected, or in the
// clear); compares exactly and in constant time, never by prefix.
bool VerifyPassword(const QString& stored, const QString& typed);

// The password identifies the user: the index of the one stored value that
// `typed` verifies against, kNoUser when none does, kAmbiguousUser when
// several do (sign-on never picks between them). The hashes are checked on
// several cores at once.
inline constexpr int kNoUser = -1;
inline constexpr int kAmbiguousUser = -2;
int FindUserByPassword(const QStringList& storedPasswords, const QString& typed);
