#pragma once
// The texts of the database error forms and the lock wait, each in one
// place (the language tables translate the forms' captions by component
// name; these are the texts chosen in code).

#include <QString>
#include <iterator>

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

// The lost connection's notice and what follows it, by line of
// [ConnectionLost/ConnectionStrings] in the runtime's language table, for
// when that table could not be read before the database went out of reach
// (language 2 French, else English). 0 lost, 1 still lost, 2 what Retry and
// Close do, 3 the reconnection refused (%1 why), 4 the window closes, 5 an
// edit ended by another user's change, its changes (%1) offered again, 6 the
// same, its changes (%1) not kept.
inline QString LostConnectionLine(int n, int language) {
  static const char* const kEnglish[] = {
      "The connection to the database server was lost.",
      "The connection to the database server was lost, and the server still does not answer.",
      "Retry: connect again and go on. Close: close this window; the desktop stays open.",
      "The connection is back, but this window cannot go on: %1",
      "It will close; the desktop stays open.",
      "While the connection was lost, another user changed the record you were editing: it now shows their values. "
      "Apply your changes to %1 again?",
      "While the connection was lost, another user changed the record you were editing: it now shows their values, "
      "and your changes to %1 were not kept."};
  static const char* const kFrench[] = {
      "La connexion au serveur de base de données a été perdue.",
      "La connexion au serveur de base de données a été perdue et le serveur ne répond toujours pas.",
      "Réessayer : se reconnecter et continuer. Fermer : fermer cette fenêtre ; le bureau reste ouvert.",
      "La connexion est rétablie, mais cette fenêtre ne peut pas continuer : %1",
      "Elle va se fermer ; le bureau reste ouvert.",
      "Pendant la perte de connexion, un autre utilisateur a modifié l'enregistrement que vous modifiiez : il montre "
      "maintenant ses valeurs. Appliquer de nouveau vos modifications de %1 ?",
      "Pendant la perte de connexion, un autre utilisateur a modifié l'enregistrement que vous modifiiez : il montre "
      "maintenant ses valeurs, et vos modifications de %1 n'ont pas été gardées."};
  if (n < 0 || n >= static_cast<int>(std::size(kEnglish))) return {};
  return QString::fromUtf8(language == 2 ? kFrench[n] : kEnglish[n]);
}
inline constexpr int kLostConnectionLines = 7;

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
