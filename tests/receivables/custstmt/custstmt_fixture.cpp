/*
 * Fills a test company's `cli` and `car` tables from brace lists and writes statement layouts as
 * rows. Each helper opens its table, then appends or edits one row per entry and posts it, so rows
 * are written in the order given. Clients get the name "Name of " plus their code, which the tests
 * later search for in exported statements. Mail settings find each client by key first and throw
 * when it is missing. Layout items become layout rows with a 10-point font that carries the item's
 * width.
 */
#include "tests/receivables/custstmt/custstmt_fixture.h"

#include "runtime/db/table.h"

void AddStmtClients(Database& db, std::initializer_list<TStmtClient> clients) {
  Table cli(db, QStringLiteral("cli"));
  cli.Open();
  for (const TStmtClient& c : clients) {
    cli.Append();
    cli.FieldByName(QStringLiteral("Cli_code")).SetAsString(QString::fromLatin1(c.code));
    cli.FieldByName(QStringLiteral("Cli_name")).SetAsString(QStringLiteral("Name of ") + QString::fromLatin1(c.code));
    cli.FieldByName(QStringLiteral("Cli_currency")).SetAsInteger(c.currency);
    cli.FieldByName(QStringLiteral("Cli_terr")).SetAsString(QString::fromLatin1(c.territory));
    // The balance comes in as text and is parsed with Currency::Parse, so "-50" gives a credit
    // balance.
    cli.FieldByName(QStringLiteral("Cli_current_bal")).SetAsCurrency(Currency::Parse(QString::fromLatin1(c.balance)));
    cli.Post();
  }
}

void AddStmtRows(Database& db, std::initializer_list<TStmtRow> rows) {
  Table car(db, QStringLiteral("car"));
  car.Open();
  for (const TStmtRow& r : rows) {
    car.Append();
    car.FieldByName(QStringLiteral("Car_client")).SetAsString(QString::fromLatin1(r.client));
    car.FieldByName(QStringLiteral("Car_invoice")).SetAsString(QString::fromLatin1(r.invoice));
    car.FieldByName(QStringLiteral("Car_ref")).SetAsString(QString::fromLatin1(r.ref));
    car.FieldByName(QStringLiteral("Car_type")).SetAsString(QString::fromLatin1(r.type));
    car.FieldByName(QStringLiteral("Car_date")).SetAsDate(r.date);
    // A default-constructed QDate (`{}` in a row) is invalid, so Car_du_date is left unset rather
    // than written.
    if (r.due.isValid()) car.FieldByName(QStringLiteral("Car_du_date")).SetAsDate(r.due);
    car.FieldByName(QStringLiteral("Car_amount")).SetAsCurrency(Currency::Parse(QString::fromLatin1(r.amount)));
    car.Post();
  }
}

void SetStmtMail(Database& db, std::initializer_list<TStmtMail> clients) {
  Table cli(db, QStringLiteral("cli"));
  cli.Open();
  for (const TStmtMail& c : clients) {
    // The throw happens before Edit, so an unknown code changes nothing for itself; clients
    // earlier in the list stay posted.
    if (!cli.FindKey({QString::fromLatin1(c.code)})) throw Exception(QStringLiteral("no client ") + QLatin1String(c.code));
    cli.Edit();
    cli.FieldByName(QStringLiteral("Cli_email")).SetAsString(QString::fromLatin1(c.email));
    cli.FieldByName(QStringLiteral("Cli_email_statement")).SetAsBoolean(c.statements);
    cli.FieldByName(QStringLiteral("Cli_contact")).SetAsString(QStringLiteral("Contact of ") + QLatin1String(c.code));
    cli.Post();
  }
}

void WriteStatementLayout(Database& db, const TLayoutTables& tables, const TLayoutPage& page,
                          std::initializer_list<TStmtItem> items) {
  std::vector<TLayoutRow> rows;
  // Each item keeps its band, top and left in inches; an item that omits `width` gets 0, the
  // automatic width.
  for (const TStmtItem& item : items)
    rows.push_back({0, QString::fromLatin1(item.field), QString::fromLatin1(item.band), item.line, item.pos,
                    TLayoutFont{10, 0, item.width}});
  WriteLayout(db, tables, page, rows);
}

void WriteSmallStatementLayout(Database& db, const TLayoutTables& tables, double width) {
  // The page is 11 in high and `width` wide, with bands of 1.5, 7 and 1.5 in. For example,
  // "STATEMENT" sits in the header 0.2 in down and 3 in across.
  WriteStatementLayout(db, tables, TLayoutPage{11, width, 1.5, 7, 1.5},
                       {{"STATEMENT", "H", 0.2, 3},
                        {"08", "H", 0.5, 0.5},
                        {"09", "H", 0.7, 0.5},
                        {"34", "H", 0.5, 6, 48},
                        {"18", "D", 0, 0.5},
                        {"19", "D", 0, 1.6},
                        {"22", "D", 0, 3, 96},
                        {"23", "D", 0, 5, 96},
                        {"~", "H", 0.1, 7},
                        {"TOTAL DUE", "F", 0.2, 3},
                        {"31", "F", 0.2, 5, 96},
                        {"26", "F", 0.5, 0.5, 96},
                        {"27", "F", 0.5, 1.6, 96},
                        {"30", "F", 0.5, 5, 96},
                        {"15", "H", 1.2, 0.5},
                        {"24", "D", 0, 7}});
}
