#pragma once
// Helpers shared by the test programs.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "runtime/link/linku.h"

// The folder that holds the programs and libraries of the build.
QString ProgramDir();

// A session record as the desktop fills it at sign-on.
TLinkSection SampleLinkSection();

// The standard output of a program run to its end, or "<program failed: ...>"
// when it could not run or failed.
QString RunTool(const QString& program, const QStringList& args);
