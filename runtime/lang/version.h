#pragma once
// Version text of the program's files, from the version the build compiles
// into each library and program.

#include <QString>

// The first `count` numbers (count 0 or above 4 means 4) of the file's
// version, joined by "."; empty for a file without version information.
void GetFileVersion(const QString& fileName, int count, QString& text);
QString GetFileVersion(const QString& fileName, int count = 4);

// The version of the running module (CurrentModuleFile, plugin_entry.h):
// the plug-in being run, else the program.
void GetModuleVersion(QString& text);
QString GetModuleVersion();

