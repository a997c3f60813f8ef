#pragma once
// Links opened through the system: every URL the program opens (help pages,
// folders, web pages, "mailto:" links) goes to the system's handler of links
// (never a shell) through one opener, which tests replace. "E-Mail to" opens
// a new message to one address in the user's mail program, through a
// "mailto:" link whose path is the encoded address (MailtoUrl), so nothing in
// the address can add recipients, headers or attachments.

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;
class TModuleMainForm;

enum class TMailtoResult { Opened, BadAddress, NoMailProgram };

// Opens a new message to `address` (spaces around it ignored); an empty
// address opens a blank message. An address that is not a plain one, or
// that holds a line break, opens nothing.
TMailtoResult OpenMailto(const QString& address);

// "E-Mail" of a module's window: opens the message to `address`; a refusal
// shows message line `badLine` (not a plain address) or `noProgramLine` (no
// mail program) of `form`, over `parent` when one is given.
void OpenMailtoOrSay(const TModuleMainForm& form, const QString& address, int badLine, int noProgramLine,
                     QWidget* parent);

// What opens a link: QDesktopServices::openUrl, true when a program took
// it. Tests set their own; an empty function restores the system's.
// Returns the opener in place before.
using TUrlOpener = std::function<bool(const QUrl&)>;
TUrlOpener SetUrlOpener(TUrlOpener opener);
// Opens the URL with the opener; false when it is empty or invalid, or no
// program took it.
bool OpenUrl(const QUrl& url);
