#pragma once
// Translation of a form from the rows of its language table: captions,
// hints, message lines, grid titles and list items, by component name.

#include <QWidget>

#include "runtime/db/database.h"
#include "runtime/lang/language_table.h"

// Translates `form` in place from `rows`:
// - the form's caption from its own row (form name twice); without that row
//   the form keeps its caption;
// - then every object of the form, in creation order, that has a row, by the
//   first rule that fits: memo lines (plain-text edits and TIntlStrings);
//   grid column titles; a radio group's caption and its buttons; combo box
//   and check list items; a menu's or action's text; an object with a
//   "caption" property (report labels); otherwise the caption of a label,
//   button, group box or tab page and, when the row's hint is not empty, the
//   hint. The component named "DBNavigator1" takes the lines as its button
//   hints (its "hints" property), never a caption.
// A grid or list with more columns or items than the row has lines keeps the
// rest of its design texts. Objects without a row keep their design texts.
void TranslateFormFrom(QWidget* form, const TLanguageRows& rows);

// Translates the form from a language table of the languages database
// (TranslateFormFrom): the name with its first "." removed. A missing table
// raises the engine error, which goes to the caller.
void TranslateForm(QWidget* form, const QString& tableName, Database& languages);
// The same on a session of its own on LanguagesFolder(), with the backend
// of the machine's settings.
void TranslateForm(QWidget* form, const QString& tableName);

// Translates a form of a library (the runtime, a package) into the running
// module's language (LinkSection.LangCode) from the table `code` + LangCode.
// A table that cannot be read leaves the design texts and is logged.
void TranslateLibraryForm(QWidget* form, const QString& code);
