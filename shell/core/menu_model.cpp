/*
 * Builds the shell's fixed module menus, each with favourites and four rights submenus (Edit,
 * Transactions, Reports, Procedures), and derives what a user may run. TUserRights packs one
 * permission bit per group, submenu and item into a little-endian byte array loaded from a stored
 * field. RunnableOptions shows the order of calls: fresh menus, optional caption overrides,
 * ApplyModuleFlags for visibility, ApplyMenuSecurity for Enabled, then BuildOptionLists. That last
 * step walks the modules in a fixed order and pairs each visible item's plain caption with its
 * option name. Internationalize and ApplyPayrollMenus change captions and visibility of particular
 * items by name.
 */
#include "shell/core/menu_model.h"

#include <QtEndian>

namespace {

// The option name doubles as caption until a caller replaces it.
TMenuOption Item(const char* name) { return {QString::fromLatin1(name), QString::fromLatin1(name)}; }

std::vector<TMenuOption> Items(std::initializer_list<const char*> names) {
  std::vector<TMenuOption> items;
  for (const char* n : names) items.push_back(Item(n));
  return items;
}

TModuleMenu Menu(const char* name, int group, std::initializer_list<const char*> favourites,
                 std::initializer_list<const char*> edit, std::initializer_list<const char*> transactions,
                 std::initializer_list<const char*> reports, std::initializer_list<const char*> procedures) {
  TModuleMenu m;
  m.Name = QString::fromLatin1(name);
  m.Group = group;
  m.Favourites = Items(favourites);
  // A submenu's position becomes the `number` passed to IsAllowed, so reordering these four
  // changes which rights bits each submenu reads.
  m.Rights = {{QStringLiteral("Edit"), Items(edit)},
              {QStringLiteral("Transactions"), Items(transactions)},
              {QStringLiteral("Reports"), Items(reports)},
              {QStringLiteral("Procedures"), Items(procedures)}};
  return m;
}

bool FlagOn(const QString& flag, bool onlyWhenYes) {
  // With onlyWhenYes only "Y" or "y" is on; otherwise everything but "N" or "n" is on, so an empty
  // flag is off for tools maintenance and on for sign-on.
  return onlyWhenYes ? flag.toUpper() == QLatin1String("Y") : flag.toUpper() != QLatin1String("N");
}

}  // namespace

std::vector<TModuleMenu> StandardModuleMenus() {
  // Group feeds the rights bits and the family suffix index, and is not the list order (Payroll is
  // 7, Inventory 5). An item's position in its submenu selects its rights bit, so inserting an
  // item shifts every later item's bit.
  return {
      Menu("Generalledger1", 0, {"journalentryf", "trialbalancef", "acctinquiryf"},
           {"acctmaint", "budgetmaint", "statementdesign", "repdesign"},
           {"journalentry", "subledgerentry", "bankrecon", "cashtrans"},
           {"acctinquiry", "subjournal", "journalreport", "trialbalance", "ledgerreport", "finstatements",
            "budgetreport", "salestaxreport", "acctchart", "reportrun"},
           {"journalpost", "subledgerpost", "ledgermonthend", "ledgeryearend"}),
      Menu("Accountsreceivable1", 1, {"saleentryf", "rcptentryf", "custinquiryf"},
           {"custmaint", "salesrepmaint", "custrepdesign"}, {"saleentry", "rcptentry"},
           {"custinquiry", "custaging", "custstmt", "custlabels", "custrepprint", "custlist", "depolist",
            "holdbacklist"},
           {"credithold", "monthclose", "custyearend", "custhistpurge"}),
      Menu("Accountspayable1", 2, {"buyentryf", "disbentryf", "vendinquiryf"}, {"vendmaint", "vendrepdesign"},
           {"buyentry", "disbentry", "chqedit", "chqrecur"},
           {"vendinquiry", "vendaging", "chqduelist", "chqrecurlist", "vendlabels", "vendrepprint", "vendlist"},
           {"chqprint", "vendmonthend", "vendyearend", "vendhistpurge"}),
      Menu("Invoicing1", 3,
           {"billentryf", "contractbillingf", "billregisterf", "billinquiryf", "contractlistf", "tanklistf"},
           {"specialprices", "salestatdesign"}, {"billentry", "servicebill", "contractbilling"},
           {"billinquiry", "salestatinquiry", "billregister", "billroster", "salestatprint", "shiplabels",
            "commissionreport", "corelist", "specialpricelist", "contractlist", "tanklist"},
           {"orderpurge", "billmonthend", "billyearend", "billhistpurge", "batchupdate"}),
      Menu("Systemmanager1", 4, {},
           {"settingsmaint", "usermaint", "firmkeep", "stmtformat", "chqformat", "billformat", "poformat",
            "printermaint"},
           {}, {"firmlist", "userlist"}, {}),
      Menu("Payroll1", 7, {"wageentryf", "wageentrylistf", "wageregisterf", "wagechequesf", "wagepostf"},
           {"wageemployees", "wagerepdesign", "wagetaxrates", "wagerlamounts", "waget4amounts", "wagerlformat",
            "waget4format", "wagechequeformat", "wageworkcodes", "wagedepartments", "wageroeformat",
            "wagecontrols", "wagepaytypes", "wageunions", "wagetrades"},
           {"wageentry", "wageresults"},
           {"wageinquiry", "wageentrylist", "wageregister", "wagerepprint", "wageremittances", "wagehistory",
            "wageccqreport"},
           {"wagecheques", "wagepost", "wageyearend", "wagerlprint", "waget4print", "wagefilecreate",
            "wageroeprint"}),
      Menu("Inventory1", 5, {"stockmaintf", "stockadjustf", "stockinquiryf"},
           {"stockmaint", "storemaint", "stockrepdesign", "productrecode", "corebank"},
           {"stockadjust", "countentry"},
           {"stockinquiry", "stocktranslist", "stocklabels", "stockrepprint", "kitlist", "countsheets",
            "countanalysis", "storelist", "unitserials"},
           {"countpost", "stockmonthend", "stockyearend", "unitserialpurge"}),
      Menu("Purchaseorders1", 6, {"poentryf", "rcventryf", "poinquiryf"}, {"buystatdesign"},
           {"poentry", "rcventry", "autobuy"},
           {"poinquiry", "buystats", "rcvdlist", "openpolist", "rcvlabels", "buystatprint"}, {"poyearend", "popurge"}),
      Menu("Tracker1", 8, {}, {"casemaint", "caserepdesign", "caseformat"}, {"caseentry"},
           {"caseinquiry", "caserepprint", "casetranslist", "caseaging", "casestatements", "caselabels"},
           {"casemonthend", "caseyearend"}),
      Menu("Jobcost1", 9, {"projentryf"},
           {"projcontrols", "projmaint", "projbudgets", "projphases", "projelements", "projsectors", "projunits",
            "projrepdesign", "projstatdesign"},
           {"projentry"},
           {"projinquiry", "projtranslist", "projrepprint", "projstatreports", "projcostsheet", "projprebilling",
            "projporecon", "projlist", "projphaselist", "projelementlist"},
           {"projpost", "projmonthend", "projyearend", "projfilecreate"}),
  };
}

// Returns the first match; the pointer lives only as long as the vector is not resized.
TModuleMenu* FindModuleMenu(std::vector<TModuleMenu>& menus, const QString& name) {
  for (TModuleMenu& m : menus)
    if (m.Name == name) return &m;
  return nullptr;
}

TUserRights::TUserRights() : bits_(kBytes, '\0') {}

void TUserRights::LoadRights(const QVariant& field) {
  // Reset first, so a field that is not a byte array or is shorter than kBytes leaves every right
  // denied; longer fields are cut to kBytes.
  bits_ = QByteArray(kBytes, '\0');
  if (field.typeId() != QMetaType::QByteArray) return;
  const QByteArray value = field.toByteArray();
  if (value.size() < kBytes) return;
  bits_ = value.left(kBytes);
}

void TUserRights::BitLocation(int group, int number, int item, int& word, quint32& mask) {
  // The bit is group×105 + submenu×15 + item, each term masked first; group 1, submenu 3, item 2
  // gives bit 152, word 4, mask bit 24.
  const int bit = (group & 127) * 105 + (number & 127) * 15 + (item & 255);
  word = bit / 32;
  mask = quint32(1) << (bit % 32);
}

bool TUserRights::IsAllowed(int group, int number, int item) const {
  int word = 0;
  quint32 mask = 0;
  BitLocation(group, number, item, word, mask);
  // A word past the array's end reads as denied here and is ignored by SetAllowed.
  if ((word + 1) * 4 > bits_.size()) return false;
  // Each word is read as four little-endian bytes at offset word×4, whatever the host's byte
  // order.
  return qFromLittleEndian<quint32>(bits_.constData() + word * 4) & mask;
}

void TUserRights::SetAllowed(int group, int number, int item, bool allowed) {
  int word = 0;
  quint32 mask = 0;
  BitLocation(group, number, item, word, mask);
  if ((word + 1) * 4 > bits_.size()) return;
  quint32 value = qFromLittleEndian<quint32>(bits_.constData() + word * 4);
  value = allowed ? (value | mask) : (value & ~mask);
  // Only the masked bit changes; the rest of the word is written back unchanged.
  qToLittleEndian(value, bits_.data() + word * 4);
}

void ApplyMenuSecurity(std::vector<TModuleMenu>& menus, const TUserRights& rights) {
  for (TModuleMenu& m : menus) {
    // n is the submenu position and i the item position, matching how the rights bits are laid
    // out.
    for (size_t n = 0; n < m.Rights.size(); ++n)
      for (size_t i = 0; i < m.Rights[n].Items.size(); ++i)
        m.Rights[n].Items[i].Enabled = rights.IsAllowed(m.Group, static_cast<int>(n), static_cast<int>(i));
    // A favourite follows the item whose name plus "f" equals its own, so "acctinquiryf" follows
    // "acctinquiry"; a favourite with no such item keeps its Enabled.
    for (TMenuOption& fav : m.Favourites) {
      for (const TRightsSubMenu& sub : m.Rights)
        for (const TMenuOption& item : sub.Items)
          if (item.Name + QLatin1Char('f') == fav.Name) fav.Enabled = item.Enabled;
    }
  }
}

TOptionLists BuildOptionLists(const std::vector<TModuleMenu>& menus, const TModuleFlags& flags,
                              const QStringList& familySuffixes, bool enabledOnly, bool forToolsMaintenance) {
  // The order the lists are filled in, and when the optional modules count.
  static const char* const kSignOnOrder[] = {"Generalledger1", "Accountsreceivable1", "Accountspayable1",
                                             "Invoicing1",     "Systemmanager1",      "Inventory1",
                                             "Purchaseorders1"};
  static const char* const kToolsOrder[] = {"Generalledger1", "Accountsreceivable1", "Accountspayable1",
                                            "Systemmanager1", "Invoicing1",          "Purchaseorders1",
                                            "Inventory1"};
  // Sign-on order puts Invoicing1 before Systemmanager1 and Inventory1 before Purchaseorders1,
  // tools order the reverse; optional modules follow as Payroll1, Tracker1, Jobcost1, with FlagOn
  // strict only for tools maintenance.
  QStringList order;
  for (const char* n : forToolsMaintenance ? kToolsOrder : kSignOnOrder) order << QString::fromLatin1(n);
  if (FlagOn(flags.PayrollFlag, forToolsMaintenance)) order << QStringLiteral("Payroll1");
  if (FlagOn(flags.TrackerFlag, forToolsMaintenance)) order << QStringLiteral("Tracker1");
  if (FlagOn(flags.JobCostFlag, forToolsMaintenance)) order << QStringLiteral("Jobcost1");

  TOptionLists lists;
  for (const QString& name : order) {
    const TModuleMenu* menu = nullptr;
    // The last menu with that name wins; names absent from `menus` are skipped.
    for (const TModuleMenu& m : menus)
      if (m.Name == name) menu = &m;
    if (!menu) continue;
    // Indexed by Group + 3, so Payroll's group 7 reads entry 10; value() gives an empty suffix
    // when the list is shorter.
    const QString suffix = familySuffixes.value(menu->Group + 3);
    for (const TRightsSubMenu& sub : menu->Rights)
      for (const TMenuOption& item : sub.Items) {
        // Hidden items leave both lists, keeping them index-aligned; disabled items stay, with an
        // empty option name when enabledOnly is set.
        if (!item.Visible) continue;
        lists.OptionNames << CaptionWithoutAccelerator(item.Caption) + suffix;
        lists.DllList << (enabledOnly && !item.Enabled ? QString() : item.Name);
      }
  }
  return lists;
}

QString CaptionWithoutAccelerator(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // A single '&' is dropped and "&&" becomes one '&': "Sa&les && tax" gives "Sales & tax", and a
    // trailing lone '&' disappears.
    if (caption[i] == QLatin1Char('&')) {
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) out += caption[++i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

void Internationalize(std::vector<TModuleMenu>& menus, const QString& intlFlag, int language) {
  // Only "Y" in either case applies the changes below.
  if (intlFlag.toUpper() != QLatin1String("Y")) return;
  static const struct {
    const char* option;
    const char* english;
  } kChecks[] = {
      {"salestaxreport", "Tax 1 and Tax 2 report"},   {"chqedit", "Edit check entries"},
      {"chqrecur", "Recurring check entries"},        {"chqduelist", "List of checks to be issued"},
      {"chqrecurlist", "List of recurring checks"},   {"chqprint", "Print and update checks"},
      {"chqformat", "Maintenance of check format"},
  };
  for (TModuleMenu& m : menus)
    for (TRightsSubMenu& sub : m.Rights)
      for (TMenuOption& item : sub.Items)
        for (const auto& c : kChecks) {
          // Under any language but 2 all seven options get the English captions; under 2 only
          // salestaxreport gets the French one and the rest keep theirs.
          if (item.Name != QLatin1String(c.option)) continue;
          if (language != 2)
            item.Caption = QString::fromLatin1(c.english);
          else if (item.Name == QLatin1String("salestaxreport"))
            item.Caption = QStringLiteral("Rapport Tax 1 et Tax 2");
        }
}

void ApplyModuleFlags(std::vector<TModuleMenu>& menus, const TModuleFlags& flags) {
  // holdbacklist is visible only when the job cost flag is "Y" or "y".
  const bool jobCost = FlagOn(flags.JobCostFlag, true);
  for (TModuleMenu& m : menus)
    for (TRightsSubMenu& sub : m.Rights)
      for (TMenuOption& item : sub.Items)
        if (item.Name == QLatin1String("holdbacklist")) item.Visible = jobCost;
}

bool ApplyPayrollMenus(std::vector<TModuleMenu>& menus, const QString& payrollFlag, const QString& payrollCcqFlag) {
  const bool payroll = payrollFlag.toUpper() == QLatin1String("Y");
  const bool ccq = payrollCcqFlag.toUpper() == QLatin1String("Y");
  static const QStringList ccqOptions{QStringLiteral("wagecontrols"), QStringLiteral("wagepaytypes"),
                                      QStringLiteral("wageunions"), QStringLiteral("wagetrades"),
                                      QStringLiteral("wageccqreport")};
  // The CCQ options are hidden only when payroll is on and CCQ off; with payroll off nothing
  // changes here, and the return value reports the payroll flag alone.
  if (payroll && !ccq)
    for (TModuleMenu& m : menus)
      for (TRightsSubMenu& sub : m.Rights)
        for (TMenuOption& item : sub.Items)
          if (ccqOptions.contains(item.Name)) item.Visible = false;
  return payroll;
}

std::vector<TRunnableOption> RunnableOptions(const TUserRights& rights, const TModuleFlags& flags,
                                             const QStringList& familySuffixes,
                                             const std::function<QString(const QString&)>& caption) {
  // A fresh copy on each call, so no state carries over from earlier calls.
  std::vector<TModuleMenu> menus = StandardModuleMenus();
  // A callback returning empty text leaves the default caption, the option name.
  if (caption)
    for (TModuleMenu& m : menus)
      for (TRightsSubMenu& s : m.Rights)
        for (TMenuOption& o : s.Items)
          if (const QString c = caption(o.Name); !c.isEmpty()) o.Caption = c;
  ApplyModuleFlags(menus, flags);
  ApplyMenuSecurity(menus, rights);
  // Sign-on order with enabledOnly, so disabled items arrive with empty names and are dropped
  // below while OptionNames stays aligned by index.
  const TOptionLists lists = BuildOptionLists(menus, flags, familySuffixes, true, false);
  std::vector<TRunnableOption> options;
  for (qsizetype i = 0; i < lists.DllList.size(); ++i)
    if (!lists.DllList[i].isEmpty()) options.push_back({lists.DllList[i], lists.OptionNames.value(i)});
  return options;
}
