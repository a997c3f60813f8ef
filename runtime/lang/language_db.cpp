/*
 * Builds, names and reads the language tables. LoadLanguageTables parses and checks every .lang
 * file of a folder, then WriteTable drops and refills each module's "en" and "fr" table.
 * ReadLanguageTable turns a table back into TLanguageRows. The message helpers open a database for
 * each call and read the runtime's or a module's table. A missing line falls back to the English
 * table, and each line or table they cannot find is logged.
 */
#include "runtime/lang/language_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include "runtime/db/db_settings.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "runtime/settings/exception.h"

namespace {

// A process-wide override read by LanguagesFolder; SetLanguagesFolder with an empty string brings
// back the default.
QString g_languagesFolder;  // set by tests; empty: beside the program folder

// The field widths are used both to declare the Text fields and to refuse longer texts before
// anything is written.
constexpr int kNameSize = 64;
constexpr int kTextSize = 255;

const QString kFormName = QStringLiteral("FormName");
const QString kCompName = QStringLiteral("CompName");
const QString kCaption = QStringLiteral("Caption");
const QString kHint = QStringLiteral("Hint");
const QString kLines = QStringLiteral("Lines");
const QString kIsMemo = QStringLiteral("IsMemo");
const QString kIsDBGrid = QStringLiteral("IsDBGrid");
const QString kIsRadioGroup = QStringLiteral("IsRadioGroup");
const QString kIsCombobox = QStringLiteral("IsCombobox");
const QString kIsCheckList = QStringLiteral("IsCheckList");

// Only a-z and A-Z pass, so SafeLangCode never puts an accented or other non-ASCII letter into a
// table name.
bool IsAsciiLetter(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }

// A text that must fit its field: refused, never cut.
void CheckFits(const QString& file, const QString& what, const QString& text, int size) {
  // QString::size counts UTF-16 code units, so a character outside the basic plane uses two of the
  // field's places.
  if (text.size() > size)
    throw Exception(QStringLiteral("%1: %2 is longer than %3 characters").arg(file, what).arg(size));
}

// The form name, the component name, the caption and the hint are checked; Lines is a Memo field
// with no size, so it is not checked.
void CheckRows(const QString& file, const TLanguageRows& rows) {
  for (const auto& [key, row] : rows.Rows()) {
    // The location used in messages, for example "[poform/Button1]".
    const QString where = QStringLiteral("[%1/%2]").arg(key.first, key.second);
    CheckFits(file, QStringLiteral("the form name of %1").arg(where), key.first, kNameSize);
    CheckFits(file, QStringLiteral("the component name of %1").arg(where), key.second, kNameSize);
    CheckFits(file, QStringLiteral("the caption of %1").arg(where), row.Caption, kTextSize);
    CheckFits(file, QStringLiteral("the hint of %1").arg(where), row.Hint, kTextSize);
  }
}

// A file's module code and parsed content, kept until every file has passed its checks.
struct TParsedFile {
  QString module;
  TLanguageSource source;
};

// The table is dropped and created again, so rows from an earlier load never remain. All rows are
// appended under one TAtomicWrite, which is committed after the last Post.
void WriteTable(Database& db, const QString& name, const TLanguageRows& rows) {
  if (db.TableExists(name)) db.DropTable(name);
  db.CreateTable(LanguageTableDef(name));
  Table t(db, name);
  t.Open();
  TAtomicWrite write(db);
  for (const auto& [key, row] : rows.Rows()) {
    t.Append();
    t.FieldByName(kFormName).SetAsString(key.first);
    t.FieldByName(kCompName).SetAsString(key.second);
    t.FieldByName(kCaption).SetAsString(row.Caption);
    t.FieldByName(kHint).SetAsString(row.Hint);
    QString lines;  // every line ends with a line feed, so one empty line is kept
    // {"a","b"} is stored as "a\nb\n" and {""} as "\n", which stays distinct from "", the value
    // for no lines; ReadLanguageTable undoes this.
    for (const QString& line : row.Lines) lines += line + QLatin1Char('\n');
    t.FieldByName(kLines).SetAsString(lines);
    t.FieldByName(kIsMemo).SetAsBoolean(row.IsMemo);
    t.FieldByName(kIsDBGrid).SetAsBoolean(row.IsDBGrid);
    t.FieldByName(kIsRadioGroup).SetAsBoolean(row.IsRadioGroup);
    t.FieldByName(kIsCombobox).SetAsBoolean(row.IsCombobox);
    t.FieldByName(kIsCheckList).SetAsBoolean(row.IsCheckList);
    t.Post();
  }
  write.Commit();
  t.Close();
}

}  // namespace

QString LanguagesFolder() {
  // A non-empty override wins. Otherwise the path is resolved against applicationDirPath: a
  // program in /opt/app/bin gives /opt/app/languages, whatever the current folder is.
  if (!g_languagesFolder.isEmpty()) return g_languagesFolder;
  return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../languages")));
}

void SetLanguagesFolder(const QString& folder) { g_languagesFolder = folder; }

TDbConfig LanguagesDbConfig(bool forWriting) {
  TDbConfig config = DbConfigFromSettings();
  // Readers and writers both get rollback-journal mode; only a reader is opened read-only.
  config.RollbackJournal = true;
  config.ReadOnly = !forWriting;
  return config;
}

QString SafeLangCode(const QString& langCode) {
  // Exactly two ASCII letters are needed: "FR" gives "fr", while "fra", "" or "f1" give "en".
  if (langCode.size() == 2 && IsAsciiLetter(langCode[0]) && IsAsciiLetter(langCode[1])) return langCode.toLower();
  return QStringLiteral("en");
}

QString LanguageTableName(const QString& moduleCode, const QString& langCode) {
  return moduleCode + SafeLangCode(langCode);
}

QString LanguageTableKey(const QString& tableName) {
  QString name = tableName;
  // Only the first dot is removed: "a.b.c" gives "ab.c", and a name without a dot is returned as
  // it is.
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.remove(dot, 1);
  return name;
}

TTableDef LanguageTableDef(const QString& tableName) {
  TTableDef def;
  def.Name = tableName;
  // The order matters: ReadLanguageTable reads FormName and CompName by their positions 0 and 1.
  def.Fields = {{kFormName, TFieldType::Text, kNameSize},  {kCompName, TFieldType::Text, kNameSize},
                {kCaption, TFieldType::Text, kTextSize},   {kHint, TFieldType::Text, kTextSize},
                {kLines, TFieldType::Memo},                {kIsMemo, TFieldType::Logical},
                {kIsDBGrid, TFieldType::Logical},          {kIsRadioGroup, TFieldType::Logical},
                {kIsCombobox, TFieldType::Logical},        {kIsCheckList, TFieldType::Logical}};
  // Each (form, component) pair appears at most once in a table.
  def.PrimaryKey = {kFormName, kCompName};
  return def;
}

TTableDef LanguagesListDef() {
  TTableDef def;
  def.Name = QStringLiteral("Languages");
  def.Fields = {{QStringLiteral("LangKey"), TFieldType::Long},
                {QStringLiteral("LangCode"), TFieldType::Text, 3},
                {QStringLiteral("LangName"), TFieldType::Text, 20}};
  def.PrimaryKey = {QStringLiteral("LangKey")};
  return def;
}

QStringList LoadLanguageTables(const QString& sourceFolder, Database& languages) {
  const QDir dir(sourceFolder);
  // A missing folder raises an error instead of loading nothing.
  if (!dir.exists()) throw Exception(QStringLiteral("The language folder %1 does not exist.").arg(sourceFolder));
  // Read and check everything first: a bad file writes nothing.
  std::vector<TParsedFile> parsed;
  // Only regular files matching *.lang are read, in name order, so the returned table names come
  // out in a stable order.
  for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.lang")}, QDir::Files, QDir::Name)) {
    // completeBaseName drops only the last suffix: "po.entry.lang" gives "po.entry", which the
    // name check below then judges.
    const QString module = info.completeBaseName();
    try {
      // The result is discarded; the call is made only to see whether TableKey throws. The English
      // name is enough, because the "fr" name has the same length and the same kinds of
      // characters.
      TableKey(LanguageTableName(module, QStringLiteral("en")));
    } catch (const Exception&) {
      throw Exception(QStringLiteral("%1: \"%2\" cannot name a language table (letters, digits and \"_\", at most 38 characters).")
                          .arg(info.fileName(), module));
    }
    QFile f(info.filePath());
    // A file that cannot be opened stops the whole load before any table is written.
    if (!f.open(QIODevice::ReadOnly))
      throw Exception(QStringLiteral("%1 cannot be read: %2").arg(info.filePath(), f.errorString()));
    TParsedFile p{module, ParseLanguageSource(QString::fromUtf8(f.readAll()), info.fileName())};
    // Both languages are checked, and a failure throws here, while nothing has been written yet.
    CheckRows(info.fileName(), p.source.English);
    CheckRows(info.fileName(), p.source.French);
    parsed.push_back(std::move(p));
  }
  QStringList written;
  // This pass runs only when every file has passed its checks. Each module gives two tables,
  // English first: module "po" gives "poen", then "pofr".
  for (const TParsedFile& p : parsed) {
    for (const char* code : {"en", "fr"}) {
      const QString name = LanguageTableName(p.module, QLatin1String(code));
      WriteTable(languages, name, p.source.ForCode(QLatin1String(code)));
      written << name;
    }
  }
  return written;
}

void WriteLanguagesList(Database& dataRoot) {
  const TTableDef def = LanguagesListDef();
  // An existing table keeps its other rows; only keys 1 and 2 are touched.
  if (!dataRoot.TableExists(def.Name)) dataRoot.CreateTable(def);
  Table t(dataRoot, def.Name);
  t.Open();
  const struct {
    int key;
    const char* code;
    QString name;
  } rows[] = {{1, "en", QStringLiteral("English")}, {2, "fr", QStringLiteral("Français")}};
  for (const auto& r : rows) {
    // A row that is already right is left alone: every desktop start calls
    // this, and a write would be a record lock and an update each time.
    if (t.FindKey({r.key})) {
      if (t.FieldByName(QStringLiteral("LangCode")).AsString() == QLatin1String(r.code) &&
          t.FieldByName(QStringLiteral("LangName")).AsString() == r.name)
        continue;
      // A found row is edited and a missing one appended; both paths then set all three fields.
      t.Edit();
    } else {
      t.Append();
    }
    t.FieldByName(QStringLiteral("LangKey")).SetAsInteger(r.key);
    t.FieldByName(QStringLiteral("LangCode")).SetAsString(QString::fromLatin1(r.code));
    t.FieldByName(QStringLiteral("LangName")).SetAsString(r.name);
    t.Post();
  }
  t.Close();
}

TLanguageRows ReadLanguageTable(Database& languages, const QString& tableName) {
  // The name is normalised first, so "poentry.en" and "poentryen" open the same table.
  Table t(languages, LanguageTableKey(tableName));
  t.Open();
  // The key's fields by position, the others by name.
  TField& form = t.Fields(0);
  TField& comp = t.Fields(1);
  TField& caption = t.FieldByName(kCaption);
  TField& hint = t.FieldByName(kHint);
  TField& lines = t.FieldByName(kLines);
  TField& isMemo = t.FieldByName(kIsMemo);
  TField& isDBGrid = t.FieldByName(kIsDBGrid);
  TField& isRadioGroup = t.FieldByName(kIsRadioGroup);
  TField& isCombobox = t.FieldByName(kIsCombobox);
  TField& isCheckList = t.FieldByName(kIsCheckList);
  TLanguageRows rows;
  for (t.First(); !t.Eof(); t.Next()) {
    TLangRow row;
    row.Caption = caption.AsString();
    row.Hint = hint.AsString();
    QString text = lines.AsString();
    // This undoes WriteTable's encoding: the final line feed is dropped before splitting, so
    // "a\nb\n" gives {"a","b"}.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    // The test uses the stored text, not the trimmed one: an empty field gives no lines, while
    // "\n" trims to "" and still gives one empty line.
    if (!lines.AsString().isEmpty()) row.Lines = text.split(QLatin1Char('\n'));
    row.IsMemo = isMemo.AsBoolean();
    row.IsDBGrid = isDBGrid.AsBoolean();
    row.IsRadioGroup = isRadioGroup.AsBoolean();
    row.IsCombobox = isCombobox.AsBoolean();
    row.IsCheckList = isCheckList.AsBoolean();
    rows.Add(form.AsString(), comp.AsString(), row);
  }
  t.Close();
  return rows;
}

QString MessageLineOrEnglish(const QStringList& lines, int n, const QString& moduleCode, const QString& langCode,
                             const QString& form, const QString& holder) {
  // A negative n gives an empty string, with no lookup and no log.
  if (n < 0) return {};
  // A line the caller already has is returned without any database access.
  if (n < lines.size()) return lines.at(n);
  const QString table = LanguageTableName(moduleCode, langCode);
  const QString english = LanguageTableName(moduleCode, QStringLiteral("en"));
  QString line;
  // When the requested table is already English, there is no other table to try. For example, "de"
  // becomes "en" through SafeLangCode and is treated as English.
  if (table != english) {
    try {
      // This opens a new database session with the settings' configuration for this single lookup.
      Database languages(DbConfigFromSettings(), LanguagesFolder());
      const TLanguageRows rows = ReadLanguageTable(languages, english);
      // QStringList::value gives an empty string when the English row is also too short, and a
      // missing row leaves the line empty.
      if (const TLangRow* row = rows.Find(form, holder)) line = row->Lines.value(n);
    } catch (const std::exception&) {
      // No English table either: the line stays empty.
    }
  }
  // Every fallback is logged, whether or not an English line was found.
  qWarning("Message line %d of %s/%s is missing from the language table %s; %s", n, qUtf8Printable(form),
           qUtf8Printable(holder), qUtf8Printable(table),
           line.isEmpty() ? "it is shown empty." : "the English line is shown.");
  return line;
}

QStringList LanguageTableLines(const QString& code, const QString& langCode, const QString& form,
                               const QString& component) {
  const QString table = LanguageTableName(code, langCode);
  try {
    // A read-only session through LanguagesDbConfig(false), opened anew on each call.
    Database languages(LanguagesDbConfig(false), LanguagesFolder());
    const TLanguageRows rows = ReadLanguageTable(languages, table);
    // A row that exists but is not marked as a memo counts as missing, and its Lines are not
    // returned.
    if (const TLangRow* row = rows.Find(form, component); row && row->IsMemo) return row->Lines;
    qWarning("The language table %s has no memo row %s/%s.", qUtf8Printable(table), qUtf8Printable(form),
             qUtf8Printable(component));
  } catch (const std::exception& e) {
    qWarning("The language table %s cannot be read (%s): the lines of %s/%s are not translated.",
             qUtf8Printable(table), e.what(), qUtf8Printable(form), qUtf8Printable(component));
  }
  return {};
}

QStringList RuntimeMessageLines(const QString& formName, const QString& holderName, const QString& langCode) {
  // All of the runtime's forms share one table, "runtime" plus the code, for example "runtimefr".
  return LanguageTableLines(kRuntimeLanguageCode, langCode, formName, holderName);
}

QStringList RuntimeMessageLines(const QString& formName, const QString& holderName) {
  // The language is the session's, taken from LinkSection.LangCode.
  return RuntimeMessageLines(formName, holderName, LinkSection.LangCode);
}

QString RuntimeMessageLine(const QString& formName, const QString& holderName, int n, const QString& langCode) {
  // This reads the memo's lines, then lets MessageLineOrEnglish take a missing line from
  // "runtimeen".
  return MessageLineOrEnglish(RuntimeMessageLines(formName, holderName, langCode), n, kRuntimeLanguageCode, langCode,
                              formName, holderName);
}

QString RuntimeMessageLine(const QString& formName, const QString& holderName, int n) {
  // The line comes in the session's language, from LinkSection.LangCode.
  return RuntimeMessageLine(formName, holderName, n, LinkSection.LangCode);
}
