/*
 * Previews reprints and sends a statement row to the right one. ReprintStatementRow has a
 * TReprintLinks dispatch the row, then either shows the dispatch's message line, passes an entry
 * or cash builder to PreviewReprint, or calls the ledger's own step. PreviewReprint builds the
 * content into a fresh report form, translates the form and shows the preview.
 */
#include "ledger/reprint_form.h"

#include "runtime/forms/dialogs.h"
#include "runtime/forms/main_form.h"
#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_form.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_preview.h"
#include "runtime/report/report_render.h"

void PreviewReprint(const QString& moduleCode, const QString& formName, const TReprintBuild& build, QWidget* parent) {
  TReportForm form(formName);
  // The content is built first, so the labels it creates already exist when the form is
  // translated.
  const std::unique_ptr<TReprintReport> content = build(*form.QuickRep1);
  TranslateForm(&form, LanguageTableName(moduleCode, LinkSection.LangCode));
  // The preview's title in the session's language.
  if (auto* title = form.findChild<TReportLabel*>(QStringLiteral("TitleLabel"))) form.QuickRep1->SetTitle(title->Caption());
  content->BeforePreview();
  PreviewReport(*form.QuickRep1, ChooseReportPrinter(QString(), LinkSection.PrinterIndex), parent);
}

TReprintTexts ReprintTextsOf(const TModuleMainForm& form, const TReprintLines& lines) {
  TReprintTexts texts;
  for (int line = 0; line <= 4; ++line) texts.types << form.MessageLine(line);
  texts.yes = form.MessageLine(lines.yes);
  texts.no = form.MessageLine(lines.no);
  return texts;
}

void ReprintStatementRow(TModuleMainForm& form, Database& db, const TReprintProfile& profile, const TReprintRow& row,
                         const TOwnReprint& own) {
  // Local, so its tables close when it goes out of scope on any path. The builders capture it by
  // reference, which works because the preview runs before this function returns.
  TReprintLinks links(db, profile);
  const TReprintChoice choice = links.Dispatch(row);
  if (!choice.Found()) {
    MessageDlg(form.MessageLine(choice.line), TMsgKind::Information, mbOK, &form);
    return;
  }
  const TReprintTexts texts = ReprintTextsOf(form, profile.lines);
  if (choice.document == kReprintEntry)
    PreviewReprint(profile.moduleCode, profile.entry.form,
                   [&](TReport& report) { return BuildEntryReport(report, links, row, texts); }, &form);
  else if (choice.document == kReprintCash)
    PreviewReprint(profile.moduleCode, profile.cash.form,
                   [&](TReport& report) { return BuildCashReport(report, links, row, texts); }, &form);
  else if (own)
    own(choice.document, links, row);
}
