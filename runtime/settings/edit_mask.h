#pragma once
// The edit mask notation of the suite, "mask;save-literals;blank":
//   0 required digit       9 optional digit      # optional digit or sign
//   L required letter      l optional letter
//   A required letter/digit  a optional letter/digit
//   C required character   c optional character
//   > upper case from here   < lower case from here   <> case as typed
//   \x the character x as a literal   _ a literal space
//   ! leading-blank handling (no equivalent in the edit: ignored)
// Any other character is a literal. The blank (third field) is the
// character shown in empty positions, a space when it is not given.

#include <QString>

// The Qt input mask equivalent to an edit mask in the suite's notation;
// an empty edit mask gives an empty input mask (no mask).
// "!99/99/9999;1; " gives "00/00/0000; ".
QString QtInputMask(const QString& editMask);

// An edit that holds an edit mask in this notation (the masked edit of the
// forms); the regional settings change the date masks through it.
class TEditMaskTarget {
 public:
  virtual ~TEditMaskTarget();
  virtual const QString& EditMask() const = 0;
  virtual void SetEditMask(const QString& editMask) = 0;
};
