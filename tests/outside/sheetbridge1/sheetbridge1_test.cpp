// The mailing export package: the ".doc" document (RTF) read back by a small
// RTF reader of the test's own, and the dialog driven offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <vector>

#include "outside/sheetbridge/status_box.h"
#include "outside/sheetbridge1/document_export.h"
#include "outside/sheetbridge1/export_dialog1.h"
#include "runtime/forms/dialogs.h"
#include "runtime/link/linku.h"
#include "tests/outside/sheetbridge/export_test_support.h"
#include "tests/support/test_support.h"

namespace {

// What a word processor reads from an RTF file: the text (paragraph and line
// ends as '\n', tabs as '\t', a page break as '\f'), the pictures (their
// data, hex-decoded), and whether the groups balance.
struct TRtfContent {
  bool balanced = true;
  QString text;
  std::vector<QByteArray> pictures;
};

TRtfContent ReadRtf(const QByteArray& rtf) {
  struct TGroup {
    bool skip = false;
    bool picture = false;
    int uc = 1;
  };
  TRtfContent out;
  std::vector<TGroup> stack{TGroup{}};
  int skipChars = 0;  // fallback characters after \uN
  auto put = [&](QChar c) {
    if (skipChars > 0) {
      --skipChars;
      return;
    }
    if (!stack.back().skip) out.text += c;
  };
  for (qsizetype i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      stack.push_back(stack.back());
      // Only the group that holds \pict collects hex data; a nested group inherits skip but adds
      // nothing to the picture.
      stack.back().picture = false;
    } else if (c == '}') {
      // A '}' with no group open means the braces are unbalanced, and reading stops there.
      if (stack.size() <= 1) {
        out.balanced = false;
        return out;
      }
      stack.pop_back();
    } else if (c == '\\' && i + 1 < rtf.size()) {
      const char n = rtf[++i];
      if (n == '\\' || n == '{' || n == '}') {
        put(QLatin1Char(n));
      } else if (n == '\'') {
        // \'hh gives one byte read as Latin-1, for example \'e9 gives é; i += 2 steps over the two
        // hex digits.
        put(QChar(QByteArray::fromHex(rtf.mid(i + 1, 2)).at(0) & 0xFF));
        i += 2;
      } else if (n == '*') {
        // \* marks an ignorable destination, so its text is hidden until the group closes.
        stack.back().skip = true;
      } else if (QChar::isLetter(n)) {
        // A control word is its letters, then an optional '-' and digits; a missing number reads
        // as 0.
        qsizetype end = i;
        while (end < rtf.size() && QChar::isLetter(rtf[end])) ++end;
        const QByteArray word = rtf.mid(i, end - i);
        qsizetype numEnd = end;
        if (numEnd < rtf.size() && rtf[numEnd] == '-') ++numEnd;
        while (numEnd < rtf.size() && QChar::isDigit(rtf[numEnd])) ++numEnd;
        const int value = rtf.mid(end, numEnd - end).toInt();
        i = numEnd < rtf.size() && rtf[numEnd] == ' ' ? numEnd : numEnd - 1;
        if (word == "par" || word == "line") {
          put(QLatin1Char('\n'));
        } else if (word == "tab") {
          put(QLatin1Char('\t'));
        } else if (word == "pagebb" || word == "page") {
          put(QLatin1Char('\f'));
        } else if (word == "uc") {
          stack.back().uc = value;
        } else if (word == "u") {
          // Values below zero wrap into 16 bits: -10916 + 65536 = 54620. A pair such as -10179 and
          // -8704 yields two surrogates, which QString joins.
          put(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value)));
          skipChars = stack.back().uc;
        } else if (word == "fonttbl" || word == "info" || word == "colortbl" || word == "stylesheet") {
          stack.back().skip = true;
        } else if (word == "pict") {
          // Text in the \pict group is hidden, and a new picture buffer starts; words like
          // \pngblip are parsed as words and never reach the data.
          stack.back().skip = stack.back().picture = true;
          out.pictures.emplace_back();
        }
      }
    } else if (c == '\r' || c == '\n') {
      // Line breaks carry no meaning in RTF, so they are dropped from the text and from the hex
      // data alike.
      continue;
    } else if (stack.back().picture) {
      out.pictures.back() += c;
    } else {
      put(QLatin1Char(c));
    }
  }
  // Groups still open at the end also make the document unbalanced.
  out.balanced = out.balanced && stack.size() == 1;
  // Pictures are hex-decoded only once the whole file is read, because their digits arrive one
  // character at a time.
  for (QByteArray& p : out.pictures) p = QByteArray::fromHex(p);
  return out;
}

// Checks that `file` is an RTF document with the sample list's texts in page
// order, one row per line, and its logo on both pages.
void ExpectSampleDocument(const QString& file, const TSampleList& list) {
  const QByteArray bytes = ReadAll(file);
  ASSERT_TRUE(bytes.startsWith("{\\rtf1")) << bytes.left(40).toStdString();
  const TRtfContent doc = ReadRtf(bytes);
  EXPECT_TRUE(doc.balanced);
  // Two pages are expected, so the text must hold exactly one page break.
  const QStringList pages = doc.text.split(QLatin1Char('\f'));
  ASSERT_EQ(pages.size(), 2) << doc.text.toStdString();
  for (const QString& page : pages) {
    EXPECT_TRUE(page.contains(QStringLiteral("List of clients")));
    EXPECT_TRUE(page.contains(QStringLiteral("Code\tName\tAmount\n"))) << page.toStdString();
  }
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Total:")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Page\t2\n")));
  qsizetype at = 0;
  for (const QStringList& row : list.expected) {
    // Tabs lead to each text placed away from the margin; an empty name prints nothing.
    const QString line = row[1].isEmpty() ? row[0] + QStringLiteral("\t") + row[2]
                                          : row[0] + QStringLiteral("\t") + row[1] + QStringLiteral("\t") + row[2];
    // A leading and a trailing '\n' make the match cover whole lines only. Starting the next
    // search at found + 1 lets one row's trailing newline be the next row's leading one, while
    // keeping the rows in list order.
    const qsizetype found = doc.text.indexOf(QLatin1Char('\n') + line + QLatin1Char('\n'), at);
    ASSERT_GE(found, 0) << line.toStdString();
    at = found + 1;
  }
  ASSERT_EQ(doc.pictures.size(), 2u);
  // Each picture must decode as PNG and match the logo's size and one sample pixel.
  for (const QByteArray& png : doc.pictures) {
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), list.logo.size());
    EXPECT_EQ(image.pixelColor(10, 10), list.logo.pixelColor(10, 10));
  }
}

TEST(ExportReportDocument, RtfWithTheTextsInPageOrderAndThePictures) {
  TSampleList list;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("stmtC0001.doc"));
  QString error;
  ASSERT_TRUE(ExportReportDocument(list.report, file, {}, &error)) << error.toStdString();
  ExpectSampleDocument(file, list);
  const QByteArray bytes = ReadAll(file);
  // 12240 twips is 8.5 inches and 15840 twips is 11 inches, at 1440 twips per inch.
  EXPECT_TRUE(bytes.contains("\\paperw12240\\paperh15840")) << "letter paper in twips";
  EXPECT_TRUE(bytes.contains("\\b List of clients"));
}

TEST(ExportReportDocument, RtfTextEscapes) {
  // Backslash and braces are RTF's own syntax, so each one is escaped with a backslash.
  EXPECT_EQ(RtfText(QStringLiteral("a\\b{c}")), QByteArray("a\\\\b\\{c\\}"));
  // É is 201 and € is 8364, each followed by one '?' as the fallback character.
  EXPECT_EQ(RtfText(QStringLiteral("É€")), QByteArray("\\u201?\\u8364?"));
  EXPECT_EQ(RtfText(QStringLiteral("한")), QByteArray("\\u-10916?"));  // beyond 32767: negative
  EXPECT_EQ(RtfText(QString::fromUtf8("\xF0\x9F\x98\x80")), QByteArray("\\u-10179?\\u-8704?"));  // a pair
  EXPECT_EQ(ReadRtf("{\\rtf1 " + RtfText(QStringLiteral("Éthier {Ltée} 😀\\")) + "}").text,
            QStringLiteral("Éthier {Ltée} 😀\\"));
}

TEST(ExportDialog1, WritesTheNamePlusDocAndThenOk) {
  TSampleList list;
  QTemporaryDir dir;
  TStatusBox status(qApp);
  TExportDialog1 dialog(qApp, &list.report, &status);
  dialog.SetFileName(dir.filePath(QStringLiteral("stmtC0001")));
  // The name is given without an extension, and the dialog adds ".doc".
  EXPECT_EQ(dialog.DocumentFileName(), dir.filePath(QStringLiteral("stmtC0001.doc")));
  TMessages messages;
  EXPECT_EQ(RunDialog(dialog, [&] { dialog.ExportButton()->click(); }), QDialog::Accepted);
  EXPECT_TRUE(messages.texts.isEmpty());
  // The export writes only the named document into the directory.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("stmtC0001.doc")});
  ExpectSampleDocument(dir.filePath(QStringLiteral("stmtC0001.doc")), list);
  EXPECT_FALSE(status.isVisible());
}

TEST(ExportDialog1, CancelAndFailuresAreNotOk) {
  TSampleList list;
  QTemporaryDir dir;
  // "a-file" is a plain file, so no path under it can be created; it serves as a target that
  // cannot be written.
  ASSERT_TRUE(MakeEmptyFile(dir.filePath(QStringLiteral("a-file"))));
  TStatusBox status(qApp);
  {
    TExportDialog1 dialog(qApp, &list.report, &status);
    dialog.SetFileName(dir.filePath(QStringLiteral("cf57")));
    EXPECT_EQ(RunDialog(dialog, [&] { dialog.CancelButton()->click(); }), QDialog::Rejected);
  }
  {
    TExportDialog1 dialog(qApp, &list.report, &status);
    const QString unwritable = dir.filePath(QStringLiteral("a-file/cf57"));
    ExpectFailuresKeepTheDialogOpen(
        dialog, [] {}, [&] { dialog.SetFileName(unwritable); }, unwritable + QStringLiteral(".doc"));
  }
  // Neither the cancel nor the failed export leaves a file behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a-file")});
}

// Both export dialogs and the status box take their texts from the language
// tables in the running module's language, and work the same in either.
TEST(ExportDialogTexts, ComeFromTheLanguageTablesInTheModulesLanguage) {
  QTemporaryDir dir;
  TModuleTestSurroundings surroundings(dir.path(), QStringLiteral(HB_LANGUAGES));
  const QString savedLangCode = LinkSection.LangCode;
  // The guard restores the language code even when an assertion leaves the test early.
  const auto restore = qScopeGuard([&] { LinkSection.LangCode = savedLangCode; });
  struct Case {
    const char* langCode;
    QStringList captions;  // report dialog: title, format label, CSV item, browse, export, cancel
    QString exported, statusTitle, chooseFile, documentTitle, noNameShown, noDocumentName, cannotWrite;
  };
  const Case cases[] = {
      {"en",
       {"Export the report", "Format:", "CSV for spreadsheets (list rows)", "Browse...", "Export", "Cancel"},
       "Exported to clients.csv", "Export", "Choose the file to export to.", "Export the document",
       "(no file name)", "No file name was given for the document: nothing was exported.", "cannot be written"},
      {"fr",
       {"Exporter le rapport", "Format :", "CSV pour tableurs (lignes de la liste)", "Parcourir...", "Exporter",
        "Annuler"},
       "Exporté vers clients.csv", "Exportation", "Choisissez le fichier où exporter.", "Exporter le document",
       "(aucun nom de fichier)", "Aucun nom de fichier n'a été donné pour le document : rien n'a été exporté.",
       "ne peut pas être écrit"},
  };
  ASSERT_TRUE(MakeEmptyFile(dir.filePath(QStringLiteral("a-file"))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.langCode);
    LinkSection.LangCode = QLatin1String(c.langCode);
    TSampleList list;
    TStatusBox status(qApp);
    EXPECT_EQ(status.windowTitle(), c.statusTitle);
    {
      TExportDialog dialog(qApp, &list.report, &status);
      auto* format = dialog.findChild<QComboBox*>(QStringLiteral("FormatBox"));
      EXPECT_EQ((QStringList{dialog.windowTitle(), dialog.findChild<QLabel*>(QStringLiteral("FormatLabel"))->text(),
                             format->itemText(1), dialog.findChild<QPushButton*>(QStringLiteral("BrowseButton"))->text(),
                             dialog.ExportButton()->text(), dialog.CancelButton()->text()}),
                c.captions);
      // The translated items keep their formats.
      dialog.SetFormat(TExportFormat::Csv);
      // Item 1 of the format box must still stand for CSV once its label is translated.
      EXPECT_EQ(format->currentIndex(), 1);
      TMessages messages;
      EXPECT_EQ(RunDialog(dialog,
                          [&] {
                            // The first click has no file name, the second targets a path that
                            // cannot be written, and the third succeeds. So exactly two messages
                            // are shown, and the dialog is accepted.
                            dialog.ExportButton()->click();  // no file name yet
                            dialog.SetFileName(dir.filePath(QStringLiteral("a-file/clients")));
                            dialog.ExportButton()->click();
                            dialog.SetFileName(dir.filePath(QStringLiteral("clients")));
                            dialog.ExportButton()->click();
                          }),
                QDialog::Accepted);
      ASSERT_EQ(messages.texts.size(), 2) << messages.texts.join(QLatin1Char('|')).toStdString();
      EXPECT_EQ(messages.texts[0], c.chooseFile);
      EXPECT_TRUE(messages.texts[1].contains(c.cannotWrite)) << messages.texts[1].toStdString();
      EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("clients.csv"))));
      EXPECT_EQ(status.Status(), c.exported);
      QFile::remove(dir.filePath(QStringLiteral("clients.csv")));
    }
    {
      TExportDialog1 dialog(qApp, &list.report, &status);
      EXPECT_EQ(dialog.windowTitle(), c.documentTitle);
      // Before any name is set, the target label shows the placeholder text.
      EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("TargetLabel"))->text(), c.noNameShown);
      TMessages messages;
      EXPECT_EQ(RunDialog(dialog, [&] {
                  dialog.ExportButton()->click();
                  dialog.CancelButton()->click();
                }),
                QDialog::Rejected);
      // Export with no name shows a single message and leaves the dialog open, so the Cancel that
      // follows ends it as rejected.
      EXPECT_EQ(messages.texts, QStringList{c.noDocumentName});
    }
  }
}

}  // namespace
