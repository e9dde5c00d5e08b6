// The collection chooser.
#include "shell/forms/collection_chooser.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "platform/ini_file.h"
#include "registries/collection_preview.h"
#include "registries/forms/collection_preview_box.h"

namespace qv {

namespace {

// `percent` % of `whole`, and the share of `part` in `whole` in percent, to the nearest
// integer.
int PercentOf(int whole, int percent) { return static_cast<int>(std::lround(whole * percent / 100.0)); }
// The whole must not be 0, which is why hideEvent leaves early at width 0. Rounding lets a
// percentage survive storing: 33 % of 760 is 250.8, used as 251, and 251 in 760 is 33.03, stored
// as 33 again.
int PercentIn(int part, int whole) { return static_cast<int>(std::lround(part * 100.0 / whole)); }

}  // namespace

// The dialog keeps references to the database and the chooser, so both must outlive it. A row
// number means the same entry in both lists and in chooser_.List(), and the handlers below rely on
// that.
TTargetDlg::TTargetDlg(TDatabase& db, TCollectionChooser& chooser, QWidget* parent)
    : QDialog(parent), db_(db), chooser_(chooser) {
  setObjectName("TargetDlg");
  setWindowTitle("Choose collection");
  auto* splitter = new QSplitter(this);
  names_ = new QListWidget(splitter);
  names_->setObjectName("ListBox1");
  folders_ = new QListWidget(splitter);
  folders_->setObjectName("ListBox2");
  preview_ = new QTextEdit(splitter);
  preview_->setObjectName("RichEdit1");
  preview_->setReadOnly(true);
  auto* another = new QPushButton("Choose another", this);
  another->setObjectName("ChooseAnother");
  auto* remove = new QPushButton("Delete", this);
  remove->setObjectName("DeleteTarget");
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("OK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("Cancel");
  auto* sort = new QPushButton("Sort", this);
  sort->setObjectName("Sort");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {another, remove, ok_, cancel, sort}) {
    // Push buttons in a dialog are auto-default, so a focused Delete or Sort would otherwise take
    // Enter away from OK.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  ok_->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);
  resize(760, 420);
  // The pop-up menu of the dialog: Close leaves it as Cancel does.
  auto* menu = new QMenu(this);
  menu->setObjectName("PopupMenu1");
  QAction* close = menu->addAction("Close");
  close->setObjectName("Close1");
  connect(close, &QAction::triggered, this, [this] { reject(); });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& p) { menu->popup(mapToGlobal(p)); });

  // A key press reaches the focused child before the dialog, so keyPressEvent alone would miss the
  // letters these widgets consume.
  for (QWidget* w : {static_cast<QWidget*>(names_), static_cast<QWidget*>(folders_), static_cast<QWidget*>(preview_)})
    w->installEventFilter(this);
  connect(names_, &QListWidget::currentRowChanged, this, [this](int row) { SelectRow(row); });
  connect(folders_, &QListWidget::currentRowChanged, this, [this](int row) { SelectRow(row); });
  // Going through the OK button gives a double click the same answer, and refuses a collection
  // whose preview reports a problem.
  connect(names_, &QListWidget::itemDoubleClicked, this, [this] {
    if (ok_->isEnabled()) ok_->click();
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    // The answer is set before the dialog closes, because the caller reads it once exec returns.
    // Cancel and Close leave it as it was.
    answer_ = {TChooserAnswer::Chosen, names_->currentRow()};
    accept();
  });
  connect(another, &QPushButton::clicked, this, [this] {
    answer_ = {TChooserAnswer::ChooseAnother, -1};
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(remove, &QPushButton::clicked, this, [this] {
    const int row = names_->currentRow();
    if (row < 0) return;
    // Deleting shifts the rows after it, so the lists are refilled before the row that DeleteRow
    // returns is selected.
    const int next = chooser_.DeleteRow(row);
    Fill();
    SelectRow(next);
  });
  connect(sort, &QPushButton::clicked, this, [this] {
    chooser_.Sort();
    Fill();
    SelectRow(0);
  });
  Fill();
  // With an empty list, -1 still runs ShowPreview, which disables OK.
  SelectRow(chooser_.List().empty() ? -1 : 0);
}

// Rebuilds both lists from the chooser with their signals blocked, so clearing them doesn't run
// SelectRow halfway. It leaves no row current and the OK button unchanged, so each caller follows
// it with SelectRow.
void TTargetDlg::Fill() {
  QSignalBlocker a(names_), b(folders_);
  names_->clear();
  folders_->clear();
  preview_->clear();
  for (const auto& name : chooser_.Names()) names_->addItem(PathToQString(name));
  for (const auto& folder : chooser_.Folders()) folders_->addItem(PathToQString(folder));
}

// Keeps the two lists on the same row. Blocking their signals stops each setCurrentRow from
// calling back here, which is why the preview is refreshed explicitly. A row outside the lists
// leaves none current.
void TTargetDlg::SelectRow(int row) {
  QSignalBlocker a(names_), b(folders_);
  names_->setCurrentRow(row);
  folders_->setCurrentRow(row);
  ShowPreview();
}

void TTargetDlg::ShowPreview() {
  const int row = names_->currentRow();
  if (row < 0 || row >= static_cast<int>(chooser_.List().size())) {
    preview_->clear();
    ok_->setEnabled(false);
    return;
  }
  const TCollectionPreview p = CollectionPreview(db_, chooser_.List()[row]);
  ShowCollectionPreview(preview_, p);
  // OK follows the preview, so a collection with a problem can be looked at or deleted but not
  // chosen.
  ok_->setEnabled(!p.problem);
}

// Selects the row that the chooser finds for a typed letter or digit; false leaves the key to its
// usual handling. Shift is allowed and the letter lowered, so "B" and "b" search alike, while Ctrl
// or Alt combinations pass through. Digits from the numeric keypad carry their own modifier and
// pass through too.
bool TTargetDlg::SelectByKey(QKeyEvent* event) {
  const QString t = event->text();
  if ((event->modifiers() & ~Qt::ShiftModifier) != Qt::NoModifier || t.size() != 1 || !t[0].isLetterOrNumber())
    return false;
  const int row = chooser_.RowOfKey(static_cast<char>(t[0].toLower().toLatin1()));
  if (row < 0) return false;
  SelectRow(row);
  return true;
}

void TTargetDlg::keyPressEvent(QKeyEvent* event) {
  if (!SelectByKey(event)) QDialog::keyPressEvent(event);
}

bool TTargetDlg::eventFilter(QObject* watched, QEvent* event) {
  // The lists would search their own texts for a typed letter (the folder list its folders).
  if (event->type() == QEvent::KeyPress && SelectByKey(static_cast<QKeyEvent*>(event))) return true;
  return QDialog::eventFilter(watched, event);
}

void TTargetDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The dialog comes back where and as large as it was left in this collection.
  RestoreWindowPlacement(this, "Collection Chooser", true, true);
  int split1 = 33, split2 = 33;
  // Without a collection ini file both shares stay at 33 %.
  if (TIniFile* ini = db_.CollectionIni()) {
    split1 = ini->ReadInteger("Window", "Split1", 33);
    split2 = ini->ReadInteger("Window", "Split2", 33);
  }
  ClampChooserSplits(split1, split2);
  if (auto* splitter = findChild<QSplitter*>()) {
    // The lists take their percentages of the dialog's width and the preview the rest of
    // the splitter, so that the widths stored when the dialog closes are those read here.
    if (QLayout* l = layout()) l->activate();
    const int w = width();
    const int names = PercentOf(w, split1), folders = PercentOf(w, split2);
    const int handles = 2 * splitter->handleWidth();
    // At a dialog width of 760 and 33 % each, the lists get 251 pixels apiece and the preview the
    // splitter's width less 502 and the two handles. The lower bound of 0 keeps a narrow window
    // from producing a negative size.
    splitter->setSizes({names, folders, std::max(0, splitter->width() - handles - names - folders)});
  }
}

void TTargetDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Nothing is written in read mode, and a width of 0 would make the percentages below divide by
  // zero.
  if (AccessMode() == amRead || width() <= 0) return;
  SaveWindowPlacement(this, "Collection Chooser");
  if (TIniFile* ini = db_.CollectionIni()) {
    ini->WriteInteger("Window", "Split1", PercentIn(names_->width(), width()));
    ini->WriteInteger("Window", "Split2", PercentIn(folders_->width(), width()));
  }
}

void InstallTargetDialog(TDatabase& db, QWidget* parent) {
  // The installed handler may outlive the parent window; the guarded pointer then turns null and
  // the dialog opens without a parent. The database is held by plain reference and must stay alive
  // as long as the handler can be called.
  QPointer<QWidget> owner(parent);
  InstallCollectionChooserDialog([&db, owner](TCollectionChooser& chooser) {
    TTargetDlg dialog(db, chooser, owner.data());
    dialog.exec();
    return dialog.Answer();
  });
}

}  // namespace qv
