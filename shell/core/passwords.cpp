#include "shell/core/passwords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 60000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                            kHashBytes);
}

bool SameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

QString ProtectPassword(const QString& password) {
  QByteArray salt(kSaltBytes, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
  return QStringLiteral("$%1$%2$%3$%4")
      .arg(kScheme)
      .arg(kIterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(Derive(password, salt, kIterations).toBase64()));
}

bool IsProtectedPassword(const QString& stored) { return stored.startsWith(QLatin1Char('$') + kScheme + QLatin1Char('$')); }

bool VerifyPassword(const QString& stored, const QString& typed) {
  if (!IsProtectedPassword(stored)) return !stored.isEmpty() && stored == typed;
  const QStringList parts = stored.split(QLatin1Char('$'));  // "", scheme, iterations, salt, hash
  if (parts.size() != 5) return false;
  bool ok = false;
  const int iterations = parts[2].toInt(&ok);
  if (!ok || iterations <= 0 || iterations > 10000000) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[3].toLatin1());
  const QByteArray hash = QByteArray::fromBase64(parts[4].toLatin1());
  if (salt.isEmpty() || hash.size() != kHashBytes) return false;
  return SameBytes(Derive(typed, salt, iterations), hash);
}

int FindUserByPassword(const QStringList& storedPasswords, const QString& typed) {
  int found = kNoUser;
  for (qsizetype i = 0; i < storedPasswords.size(); ++i) {
    if (!VerifyPassword(storedPasswords[i], typed)) continue;
    if (found != kNoUser) return kAmbiguousUser;
    found = static_cast<int>(i);
  }
  return found;
}
