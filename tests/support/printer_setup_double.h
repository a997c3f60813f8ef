#pragma once
// The printer set-up step of a module's Print button answered without a
// window, through the real plug-in (SetPrinterSetupHook): each showing is
// counted, the output goes to a PDF file, and the answer is OK or Cancel.

#include <QPrinter>
#include <QString>
#include <memory>
#include <utility>

#include "runtime/report/report_render.h"

class TAnsweringSetup : public TPrinterSetup {
 public:
  TAnsweringSetup(bool accept, QString file, int* shown) : accept_(accept), file_(std::move(file)), shown_(shown) {}
  bool Choose(QPrinter& printer) override {
    ++*shown_;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file_);
    return accept_;
  }

 private:
  bool accept_;
  QString file_;
  int* shown_;
};

// Every set-up step answers so until the hook is reset
// (SetPrinterSetupHook({})); `*shown` counts them.
inline void AnswerPrinterSetup(bool accept, const QString& file, int* shown) {
  SetPrinterSetupHook([=] { return std::make_unique<TAnsweringSetup>(accept, file, shown); });
}
