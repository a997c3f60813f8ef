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

// A whole-number field given a fraction ("1000.555"); language 2 is French.
inline QString NotAWholeNumber(const QString& typed, int language) {
  return language == 2 ? QStringLiteral("« %1 » n'est pas un nombre entier.").arg(typed)
                       : QStringLiteral("'%1' is not a whole number.").arg(typed);
}

// Category and code shown for an exception that is not an engine error.
inline QString UnknownErrorPart() { return QStringLiteral("xxxxx"); }

inline QString NoPrinter() { return QStringLiteral("No printer is installed."); }

// These texts are shown when the database (and so the language tables in
// it) may be out of reach: they are chosen here, by language (2 French).
inline QString ConnectionLost(int language) {
  return language == 2 ? QStringLiteral(
                             "La connexion au serveur de base de données a été perdue.\n\nRéessayer : se reconnecter "
                             "et continuer. Fermer : fermer cette fenêtre ; le bureau reste ouvert.")
                       : QStringLiteral(
                             "The connection to the database server was lost.\n\nRetry: connect again and go on. "
                             "Close: close this window; the desktop stays open.");
}

inline QString ConnectionStillLost(int language) {
  return language == 2 ? QStringLiteral(
                             "La connexion au serveur de base de données a été perdue et le serveur ne répond toujours "
                             "pas.\n\nRéessayer : se reconnecter et continuer. Fermer : fermer cette fenêtre ; le "
                             "bureau reste ouvert.")
                       : QStringLiteral(
                             "The connection to the database server was lost, and the server still does not "
                             "answer.\n\nRetry: connect again and go on. Close: close this window; the desktop "
                             "stays open.");
}

inline QString ReconnectRefused(int language, const QString& reason) {
  return (language == 2 ? QStringLiteral("La connexion est rétablie, mais cette fenêtre ne peut pas continuer : ")
                        : QStringLiteral("The connection is back, but this window cannot go on: ")) +
         reason +
         (language == 2 ? QStringLiteral("\nElle va se fermer ; le bureau reste ouvert.")
                        : QStringLiteral("\nIt will close; the desktop stays open."));
}

// What follows an error shown in the error form: the window that met it
// closes, or only the operation is abandoned.
inline QString ErrorClosesWindow(int language) {
  return language == 2 ? QStringLiteral("Cette fenêtre va se fermer ; le bureau reste ouvert.")
                       : QStringLiteral("This window will close; the desktop stays open.");
}

inline QString ErrorAbandonsOperation(int language) {
  return language == 2 ? QStringLiteral("L'opération est abandonnée ; la fenêtre reste ouverte.")
                       : QStringLiteral("The operation was abandoned; the window stays open.");
}

}  // namespace DbTexts
