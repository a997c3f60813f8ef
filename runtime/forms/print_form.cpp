#include "runtime/forms/print_form.h"

#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

void PrintFormImage(QWidget* form) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, form);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintFormImage(form, printer);
}

bool PrintFormImage(QWidget* form, QPrinter& printer) {
  const QPixmap picture = form->grab();
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = painter.viewport();
  QSize size = picture.size();
  size.scale(page.size(), Qt::KeepAspectRatio);
  painter.drawPixmap(QRect(page.topLeft(), size), picture);
  return painter.end();
}
