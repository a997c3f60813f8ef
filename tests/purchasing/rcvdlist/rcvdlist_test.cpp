// The list of orders received through the loader, offscreen: the store
// check, the date and range checks, the currency lists carrying their
// numbers, and Export answered OK or Cancel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "outside/sheetbridge/export_dialog.h"
#include "runtime/forms/main_form.h"
#include "runtime/settings/regional.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/purchasing/common/received_orders_fixture.h"
#include "tests/runtime/books/books_fixture.h"
#include "tests/support/module_driver.h"
#include "tests/support/test_support.h"

namespace {

// Currency 1 has no name: the lists skip it and "Euro" stands for currency 2.
void CreateListCompany(Database& db) {
  CreatePayablesBooks(db);
  CreateReceivedOrdersFixture(db);
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  SetCtrlCurrencies(ctrl, {"", "Euro", "Yen", ""}, {1.5, 1.25, 0.8, 4.0});
  ctrl.Post();
}

QLineEdit* Edit(TModuleMainForm* f, const char* name) { return f->findChild<QLineEdit*>(QLatin1String(name)); }

QString DateBox(const QDate& d) { return DateText(d, FormatSettings().ShortDateFormat); }

class ReceivedListModuleTest : public TModuleFormTest {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateListCompany); }

  // Answers the export dialog once it shows: a PDF file, or Cancel.
  static void AnswerExport(QWidget* owner, const QString& pdf) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pdf] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TExportDialog*>(w); d && d->isVisible()) {
          timer->stop();
          if (pdf.isEmpty()) {
            d->CancelButton()->click();
            return;
          }
          d->SetFormat(TExportFormat::Pdf);
          d->SetFileName(pdf);
          d->ExportButton()->click();
        }
    });
    timer->start(20);
  }
};

// A store not on file gives line 18 and the focus back; towards the store
// button (tag 13) nothing is checked; a store on file passes.
TEST_F(ReceivedListModuleTest, UnknownStoreGivesLine18AndTheFocusBack) {
  QStringList focus;
  QString store;
  LaunchModule(QStringLiteral("rcvdlist"), link_, [&](TModuleMainForm* f) {
    store = EditText(f, "which_store");
    TypeInto(f, "which_store", QStringLiteral("9"), "SpeedButton26");
    focus << FocusedName() + "|" + QString::number(shown_.size());
    TypeInto(f, "which_store", QStringLiteral("9"), "ComboBox2");
    focus << FocusedName() + "|" + QString::number(shown_.size());
    TypeInto(f, "which_store", QStringLiteral("2"), "ComboBox2");
    focus << FocusedName() + "|" + QString::number(shown_.size());
  });
  EXPECT_EQ(store, QStringLiteral("1"));
  EXPECT_EQ(focus, (QStringList{"SpeedButton26|0", "which_store|1", "ComboBox2|1"}));
  ASSERT_EQ(shown_.size(), 1);
  EXPECT_TRUE(shown_[0].contains(ModuleLine(QStringLiteral("rcvdlist"), 18, "en"))) << shown_[0].toStdString();
  EXPECT_EQ(ModuleLine(QStringLiteral("rcvdlist"), 18, "en"), QStringLiteral("This store does not exist."));
  EXPECT_EQ(ModuleLine(QStringLiteral("rcvdlist"), 18, "fr"), QStringLiteral("Ce magasin n'existe pas."));
}

// Reversed dates or order numbers empty both boxes and preview nothing; a
// date that is none gives line 19, the focus on it, and previews nothing.
TEST_F(ReceivedListModuleTest, ReversedRangesAndInvalidDatesRunNothing) {
  QStringList after, previewed;
  LaunchModule(QStringLiteral("rcvdlist"), link_, [&](TModuleMainForm* f) {
    ClosePreviewWhenShown(f, &previewed);
    Edit(f, "FromDate")->setText(DateBox(QDate(2026, 3, 31)));
    Edit(f, "ToDate")->setText(DateBox(QDate(2026, 3, 5)));
    ClickButton(f, "Button2");
    after << EditText(f, "FromDate").remove(QRegularExpression("\\D")) + "|" +
                 EditText(f, "ToDate").remove(QRegularExpression("\\D")) + "|" + FocusedName();
    Edit(f, "FromPO")->setText(QStringLiteral("12"));
    Edit(f, "ToPO")->setText(QStringLiteral("5"));
    ClickButton(f, "ExportButton");
    after << EditText(f, "FromPO") + "|" + EditText(f, "ToPO") + "|" + FocusedName();
    Edit(f, "FromDate")->setText(QStringLiteral("99/99/2024"));
    ClickButton(f, "Button2");
    after << FocusedName() + "|" + QString::number(shown_.size());
    after << QString::number(f->isVisible());
  });
  EXPECT_EQ(after, (QStringList{"||FromDate", "||FromPO", "FromDate|1", "1"}));
  ASSERT_EQ(shown_.size(), 1);
  EXPECT_TRUE(shown_[0].contains(QStringLiteral("Please enter a valid date."))) << shown_[0].toStdString();
  EXPECT_EQ(ModuleLine(QStringLiteral("rcvdlist"), 19, "fr"), QStringLiteral("Veuillez entrer une date valide."));
  EXPECT_TRUE(previewed.isEmpty()) << previewed.join(QLatin1Char('|')).toStdString();
}

// The currency items carry their numbers: "Euro" is currency 2 although
// currency 1 has no name. Export cancelled leaves the module open, Export
// done closes it, and the file holds the receipts of currency 2's order,
// in that currency.
TEST_F(ReceivedListModuleTest, CurrenciesAndExport) {
  const QString pdf = dir_.filePath(QStringLiteral("received.pdf"));
  QStringList printItems, convertItems;
  bool openAfterCancel = false, openAfterExport = true;
  LaunchModule(QStringLiteral("rcvdlist"), link_, [&](TModuleMainForm* f) {
    auto* print = f->findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    auto* convert = f->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    for (int i = 0; i < print->count(); ++i) printItems << print->itemText(i);
    for (int i = 0; i < convert->count(); ++i) convertItems << convert->itemText(i);
    Edit(f, "which_store")->clear();
    Edit(f, "FromDate")->clear();
    Edit(f, "ToDate")->clear();
    print->setCurrentIndex(2);
    AnswerExport(f, QString());
    ClickButton(f, "ExportButton");
    openAfterCancel = f->isVisible();
    AnswerExport(f, pdf);
    ClickButton(f, "ExportButton");
    openAfterExport = f->isVisible();
  });
  EXPECT_EQ(printItems, (QStringList{"All", "Default", "Euro", "Yen"}));
  EXPECT_EQ(convertItems, (QStringList{"No conversion", "Default", "Euro", "Yen"}));
  EXPECT_TRUE(openAfterCancel);
  EXPECT_FALSE(openAfterExport);
  ASSERT_TRUE(QFile::exists(pdf));
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  for (const char* kept : {"List of orders received", "Name of CUR2", "R3", "R4", "TOTAL FOR REPORT", "€100.00"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(kept))) << kept << "\n" << text.toStdString();
  for (const char* other : {"HOME1", "CUR1", "R1"}) EXPECT_FALSE(text.contains(QString::fromLatin1(other))) << other;
}

}  // namespace
