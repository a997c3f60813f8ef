/*
 * Hashes, parses and checks stored passwords. ProtectPassword salts and derives a PBKDF2-SHA-256
 * key. Parse splits a stored value back into its parts. VerifyPassword re-derives the key with the
 * stored salt and work factor and compares it in constant time. FindUserByPassword runs
 * VerifyPassword over every stored value on threads that share one atomic index, then requires a
 * single match.
 */
#include "shell/core/passwords.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "runtime/settings/exception.h"

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// What a stored hash may ask for: more would let a forged row stall sign-on.
constexpr int kMaxIterations = 10000000;

// The password is hashed as its UTF-8 bytes. Any OpenSSL failure throws rather than returning the
// all-zero buffer.
QByteArray Derive(const QString& password, const QByteArray& salt, int iterations) {
  const QByteArray utf8 = password.toUtf8();
  QByteArray out(kHashBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                        reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char*>(out.data())) != 1)
    throw Exception(QStringLiteral("The password could not be hashed."));
  return out;
}

bool SameBytes(const QByteArray& a, const QByteArray& b) {
  // Sizes are compared first because CRYPTO_memcmp needs equal lengths. Its running time depends
  // on the length, not on where the bytes differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

struct TParsedHash {
  int iterations = 0;
  QByteArray salt, hash;
};

// The parts of a protected value, or iterations 0 when it is malformed.
TParsedHash Parse(const QString& stored) {
  TParsedHash p;
  const QStringList parts = stored.split(QLatin1Char('$'));  // "", scheme, iterations, salt, hash
  // The leading "$" makes the first part empty, so a well-formed value gives exactly five parts.
  // The scheme in parts[1] is not checked here; callers test it through IsProtectedPassword.
  if (parts.size() != 5) return p;
  bool ok = false;
  const int iterations = parts[2].toInt(&ok);
  if (!ok || iterations <= 0 || iterations > kMaxIterations) return p;
  p.salt = QByteArray::fromBase64(parts[3].toLatin1());
  p.hash = QByteArray::fromBase64(parts[4].toLatin1());
  // An empty salt, or a hash that does not decode to exactly 32 bytes, leaves iterations at 0.
  if (p.salt.isEmpty() || p.hash.size() != kHashBytes) return p;
  p.iterations = iterations;
  return p;
}

}  // namespace

QString ProtectPassword(const QString& password) {
  QByteArray salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
    throw Exception(QStringLiteral("No random salt could be drawn for the password."));
  return QStringLiteral("$%1$%2$%3$%4")
      .arg(kScheme)
      .arg(kPasswordIterations)
      .arg(QString::fromLatin1(salt.toBase64()),
           QString::fromLatin1(Derive(password, salt, kPasswordIterations).toBase64()));
}

bool IsProtectedPassword(const QString& stored) { return stored.startsWith(QLatin1Char('$') + kScheme + QLatin1Char('$')); }

bool NeedsRehash(const QString& stored) {
  if (!IsProtectedPassword(stored)) return true;
  const TParsedHash p = Parse(stored);
  // A malformed protected value gives false, since it never verifies. Example: a stored count of
  // 100000 is below 600000, so the value is rewritten.
  return p.iterations != 0 && p.iterations < kPasswordIterations;
}

bool VerifyPassword(const QString& stored, const QString& typed) {
  if (!IsProtectedPassword(stored)) {
    if (stored.isEmpty()) return false;
    return SameBytes(stored.toUtf8(), typed.toUtf8());
  }
  const TParsedHash p = Parse(stored);
  if (p.iterations == 0) return false;
  return SameBytes(Derive(typed, p.salt, p.iterations), p.hash);
}

int FindUserByPassword(const QStringList& storedPasswords, const QString& typed) {
  const size_t count = static_cast<size_t>(storedPasswords.size());
  std::vector<char> match(count, 0);
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Each thread claims its next index with next++, so every value is checked exactly once. Using
    // char rather than a bool vector lets each thread write its own byte.
    for (size_t i = next++; i < count; i = next++) {
      try {
        match[i] = VerifyPassword(storedPasswords[static_cast<qsizetype>(i)], typed);
      } catch (const std::exception&) {
        match[i] = 0;  // a hash that cannot be checked verifies nothing
      }
    }
  };
  // With no stored values, threads is 0 and the calling thread alone runs work, which returns
  // kNoUser. With 3 values on 8 cores, two extra threads start.
  const size_t threads = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  int found = kNoUser;
  for (size_t i = 0; i < count; ++i) {
    if (!match[i]) continue;
    if (found != kNoUser) return kAmbiguousUser;
    found = static_cast<int>(i);
  }
  return found;
}
