// The mail form driven in code as the modules drive it.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "runtime/forms/dialogs.h"
#include "runtime/forms/sendmail_frm.h"
#include "runtime/link/linku.h"
#include "runtime/settings/settings_store.h"
#include "tests/runtime/mail/smtp_test_server.h"
#include "tests/support/test_support.h"
#include "ui_sendmail_frm.h"

namespace {

// Every dialog the form would show goes through the hook into shown_, answered with answer_, so
// tests can read the texts and choose buttons without a window.
class MailFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this, so the hook must be removed in TearDown before the fixture is
    // destroyed.
    SetDialogHook([this](const TDialogRequest& r) {
      shown_ << r.Text;
      return TDialogAnswer{answer_, {}};
    });
  }
  void TearDown() override { SetDialogHook({}); }

  // Fills the fields as a module would. The sign-in name is "marie", which the password test
  // expects. The loopback host together with server.Port() reaches the local test server.
  void Fill(Tsendmail_frm& f, int port) {
    f.ui->Edit4->setText(QStringLiteral("marie"));
    f.ui->Edit1->setText(QStringLiteral("127.0.0.1"));
    f.ui->Edit2->setText(QString::number(port));
    f.ui->Edit5->setText(QStringLiteral("Marie Éthier"));
    f.ui->Edit6->setText(QStringLiteral("marie@nord.example"));
  }

  QStringList shown_;
  // The default is OK; a test sets mbNo to refuse a question such as the offer to connect.
  int answer_ = mbOK;
};

// One full round of connect, send with one attachment, and disconnect, checking the status text
// after each step. The server must receive exactly one message whose data names the attached file,
// and no dialog may appear.
TEST_F(MailFormTest, ConnectSendAndStatusTexts) {
  TTestSmtpServer server;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("cf1042.doc"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("order 1042");
  f.close();

  Tsendmail_frm form;
  Fill(form, server.Port());
  form.Connect();
  EXPECT_EQ(form.StatusText(), QStringLiteral("Connected"));
  form.ui->Edit7->setText(QStringLiteral("achats@fournisseur.example"));
  form.ui->Edit10->setText(QStringLiteral("Bon de commande 1042"));
  form.ui->Memo1->setPlainText(QStringLiteral("Veuillez trouver ci-joint notre commande."));
  form.AddAttachment(file);
  form.Send();
  EXPECT_EQ(form.StatusText(), QStringLiteral("Success"));
  form.Disconnect();
  EXPECT_EQ(form.StatusText(), QStringLiteral("Disconnected"));

  const auto received = server.Messages();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].Recipients, QStringList{QStringLiteral("achats@fournisseur.example")});
  EXPECT_TRUE(received[0].Data.contains("filename=\"cf1042.doc\""));
  EXPECT_TRUE(shown_.isEmpty());
}

// Each block builds a fresh form, and shown_ is cleared between blocks, so each expectation sees
// only the dialog of its own case.
TEST_F(MailFormTest, FailuresAreShownAndRaised) {
  TTestSmtpServer server;
  {
    Tsendmail_frm form;
    Fill(form, TTestSmtpServer::ClosedPort());
    // Nothing accepts on ClosedPort, so Connect shows the failure, throws ESmtpError and leaves
    // the status at Failure.
    EXPECT_THROW(form.Connect(), ESmtpError);
    EXPECT_EQ(shown_, QStringList{QStringLiteral("Connection Failed")});
    EXPECT_EQ(form.StatusText(), QStringLiteral("Failure"));
  }
  shown_.clear();
  {
    // Sending unconnected asks to connect; No abandons the message.
    Tsendmail_frm form;
    Fill(form, server.Port());
    form.ui->Edit7->setText(QStringLiteral("a@client.example"));
    // Refusing the connect question makes Send throw ESmtpError instead of connecting.
    answer_ = mbNo;
    EXPECT_THROW(form.Send(), ESmtpError);
    EXPECT_EQ(shown_, QStringList{QStringLiteral("Connection Required. Connect?")});
  }
  shown_.clear();
  {
    // A message without a recipient is incomplete and is not sent.
    Tsendmail_frm form;
    Fill(form, server.Port());
    // The previous block left answer_ at No; it goes back to OK here.
    answer_ = mbOK;
    form.Connect();
    EXPECT_THROW(form.Send(), EMailError);
    EXPECT_EQ(shown_, QStringList{QStringLiteral("Header Incomplete.")});
  }
  // None of the three failing cases may have delivered a message.
  EXPECT_TRUE(server.Messages().empty());
}

// "Connect" signs in as the user ID with the user's own password file, and
// refuses one that other accounts can read before anything connects.
TEST_F(MailFormTest, ConnectSignsInWithTheUsersPasswordFile) {
  // This server accepts only the sign-in marie with password s3cret.
  TTestSmtpServer server({.User = "marie", .Password = "s3cret"});
  // Writes the password at MailPasswordPath and sets its mode with chmod. It returns the path so
  // the refusal text can be checked for it.
  const auto writePasswordFile = [](mode_t mode) {
    const QString path = MailPasswordPath();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("s3cret\n");
    file.close();
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
  };
  // Mode 0644 lets other accounts read the file. Connect must refuse before opening any
  // connection, so server.Connections() stays 0.
  const QString path = writePasswordFile(0644);
  {
    Tsendmail_frm form;
    Fill(form, server.Port());
    EXPECT_THROW(form.Connect(), EMailError);
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_TRUE(shown_[0].contains(path) && shown_[0].contains(QStringLiteral("chmod 600"))) << shown_[0].toStdString();
    EXPECT_FALSE(form.Client().IsConnected());
  }
  EXPECT_EQ(server.Connections(), 0);
  shown_.clear();
  {
    // In the user's language, from the runtime's language table.
    QTemporaryDir languages;
    TModuleTestSurroundings surroundings(languages.path(), QStringLiteral(HB_LANGUAGES_SOURCE));
    const QString saved = LinkSection.LangCode;
    LinkSection.LangCode = QStringLiteral("fr");
    // Mode 0640 is still readable by the group, so the file is refused again, this time with the
    // French text.
    const QString frenchPath = writePasswordFile(0640);
    Tsendmail_frm form;
    Fill(form, server.Port());
    EXPECT_THROW(form.Connect(), EMailError);
    // The language is restored before the ASSERT below, so a failed assertion cannot leave
    // LinkSection set to French for later tests.
    LinkSection.LangCode = saved;
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_TRUE(shown_[0].startsWith(QStringLiteral("Le fichier de mot de passe de courriel %1 peut être lu").arg(frenchPath)))
        << shown_[0].toStdString();
  }
  EXPECT_EQ(server.Connections(), 0);
  shown_.clear();
  // Only the owner can read the file now, so the last block connects and sends.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
  {
    Tsendmail_frm form;
    Fill(form, server.Port());
    form.Connect();
    form.ui->Edit7->setText(QStringLiteral("achats@fournisseur.example"));
    form.ui->Edit10->setText(QStringLiteral("Bon de commande 1042"));
    form.Send();
  }
  QFile::remove(path);
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('|')).toStdString();
  // Connect and the message's connection each sign in.
  EXPECT_EQ(server.SignIns(), (QStringList{QStringLiteral("marie:s3cret"), QStringLiteral("marie:s3cret")}));
  EXPECT_EQ(server.Messages().size(), 1u);
}

TEST_F(MailFormTest, ShowingTheFormClosesIt) {
  Tsendmail_frm form;
  form.show();
  EXPECT_TRUE(form.isVisible());
  // Delivering the posted events runs the close that showing the form queued.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(form.isVisible());
}

// Fill puts texts in first, so the test can see that missing settings replace them with empty
// text.
TEST_F(MailFormTest, TheConnectionFieldsComeFromTheSettings) {
  TSettingsStore& store = TSettingsStore::Machine();
  // Missing values are empty: the form's texts are replaced.
  store.DeleteKey(QStringLiteral("Settings"), QStringLiteral("Email User"));
  store.DeleteKey(QStringLiteral("Settings"), QStringLiteral("Email Host"));
  store.DeleteKey(QStringLiteral("Settings"), QStringLiteral("Email Return"));
  Tsendmail_frm form;
  Fill(form, 25);
  FillMailConnection(form, ReadMailSettings());
  for (QLineEdit* edit : {form.ui->Edit1, form.ui->Edit4, form.ui->Edit5, form.ui->Edit6}) EXPECT_EQ(edit->text(), QString());
  // Values are taken as written; the section and keys ignore case.
  store.WriteString(QStringLiteral("SETTINGS"), QStringLiteral("email user"), QStringLiteral("Hélène Côté, achats"));
  store.WriteString(QStringLiteral("Settings"), QStringLiteral("Email Host"), QStringLiteral("smtp.nord.example"));
  store.WriteString(QStringLiteral("Settings"), QStringLiteral("Email Return"), QStringLiteral("achats@nord.example"));
  FillMailConnection(form, ReadMailSettings());
  EXPECT_EQ(form.ui->Edit4->text(), QStringLiteral("Hélène Côté, achats"));
  // The one "Email User" value fills both the user field and the name field.
  EXPECT_EQ(form.ui->Edit5->text(), QStringLiteral("Hélène Côté, achats"));
  EXPECT_EQ(form.ui->Edit1->text(), QStringLiteral("smtp.nord.example"));
  EXPECT_EQ(form.ui->Edit6->text(), QStringLiteral("achats@nord.example"));
  EXPECT_EQ(form.ui->Edit2->text(), QStringLiteral("25"));  // the port is not a setting
}

// A setting of several lines: the two characters "\n" stand for a line
// break (the store refuses real ones); nothing stored is no line at all.
TEST_F(MailFormTest, ASettingOfSeveralLines) {
  TSettingsStore& store = TSettingsStore::Machine();
  const QString key = QStringLiteral("Email Stmt Message");
  struct TCase {
    const char* stored;  // nullptr: the key is missing
    QStringList lines;
  };
  // In the source, "\\n" is a backslash and an n, which the reader splits into lines. An empty or
  // missing value gives no lines. "\\n\\n" gives an empty middle line, and a backslash before any
  // other letter, as in C:\dossier, is kept.
  for (const TCase& c : {TCase{"One\\nTwo", {"One", "Two"}}, TCase{"One", {"One"}}, TCase{"", {}},
                         TCase{nullptr, {}}, TCase{"Merci,\\n\\nVoir C:\\dossier", {"Merci,", "", "Voir C:\\dossier"}}}) {
    SCOPED_TRACE(c.stored ? c.stored : "(missing)");
    if (c.stored)
      store.WriteString(QStringLiteral("Settings"), key, QString::fromUtf8(c.stored));
    else
      store.DeleteKey(QStringLiteral("Settings"), key);
    EXPECT_EQ(ReadMailSettingLines(key), c.lines);
  }
  // The key is removed so the machine store keeps nothing from this test.
  store.DeleteKey(QStringLiteral("Settings"), key);
}

}  // namespace
