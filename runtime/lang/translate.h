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
// Ends by fitting the form to its new texts (FitWindowToContents).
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
// The same into the language `langCode`.
void TranslateLibraryForm(QWidget* form, const QString& code, const QString& langCode);

// Sizes a window laid out by a layout for its texts: its minimum follows
// what its layout needs from now on (a minimum given in the design could let
// the layout squeeze labels, buttons and combo boxes; it stays the least size
// the window opens at), and a window not yet shown takes the size its
// contents and its title ask for (TitleWidth), bounded by the screen's
// available area, instead of the two thirds of the screen that a window gets
// by default. Its tab widgets show every title instead of scroll buttons, its
// combo boxes ask for room for their longest item. A shown window that had to
// grow is moved back inside the screen. Only dialogs with a layout are
// sized (a main window keeps the bounds its program gives it).
void FitWindowToContents(QWidget* window);

// The width a window needs for the window manager to show its title whole:
// the text in a bold face and room for the frame's icon and buttons.
int TitleWidth(const QWidget* window);
