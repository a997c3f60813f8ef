#pragma once
// The desktop's module menus as data: every option of the suite by module
// menu and rights sub-menu, the user's rights bitmap, the enabled state it
// gives each item, the option lists derived from the menus, and the
// North-American captions. The menu bar is built from this model.

#include <QByteArray>
#include <QString>
#include <functional>
#include <QStringList>
#include <QVariant>
#include <vector>

struct TMenuOption {
  QString Name;     // the option name, also the item's component name
  QString Caption;  // from the language table
  bool Enabled = true;
  bool Visible = true;
};

struct TRightsSubMenu {
  QString Name;  // Edit, Transactions, Reports, Procedures
  std::vector<TMenuOption> Items;
};

struct TModuleMenu {
  QString Name;                          // the top item's component name
  int Group = 0;                         // its Tag: the rights group
  std::vector<TMenuOption> Favourites;   // direct items: option name + "f"
  std::vector<TRightsSubMenu> Rights;    // numbered from 0
};

// The module menus of the main menu, in menu order, as the suite ships them.
std::vector<TModuleMenu> StandardModuleMenus();

// The module menu with that component name, or nullptr.
TModuleMenu* FindModuleMenu(std::vector<TModuleMenu>& menus, const QString& name);

// The rights of one user: a bitmap of 200 bytes, 50 little-endian 32-bit
// words; a set bit allows.
class TUserRights {
 public:
  static constexpr int kBytes = 200;

  TUserRights();
  // The bitmap from the user record's field; anything but an array of at
  // least 200 bytes refuses every right.
  void LoadRights(const QVariant& field);
  QByteArray StoreRights() const { return bits_; }

  // Bit b = (group & 127) * 105 + (number & 127) * 15 + (item & 255), as the
  // word b / 32 and the mask of bit b % 32 in it.
  static void BitLocation(int group, int number, int item, int& word, quint32& mask);
  bool IsAllowed(int group, int number, int item) const;
  void SetAllowed(int group, int number, int item, bool allowed);

 private:
  QByteArray bits_;
};

// Enables every rights item by the user's rights, then gives each favourite
// the state of the item it names (favourite name = option name + "f").
void ApplyMenuSecurity(std::vector<TModuleMenu>& menus, const TUserRights& rights);

struct TOptionLists {
  QStringList OptionNames;  // caption without its accelerator + family suffix
  QStringList DllList;      // option name, or "" for a disabled one when only enabled ones count
};

// Which optional modules are in use (the desktop's settings).
struct TModuleFlags {
  QString PayrollFlag;
  QString TrackerFlag;
  QString JobCostFlag;
};

// The option lists of the shortcut dialog (enabledOnly, the sign-on form:
// optional modules unless their flag is "N") or of the tools maintenance
// (optional modules only when their flag is "Y"). `familySuffixes` are the
// shell's message lines, indexed by line number; group g takes line g + 3.
TOptionLists BuildOptionLists(const std::vector<TModuleMenu>& menus, const TModuleFlags& flags,
                              const QStringList& familySuffixes, bool enabledOnly, bool forToolsMaintenance);

// A menu caption as plain text: its accelerator mark "&" dropped, "&&" kept
// as one "&" ("&Purchases" gives "Purchases").
QString CaptionWithoutAccelerator(const QString& caption);

// North-American captions when the international flag is "y" or "Y".
void Internationalize(std::vector<TModuleMenu>& menus, const QString& intlFlag, int language);

// Shows or hides what the feature switches govern: the job-cost report
// `holdbacklist` of the receivables menu is visible only when JobCostFlag
// is "Y" (in either case).
void ApplyModuleFlags(std::vector<TModuleMenu>& menus, const TModuleFlags& flags);

// The payroll menus: with payroll ("Y", either case) but not the
// construction-sector payroll, its options (wagecontrols, wagepaytypes,
// wageunions, wagetrades, wageccqreport) are hidden. Returns whether the
// payroll menu itself shows (payroll is "Y").
bool ApplyPayrollMenus(std::vector<TModuleMenu>& menus, const QString& payrollFlag, const QString& payrollCcqFlag);

// One option that a user may run, with its caption and family suffix.
struct TRunnableOption {
  QString Name;
  QString Caption;
};

// The options the user may run, in the order of the desktop's option lists:
// the standard menus with the feature switches and the user's rights
// applied, the enabled items of the sign-on option lists. `caption` gives an
// option's caption (from the language table); without one, or when it gives
// nothing, the option's name stands.
std::vector<TRunnableOption> RunnableOptions(const TUserRights& rights, const TModuleFlags& flags,
                                             const QStringList& familySuffixes = {},
                                             const std::function<QString(const QString&)>& caption = {});
