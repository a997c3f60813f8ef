#pragma once
// Helpers shared by the test programs.

#include <QString>
#include <QTemporaryDir>

#include "runtime/link/linku.h"

// The folder that holds the programs and libraries of the build.
QString ProgramDir();

// A session record as the desktop fills it at sign-on.
TLinkSection SampleLinkSection();
