/*
 * Sets up, over an administrator's connection, a PostgreSQL group role that owns a data set's
 * schemas and tables, plus the login roles that belong to it, and computes the SCRAM-SHA-256
 * verifier under which a new login role's password is stored. SetUpPgGroup checks every name
 * first, then connects with the group role left out of the settings. Inside one write scope it
 * creates the group if it is missing, grants it rights on the database, hands it each matching
 * schema with its tables, and creates or enrols each member. It commits only after the last step,
 * and each step adds one line to the list it returns.
 */
#include "runtime/db/pg_admin.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "runtime/db/database.h"
#include "runtime/db/db_internal.h"
#include "runtime/db/dialect.h"
#include "runtime/db/query.h"

namespace {

// HMAC-SHA-256 of data under key; the arguments run key first, the reverse of Qt's hash(message,
// key, method).
QByteArray Hmac(const QByteArray& key, const QByteArray& data) {
  return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

void CheckPlainName(const QString& what, const QString& name) {
  // A letter or "_" followed by up to 62 letters, digits or "_", so 1 to 63 characters in all:
  // "books_2" passes, while "2books" and "my-books" throw. Only names that pass are spliced into
  // SQL text below.
  static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
  if (!kPlain.match(name).hasMatch())
    throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The %1 \"%2\" is not a plain name (letters, digits, \"_\").").arg(what, name));
}

// Roles, schemas and tables as the data layer names them (lower case, as
// its SET ROLE does); the database exactly as the settings write it.
QString Q(const QString& name) { return TSqlDialect::QuoteName(name); }
// Doubles each quote and wraps the name in quotes without changing its case: My"Db becomes
// "My""Db".
QString QExact(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

// True when the query, run with value bound to :v, yields at least one row.
bool Exists(Database& db, const QString& sql, const QString& value) {
  Query q(db, sql);
  q.SetParam(QStringLiteral("v"), value);
  q.Open();
  return !q.Eof();
}

}  // namespace

QString ScramSha256Verifier(const QString& password, const QByteArray& salt, int iterations) {
  // The server's SASLprep of a password: non-ASCII text in compatibility
  // form (ASCII passwords are taken as they stand).
  bool ascii = true;
  // Every UTF-16 unit is checked; a single one at 128 or above sends the whole password through
  // NFKC.
  for (QChar c : password) ascii = ascii && c.unicode() < 128;
  const QByteArray key = (ascii ? password : password.normalized(QString::NormalizationForm_KC)).toUtf8();
  // PBKDF2-HMAC-SHA-256, one block of 32 bytes.
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
  // U1 is the HMAC of the salt followed by the block index 1 as four big-endian bytes. Each later
  // pass feeds the previous U back through the same keyed HMAC and XORs it into salted. With the
  // default 4096 the loop runs 4095 times; with 1 or fewer it does not run and salted is U1.
  mac.addData(salt + QByteArray("\0\0\0\1", 4));
  QByteArray u = mac.result();
  QByteArray salted = u;
  for (int i = 1; i < iterations; ++i) {
    mac.reset();
    mac.addData(u);
    u = mac.result();
    for (int b = 0; b < salted.size(); ++b) salted[b] = static_cast<char>(salted[b] ^ u[b]);
  }
  // StoredKey is the SHA-256 of the client key, while the server key is kept as it is. Both go out
  // in Base64 after the iteration count and the Base64 salt.
  const QByteArray stored = QCryptographicHash::hash(Hmac(salted, "Client Key"), QCryptographicHash::Sha256);
  const QByteArray server = Hmac(salted, "Server Key");
  return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(stored.toBase64()),
           QString::fromLatin1(server.toBase64()));
}

QStringList SetUpPgGroup(const TDbConfig& config, const QString& dataFolder, const QStringList& members,
                         const std::function<QString(const QString& member)>& passwordFor) {
  if (config.Backend != TDbBackend::PostgreSQL)
    throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The group role is set up on PostgreSQL only (settings section Database, Backend)."));
  if (config.PgRole.isEmpty())
    throw EDBEngineError(kDbInvalidRequest, QStringLiteral("No group role is named: set Role in section Database of the settings."));
  CheckPlainName(QStringLiteral("group role"), config.PgRole);
  // All names are checked before any connection is made, so a bad member name changes nothing on
  // the server.
  for (const QString& m : members) CheckPlainName(QStringLiteral("role"), m);
  TDbConfig admin = config;
  admin.PgRole.clear();  // the group may not exist yet
  Database db(admin, dataFolder);
  TDbCore& core = db.Core();
  const QString group = Q(config.PgRole);
  QStringList done;
  TAtomicWrite scope(db);
  // Roles are compared in lower case, the form in which the data layer names them, so Books and
  // books find the same role.
  const QString roleExists = QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = lower(:v)");
  if (!Exists(db, roleExists, config.PgRole)) {
    core.ExecDirect(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(group));
    done << QStringLiteral("group role %1 created").arg(config.PgRole);
  }
  core.ExecDirect(QStringLiteral("GRANT CONNECT, CREATE, TEMPORARY ON DATABASE %1 TO %2").arg(QExact(config.PgDatabase), group));
  done << QStringLiteral("database %1: CONNECT, CREATE, TEMPORARY granted to %2").arg(config.PgDatabase, config.PgRole);

  // The data set's schemas: "<dataset>_<folder>".
  Query schemas(db, QStringLiteral("SELECT nspname FROM pg_namespace WHERE left(nspname, :n) = :p ORDER BY nspname"));
  // For a data set Books the prefix is books_ and n is 6, so left(nspname, 6) = 'books_' picks
  // books_main but not books2.
  const QString prefix = config.PgDataSet.toLower() + QLatin1Char('_');
  schemas.SetParam(QStringLiteral("n"), prefix.size());
  schemas.SetParam(QStringLiteral("p"), prefix);
  schemas.Open();
  for (; !schemas.Eof(); schemas.Next()) {
    const QString schema = schemas.AsString(QStringLiteral("nspname"));
    core.ExecDirect(QStringLiteral("ALTER SCHEMA %1 OWNER TO %2").arg(Q(schema), group));
    // relkind r, p and v take ordinary tables, partitioned tables and views; each one is handed to
    // the group one by one after its schema.
    Query tables(db, QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE n.nspname = :v AND c.relkind IN ('r', 'p', 'v') ORDER BY c.relname"));
    tables.SetParam(QStringLiteral("v"), schema);
    tables.Open();
    for (; !tables.Eof(); tables.Next())
      core.ExecDirect(QStringLiteral("ALTER TABLE %1.%2 OWNER TO %3").arg(Q(schema), Q(tables.AsString(QStringLiteral("relname"))), group));
    done << QStringLiteral("schema %1 and its %2 tables given to %3").arg(schema).arg(tables.RecordCount()).arg(config.PgRole);
  }

  for (const QString& m : members) {
    if (!Exists(db, roleExists, m)) {
      // The callback is asked only for a role that does not exist yet. An empty answer throws
      // after the earlier statements in the scope have run, but before Commit.
      const QString password = passwordFor(m);
      if (password.isEmpty())
        throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The new role %1 needs a password.").arg(m));
      // 16 random bytes from the system generator, written as four 32-bit words.
      QByteArray salt(16, '\0');
      QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
      // The verifier holds only letters, digits and + / = $ : - : a plain literal.
      core.ExecDirect(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(Q(m), ScramSha256Verifier(password, salt)));
      done << QStringLiteral("role %1 created").arg(m);
    }
    // The grant is made to existing and new members alike, so a repeated run issues it again for
    // every member.
    core.ExecDirect(QStringLiteral("GRANT %1 TO %2").arg(group, Q(m)));
    done << QStringLiteral("role %1 is a member of %2").arg(m, config.PgRole);
  }
  // Reached only after every statement above succeeded; a throw anywhere earlier leaves the
  // function before it.
  scope.Commit();
  return done;
}
