// The purchase order document through the layout mechanism, on each
// backend: one order of 300 (and 3,000) lines from a layout of 40 rows,
// built and written as a PDF, against a straight QPdfWriter loop that reads
// the same lines by one query and draws the same texts at the same places
// in the same fonts (taken from one layout run, outside the timing). Prints
// the best times, their ratio and the peak memory of the mechanism's run
// (the process's peak during the run, and its growth over what the process
// held before): it must not grow with the lines.
//
// The mail case, once per backend: the 300-line order on the e-mail layout
// exported to ".doc" and sent to a listener in the process through the
// module's mail step (the mail form, the export-then-mail step, connecting
// for the message), against the same document written by
// ExportReportDocument and the same message sent by the SMTP client called
// directly. The first send, with the first connection, is reported apart,
// and so is the making of the step's windows; then the best of the repeats
// and their ratio.
//
//   podoc_bench [--backend sqlite|pg|both] [--sizes 300,3000] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "bench/posting/bench_folder.h"
#include "outside/sheetbridge1/document_export.h"
#include "purchasing/poentry/order_mail.h"
#include "purchasing/poentry/order_mailsteps.h"
#include "runtime/mail/smtp_client.h"
#include "runtime/settings/settings_store.h"
#include "tests/runtime/mail/smtp_test_server.h"
#include "bench/posting/layout_bench.h"
#include "purchasing/poentry/order_document.h"
#include "runtime/books/company_tables.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"
#include "shell/core/root_tables.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

constexpr int kProducts = 50;

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  QList<int> sizes{300, 3000};
  int repeat = 3;
  QString folder = QDir::tempPath();
};

QString S(const char* s) { return QString::fromLatin1(s); }

// 40 rows: the company, the order, the supplier and the ship-to in the
// header with column titles; eight figures per line; the total, the page
// and the layout's texts in the footer.
void WriteBenchLayout(Database& db) {
  std::vector<TLayoutRow> rows;
  auto add = [&](const char* field, const char* band, double line, double pos, int size = 9, int width = 0) {
    rows.push_back({0, S(field), S(band), line, pos, TLayoutFont{size, 0, width}});
  };
  const char* header[] = {"27", "28", "29", "30", "31", "32", "01", "02", "03", "14", "15", "16",
                          "17", "18", "19", "20", "05", "06", "07", "08", "09", "10"};
  for (int i = 0; i < 22; ++i) add(header[i], "H", 0.3 + 0.17 * (i % 11), i < 11 ? 0.5 : 4.5);
  add("PURCHASE ORDER", "H", 2.3, 3.0, 12);
  add("Product Description Quantity Price Total", "H", 2.7, 0.5);
  const std::pair<const char*, double> detail[] = {{"22", 0.3}, {"23", 0.8}, {"24", 1.8}, {"44", 4.2},
                                                   {"25", 4.6}, {"26", 5.4}, {"43", 6.3}, {"52", 7.3}};
  for (const auto& [code, pos] : detail) add(code, "D", 0, pos, 8, code[0] == '2' && code[1] == '4' ? 230 : 0);
  const char* footer[] = {"13", "45", "33", "34", "35", "36", "Thank you", "Page"};
  for (int i = 0; i < 8; ++i) add(footer[i], "F", 0.15 + 0.15 * (i % 4), i < 4 ? 6.0 : 0.5);
  WriteOrderLayout(db, OrderLayoutTables(), TLayoutPage{11, 8.5, 3, 0, 0.9},
                   {S("Net 30"), S("FOB"), S("Freight"), S("Buyer")}, rows);
}

void WriteParties(Database& db) {
  Table comp(db, S("comp")), sup(db, S("sup")), ivprod(db, S("ivprod"));
  for (Table* t : {&comp, &sup, &ivprod}) t->Open();
  comp.Append();
  comp.FieldByName(S("Comp_Code")).SetAsInteger(1);
  comp.FieldByName(S("Comp_Name")).SetAsString(S("Hollenby Bench Co"));
  comp.Post();
  sup.Append();
  sup.FieldByName(S("Sup_code")).SetAsString(S("ACME"));
  sup.FieldByName(S("Sup_name")).SetAsString(S("Acme Supplies"));
  sup.FieldByName(S("Sup_language")).SetAsString(S("2"));
  sup.Post();
  for (int p = 1; p <= kProducts; ++p) {
    ivprod.Append();
    ivprod.FieldByName(S("Ivprod_line_code")).SetAsString(S("L01"));
    ivprod.FieldByName(S("Ivprod_item_code")).SetAsString(QStringLiteral("P%1").arg(p));
    ivprod.FieldByName(S("Ivprod_desc_1")).SetAsString(QStringLiteral("Product %1").arg(p));
    ivprod.FieldByName(S("Ivprod_desc_2")).SetAsString(QStringLiteral("Produit %1").arg(p));
    ivprod.FieldByName(S("Ivprod_um")).SetAsString(S("EA"));
    ivprod.Post();
  }
}

// Order `number` of `lines` lines, every tenth a text line.
void WriteOrder(Database& db, const QString& number, int lines) {
  TAtomicWrite write(db);
  Table cfhdr(db, S("cfhdr")), cfdet(db, S("cfdet"));
  cfhdr.Open();
  cfdet.Open();
  Currency total;
  for (int l = 1; l <= lines; ++l) {
    const bool text = l % 10 == 0;
    const Currency lineTotal = text ? Currency() : Currency::FromCount(l * 10000);
    cfdet.Append();
    cfdet.FieldByName(S("Cfdet_doc")).SetAsString(S("2"));
    cfdet.FieldByName(S("Cfdet_order_number")).SetAsString(number);
    cfdet.FieldByName(S("Cfdet_line_code")).SetAsString(text ? QString() : S("L01"));
    cfdet.FieldByName(S("Cfdet_item_code")).SetAsString(text ? QString() : QStringLiteral("P%1").arg(l % kProducts + 1));
    cfdet.FieldByName(S("Cfdet_desc")).SetAsString(QStringLiteral("Line %1 of the order").arg(l));
    cfdet.FieldByName(S("Cfdet_qty_order")).SetAsFloat(text ? 0 : l);
    cfdet.FieldByName(S("Cfdet_price")).SetAsFloat(text ? 0 : 1);
    cfdet.FieldByName(S("Cfdet_total")).SetAsCurrency(lineTotal);
    cfdet.FieldByName(S("Cfdet_ant_del_date")).SetAsDate(QDate(2026, 4, 1));
    cfdet.Post();
    total += lineTotal;
  }
  cfhdr.Append();
  cfhdr.FieldByName(S("Cfhdr_doc")).SetAsString(S("2"));
  cfhdr.FieldByName(S("Cfhdr_order_number")).SetAsString(number);
  cfhdr.FieldByName(S("Cfhdr_supplier")).SetAsString(S("ACME"));
  cfhdr.FieldByName(S("Cfhdr_shp_to")).SetAsString(S("1"));
  cfhdr.FieldByName(S("Cfhdr_shp_nom")).SetAsString(S("Main warehouse"));
  cfhdr.FieldByName(S("Cfhdr_date")).SetAsDate(QDate(2026, 3, 1));
  cfhdr.FieldByName(S("Cfhdr_total")).SetAsCurrency(total);
  cfhdr.Post();
  write.Commit();
}

TOrderDocumentRun Run(const Database& db, const QString& number, bool mail = false) {
  return TOrderDocumentRun{number, mail, 1, db.Folder()};
}

// The mechanism: the document built from the layout, laid out to a PDF.
int ThroughLayout(Database& db, const QString& number, const QString& pdf) {
  TOrderDocument document(db, db, Run(db, number));
  if (!document.Build()) throw std::runtime_error("no document");
  QString error;
  TLayoutResult result;
  if (!ExportReportPdf(document.Report(), pdf, &error, &result)) throw std::runtime_error(error.toStdString());
  return result.pages;
}

std::vector<TReportPage> PagesOf(Database& db, const QString& number) {
  TOrderDocument document(db, db, Run(db, number));
  if (!document.Build()) throw std::runtime_error("no document");
  return LayoutPages(document.Report());
}

// The straight loop: the order's lines read by one query, then each text
// drawn at its place.
int StraightLoop(QSqlDatabase& raw, const QString& number, const std::vector<TReportPage>& pages,
                 const QString& pdf) {
  QSqlQuery q(raw);
  q.setForwardOnly(true);
  if (!q.prepare(S("SELECT cfdet_line_code, cfdet_item_code, cfdet_desc, cfdet_qty_order, cfdet_price, cfdet_total, "
                   "cfdet_ant_del_date FROM cfdet WHERE cfdet_doc = '2' AND cfdet_order_number = ? ORDER BY cfdet_line")))
    throw std::runtime_error(q.lastError().text().toStdString());
  q.addBindValue(number);
  if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
  int read = 0;
  while (q.next()) read += q.value(2).toString().isEmpty() ? 0 : 1;
  DrawPagesStraight(pages, pdf);
  return read;
}

// The mail case: the supplier's address, the mail settings and the e-mail
// layout (the paper one's rows).
constexpr int kMailLines = 300;

void PrepareMail(Database& db, TSettingsStore& settings) {
  const TLayout layout = ReadLayout(db, OrderLayoutTables());
  if (layout.Page) WriteLayout(db, OrderMailLayoutTables(), *layout.Page, layout.Rows);
  Table sup(db, S("sup"));
  sup.Open();
  if (!sup.FindKey({S("ACME")})) throw std::runtime_error("no supplier");
  sup.Edit();
  sup.FieldByName(S("Sup_email")).SetAsString(S("orders@acme.example"));
  sup.FieldByName(S("Sup_email_po")).SetAsBoolean(true);
  sup.FieldByName(S("Sup_contact")).SetAsString(S("Marie Dubé"));
  sup.Post();
  settings.WriteStrings(S("Settings"), {{S("Email User"), S("bench")},
                                        {S("Email Host"), S("127.0.0.1")},
                                        {S("Email Return"), S("bench@bench.example")},
                                        {S("Email PO Subject"), S("Purchase order")},
                                        {S("Email PO Message"), S("Please confirm.\\nThank you")}});
}

// Through the module's step: the document on the e-mail layout, then the
// windows' mail step (written at once: no one answers a dialog here).
bool ThroughMailStep(Database& db, TOrderMailWindows& windows, const TSettingsStore& settings, const QString& number) {
  TOrderDocument document(db, db, Run(db, number, true));
  if (!document.Build()) throw std::runtime_error("no e-mail document");
  return windows.Mail(document.Report(), OrderMail(db.Folder(), number, document.Supplier(), settings)).Outcome ==
         TOrderMailResult::Sent;
}

// The same by hand: the document written by the dialog's writer, the
// message sent by the SMTP client, the file removed.
bool Directly(Database& db, const TSettingsStore& settings, const QString& number, int port) {
  TOrderDocument document(db, db, Run(db, number, true));
  if (!document.Build()) throw std::runtime_error("no e-mail document");
  const TOrderMail mail = OrderMail(db.Folder(), number, document.Supplier(), settings);
  const QString file = mail.FileName + S(".doc");
  if (!ExportReportDocument(document.Report(), file)) return false;
  TSmtpClient smtp;
  smtp.Connect(TSmtpServer{S("127.0.0.1"), port});
  TMailMessage m;
  m.FromName = S("bench");
  m.FromAddress = S("bench@bench.example");
  m.To = {mail.To};
  m.Subject = mail.Subject;
  m.Body = mail.Body.join(QLatin1Char('\n'));
  m.Attachments = {file};
  smtp.Send(m);
  smtp.Disconnect();
  return QFile::remove(file);
}

void RunMailCase(Database& db, const TBenchFolder& dir, const char* name, int repeat) {
  TSettingsStore settings(dir.FilePath(S("mail-settings.ini")));
  PrepareMail(db, settings);
  const QString number = S("M300");
  WriteOrder(db, number, kMailLines);
  TTestSmtpServer server({.KeepData = false});
  // The windows of the step (the mail form, its notice, the status box,
  // their language tables) are made once, as the window that prints holds
  // them; their making is reported apart.
  std::unique_ptr<TOrderMailWindows> windows;
  const double made = TimeMs([&] {
    windows = std::make_unique<TOrderMailWindows>(settings, TDocumentExportChoice{false, nullptr});
    windows->Form().findChild<QLineEdit*>(S("Edit2"))->setText(QString::number(server.Port()));
  });
  bool sent = false, direct = false;
  const double first = TimeMs([&] { sent = ThroughMailStep(db, *windows, settings, number); });
  const double firstDirect = TimeMs([&] { direct = Directly(db, settings, number, server.Port()); });
  const double step = BestMs(repeat, [&] { sent = ThroughMailStep(db, *windows, settings, number) && sent; });
  const double straight = BestMs(repeat, [&] { direct = Directly(db, settings, number, server.Port()) && direct; });
  std::printf("%-6s mail of a %d-line order: module's step %.1f ms, direct %.1f ms, ratio %.2f (goal 1.5); "
              "first send %.1f ms, direct %.1f ms; the step's windows made in %.1f ms; %zu messages received, %s\n",
              name, kMailLines, step, straight, step / straight, first, firstDirect, made, server.Messages().size(),
              sent && direct ? "all sent" : "NOT ALL SENT");
  std::fflush(stdout);
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const TBenchFolder dir(config, o.folder, "podoc-bench");
  const char* name = dir.BackendName();
  Database db(config, dir.Path());
  CreateCompanyTables(db);
  db.CreateTable(CompTableDef());
  WriteParties(db);
  WriteBenchLayout(db);
  const QString rawName = QStringLiteral("podoc-raw-%1").arg(name);
  {
    QSqlDatabase raw = OpenRawConnection(config, dir.Path(), db.SchemaName(), rawName);
    const QString pdf = dir.FilePath(S("order.pdf")), straightPdf = dir.FilePath(S("straight.pdf"));
    std::printf("%-6s %6s %5s  %12s  %12s  %5s  %13s  %10s\n", "", "lines", "pages", "layout", "straight", "ratio",
                "peak in run", "growth");
    for (int size : o.sizes) {
      const QString number = QString::number(size);
      WriteOrder(db, number, size);
      int printed = 0, read = 0;
      const TBestRun run = BestOf(o.repeat, [&] { printed = ThroughLayout(db, number, pdf); });
      // The straight loop's pages are held only after the mechanism's runs.
      const std::vector<TReportPage> pages = PagesOf(db, number);
      const double bestStraight = BestMs(o.repeat, [&] { read = StraightLoop(raw, number, pages, straightPdf); });
      if (read != size || printed != static_cast<int>(pages.size()))
        std::fprintf(stderr, "%s: %d lines read %d, %d pages through the layout, %d laid out\n", name, size, read,
                     printed, static_cast<int>(pages.size()));
      std::printf("%-6s %6d %5d  %9.1f ms  %9.1f ms  %5.2f  %10ld kB  %7ld kB\n", name, size, printed, run.Ms,
                  bestStraight, run.Ms / bestStraight, run.PeakKb, run.GrowthKb);
      std::fflush(stdout);
    }
  }
  QSqlDatabase::removeDatabase(rawName);
  RunMailCase(db, dir, name, o.repeat);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) { return ReadSizesOption(k, v, o.sizes, o.repeat); },
      "usage: podoc_bench [--backend sqlite|pg|both] [--sizes 300,3000] [--repeat N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
