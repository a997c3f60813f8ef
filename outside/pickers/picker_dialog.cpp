/*
 * Shows a modal picker window over a TPickerModel and turns the current row into the value handed
 * back. The search box keeps the focus throughout: its text goes to the model's SetSearch, and an
 * event filter copies the navigation keys to the table view. After each search change or model
 * reset the first row is made current, so Enter (the default Choose button) takes the top row when
 * there is one. RunPicker opens the database and the model, runs the dialog and reports any
 * failure in a message box, returning an invalid QVariant in that case.
 */
#include "outside/pickers/picker_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "runtime/db/company_schema.h"
#include "runtime/db/db_settings.h"
#include "runtime/forms/db_retry.h"
#include "runtime/forms/dialogs.h"
#include "runtime/settings/exception.h"

TPickerDialog::TPickerDialog(TPickerModel& model, const TPickerDef& def, int language, QWidget* parent)
    : QDialog(parent), model_(model) {
  // Language 2 gives French; every other value gives English.
  const bool french = language == 2;
  setObjectName(QStringLiteral("picker"));
  setWindowTitle(french ? def.French : def.English);
  setModal(true);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("Search"));
  search_->setPlaceholderText(french ? QStringLiteral("Rechercher") : QStringLiteral("Search"));
  search_->installEventFilter(this);

  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("Grid"));
  grid_->setModel(&model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  // The indicator is set before sorting is enabled, so the view's first sort call asks for column
  // 0 ascending, which the model already has, and TPickerModel::sort returns without re-reading.
  grid_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  grid_->setSortingEnabled(true);
  // Focus given to the grid goes on to the search box, so typing after a click still narrows the
  // list.
  grid_->setFocusProxy(search_);
  // Double clicks go through the overridden accept, which refuses when no row is current.
  connect(grid_, &QTableView::doubleClicked, this, &TPickerDialog::accept);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("Buttons"));
  buttons->button(QDialogButtonBox::Ok)->setText(french ? QStringLiteral("Choisir") : QStringLiteral("Choose"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);  // Enter in the search box chooses
  buttons->button(QDialogButtonBox::Cancel)->setText(french ? QStringLiteral("Annuler") : QStringLiteral("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TPickerDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TPickerDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(search_);
  layout->addWidget(grid_);
  layout->addWidget(buttons);
  resize(560, 420);

  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    model_.SetSearch(text);
    SelectFirst();
  });
  // A reset leaves no current row, so the first one is chosen again.
  connect(&model_, &QAbstractItemModel::modelReset, this, &TPickerDialog::SelectFirst);
  // The first window of rows is already read by the model's constructor, so a row can be made
  // current at once.
  SelectFirst();
  search_->setFocus();
}

QVariant TPickerDialog::Chosen() const {
  const QModelIndex current = grid_->currentIndex();
  // The value comes from ResultValue for the current row, whatever column was clicked.
  return current.isValid() ? model_.ResultValue(current.row()) : QVariant();
}

void TPickerDialog::accept() {
  if (Chosen().isValid()) QDialog::accept();  // nothing to choose: the list stays
}

void TPickerDialog::SelectFirst() {
  // On an empty list no row is made current, so Chosen stays invalid and Choose does nothing.
  if (model_.rowCount() > 0) grid_->setCurrentIndex(model_.index(0, 0));
}

bool TPickerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == search_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: {
        // The search box keeps the focus; the list moves.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
        QCoreApplication::sendEvent(grid_, &copy);
        return true;
      }
      case Qt::Key_Home:
      case Qt::Key_End: {
        // Home and End (with or without Ctrl) go to the first and the last
        // row; the last is known once the rows are counted.
        if (key->key() == Qt::Key_End) model_.TakeCount();
        // Ctrl is forced because without it the table view's Home and End move along the row
        // rather than to the first or last row.
        QKeyEvent copy(QEvent::KeyPress, key->key(), Qt::ControlModifier);
        QCoreApplication::sendEvent(grid_, &copy);
        return true;
      }
      default:
        break;
    }
  }
  // Other keys, and events for other objects, take the normal path.
  return QDialog::eventFilter(watched, event);
}

QVariant RunPicker(const TLinkSection& link, const TPickerDef& def) {
  std::unique_ptr<Database> db;
  std::unique_ptr<TPickerModel> model;
  try {
    // Company tables open through OpenCompany on the company folder; DataRoot tables open a
    // Database directly on the data root folder.
    db = def.Folder == TPickerFolder::Company ? OpenCompany(DbConfigFromSettings(), CompanyFolder(link))
                                              : std::make_unique<Database>(DbConfigFromSettings(), DataRootFolder(link));
    model = std::make_unique<TPickerModel>(*db, def, link.Parameter, link.Language);
  } catch (const std::exception&) {
    MessageDlg(OpenTableErrorText(def.Table, link.Language, TOpenTableBuild::A), TMsgKind::Error);
    return {};
  }
  try {
    // Parented to the window that is modal at that moment, if any, so the picker stays above it.
    TPickerDialog dialog(*model, def, link.Language, QApplication::activeModalWidget());
    // Chosen is read while the dialog, the model and the database still exist; all three are
    // destroyed when the function returns, the dialog first.
    return dialog.exec() == QDialog::Accepted ? dialog.Chosen() : QVariant();
  } catch (const std::exception&) {
    // A read that fails while the user browses: said, and nothing chosen.
    MessageDlg(ExceptionMessage(std::current_exception()), TMsgKind::Error);
    return {};
  }
}
