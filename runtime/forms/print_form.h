#pragma once
// "Print screen": the form as it shows, as one picture on a page.

class QPrinter;
class QWidget;

// Asks for the printer (the print dialog) and prints the form; nothing
// when the dialog is cancelled.
void PrintFormImage(QWidget* form);
// Prints the form's picture on `printer`, scaled to fit the page and kept
// in proportion. Returns false when the printer could not start.
bool PrintFormImage(QWidget* form, QPrinter& printer);
