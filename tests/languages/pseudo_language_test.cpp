// Every visible text of every form comes from the language tables: each
// form is translated with a pseudo-language made from its English rows,
// every row's text wrapped in "[[...]]", and any visible caption, item,
// header or hint left unwrapped is a text that no table can translate. And
// the shipped sources give English and French the same rows.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "runtime/lang/language_table.h"
#include "runtime/lang/translate.h"
#include "tests/support/test_support.h"
#include "ui_about_box.h"
#include "ui_buyentry_frm.h"
#include "ui_buystats_frm.h"
#include "ui_buystats_frmd.h"
#include "ui_buystats_graph_frm.h"
#include "ui_buystats_progress_frm.h"
#include "ui_comp_passwd_frm.h"
#include "ui_chqduelist_frm.h"
#include "ui_chqrecurlist_frm.h"
#include "ui_chqprint_frm.h"
#include "ui_chqedit_frm.h"
#include "ui_chqedit_frm2.h"
#include "ui_chqrecur_frm.h"
#include "ui_contact_us.h"
#include "ui_custinquiry_frm.h"
#include "ui_custlabels_frm.h"
#include "ui_custlist_frm.h"
#include "ui_custstmt_frm.h"
#include "ui_custmaint_frm.h"
#include "ui_depolist_frm.h"
#include "ui_default_info.h"
#include "ui_disbentry_frm.h"
#include "ui_error_form.h"
#include "ui_export_dialog.h"
#include "ui_export_dialog1.h"
#include "ui_autobuy_frm.h"
#include "ui_monthclose_frm.h"
#include "ui_openpolist_frm.h"
#include "ui_password_dlg.h"
#include "ui_period_frm.h"
#include "ui_poentry_frm.h"
#include "ui_rcventry_frm.h"
#include "ui_rcventry_frm2.h"
#include "ui_rcventry_dialogs.h"
#include "ui_cylinders_frm.h"
#include "ui_poinquiry_frm.h"
#include "ui_rcvdlist_frm.h"
#include "ui_rcvlabels_frm.h"
#include "ui_project_dialog.h"
#include "ui_properties_dlg.h"
#include "ui_rcptentry_frm.h"
#include "ui_retry_notice.h"
#include "ui_saleentry_frm.h"
#include "ui_select_frm.h"
#include "ui_vendlabels_frm.h"
#include "ui_sendmail_frm.h"
#include "ui_sendmaildlg.h"
#include "ui_shortcut_dlg.h"
#include "ui_status_box.h"
#include "ui_update_dlg.h"
#include "ui_vendaging_frm.h"
#include "ui_vendinquiry_frm.h"
#include "ui_payundo_frm.h"
#include "ui_vendmaint_frm.h"

namespace {

// One form: its .ui file, the language source that translates it (the
// module's, the runtime's or a package's) and how it is built.
struct TFormCase {
  // Path of the form's .ui file relative to the source tree; EveryFormOfTheTreeIsChecked compares
  // these paths with HB_FORM_FILES, so a path may appear under several sources.
  const char* file;
  // Base name of a .lang file in HB_LANGUAGES, read by Source; several forms can share one source,
  // as period_frm shares the buyentry rows.
  const char* source;
  // Builds a fresh form on each call, so each language of the fit test translates its own
  // untouched copy.
  std::function<std::unique_ptr<QWidget>()> make;
};

// The Ui object is a local that dies on return, but the widgets setupUi creates are children of
// the dialog, so the returned form owns them all; setupUi also gives the form the .ui's object
// name, which FromData keys on.
template <class Ui>
std::unique_ptr<QWidget> Build() {
  auto form = std::make_unique<QDialog>();
  Ui ui;
  ui.setupUi(form.get());
  return form;
}

// Built once on first use; the tests walk it in this order, and a failure names the entry's file
// through SCOPED_TRACE.
const std::vector<TFormCase>& Forms() {
  static const std::vector<TFormCase> forms = {
      {"payables/buyentry/buyentry_frm.ui", "buyentry", Build<Ui::buyentry_frm>},
      {"runtime/forms/period_frm.ui", "buyentry", Build<Ui::period_frm>},
      {"payables/chqduelist/chqduelist_frm.ui", "chqduelist", Build<Ui::chqduelist_frm>},
      {"payables/chqrecurlist/chqrecurlist_frm.ui", "chqrecurlist", Build<Ui::chqrecurlist_frm>},
      {"payables/chqprint/chqprint_frm.ui", "chqprint", Build<Ui::chqprint_frm>},
      {"payables/chqprint/update_dlg.ui", "chqprint", Build<Ui::Update_dlg>},
      {"payables/chqedit/chqedit_frm.ui", "chqedit", Build<Ui::chqedit_frm>},
      {"payables/chqedit/chqedit_frm2.ui", "chqedit", Build<Ui::chqedit_frm2>},
      {"payables/chqrecur/chqrecur_frm.ui", "chqrecur", Build<Ui::chqrecur_frm>},
      {"receivables/saleentry/saleentry_frm.ui", "saleentry", Build<Ui::saleentry_frm>},
      {"payables/vendmaint/vendmaint_frm.ui", "vendmaint", Build<Ui::vendmaint_frm>},
      {"receivables/monthclose/monthclose_frm.ui", "monthclose", Build<Ui::monthclose_frm>},
      {"receivables/custinquiry/custinquiry_frm.ui", "custinquiry", Build<Ui::custinquiry_frm>},
      {"receivables/custlist/custlist_frm.ui", "custlist", Build<Ui::custlist_frm>},
      {"receivables/custmaint/custmaint_frm.ui", "custmaint", Build<Ui::custmaint_frm>},
      {"receivables/depolist/depolist_frm.ui", "depolist", Build<Ui::depolist_frm>},
      {"receivables/custstmt/custstmt_frm.ui", "custstmt", Build<Ui::custstmt_frm>},
      {"payables/vendlabels/vendlabels_frm.ui", "vendlabels", Build<Ui::vendlabels_frm>},
      {"receivables/custlabels/custlabels_frm.ui", "custlabels", Build<Ui::custlabels_frm>},
      {"purchasing/poinquiry/poinquiry_frm.ui", "poinquiry", Build<Ui::poinquiry_frm>},
      {"purchasing/poentry/poentry_frm.ui", "poentry", Build<Ui::poentry_frm>},
      {"purchasing/poentry/select_frm.ui", "poentry", Build<Ui::select_frm>},
      // The project dialog under the order entry's name for it.
      {"purchasing/common/project_dialog.ui", "poentry",
       [] {
         // The rename comes after setupUi, which sets the .ui's own name, and before any test
         // translates or reads the form.
         auto form = Build<Ui::ProjectFrm>();
         form->setObjectName(QStringLiteral("TpoentryProjectFrm"));
         return form;
       }},
      {"purchasing/rcventry/rcventry_frm.ui", "rcventry", Build<Ui::rcventry_frm>},
      {"purchasing/rcventry/rcventry_dialogs.ui", "rcventry", Build<Ui::TStore_frm>},
      {"purchasing/rcventry/rcventry_frm2.ui", "rcventry", Build<Ui::Trcventry_frm2>},
      {"purchasing/rcventry/cylinders_frm.ui", "rcventry", Build<Ui::TfrmCyQty>},
      // The project dialog under the receipts entry's name for it.
      {"purchasing/common/project_dialog.ui", "rcventry",
       [] {
         // Same shared .ui as above, checked a second time against the rcventry source under its
         // own form name.
         auto form = Build<Ui::ProjectFrm>();
         form->setObjectName(QStringLiteral("TrcventryProjectFrm"));
         return form;
       }},
      {"purchasing/buystats/buystats_frm.ui", "buystats", Build<Ui::buystats_frm>},
      {"purchasing/buystats/buystats_frmd.ui", "buystats", Build<Ui::buystats_frmd>},
      {"purchasing/buystats/buystats_graph_frm.ui", "buystats", Build<Ui::buystats_graph_frm>},
      {"purchasing/buystats/buystats_progress_frm.ui", "buystats", Build<Ui::buystats_progress_frm>},
      {"payables/disbentry/disbentry_frm.ui", "disbentry", Build<Ui::disbentry_frm>},
      {"payables/vendaging/vendaging_frm.ui", "vendaging", Build<Ui::vendaging_frm>},
      {"purchasing/openpolist/openpolist_frm.ui", "openpolist", Build<Ui::openpolist_frm>},
      {"purchasing/autobuy/autobuy_frm.ui", "autobuy", Build<Ui::autobuy_frm>},
      {"purchasing/rcvdlist/rcvdlist_frm.ui", "rcvdlist", Build<Ui::rcvdlist_frm>},
      {"purchasing/rcvlabels/rcvlabels_frm.ui", "rcvlabels", Build<Ui::rcvlabels_frm>},
      {"receivables/rcptentry/rcptentry_frm.ui", "rcptentry", Build<Ui::rcptentry_frm>},
      {"payables/vendinquiry/vendinquiry_frm.ui", "vendinquiry", Build<Ui::vendinquiry_frm>},
      {"payables/payundo/payundo_frm.ui", "payundo", Build<Ui::payundo_frm>},
      {"runtime/forms/error_form.ui", "runtime", Build<Ui::TErrorForm>},
      {"runtime/forms/retry_notice.ui", "runtime", Build<Ui::TRetryNoticeForm>},
      {"runtime/forms/sendmail_frm.ui", "runtime", Build<Ui::sendmail_frm>},
      {"runtime/forms/sendmaildlg.ui", "runtime", Build<Ui::SendMailDlg>},
      {"outside/sheetbridge/export_dialog.ui", "sheetbridge", Build<Ui::TExportDialogForm>},
      {"outside/sheetbridge/status_box.ui", "sheetbridge", Build<Ui::TStatusBoxForm>},
      {"outside/sheetbridge1/export_dialog1.ui", "sheetbridge1", Build<Ui::TExportDialog1Form>},
      {"shell/deskmain/password_dlg.ui", "MainMenu", Build<Ui::TPasswordDlgForm>},
      {"shell/deskmain/comp_passwd_frm.ui", "MainMenu", Build<Ui::TCompPasswdForm>},
      {"shell/deskmain/shortcut_dlg.ui", "MainMenu", Build<Ui::TShortcutDlgForm>},
      {"shell/deskmain/properties_dlg.ui", "MainMenu", Build<Ui::TPropertiesDlgForm>},
      {"shell/deskmain/about_box.ui", "MainMenu", Build<Ui::TAboutBoxForm>},
      {"shell/deskmain/contact_us.ui", "MainMenu", Build<Ui::TContactUsForm>},
      {"shell/deskmain/default_info.ui", "MainMenu", Build<Ui::TfrmDefaultInfoForm>},
  };
  // The same vector on every call, shared by all four form-driven tests.
  return forms;
}

// Texts that are not the user's words, never from a table: (form,
// component). The error form's category and code show the error's data;
// the about box's year, the wizard's date pictures and the contact
// dialog's web and mail addresses are the same in every language, and so are
// the navigator's glyphs; the purchases form's account edits carry the
// hint "1" that marks an account edit.
const std::set<std::pair<QString, QString>>& FromData() {
  // Filled once by the lambda on the first call; each pair is (form object name, component object
  // name), and VisibleTexts skips every text of a listed component, its hint included.
  static const std::set<std::pair<QString, QString>> exceptions = [] {
    std::set<std::pair<QString, QString>> e = {{QStringLiteral("ErrorForm"), QStringLiteral("ErrCat")},
                                               {QStringLiteral("ErrorForm"), QStringLiteral("ErrCode")},
                                               {QStringLiteral("AboutBox"), QStringLiteral("Copyright")},
                                               {QStringLiteral("frmDefaultInfo"), QStringLiteral("cbxDateFormat")}};
    // Five address labels of the contact dialog, exempted by name.
    for (const char* address : {"lblSupportWeb", "lblSupportMail", "lblServicesMail", "lblProductsMail", "lblProductsWeb"})
      e.insert({QStringLiteral("ContactUs"), QLatin1String(address)});
    // The navigator's glyphs are symbols, the same in every language (its
    // hints come from the table).
    for (const char* button : {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit", "nbPost",
                               "nbCancel", "nbRefresh"}) {
      // Each of the ten glyph buttons is exempted in four maintenance forms, 40 pairs in all.
      e.insert({QStringLiteral("vendmaint_frm"), QLatin1String(button)});
      e.insert({QStringLiteral("custmaint_frm"), QLatin1String(button)});
      e.insert({QStringLiteral("chqedit_frm"), QLatin1String(button)});
      e.insert({QStringLiteral("chqrecur_frm"), QLatin1String(button)});
    }
    // k runs 1 to 11, giving Account1 to Account11 on each of the two entry forms; an account edit
    // numbered above 11 is not exempted.
    for (int k = 1; k <= 11; ++k) {
      e.insert({QStringLiteral("buyentry_frm"), QStringLiteral("Account%1").arg(k)});
      e.insert({QStringLiteral("saleentry_frm"), QStringLiteral("Account%1").arg(k)});
    }
    return e;
  }();
  return exceptions;
}

// Reads <HB_LANGUAGES>/<code>.lang as UTF-8 and hands its text and file name to
// ParseLanguageSource; a missing file throws, which Google Test reports as a failure of the
// running test.
TLanguageSource Source(const QString& code) {
  QFile f(QDir(QStringLiteral(HB_LANGUAGES)).filePath(code + QStringLiteral(".lang")));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no language source " + code.toStdString());
  return ParseLanguageSource(QString::fromUtf8(f.readAll()), f.fileName());
}

// A text of the pseudo-language: wrapped, and a third longer than the
// English, as the French texts often are.
QString Wrap(const QString& text) {
  // An empty text stays empty, so a row with no caption or hint does not become a visible "[[]]"
  // that the test would count.
  if (text.isEmpty()) return text;
  // Adds ceil(n/3) tildes, since (n + 2) / 3 rounds up: "Save" (4 letters) gets 2 and becomes
  // "[[Save~~]]", "OK" gets 1 and becomes "[[OK~]]".
  return QStringLiteral("[[") + text + QString((text.size() + 2) / 3, QLatin1Char('~')) + QStringLiteral("]]");
}

// Copies each English row under its own key and wraps its caption, hint and every line; the row's
// other members are kept as copied, so only the texts change.
TLanguageRows Pseudo(const TLanguageRows& english) {
  TLanguageRows pseudo;
  for (const auto& [key, row] : english.Rows()) {
    TLangRow wrapped = row;
    wrapped.Caption = Wrap(row.Caption);
    wrapped.Hint = Wrap(row.Hint);
    for (QString& line : wrapped.Lines) line = Wrap(line);
    pseudo.Add(key.first, key.second, wrapped);
  }
  return pseudo;
}

// Every text the form shows (title, captions, items, tab titles, hints,
// placeholders, read-only memos), as "component: text"; every page of a
// stacked widget (a wizard's) is shown in turn.
QStringList VisibleTexts(QWidget* form);

// First the texts as the form was built, then again with each stack moved to each of its pages;
// form-level texts repeat once per page, which is harmless since each is only checked for
// wrapping, and every stack is left on its last page.
QStringList TextsOfEveryPage(QWidget* form) {
  QStringList texts = VisibleTexts(form);
  for (QStackedWidget* stack : form->findChildren<QStackedWidget*>())
    for (int i = 0; i < stack->count(); ++i) {
      stack->setCurrentIndex(i);
      texts << VisibleTexts(form);
    }
  return texts;
}

// Walks every descendant widget, not only direct children, and reads each text by the widget's
// type; a widget matching several casts contributes each text.
QStringList VisibleTexts(QWidget* form) {
  QStringList texts;
  const auto add = [&texts](const QWidget* w, const QString& text) {
    // Blank or whitespace-only texts are not collected; the object-name prefix names the component
    // in a failure and is what Wrapped later cuts off at the first ": ".
    if (!text.trimmed().isEmpty()) texts << w->objectName() + QStringLiteral(": ") + text;
  };
  // The window title is recorded under the form's own object name.
  add(form, form->windowTitle());
  for (QWidget* w : form->findChildren<QWidget*>()) {
    // isVisibleTo works before show() and is false for hidden widgets and for widgets on a stack
    // page that is not current, so each page's texts are only read while that page is shown.
    if (!w->isVisibleTo(form)) continue;
    if (FromData().count({form->objectName(), w->objectName()})) continue;
    // Tooltips are read for every widget type, including containers.
    add(w, w->toolTip());
    if (auto* label = qobject_cast<QLabel*>(w)) add(w, label->text());
    // QAbstractButton covers push, tool, check and radio buttons alike.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) add(w, button->text());
    if (auto* group = qobject_cast<QGroupBox*>(w)) add(w, group->title());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) add(w, edit->placeholderText());
    // Only read-only memos count, as an editable memo's content is the user's input rather than a
    // caption.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w); memo && memo->isReadOnly()) add(w, memo->toPlainText());
    if (auto* combo = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < combo->count(); ++i) add(w, combo->itemText(i));
    if (auto* list = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < list->count(); ++i) add(w, list->item(i)->text());
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i)) add(w, tabs->tabText(i));
  }
  return texts;
}

bool Wrapped(const QString& shown) {
  // section(": ", 1) keeps everything after the first ": ", so a text with its own colon stays
  // whole: "lblName: [[Name:~~]]" yields "[[Name:~~]]"; a text only partly from a table, such as
  // "[[Name~~]] *", fails the end check.
  const QString text = shown.section(QStringLiteral(": "), 1);
  return text.startsWith(QStringLiteral("[[")) && text.endsWith(QStringLiteral("]]"));
}

// Translates each form with the pseudo rows of its source's English and gathers every visible text
// not wrapped; EXPECT rather than ASSERT lets every form be checked and each form's message lists
// all its untranslated texts at once.
TEST(PseudoLanguage, EveryVisibleTextOfEveryFormComesFromItsTable) {
  for (const TFormCase& c : Forms()) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<QWidget> form = c.make();
    TranslateFormFrom(form.get(), Pseudo(Source(QLatin1String(c.source)).English));
    QStringList untranslated;
    for (const QString& text : TextsOfEveryPage(form.get()))
      if (!Wrapped(text)) untranslated << text;
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(QLatin1Char('\n')).toStdString();
  }
}

// Shown in French and in the pseudo-language (a third longer than the
// English), every form shows each of its texts whole, on every page of a
// wizard or tab widget; in French it fits a 1024x768 screen.
TEST(PseudoLanguage, EveryTextOfEveryFormFitsInFrenchAndThePseudoLanguage) {
  // Each form is checked twice from one parsed source: in French, which must also fit the screen,
  // and in the pseudo-language, which need not.
  for (const TFormCase& c : Forms()) {
    SCOPED_TRACE(c.file);
    const TLanguageSource source = Source(QLatin1String(c.source));
    const struct {
      const char* name;
      TLanguageRows rows;
      bool mustFitTheScreen;
    } languages[] = {{"French", source.French, true}, {"pseudo-language", Pseudo(source.English), false}};
    for (const auto& [language, rows, mustFitTheScreen] : languages) {
      SCOPED_TRACE(language);
      std::unique_ptr<QWidget> form = c.make();
      TranslateFormFrom(form.get(), rows);
      // Showing the form activates its layouts so its widgets have real sizes before CutTexts
      // measures them.
      form->show();
      // Texts cut on the pages as built, then on each page of every stack in turn, as in
      // TextsOfEveryPage.
      QStringList cut = CutTexts(form.get());
      for (QStackedWidget* stack : form->findChildren<QStackedWidget*>())
        for (int i = 0; i < stack->count(); ++i) {
          stack->setCurrentIndex(i);
          cut << CutTexts(form.get());
        }
      // A cut seen on several pages is reported once.
      cut.removeDuplicates();
      // For the pseudo-language only, lines starting with "window:" are dropped, so only French is
      // held to the screen size.
      if (!mustFitTheScreen)
        cut.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("window:")); });
      EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
  }
}

TEST(PseudoLanguage, EveryFormOfTheTreeIsChecked) {
  // HB_FORM_FILES is one '|'-separated string; SkipEmptyParts drops the empty pieces a leading,
  // trailing or doubled separator would leave.
  QStringList tree = QStringLiteral(HB_FORM_FILES).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList checked;
  for (const TFormCase& c : Forms()) checked << QLatin1String(c.file);
  checked.removeDuplicates();  // a shared form checked under each module's name
  // Both lists are sorted so order does not matter; a .ui in the tree missing from Forms, or an
  // entry whose file is not in the tree, makes the lists differ.
  tree.sort();
  checked.sort();
  EXPECT_EQ(tree, checked);
}

TEST(PseudoLanguage, EnglishAndFrenchHaveTheSameRows) {
  // Asserting a non-empty list stops the test from passing with nothing checked when the directory
  // holds no sources.
  const QStringList files = QDir(QStringLiteral(HB_LANGUAGES)).entryList({QStringLiteral("*.lang")}, QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    // chopped(5) drops ".lang", giving the code Source expects.
    const TLanguageSource source = Source(file.chopped(5));
    const auto& en = source.English.Rows();
    const auto& fr = source.French.Rows();
    // The union of both languages' keys, so a row present in only one language is found from
    // either side.
    std::set<TLanguageRows::Key> keys;
    for (const auto& [key, row] : en) keys.insert(key);
    for (const auto& [key, row] : fr) keys.insert(key);
    for (const TLanguageRows::Key& key : keys) {
      const std::string name = (key.first + QLatin1Char('/') + key.second).toStdString();
      const TLangRow* e = source.English.Find(key.first, key.second);
      const TLangRow* f = source.French.Find(key.first, key.second);
      // ASSERT ends the whole test at the first one-sided row, so later rows and files go
      // unchecked until it is resolved.
      ASSERT_TRUE(e && f) << name << " is in one language only";
      // Only presence is compared for captions and hints, since the texts themselves differ; lines
      // are compared by count and the kind flags one by one.
      EXPECT_EQ(e->Caption.isEmpty(), f->Caption.isEmpty()) << name;
      EXPECT_EQ(e->Hint.isEmpty(), f->Hint.isEmpty()) << name;
      EXPECT_EQ(e->Lines.size(), f->Lines.size()) << name;
      EXPECT_TRUE(e->IsMemo == f->IsMemo && e->IsDBGrid == f->IsDBGrid && e->IsRadioGroup == f->IsRadioGroup &&
                  e->IsCombobox == f->IsCombobox && e->IsCheckList == f->IsCheckList)
          << name;
    }
  }
}

// A row whose English text is its French one shows French in an English
// session (or the reverse), unless the text is a word that both languages
// spell alike. Texts without a word of four letters (symbols, "OK") are
// left alone.
TEST(PseudoLanguage, EnglishAndFrenchDifferButForWordsOfBoth) {
  // A run of four or more Unicode letters; a text with no such run is never checked.
  static const QRegularExpression word(QStringLiteral("\\p{L}{4,}"));
  static const std::set<QString> bothLanguages = {
      QStringLiteral("alberta"),     QStringLiteral("budgets"),      QStringLiteral("client"),
      QStringLiteral("clients"),     QStringLiteral("code"),         QStringLiteral("contact"),
      QStringLiteral("date"),        QStringLiteral("description"),  QStringLiteral("destination"),
      QStringLiteral("hollenby"),    QStringLiteral("information"),  QStringLiteral("manitoba"),
      QStringLiteral("occupation"),  QStringLiteral("ontario"),      QStringLiteral("page"),
      QStringLiteral("phases"),      QStringLiteral("province"),     QStringLiteral("québec"),
      QStringLiteral("saskatchewan"), QStringLiteral("total"),       QStringLiteral("transactions"),
      QStringLiteral("type"),        QStringLiteral("version"),
      QStringLiteral("maximum"),     QStringLiteral("minimum")};
  // Passes when the two texts differ or hold no long word; otherwise strips '&' accelerator marks
  // and non-letters at both ends and requires the whole remainder to be one listed word: "&Total:"
  // becomes "total" and passes, while "Date of sale" stays three words and fails.
  auto check = [](const std::string& name, const QString& en, const QString& fr) {
    if (en != fr || !word.match(en).hasMatch()) return;
    QString bare = en;
    bare.remove(QLatin1Char('&'));
    while (!bare.isEmpty() && !bare.back().isLetter()) bare.chop(1);
    while (!bare.isEmpty() && !bare.front().isLetter()) bare.remove(0, 1);
    // Lowercased because the list holds lowercase words, including accented ones such as "québec".
    EXPECT_TRUE(bothLanguages.count(bare.toLower())) << name << ": \"" << en.toStdString() << "\" in both languages";
  };
  // Memos of names, not words: the field codes of a layout-driven document
  // name fields and their sources.
  static const std::set<TLanguageRows::Key> names = {{QStringLiteral("custstmt_frm"), QStringLiteral("FieldNames")},
                                                     {QStringLiteral("custstmt_frm"), QStringLiteral("SourceNames")},
                                                     {QStringLiteral("poentry_qrfrm1"), QStringLiteral("FieldNames")},
                                                     {QStringLiteral("poentry_qrfrm1"), QStringLiteral("SourceNames")}};
  // Every source file is checked, as in the test above.
  const QStringList files = QDir(QStringLiteral(HB_LANGUAGES)).entryList({QStringLiteral("*.lang")}, QDir::Files);
  for (const QString& file : files) {
    const TLanguageSource source = Source(file.chopped(5));
    for (const auto& [key, e] : source.English.Rows()) {
      const TLangRow* f = source.French.Find(key.first, key.second);
      // Rows exempted as memos of names are skipped with all their texts, caption and hint
      // included.
      if (!f || names.count(key)) continue;  // a row in one language only is said by the test above
      const std::string name = (file + QLatin1Char(':') + key.first + QLatin1Char('/') + key.second).toStdString();
      check(name, e.Caption, f->Caption);
      check(name, e.Hint, f->Hint);
      // Lines are compared pairwise up to the shorter count; a difference in count is reported by
      // EnglishAndFrenchHaveTheSameRows.
      for (qsizetype i = 0; i < std::min(e.Lines.size(), f->Lines.size()); ++i) check(name, e.Lines[i], f->Lines[i]);
    }
  }
}

}  // namespace
