#pragma once
// "E-Mail to": a new message to one address in the user's mail program,
// through a "mailto:" link whose path is the encoded address (MailtoUrl), so
// nothing in the address can add recipients, headers or attachments.

#include <QString>

enum class TMailtoResult { Opened, BadAddress, NoMailProgram };

// Opens a new message to `address` (trimmed); an empty address opens a
// blank message. An address that is not a plain one opens nothing.
TMailtoResult OpenMailto(const QString& address);
