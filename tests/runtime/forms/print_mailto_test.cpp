// "Print screen" and "E-Mail to" of the entry screens, without a printer
// or a mail program.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QUrl>

#include "runtime/forms/dialogs.h"
#include "runtime/forms/open_mailto.h"
#include "runtime/forms/print_form.h"
#include "runtime/link/linku.h"
#include "runtime/report/report.h"
#include "runtime/report/report_barcode.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_render.h"
#include "tests/support/test_support.h"

namespace {

// The form's picture goes onto the page: a PDF with one page and an image.
TEST(PrintForm, PrintsTheFormsPictureOnThePage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QLabel form(QStringLiteral("Sales and adjustments"));
  form.resize(400, 120);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("screen.pdf")));
  ASSERT_TRUE(PrintFormImage(&form, printer));
  QFile pdf(dir.filePath(QStringLiteral("screen.pdf")));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_TRUE(bytes.contains("/Subtype /Image"));
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 1);
}

// An address that would add recipients or headers opens nothing.
TEST(OpenMailto, RefusesAnAddressThatIsNotPlain) {
  for (const char* address : {"a@b.example?cc=c@d.example", "a@b.example, c@d.example", "a@b.example\r\nBcc: c@d.example",
                              "not an address"})
    EXPECT_EQ(OpenMailto(QString::fromLatin1(address)), TMailtoResult::BadAddress) << address;
}

// The one URL opener: a plain address reaches it as one "mailto:" path, its
// "?" and "&" encoded, so they add no header; a line break opens nothing.
TEST(OpenMailto, GivesThePlainAddressAsOneEncodedPathToTheOpener) {
  QList<QUrl> opened;
  SetUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  EXPECT_EQ(OpenMailto(QStringLiteral("  o&m?sales@b.example ")), TMailtoResult::Opened);
  for (const char* address : {"a@b.example\r", "a@b.example\nBcc: c@d.example", "\ra@b.example"})
    EXPECT_EQ(OpenMailto(QString::fromLatin1(address)), TMailtoResult::BadAddress) << address;
  SetUrlOpener({});
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(opened[0].path(), QStringLiteral("o&m?sales@b.example"));
  EXPECT_FALSE(opened[0].hasQuery());
  EXPECT_EQ(opened[0].toEncoded(), QByteArray("mailto:o&m%3Fsales@b.example"));
}

// With no printer for the session, "Print screen" says so in the session's
// language instead of printing nothing silently.
TEST(PrintForm, WithoutThePrinterOfTheSessionSaysSo) {
  if (!ReportPrinterNames().isEmpty()) GTEST_SKIP() << "this machine has printers";
  QTemporaryDir dir;
  TModuleTestSurroundings surroundings(dir.path(), QStringLiteral(HB_LANGUAGES_SOURCE));
  QStringList said;
  SetDialogHook([&](const TDialogRequest& r) {
    said << r.Text;
    return TDialogAnswer{mbOK, {}};
  });
  const QString savedLang = LinkSection.LangCode;
  LinkSection.LangCode = QStringLiteral("fr");
  LinkSection.PrinterIndex = QStringLiteral("0");
  QLabel form(QStringLiteral("Suppliers"));
  EXPECT_FALSE(PrintFormImage(&form));
  LinkSection.LangCode = savedLang;
  SetDialogHook({});
  EXPECT_EQ(said, QStringList{QStringLiteral("Aucune imprimante n'est installée : l'écran n'a pas été imprimé.")});
}

// A report or page that finds no printer says so in the session's
// language, English or French.
TEST(PrintForm, AReportWithoutAPrinterSaysSoInTheSessionsLanguage) {
  if (!ReportPrinterNames().isEmpty()) GTEST_SKIP() << "this machine has printers";
  QTemporaryDir dir;
  TModuleTestSurroundings surroundings(dir.path(), QStringLiteral(HB_LANGUAGES_SOURCE));
  const QString savedLang = LinkSection.LangCode;
  const auto errorIn = [](const char* lang) {
    LinkSection.LangCode = QString::fromLatin1(lang);
    QString error;
    const TPrintResult result = PrintPageAsAsked([](QPainter&, const QRect&) {}, QPageLayout(), QStringLiteral("Chart"),
                                                 0, nullptr, &error);
    EXPECT_EQ(result, TPrintResult::Failed);
    return error;
  };
  EXPECT_EQ(errorIn("fr"), QStringLiteral("Aucune imprimante n'est installée : rien n'a été imprimé"));
  EXPECT_EQ(errorIn("en"), QStringLiteral("No printer is installed: nothing was printed"));
  LinkSection.LangCode = savedLang;
}

// A PDF that cannot be written, and a bar code the report refuses, say so
// in the session's language.
TEST(PrintForm, AReportFileOrBarCodeRefusedSaysSoInTheSessionsLanguage) {
  QTemporaryDir dir;
  TModuleTestSurroundings surroundings(dir.path(), QStringLiteral(HB_LANGUAGES_SOURCE));
  const QString savedLang = LinkSection.LangCode;
  TReport report;
  new TReportLabel(report.AddBand(TBandType::Detail, QStringLiteral("Sheet"), Inches(1)), QStringLiteral("Text"),
                   QStringLiteral("Page"));
  const QString bad = dir.filePath(QStringLiteral("missing/sheet.pdf"));
  const auto errorsIn = [&](const char* lang) {
    LinkSection.LangCode = QString::fromLatin1(lang);
    QString error;
    EXPECT_FALSE(ExportReportPdf(report, bad, &error));
    return QStringList{error.left(error.indexOf(QLatin1Char(':')) + 1), EncodeEan13(QStringLiteral("12a")).error};
  };
  EXPECT_EQ(errorsIn("fr"), (QStringList{QStringLiteral("« %1 » ne peut pas être écrit :").arg(bad),
                                         QStringLiteral("Un code à barres EAN-13 demande 12 ou 13 chiffres, pas « 12a »")}));
  EXPECT_EQ(errorsIn("en"), (QStringList{QStringLiteral("\"%1\" cannot be written:").arg(bad),
                                         QStringLiteral("An EAN-13 bar code needs 12 or 13 digits, not \"12a\"")}));
  LinkSection.LangCode = savedLang;
}

// A plain address goes to the link opener as the encoded path of a
// "mailto:" link; one holding a line break opens nothing.
TEST(OpenMailto, OpensThePlainAddressThroughTheLinkOpener) {
  QStringList opened;
  bool taken = true;
  const TUrlOpener before = SetUrlOpener([&](const QUrl& url) {
    opened << url.toString(QUrl::FullyEncoded);
    return taken;
  });
  EXPECT_EQ(OpenMailto(QStringLiteral(" a@b.ca ")), TMailtoResult::Opened);
  for (const char* address : {"a@b.ca\n", "a@b.ca\r", "\na@b.ca", "a@b.ca\r\nBcc: c@d.ca"})
    EXPECT_EQ(OpenMailto(QString::fromLatin1(address)), TMailtoResult::BadAddress) << address;
  EXPECT_EQ(OpenMailto(QString()), TMailtoResult::Opened);
  taken = false;
  EXPECT_EQ(OpenMailto(QStringLiteral("a@b.ca")), TMailtoResult::NoMailProgram);
  SetUrlOpener(before);
  EXPECT_EQ(opened, (QStringList{QStringLiteral("mailto:a@b.ca"), QStringLiteral("mailto:"), QStringLiteral("mailto:a@b.ca")}));
}

}  // namespace
