#pragma once
// The language tables as the modules read them: one table per form family
// and language in the languages database, loaded from the source text of
// languages/ at set-up, and the list of languages (Languages.db) at the
// data root. No windows: forms are translated from these tables by
// runtime/lang/translate.h.
//
// A language table (module code + "en" or "fr", for example "poentryen"):
//   FormName   Text 64   the form's object name           } primary key
//   CompName   Text 64   the component's object name      } (the form's own
//                        (the form's name for its own row)  } row: name twice)
//   Caption    Text 255
//   Hint       Text 255
//   Lines      Memo      one entry per line, each ended by a line feed
//   IsMemo, IsDBGrid, IsRadioGroup, IsCombobox, IsCheckList   Logical
//
// Languages.db: LangKey Long (primary key), LangCode Text 3, LangName Text 20;
// rows (1, "en", "English") and (2, "fr", "Français").

#include <QString>
#include <QStringList>

#include "runtime/db/database.h"
#include "runtime/db/table_def.h"
#include "runtime/lang/language_table.h"

// The folder of the languages database: "../languages" resolved against the
// program folder (never the current folder), unless a test has set another.
QString LanguagesFolder();
// An empty folder restores the default.
void SetLanguagesFolder(const QString& folder);

// The connection of the languages database, with the backend of the
// settings: for reading (forms are translated at run time) it is opened
// read-only, so the install folder that holds it needs no write access;
// for writing (set-up) SQLite keeps it in the rollback-journal mode that
// read-only sessions need.
TDbConfig LanguagesDbConfig(bool forWriting);

// The language code a table name is built with: the code when it is two
// ASCII letters (in lower case), else "en".
QString SafeLangCode(const QString& langCode);
// Module code + SafeLangCode(langCode): "poentry", "fr" gives "poentryfr".
QString LanguageTableName(const QString& moduleCode, const QString& langCode);
// The table a caller names: its first "." removed ("poentry.en" gives
// "poentryen").
QString LanguageTableKey(const QString& tableName);

TTableDef LanguageTableDef(const QString& tableName);
TTableDef LanguagesListDef();

// Reads every *.lang file of sourceFolder (the module code is the file's
// base name) and writes its two tables, module code + "en" and + "fr", into
// `languages`, replacing tables of those names. Every file is read and
// checked before anything is written, so a bad file (its name, a line, a
// caption or hint longer than its field) raises an Exception naming it and
// changes nothing. Returns the names of the tables written.
QStringList LoadLanguageTables(const QString& sourceFolder, Database& languages);

// Creates Languages.db at the data root when missing and gives it the rows
// for English (1, "en") and French (2, "fr"); other rows are kept.
void WriteLanguagesList(Database& dataRoot);

// The rows of one language table (one read of the table). A missing table
// raises the engine error (kDbNotFound).
TLanguageRows ReadLanguageTable(Database& languages, const QString& tableName);

// Message line n (from 0) of a form's message lines `lines`, which the
// form's memo `holder` took from the language table of `moduleCode` in
// `langCode`. A line that the table lacks (a table written from an
// incomplete source) is taken from the module's English table, and its
// number is logged; empty when that table lacks it too or cannot be read.
QString MessageLineOrEnglish(const QStringList& lines, int n, const QString& moduleCode, const QString& langCode,
                             const QString& form, const QString& holder);

// The language tables of the runtime's own forms (the error form, the
// record-in-use notice): "runtime" + LangCode.
inline const QString kRuntimeLanguageCode = QStringLiteral("runtime");

// Line n of a message memo of the runtime's language table (form
// `formName`, holder `holderName`) in the session's language, English when
// the table lacks it.
QString RuntimeMessageLine(const QString& formName, const QString& holderName, int n);
// The same in the language `langCode` ("en", "fr"): for the desktop, whose
// language is its own session's, not a module's.
QString RuntimeMessageLine(const QString& formName, const QString& holderName, int n, const QString& langCode);
// Every line of such a memo, as the table gives them (none when it cannot
// be read, which is logged).
QStringList RuntimeMessageLines(const QString& formName, const QString& holderName);
QStringList RuntimeMessageLines(const QString& formName, const QString& holderName, const QString& langCode);

// The lines of the memo row (form, component) of the language table of
// module `code` in `langCode`, read on a session of its own on
// LanguagesFolder(); none when the table or the row cannot be read (logged).
QStringList LanguageTableLines(const QString& code, const QString& langCode, const QString& form,
                               const QString& component);
