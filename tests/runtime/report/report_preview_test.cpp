// The preview's page store and window: pages read back as they were laid
// out, a bounded number of pages in memory whatever the report's length,
// navigation to the right page, and the count that Cancel, Close or a
// failure of the report stops.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include "runtime/forms/dialogs.h"
#include "runtime/link/linku.h"
#include "runtime/report/report.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_page_store.h"
#include "runtime/report/report_preview.h"
#include "runtime/settings/exception.h"
#include "tests/support/test_support.h"

namespace {

// Rows made as they are read; `onRow` is called at each row (tests stop or
// break the count from there, at a known place).
class TCountedRows : public TReportDataSource {
 public:
  explicit TCountedRows(int count) : count_(count) {}
  void First() override { Move(0); }
  void Next() override { Move(index_ + 1); }
  bool Eof() const override { return index_ >= count_; }
  QVariant Value(const QString& field) const override {
    if (Eof()) return {};
    if (field == QLatin1String("Code")) return QStringLiteral("R%1").arg(index_, 6, 10, QLatin1Char('0'));
    if (field == QLatin1String("Amount")) return index_ * 1.25;
    return {};
  }
  std::function<void(int row)> onRow;

 private:
  void Move(int i) {
    index_ = i;
    if (onRow && i < count_) onRow(i);
  }
  int count_;
  int index_ = 0;
};

// 40 rows a page: a page header with the page number, a detail band with a
// code, an amount and a rule, a picture and a box on every page.
constexpr int kRowsPerPage = 40;

struct TLongList {
  TCountedRows rows;
  TReport report;

  explicit TLongList(int pages) : rows(pages * kRowsPerPage) {
    report.SetTitle(QStringLiteral("Long list"));
    report.SetMargins(48, 48, 48, 48);
    report.SetDataSource(&rows);
    TReportBand* header = report.AddBand(TBandType::PageHeader, QStringLiteral("Header"), 64);
    (new TReportLabel(header, QStringLiteral("Title"), report.Title()))->SetBold(true);
    (new TReportPageNumber(header, QStringLiteral("PageNo")))->SetLeft(600);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    auto* logo = new TReportImage(header, QStringLiteral("Logo"));
    logo->SetPicture(picture);
    logo->SetLeft(400);
    (new TReportShape(header, QStringLiteral("Box")))->SetGeometry(0, 30, 720, 30);
    const double rowHeight = (1056 - 96 - 64) / double(kRowsPerPage);
    TReportBand* detail = report.AddBand(TBandType::Detail, QStringLiteral("Detail"), rowHeight);
    new TReportField(detail, QStringLiteral("Code"), &rows, QStringLiteral("Code"));
    auto* amount = new TReportField(detail, QStringLiteral("Amount"), &rows, QStringLiteral("Amount"));
    amount->SetGeometry(500, 0, 150, 0);
    amount->SetAlignment(Qt::AlignRight);
    amount->SetDesignMask(QStringLiteral("#,##0.00"));
    (new TReportShape(detail, QStringLiteral("Rule")))->SetGeometry(0, rowHeight - 2, 720, 0);
  }
};

QString TextOf(const TReportPage& page, const QString& item) {
  for (const TPageText& t : page.texts)
    if (t.item == item) return t.text;
  return {};
}

// Everything a renderer reads of a page.
void ExpectSamePage(const TReportPage& got, const TReportPage& want) {
  ASSERT_EQ(got.number, want.number);
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.fonts, want.fonts);
  ASSERT_EQ(got.texts.size(), want.texts.size());
  for (size_t i = 0; i < want.texts.size(); ++i) {
    const TPageText &g = got.texts[i], &w = want.texts[i];
    EXPECT_EQ(std::tie(g.box, g.text, g.alignment, g.font, g.item), std::tie(w.box, w.text, w.alignment, w.font, w.item));
  }
  ASSERT_EQ(got.lines.size(), want.lines.size());
  for (size_t i = 0; i < want.lines.size(); ++i)
    EXPECT_EQ(std::tie(got.lines[i].line, got.lines[i].width, got.lines[i].item),
              std::tie(want.lines[i].line, want.lines[i].width, want.lines[i].item));
  ASSERT_EQ(got.rects.size(), want.rects.size());
  for (size_t i = 0; i < want.rects.size(); ++i)
    EXPECT_EQ(std::tie(got.rects[i].box, got.rects[i].filled, got.rects[i].penWidth, got.rects[i].item),
              std::tie(want.rects[i].box, want.rects[i].filled, want.rects[i].penWidth, want.rects[i].item));
  ASSERT_EQ(got.images.size(), want.images.size());
  for (size_t i = 0; i < want.images.size(); ++i)
    EXPECT_EQ(std::tie(got.images[i].box, got.images[i].image, got.images[i].item),
              std::tie(want.images[i].box, want.images[i].image, want.images[i].item));
}

QPushButton* Button(TReportPreview& preview, const char* name) {
  return preview.findChild<QPushButton*>(QString::fromLatin1(name));
}

// ---- The page store

// Pages come back as they went in, in any order, with a few in memory; the
// file goes with the store.
TEST(PageStore, GivesBackEveryPageWithAFewInMemoryAndRemovesItsFile) {
  TLongList list(12);
  const std::vector<TReportPage> pages = LayoutPages(list.report);
  ASSERT_EQ(pages.size(), 12u);
  QString fileName;
  {
    TPageStore store(3);
    for (const TReportPage& page : pages) ASSERT_TRUE(store.Append(page));
    ASSERT_EQ(store.Count(), 12);
    fileName = store.FileName();
    EXPECT_TRUE(QFileInfo::exists(fileName));
    for (int number : {12, 1, 7, 7, 2, 11, 12, 5, 6, 3, 4, 8, 9, 10}) {
      const auto page = store.Page(number);
      ASSERT_NE(page, nullptr) << number;
      ExpectSamePage(*page, pages[static_cast<size_t>(number - 1)]);
      EXPECT_LE(store.Held(), 3);
    }
    QString error;
    EXPECT_EQ(store.Page(13, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Page 13 of the preview could not be read back"));
  }
  EXPECT_FALSE(QFileInfo::exists(fileName));
}

// A page that cannot be written is not counted, and the preview says why
// and shows the pages it holds (none here).
TEST(PageStore, AFileThatCannotBeWrittenSaysSo) {
  const std::optional<QByteArray> savedTmp =
      qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
  // A file where the temporary folder should be: no one can write under it.
  QTemporaryDir dir;
  const QString notAFolder = dir.filePath(QStringLiteral("file"));
  QFile file(notAFolder);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  qputenv("TMPDIR", notAFolder.toLocal8Bit());
  TLongList list(3);
  QStringList said;
  SetDialogHook([&](const TDialogRequest& r) {
    said << r.Text;
    return TDialogAnswer{mbOK, {}};
  });
  QString error;
  {
    TPageStore store;
    EXPECT_FALSE(store.Append(LayoutPages(list.report).front(), &error));
    EXPECT_EQ(store.Count(), 0);
  }
  int pages = -1;
  {
    TReportPreview preview(list.report, -1);
    pages = preview.PageCount();
  }
  SetDialogHook({});
  if (savedTmp)
    qputenv("TMPDIR", *savedTmp);
  else
    qunsetenv("TMPDIR");
  const QRegularExpression message(QStringLiteral("^\"%1/hollenby-pages-\\w+\" cannot be written: .+")
                                       .arg(QRegularExpression::escape(notAFolder)));
  EXPECT_TRUE(message.match(error).hasMatch()) << error.toStdString();
  EXPECT_EQ(pages, 0);
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(message.match(said.front()).hasMatch()) << said.front().toStdString();
}

// ---- The preview

// Two reports twenty times apart: the preview holds the same few pages of
// either once it has shown its first, middle and last pages, and each page
// shown is the one laid out for that number.
TEST(ReportPreview, HoldsAFewPagesWhateverTheLength) {
  for (const int length : {20, 400}) {
    SCOPED_TRACE(length);
    TLongList list(length);
    TReportPreview preview(list.report, -1);
    preview.show();
    while (!preview.Counted()) QCoreApplication::processEvents();
    ASSERT_TRUE(preview.Layout().ok);
    ASSERT_EQ(preview.PageCount(), length);
    for (const int number : {1, length / 2, length, 2, length - 1}) {
      preview.ShowPage(number);
      const TReportPage* shown = preview.findChild<TReportPageView*>()->Shown();
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->number, number);
      EXPECT_EQ(TextOf(*shown, QStringLiteral("PageNo")), QString::number(number));
      EXPECT_EQ(TextOf(*shown, QStringLiteral("Code")),
                QStringLiteral("R%1").arg((number - 1) * kRowsPerPage, 6, 10, QLatin1Char('0')));
      EXPECT_LE(preview.PagesHeld(), 4);
    }
  }
}

// First, Previous, Next, Last and a page number typed in show that page, on
// the screen and in the page label.
TEST(ReportPreview, NavigationShowsTheRightPage) {
  TLongList list(30);
  const std::vector<TReportPage> pages = LayoutPages(list.report);
  TReportPreview preview(list.report, -1);
  preview.show();
  while (!preview.Counted()) QCoreApplication::processEvents();
  auto* edit = preview.findChild<QSpinBox*>(QStringLiteral("PageEdit"));
  auto* label = preview.findChild<QLabel*>(QStringLiteral("PageLabel"));
  ASSERT_NE(edit, nullptr);
  const auto typePage = [&](const char* number) {
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(number));
    QTest::keyClick(edit, Qt::Key_Return);
  };
  const struct {
    std::function<void()> act;
    int page;
  } steps[] = {
      {[&] {}, 1},
      {[&] { Button(preview, "NextButton")->click(); }, 2},
      {[&] { Button(preview, "LastButton")->click(); }, 30},
      {[&] { Button(preview, "PriorButton")->click(); }, 29},
      {[&] { typePage("17"); }, 17},
      {[&] { Button(preview, "FirstButton")->click(); }, 1},
      {[&] { preview.ShowPage(99); }, 30},  // kept to the pages there are
      {[&] { preview.ShowPage(0); }, 1},
  };
  for (const auto& step : steps) {
    step.act();
    SCOPED_TRACE(step.page);
    EXPECT_EQ(preview.CurrentPage(), step.page);
    EXPECT_EQ(label->text(), QStringLiteral("Page %1 of 30").arg(step.page));
    EXPECT_EQ(edit->value(), step.page);
    const TReportPage* shown = preview.findChild<TReportPageView*>()->Shown();
    ASSERT_NE(shown, nullptr);
    ExpectSamePage(*shown, pages[static_cast<size_t>(step.page - 1)]);
    EXPECT_EQ(Button(preview, "PriorButton")->isEnabled(), step.page > 1);
    EXPECT_EQ(Button(preview, "NextButton")->isEnabled(), step.page < 30);
  }
}

// Cancel while the pages are counted stops the count at the page under way,
// in the session's language; the first page is on the screen meanwhile, the
// pages counted can be seen, and Print (which would print part of the
// report) is off.
TEST(ReportPreview, CancelStopsTheCountAndSaysSoInTheSessionsLanguage) {
  QTemporaryDir dir;
  TModuleTestSurroundings surroundings(dir.path(), QStringLiteral(HB_LANGUAGES_SOURCE));
  const QString savedLang = LinkSection.LangCode;
  for (const char* lang : {"en", "fr"}) {
    LinkSection.LangCode = QString::fromLatin1(lang);
    TLongList list(200);
    TReportPreview preview(list.report, -1);
    auto* notice = preview.findChild<QLabel*>(QStringLiteral("CountLabel"));
    QString during;
    const TReportPage* shownDuring = nullptr;
    list.rows.onRow = [&](int row) {
      if (row != 5 * kRowsPerPage + 3) return;  // on page 6
      during = notice->text();
      shownDuring = preview.findChild<TReportPageView*>()->Shown();
      Button(preview, "CancelButton")->click();
    };
    preview.show();
    while (!preview.Counted()) QCoreApplication::processEvents();
    LinkSection.LangCode = savedLang;

    const bool french = QLatin1String(lang) == QLatin1String("fr");
    // The notice follows the count at each pause for the window's events.
    EXPECT_TRUE(during.startsWith(french ? QStringLiteral("Comptage des pages : ") : QStringLiteral("Counting the pages: ")))
        << during.toStdString();
    ASSERT_NE(shownDuring, nullptr);
    EXPECT_EQ(shownDuring->number, 1);
    EXPECT_EQ(preview.PageCount(), 6);
    EXPECT_FALSE(preview.Layout().ok);
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), french ? QStringLiteral("Comptage arrêté : l'aperçu ne contient que les 6 premières pages")
                                     : QStringLiteral("Counting stopped: the preview holds the first 6 pages only"));
    EXPECT_EQ(Button(preview, "CancelButton")->text(), french ? QStringLiteral("Annuler") : QStringLiteral("Cancel"));
    EXPECT_FALSE(Button(preview, "PrintButton")->isEnabled());
    Button(preview, "LastButton")->click();
    EXPECT_EQ(preview.CurrentPage(), 6);
    EXPECT_EQ(preview.findChild<TReportPageView*>()->Shown()->number, 6);
  }
}

// Closed while it counts, the modal preview returns at once; a failure of
// the report's own code while it counts closes it and reaches the caller,
// as it did when the preview laid the report out before it opened.
TEST(ReportPreview, CloseOrAFailureDuringTheCountEndsTheModalPreview) {
  {
    TLongList list(200);
    TReportPreview preview(list.report, -1);
    list.rows.onRow = [&](int row) {
      if (row == 3 * kRowsPerPage) preview.reject();
    };
    EXPECT_EQ(preview.exec(), QDialog::Rejected);
    EXPECT_EQ(preview.PageCount(), 3);  // the page under way when it closed
  }
  {
    TLongList list(200);
    list.rows.onRow = [](int row) {
      if (row == 2 * kRowsPerPage) throw Exception(QStringLiteral("the rows are gone"));
    };
    EXPECT_THROW(PreviewReport(list.report, -1), Exception);
  }
}

}  // namespace
