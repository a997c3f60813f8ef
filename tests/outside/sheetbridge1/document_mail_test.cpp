// The export-then-mail step against the tests' SMTP listener: the document
// written for real, attached alone, deleted once sent; what was not sent is
// said and kept; a stale file of the name is never sent; the export dialog
// as the other way of writing it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "outside/sheetbridge1/document_mail.h"
#include "outside/sheetbridge1/export_dialog1.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/sendmail_frm.h"
#include "tests/outside/sheetbridge/export_test_support.h"
#include "tests/runtime/mail/smtp_test_server.h"
#include "tests/support/test_support.h"

namespace {

class DocumentMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDialogHook([this](const TDialogRequest& r) {
      shown_ << r.Text;
      return TDialogAnswer{mbOK, {}};
    });
  }
  void TearDown() override { SetDialogHook({}); }

  // The form as a module fills it, not connected yet.
  void Fill(int port) {
    auto edit = [&](const char* name) { return form_.findChild<QLineEdit*>(QLatin1String(name)); };
    edit("Edit1")->setText(QStringLiteral("127.0.0.1"));
    edit("Edit2")->setText(QString::number(port));
    edit("Edit5")->setText(QStringLiteral("Comptabilité Nord"));
    edit("Edit6")->setText(QStringLiteral("compta@nord.example"));
  }
  QString Stale(const QString& name) {
    const QString path = dir_.filePath(name + QStringLiteral(".doc"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("STALE STATEMENT");
    return path;
  }
  QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files); }

  QTemporaryDir dir_;
  Tsendmail_frm form_;
  TSendMailDlg notice_;
  QStringList shown_;
};

TEST_F(DocumentMailTest, EachDocumentGoesAloneAndIsDeleted) {
  TTestSmtpServer server;
  Fill(server.Port());
  TSampleList list(3);
  Stale(QStringLiteral("stmtC1"));
  TDocumentMailer mailer(form_, notice_);
  struct TCase {
    const char *name, *to;
  };
  for (const TCase& c : {TCase{"stmtC1", "c1@client.example"}, TCase{"stmtC2", "c2@client.example"}}) {
    const TDocumentMailResult r =
        mailer.Mail(list.report, dir_.filePath(QLatin1String(c.name)),
                    {QLatin1String(c.to), QStringLiteral("État de compte d'août"), {QStringLiteral("Ligne 1"), QStringLiteral("Ligne 2")}});
    EXPECT_EQ(r.Outcome, TDocumentMailOutcome::Sent) << r.Reason.toStdString();
    EXPECT_EQ(r.FileName, dir_.filePath(QLatin1String(c.name) + QStringLiteral(".doc")));
    EXPECT_FALSE(notice_.isVisible());
  }
  EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();
  const auto received = server.Messages();
  ASSERT_EQ(received.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const QByteArray& data = received[static_cast<size_t>(i)].Data;
    EXPECT_EQ(received[static_cast<size_t>(i)].Recipients, QStringList{QStringLiteral("c%1@client.example").arg(i + 1)});
    EXPECT_EQ(data.count("filename="), 1);
    // The stale file was removed before the export: the document sent is the report's.
    EXPECT_TRUE(MailPart(data, QStringLiteral("filename=\"stmtC%1.doc\"").arg(i + 1).toLatin1()).startsWith("{\\rtf1"));
    EXPECT_EQ(QString::fromUtf8(MailPart(data, "text/plain")), QStringLiteral("Ligne 1\r\nLigne 2"));
    EXPECT_EQ(MailSubject(data), QStringLiteral("État de compte d'août"));
  }
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('|')).toStdString();
}

// What was not sent: said (the mail form's dialogs), its document kept when
// one was written, a stale file never sent, and nothing received.
TEST_F(DocumentMailTest, WhatIsNotSentIsSaidAndKept) {
  TTestSmtpServer server({.Refused = {QStringLiteral("gone@client.example")}});
  struct TCase {
    const char* what;
    const char* to;
    bool listening;
    bool failingReport;
    TDocumentMailOutcome outcome;
    bool kept;         // the document stays
    QString said;      // what the first message says
  };
  const TCase cases[] = {
      {"refused recipient", "gone@client.example", true, false, TDocumentMailOutcome::NotSent, true,
       QStringLiteral("gone@client.example")},
      // Refused before any connection is opened.
      {"address with a line break", "a@client.example\nBcc: b@evil.example", true, false, TDocumentMailOutcome::NotSent,
       true, QStringLiteral("Header Incomplete.")},
      {"two addresses", "a@client.example, b@client.example", true, false, TDocumentMailOutcome::NotSent, true,
       QStringLiteral("Header Incomplete.")},
      // The connection is made once the document is written: it is kept.
      {"no listener", "a@client.example", false, false, TDocumentMailOutcome::NotSent, true,
       QStringLiteral("Connection Failed")},
      {"export fails", "a@client.example", true, true, TDocumentMailOutcome::NotExported, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    shown_.clear();
    form_.Disconnect();
    Fill(c.listening ? server.Port() : TTestSmtpServer::ClosedPort());
    TSampleList list(3);
    if (c.failingReport)
      list.detail->OnBeforePrint = [](TReportBand&, bool&) { throw Exception(QStringLiteral("the rows are gone")); };
    const QString stale = Stale(QStringLiteral("stmtX"));
    const int connections = server.Connections();
    TDocumentMailer mailer(form_, notice_);
    const TDocumentMailResult r =
        mailer.Mail(list.report, dir_.filePath(QStringLiteral("stmtX")), {QLatin1String(c.to), QStringLiteral("S"), {}});
    EXPECT_EQ(r.Outcome, c.outcome);
    EXPECT_FALSE(r.Reason.isEmpty());
    EXPECT_FALSE(notice_.isVisible());
    if (c.outcome == TDocumentMailOutcome::NotSent && c.listening) {
      ASSERT_FALSE(shown_.isEmpty());
      EXPECT_TRUE(shown_.first().contains(c.said)) << shown_.first().toStdString();
    }
    if (!c.listening) {
      EXPECT_EQ(shown_, QStringList{c.said});
    }
    if (c.said == QStringLiteral("Header Incomplete.")) {
      EXPECT_EQ(server.Connections(), connections);
    }
    // A document kept is the report's; otherwise the stale file is gone
    // (removed before the export).
    if (c.kept) {
      EXPECT_EQ(r.FileName, stale);
      EXPECT_TRUE(ReadAll(stale).startsWith("{\\rtf1"));
    } else {
      EXPECT_FALSE(QFile::exists(stale));
      EXPECT_TRUE(r.Reason.contains(QStringLiteral("the rows are gone"))) << r.Reason.toStdString();
    }
    QFile::remove(stale);
  }
  EXPECT_TRUE(server.Messages().empty());
}

// The other way of writing the document: the export dialog, for the name
// given; Cancel writes and sends nothing and has no reason.
TEST_F(DocumentMailTest, TheExportDialogChoice) {
  TTestSmtpServer server;
  Fill(server.Port());
  TSampleList list(3);
  TDocumentMailer mailer(form_, notice_, TDocumentExportChoice{true, nullptr});
  for (const bool press : {false, true}) {
    SCOPED_TRACE(press ? "Export" : "Cancel");
    QString target;
    // Answers the dialog once it shows (the connection runs the event loop before).
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &form_, [&] {
      auto* dialog = qobject_cast<TExportDialog1*>(QApplication::activeModalWidget());
      if (!dialog) return;
      answer.stop();
      target = dialog->DocumentFileName();
      (press ? dialog->ExportButton() : dialog->CancelButton())->click();
    });
    answer.start(5);
    const TDocumentMailResult r =
        mailer.Mail(list.report, dir_.filePath(QStringLiteral("cf1042")), {QStringLiteral("achats@fournisseur.example"), QStringLiteral("PO"), {}});
    EXPECT_EQ(target, dir_.filePath(QStringLiteral("cf1042.doc")));
    EXPECT_EQ(r.Outcome, press ? TDocumentMailOutcome::Sent : TDocumentMailOutcome::NotExported);
    EXPECT_TRUE(r.Reason.isEmpty()) << r.Reason.toStdString();
    EXPECT_EQ(server.Messages().size(), press ? 1u : 0u);
  }
  EXPECT_TRUE(Files().isEmpty());
}

}  // namespace
