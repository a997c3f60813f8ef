// "Print screen" and "E-Mail to" of the entry screens, without a printer
// or a mail program.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>

#include "runtime/forms/open_mailto.h"
#include "runtime/forms/print_form.h"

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

}  // namespace
