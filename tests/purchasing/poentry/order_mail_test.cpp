// E-mailed purchase orders on both backends, against the tests' SMTP
// listener, with the document exported for real through the export dialog
// and sent by the export-then-mail step: the message and its attachment,
// what was not sent said and kept while the paper copy prints, a cancelled
// export, a supplier without an address, and the prerequisites.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "outside/sheetbridge1/export_dialog1.h"
#include "purchasing/common/order_layout.h"
#include "purchasing/poentry/order_mail.h"
#include "purchasing/poentry/order_mailsteps.h"
#include "purchasing/poentry/order_print.h"
#include "runtime/forms/dialogs.h"
#include "runtime/lang/language_table.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/settings_store.h"
#include "tests/purchasing/poentry/order_entry_fixture.h"
#include "tests/runtime/mail/smtp_test_server.h"
#include "tests/support/test_support.h"

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Message line n of the module's table, in "en" or "fr".
QString PoLine(int n, const char* language) {
  QFile file(QStringLiteral(HB_LANGUAGES) + S("/poentry.lang"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const TLanguageSource source = ParseLanguageSource(QString::fromUtf8(file.readAll()), file.fileName());
  const TLanguageRows& rows = QLatin1String(language) == QLatin1String("fr") ? source.French : source.English;
  const TLangRow* memo = rows.Find(S("poentry_frm"), S("IntlStrings1"));
  return memo && n < memo->Lines.size() ? memo->Lines[n] : QString();
}

QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TLayoutRow Row(const char* field, const char* band, double line, double pos) {
  return TLayoutRow{0, S(field), S(band), line, pos, {}};
}

// Order 57 of ACME ("Acme Supplies"), who takes orders by e-mail at
// achats@acme.example, its contact "Marie Dubé"; both layouts print the
// order number and the supplier's name.
class OrderMailTest : public OrderEntryTest {
 protected:
  void SetUp() override {
    OrderEntryTest::SetUp();
    if (!setup_) return;
    settings_ = std::make_unique<TSettingsStore>(files_.filePath(S("settings.ini")));
    settings_->WriteStrings(S("Settings"), {{S("Email User"), S("buyer")},
                                            {S("Email Host"), S("127.0.0.1")},
                                            {S("Email Return"), S("buyer@hollenby.example")},
                                            {S("Email PO Subject"), S("Bon de commande")},
                                            {S("Email PO Message"), S("Commande d'été\\nMerci")}});
    WriteStoredOrder(*setup_, S("57"), S("ACME"), 1, {{"L01", "P1", 4, 0, 2.5, "10"}});
    for (const TLayoutTables& tables : {OrderLayoutTables(), OrderMailLayoutTables()})
      WriteOrderLayout(*setup_, tables, TLayoutPage{11, 8.5, 1.5, 0, 1}, {},
                       {Row("01", "H", 0.3, 1), Row("15", "H", 0.5, 1), Row("24", "D", 0, 1)});
    Supplier(S("achats@acme.example"), true);
    SetDialogHook([this](const TDialogRequest& r) {
      shown_ << r.Text;
      return TDialogAnswer{mbOK, {}};
    });
  }
  void TearDown() override {
    SetDialogHook({});
    OrderEntryTest::TearDown();
  }

  void Supplier(const QString& address, bool takesMail) {
    Table sup(*setup_, S("sup"));
    sup.Open();
    ASSERT_TRUE(sup.FindKey({S("ACME")}));
    sup.Edit();
    sup.FieldByName(S("Sup_email")).SetAsString(address);
    sup.FieldByName(S("Sup_email_po")).SetAsBoolean(takesMail);
    sup.FieldByName(S("Sup_contact")).SetAsString(S("Marie Dubé"));
    sup.Post();
  }

  // Order 57 printed in `copies` copies (as PDF texts) through the windows'
  // mail step on `port`, the export dialog answered by Export or Cancel.
  TOrderPrintResult Print(int port, int copies, bool exportPressed = true) {
    root_db_ = std::make_unique<Database>(config_, root_);
    TOrderPrintSession session;
    session.CompanyCode = 1;
    session.CompanyFolder = setup_->Folder();
    session.SessionPrinter = S("0");
    TOrderPrinter printer(*setup_, *root_db_, *settings_, session);
    printer.PrintCopy = [this](TReport& report, int, QString* error) {
      const QString pdf = files_.filePath(S("copy.pdf"));
      if (!ExportReportPdf(report, pdf, error)) return false;
      printed_ << RunTool(S("pdftotext"), {pdf, S("-")});
      return QFile::remove(pdf);
    };
    TOrderMailWindows windows(*settings_);
    windows.Form().findChild<QLineEdit*>(S("Edit2"))->setText(QString::number(port));
    dialogSeen_ = false;
    printer.MailStep = [&](TReport& document, const TOrderMail& mail) {
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TExportDialog1*>(QApplication::activeModalWidget());
        if (!dialog) return;
        answer.stop();
        dialogSeen_ = true;
        EXPECT_EQ(dialog->DocumentFileName(), Doc());
        (exportPressed ? dialog->ExportButton() : dialog->CancelButton())->click();
      });
      answer.start(5);
      return windows.Mail(document, mail);
    };
    return printer.Print(S("57"), copies);
  }
  QString Doc() const { return QDir(setup_->Folder()).filePath(S("cf57.doc")); }
  QString NotSent(const TOrderPrintResult& r, const char* language) {
    return OrderNotSentText(r.Mail, S("57"), r.SupplierCode, r.SupplierName, PoLine(21, language),
                            PoLine(22, language), PoLine(23, language));
  }

  QTemporaryDir files_;
  std::unique_ptr<TSettingsStore> settings_;
  std::unique_ptr<Database> root_db_;
  QStringList printed_, shown_;
  bool dialogSeen_ = false;
};

TEST_P(OrderMailTest, TheOrderGoesToTheSupplierWithItsDocumentThenOnePaperCopy) {
  TTestSmtpServer server;
  const TOrderPrintResult r = Print(server.Port(), 3);
  EXPECT_TRUE(dialogSeen_);
  EXPECT_EQ(r.Mail.Outcome, TOrderMailResult::Sent) << r.Mail.Reason.toStdString();
  const auto received = server.Messages();
  ASSERT_EQ(received.size(), 1u);
  const QByteArray& data = received[0].Data;
  EXPECT_EQ(received[0].Recipients, QStringList{S("achats@acme.example")});
  EXPECT_EQ(MailSubject(data), S("Bon de commande"));
  EXPECT_EQ(QString::fromUtf8(MailPart(data, "text/plain")).split(S("\r\n")),
            QStringList({S("Marie Dubé"), S("Acme Supplies"), S(" "), S("Commande d'été"), S("Merci")}));
  EXPECT_EQ(data.count("filename="), 1);
  const QByteArray document = MailPart(data, "filename=\"cf57.doc\"");
  EXPECT_TRUE(document.startsWith("{\\rtf1"));
  EXPECT_TRUE(document.contains("57"));
  EXPECT_TRUE(document.contains("Acme Supplies"));
  EXPECT_FALSE(QFile::exists(Doc()));
  EXPECT_EQ(r.Copies, 1);
  ASSERT_EQ(printed_.size(), 1);
  EXPECT_TRUE(printed_[0].contains(S("57")));
  EXPECT_TRUE(NotSent(r, "en").isEmpty());
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join(S("|")).toStdString();
}

// A mail that did not go: what the listener refused, no listener, an
// address that would add a header; its document kept and named in the
// message (both languages), the paper copy printed all the same.
TEST_P(OrderMailTest, WhatIsNotSentIsSaidAndKeptAndThePaperCopyPrints) {
  TTestSmtpServer server({.Refused = {S("gone@acme.example")}});
  struct TCase {
    const char* what;
    const char* address;
    bool listening;
    bool connects;  // a connection is opened
  } cases[] = {
      {"a recipient refused", "gone@acme.example", true, true},
      {"no listener", "achats@acme.example", false, true},
      {"an address with a line break", "achats@acme.example\r\nBcc: spy@evil.example", true, false},
      {"a second address", "achats@acme.example, spy@evil.example", true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Supplier(S(c.address), true);
    printed_.clear();
    const int connections = server.Connections();
    const TOrderPrintResult r = Print(c.listening ? server.Port() : TTestSmtpServer::ClosedPort(), 3);
    EXPECT_EQ(r.Mail.Outcome, TOrderMailResult::NotSent);
    EXPECT_FALSE(r.Mail.Reason.isEmpty());
    EXPECT_EQ(r.Mail.KeptFile, Doc());
    EXPECT_TRUE(Contents(Doc()).startsWith("{\\rtf1"));
    EXPECT_TRUE(r.Printed);
    EXPECT_EQ(printed_.size(), 1);
    if (!c.connects) {
      EXPECT_EQ(server.Connections(), connections);
    }
    for (const char* language : {"en", "fr"}) {
      const QString said = NotSent(r, language);
      EXPECT_TRUE(said.startsWith(PoLine(21, language).arg(S("57"), S("Acme Supplies (ACME)"), r.Mail.Reason)))
          << said.toStdString();
      EXPECT_TRUE(said.endsWith(PoLine(22, language).arg(Doc()))) << said.toStdString();
    }
    QFile::remove(Doc());
  }
  EXPECT_TRUE(server.Messages().empty());
}

// The export dialog cancelled while an old document of the name lies in the
// folder: the old file is removed before the dialog opens, nothing is sent
// or said, and the paper copy prints.
TEST_P(OrderMailTest, ACancelledExportSendsNothingAndLeavesNoOldFile) {
  TTestSmtpServer server;
  {
    QFile old(Doc());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("AN OLD ORDER");
  }
  const TOrderPrintResult r = Print(server.Port(), 3, false);
  EXPECT_TRUE(dialogSeen_);
  EXPECT_EQ(r.Mail.Outcome, TOrderMailResult::NotExported);
  EXPECT_TRUE(r.Mail.Reason.isEmpty());
  EXPECT_FALSE(QFile::exists(Doc()));
  EXPECT_TRUE(server.Messages().empty());
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(printed_.size(), 1);
  EXPECT_TRUE(NotSent(r, "en").isEmpty());
}

// Who is not mailed gets "# Copies": no address, not taking e-mail, or the
// mail settings incomplete; the e-mail layout missing is said as a reason.
TEST_P(OrderMailTest, WhoIsNotMailedGetsTheCopiesChosen) {
  TTestSmtpServer server;
  struct TCase {
    const char* address;
    bool takesMail;
    const char* host;
  } cases[] = {
      {"", true, "127.0.0.1"},
      {"achats@acme.example", false, "127.0.0.1"},
      {"achats@acme.example", true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.address << "' " << c.takesMail << " '" << c.host << "'");
    Supplier(S(c.address), c.takesMail);
    settings_->WriteString(S("Settings"), S("Email Host"), S(c.host));
    printed_.clear();
    const TOrderPrintResult r = Print(server.Port(), 3);
    EXPECT_FALSE(dialogSeen_);
    EXPECT_EQ(r.Mail.Outcome, TOrderMailResult::NotMailed);
    EXPECT_EQ(r.Copies, 3);
    EXPECT_EQ(printed_.size(), 3);
  }
  EXPECT_TRUE(server.Messages().empty());

  settings_->WriteString(S("Settings"), S("Email Host"), S("127.0.0.1"));
  Supplier(S("achats@acme.example"), true);
  setup_->DropTable(OrderMailLayoutTables().Items);
  printed_.clear();
  const TOrderPrintResult r = Print(server.Port(), 3);
  EXPECT_EQ(r.Mail.Outcome, TOrderMailResult::NotExported);
  EXPECT_EQ(r.Mail.Missing, OrderMailLayoutTables().Items);
  EXPECT_EQ(NotSent(r, "en"), PoLine(21, "en").arg(S("57"), S("Acme Supplies (ACME)"),
                                                   PoLine(23, "en").arg(OrderMailLayoutTables().Items)));
  EXPECT_EQ(printed_.size(), 1);
  EXPECT_TRUE(server.Messages().empty());
}

// The prerequisites: both are checked, each on its own.
TEST_P(OrderMailTest, ThePrerequisitesAreCheckedApart) {
  struct TCase {
    bool layout;
    const char *host, *user, *returnAddress;
    bool noLayout, incomplete;
  } cases[] = {
      {true, "127.0.0.1", "buyer", "buyer@hollenby.example", false, false},
      {true, "", "buyer", "buyer@hollenby.example", false, true},
      {true, "127.0.0.1", "", "buyer@hollenby.example", false, true},
      {true, "127.0.0.1", "buyer", "", false, true},
      // The layout dropped from here on.
      {false, "127.0.0.1", "buyer", "buyer@hollenby.example", true, false},
      {false, "", "", "", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout << " '" << c.host << "' '" << c.user << "' '" << c.returnAddress << "'");
    if (!c.layout && setup_->TableExists(OrderMailLayoutTables().Items)) setup_->DropTable(OrderMailLayoutTables().Items);
    settings_->WriteStrings(S("Settings"), {{S("Email User"), S(c.user)},
                                            {S("Email Host"), S(c.host)},
                                            {S("Email Return"), S(c.returnAddress)}});
    const TOrderEmailCheck check = CheckOrderEmail(*setup_, *settings_);
    EXPECT_EQ(check.NoLayout, c.noLayout);
    EXPECT_EQ(check.SettingsIncomplete, c.incomplete);
    EXPECT_EQ(check.Passed(), !c.noLayout && !c.incomplete);
  }
}

TEST(OrderMailFile, StaysInTheCompanyFolder) {
  struct TCase {
    const char *number, *file;
  } cases[] = {{"57", "/data/01/cf57"}, {"../57", "/data/01/cf___57"}, {"A-7_b", "/data/01/cfA-7_b"}};
  for (const TCase& c : cases) EXPECT_EQ(OrderMailFile(S("/data/01"), S(c.number)), S(c.file)) << c.number;
}

HB_DB_TEST_SUITE(OrderMailTest);

}  // namespace
