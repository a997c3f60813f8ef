#pragma once
// The session record that the desktop passes to every plug-in and that the
// plug-ins pass on to the outside libraries, and its companion record.

#include <QString>
#include <cstdint>

// Field order and meaning are fixed; all sides are built together, so the
// strings are QStrings rather than handles of a 32-bit layout.
struct TLinkSection {
  QString UserName;         // audit stamps; empty when the user's language is 0
  QString UserDisplayName;  // status bar panel 1, report headers
  QString Reserved1;
  QString CompanyCode;      // database folder = DataDir + CompanyCode
  QString CompanyName;
  std::int32_t Language = 0;  // 1 English, 2 French
  QString LangCode;         // "en" or "fr": at most two characters
  QString PrinterIndex;     // decimal index in the system printer list
  QString Reserved2;
  QString Customer;
  QString ProgDir;          // program folder
  QString DataDir;          // data folder
  QString Reserved3;
  QString Reserved4;
  bool Reserved5 = false;
  QString Reserved6;
  std::int32_t SessionNo = 0;  // suffix of per-session work tables
  std::int32_t Reserved7 = 0;
  std::int32_t UserDetail = 0;
  QString Parameter;        // per-launch value, cleared after every launch
  QString UserCode;         // User_code of user.db: what identifies the user
                            // (display names are not unique)

  bool operator==(const TLinkSection&) const = default;
};

struct TLinkRec {
  std::int32_t LinkRecId = 0;
  QString LinkRecText;

  bool operator==(const TLinkRec&) const = default;
};

// Layout version of TLinkSection. A plug-in reports the version it was
// built with and the loader refuses one built against another layout.
// Bump the first number whenever a field is added, removed or moved.
inline constexpr std::uint32_t kLinkSectionAbi =
    (2u << 16) | static_cast<std::uint32_t>(sizeof(TLinkSection));

// The running module's copy of the session record. The plug-in entry copies
// the caller's record here and puts the previous value back when the module
// returns, so nothing of one launch is left for the next.
extern TLinkSection LinkSection;
extern TLinkRec LinkRec;

// Releases the strings of both globals.
void FinalizeLinkSection();

// The data root (DataDir) and the company folder (DataDir + CompanyCode, no
// separator between them) of a record; backslashes of a stored Windows-style
// folder become '/'.
QString DataRootFolder(const TLinkSection& link);
QString CompanyFolder(const TLinkSection& link);

// A folder of the settings or the record in the native form: backslashes
// become "/", and a leading drive letter ("e:") stands for the root, so
// "e:\Dunmarl\data" gives "/Dunmarl/data". Other text is left as it is.
QString NativeFolder(const QString& folder);

// LangCode holds at most two characters: the first two of the text.
QString ShortLangCode(const QString& code);
