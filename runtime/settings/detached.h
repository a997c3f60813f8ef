#pragma once
// A string that a library hands out may point into that library's constant
// data (QStringLiteral does not copy). Whatever outlives a plug-in or outside
// library call is copied with DetachedString first, so that it stays valid
// after the library is unloaded.

#include <QString>

inline QString DetachedString(const QString& s) { return s.isNull() ? QString() : QString(s.constData(), s.size()); }
