#pragma once
// Links opened through the system: every URL the program opens (help pages,
// folders, web pages, "mailto:" links) goes through one opener, which tests
// replace. "E-Mail to" opens a new message to one address in the user's mail
// program, through a "mailto:" link whose path is the encoded address
// (MailtoUrl), so nothing in the address can add recipients, headers or
// attachments.

#include <QString>
#include <QUrl>
#include <functional>

// Replaces the system's URL opener (tests); an empty function restores it.
void SetUrlOpener(std::function<bool(const QUrl&)> opener);
// Opens the URL with the installed opener; false when it is empty or
// invalid, or the system could not open it.
bool OpenUrl(const QUrl& url);

enum class TMailtoResult { Opened, BadAddress, NoMailProgram };

// Opens a new message to `address` (trimmed); an empty address opens a
// blank message. An address that is not a plain one (a line break, a second
// address, a header) opens nothing.
TMailtoResult OpenMailto(const QString& address);
