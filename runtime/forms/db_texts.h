#pragma once
// The texts of the database error forms and the lock wait, each in one
// place (the language tables translate the forms' captions by component
// name; these are the texts chosen in code).

#include <QString>

namespace DbTexts {

// Caption of the error box of OpenTable and of the retry notice.
inline QString ErrorCaption() { return QStringLiteral("Error"); }
inline QString InformationCaption() { return QStringLiteral("Information"); }

// OpenTable's message; language 2 is French. Build B ends it with ".".
inline QString OpenTableError(const QString& tableName, int language, bool finalStop) {
  const QString text = language == 2 ? QStringLiteral("Erreur lors de l'ouverture de la table ") + tableName
                                     : QStringLiteral("Error opening table ") + tableName;
  return finalStop ? text + QLatin1Char('.') : text;
}

// CreateCarIndex's notice while the table is in use; language 1 is English.
inline QString TableInUseWait(int language) {
  return language == 1 ? QStringLiteral(
                             "The table to modify is being used by another program.  The system is waiting for it to "
                             "become available.")
                       : QStringLiteral(
                             "La table a modifier est a ce moment utiliser par un autre programme.  Veuillez patienter "
                             "pendant que le systèm attend que la table soit disponible.");
}

// Category and code shown for an exception that is not an engine error.
inline QString UnknownErrorPart() { return QStringLiteral("xxxxx"); }

inline QString NoPrinter() { return QStringLiteral("No printer is installed."); }

}  // namespace DbTexts
