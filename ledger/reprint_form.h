#pragma once
// The window side of the reprints (ledger/reprints.h): a reprint's report
// form, made for one preview and freed after it, and the reprint of a
// statement row from the inquiry window: the dispatch, then the entry or
// cash document previewed here and a ledger's own documents through its
// own step; a row without a document shows the "no document" line.

#include <functional>
#include <memory>

#include "ledger/reprints.h"

class QWidget;
class TModuleMainForm;

// Builds a reprint's content into the report of its form.
using TReprintBuild = std::function<std::unique_ptr<TReprintReport>(TReport& report)>;

// Previews one reprint: a report form named `formName`, built by `build`,
// translated from the language table of `moduleCode`, previewed modally
// over `parent` on the session's printer, then freed with its content.
void PreviewReprint(const QString& moduleCode, const QString& formName, const TReprintBuild& build, QWidget* parent);

// The texts of `form`'s message lines that the reprints print.
TReprintTexts ReprintTextsOf(const TModuleMainForm& form, const TReprintLines& lines);

// A ledger's own document previewed (`document` is one of its lookups').
using TOwnReprint = std::function<void(const QString& document, TReprintLinks& links, const TReprintRow& row)>;

// The reprint of `row` on the company's database `db`: the dispatch; the
// entry or cash document previewed, a ledger's own through `own`; without
// a document, the line in an information box. The tables opened for it are
// closed on every path.
void ReprintStatementRow(TModuleMainForm& form, Database& db, const TReprintProfile& profile, const TReprintRow& row,
                         const TOwnReprint& own);
