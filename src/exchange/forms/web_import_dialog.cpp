// "Web articles available" (see web_import_dialog.h).
#include "exchange/forms/web_import_dialog.h"
#include "foundation/forms/qt_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "collection/database.h"
#include "exchange/forms/url_open_dialog.h"
#include "exchange/forms/web_page_loader.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "platform/ini_file.h"
#include "foundation/file_choosing.h"
#include "foundation/current_path.h"

namespace qv {

namespace {

// Imports web pages into a collection: pages are fetched or read from disk, listed for ticking and
// handed to RunWebImport. The opened pages sit in one program-wide list, OpenWebDocuments, and row
// i of the list box stands for document i, so a change to that list has to be followed by
// ListBrowserDocuments or by closing the dialog. OpenPage adds a page, and ImportURLsClick copies
// the ticked ones into the run. ShowWebImportDialog returns the elements made, while done stores
// the chosen mode in the collection's ini file.
struct TModeText {
  const char* caption;
  const char* hint;
};
// The position in this table is the mode number: it serves as the button id, as the number stored
// in the ini file and as the mode given to RunWebImport. Reordering entries would change what a
// stored number selects, and a new entry also needs the bounds 6 and 7 in the constructor and
// ImportModeClick raised.
const TModeText kModes[] = {
    {"&Links (only links will be imported)",
     "Import only addresses of individual web pages to separate elements in Quelvaron"},
    {"Page of lin&ks (one element keeps all links)",
     "Import all links to imported pages into a single Quelvaron element"},
    {"L&ocal pages (elements hold whole web pages)", "Import all full web pages into separate Quelvaron elements"},
    {"Local pa&ges with local images",
     "Import all pages into separate elements and import all pictures to display on the left of imported pages"},
    {"Local i&mages only",
     "Import only pictures from individual web pages with pictures from a single page going into a single element"},
    {"&Page of images", "Import all pictures into a single page (new element or the currently displayed element)"},
    {"Li&ve links (links that open remote pages)",
     "Import addresses of web pages so that they automatically open the live page from the web when you enter the "
     "element"},
};

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  // Push buttons in a QDialog are auto-default unless told otherwise, and the focused one would
  // then take the Enter key from the Import button.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

std::vector<TWebDocument>& OpenWebDocuments() {
  // Being static, the list outlives the dialog, so pages opened in one showing are listed again at
  // the next. Callers get a reference and change the list in place.
  static std::vector<TWebDocument> documents;
  return documents;
}

// db and loader are kept as references and must outlive the dialog. The mode buttons and the list
// have to exist before the last lines, which select the stored mode and fill the rows.
TURLsDlg::TURLsDlg(TDatabase& db, std::int32_t displayed, TWebPageLoader& loader, QWidget* parent)
    : QDialog(parent), db_(db), displayed_(displayed), loader_(loader) {
  setObjectName(QStringLiteral("URLsDlg"));
  if (parent != nullptr) setFont(parent->font());
  auto* layout = new QVBoxLayout(this);
  auto* open = new QHBoxLayout;
  auto* address = Button(this, "OpenAddress", "Open &address...");
  auto* file = Button(this, "OpenFile", "Open saved &page...");
  open->addWidget(address);
  open->addWidget(file);
  open->addStretch(1);
  layout->addLayout(open);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListBox1"));
  list_->setToolTip(QStringLiteral("List of articles opened in Internet Explorer"));
  layout->addWidget(list_, 1);
  modeBox_ = new QGroupBox(QStringLiteral("Web page import mode"), this);
  modeBox_->setObjectName(QStringLiteral("ImportMode"));
  auto* modeColumn = new QVBoxLayout(modeBox_);
  modes_ = new QButtonGroup(modeBox_);
  for (int i = 0; i < 7; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(kModes[i].caption), modeBox_);
    modeColumn->addWidget(radio);
    modes_->addButton(radio, i);
  }
  layout->addWidget(modeBox_);
  closeBox_ = new QCheckBox(QStringLiteral("&Close web browser after importing pages or links"), this);
  closeBox_->setObjectName(QStringLiteral("CloseBox"));
  layout->addWidget(closeBox_);
  auto* buttons = new QHBoxLayout;
  import_ = Button(this, "ImportURLs", "&Import");
  import_->setDefault(true);
  import_->setToolTip(QStringLiteral("Import selected articles to Quelvaron"));
  auto* selectAll = Button(this, "SelectAll", "Select &All");
  auto* closeSelected = Button(this, "CloseSelected", "Close Selected");
  auto* closeAll = Button(this, "CloseAll", "Close All");
  auto* cancel = Button(this, "Cancel", "Cancel");
  for (QPushButton* b : {import_, selectAll, closeSelected, closeAll, cancel}) buttons->addWidget(b);
  layout->addLayout(buttons);

  connect(modes_, &QButtonGroup::idClicked, this, &TURLsDlg::ImportModeClick);
  connect(import_, &QPushButton::clicked, this, &TURLsDlg::ImportURLsClick);
  connect(selectAll, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(Qt::Checked);
  });
  connect(closeSelected, &QPushButton::clicked, this, &TURLsDlg::CloseSelectedClick);
  connect(closeAll, &QPushButton::clicked, this, [this] {
    // The rows are not refreshed here, since accept closes the dialog right away.
    OpenWebDocuments().clear();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(address, &QPushButton::clicked, this, [this] {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Open address"), QStringLiteral("Address:"),
                                               QLineEdit::Normal, QStringLiteral("https://"), &ok);
    // ok is false after Cancel, and an entry of blanks alone is dropped as well.
    if (ok && !text.trimmed().isEmpty()) OpenPage(PathFromQString(text.trimmed()));
  });
  connect(file, &QPushButton::clicked, this, [this] {
    const QString path = PathToQString(ChooseExistingFile(OpenCollectionFolder(), "*.htm", fkText));
    if (!path.isEmpty()) OpenPage(PathFromQString(path));
  });

  // Showing: the import needs full access; the stored mode is selected.
  import_->setEnabled(AccessMode() == amFull);
  // Without an ini file the mode stays 0, and a stored number outside 0 to 6, such as 9, falls
  // back to 0. Otherwise button(mode) would give null and the setChecked call would crash.
  int mode = 0;
  if (TIniFile* ini = db_.CollectionIni()) mode = ini->ReadInteger("Defaults", "URL List Selection", 0);
  if (mode < 0 || mode > 6) mode = 0;
  modes_->button(mode)->setChecked(true);
  // idClicked is emitted for clicks and not for setChecked, so the hint of the first mode has to
  // be set by a direct call.
  ImportModeClick(mode);
  ListBrowserDocuments();
}

void TURLsDlg::ImportModeClick(int mode) {
  if (mode >= 0 && mode < 7) modeBox_->setToolTip(QString::fromLatin1(kModes[mode].hint));
}

// The document joins the shared list only after it has loaded, so a failure leaves list and rows
// as they were. A success rebuilds the rows, which also clears the ticks set so far.
bool TURLsDlg::OpenPage(const std::string& address) {
  TWebDocument doc;
  std::string error;
  if (!loader_.LoadDocument(address, doc, error)) {
    ReportError("Cannot open the page\r\n" + address + "\r\n" + error);
    return false;
  }
  OpenWebDocuments().push_back(std::move(doc));
  ListBrowserDocuments();
  return true;
}

// Rebuilds the rows from OpenWebDocuments in its order, which keeps row and document indexes
// equal. The rows come back unticked.
void TURLsDlg::ListBrowserDocuments() {
  list_->clear();
  for (const TWebDocument& doc : OpenWebDocuments()) {
    auto* item = new QListWidgetItem(Utf8ToQString(WebListLine(doc)), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  const int n = list_->count();
  setWindowTitle(n == 0   ? QStringLiteral("No browser documents found")
                 : n == 1 ? QStringLiteral("One web article found")
                          : QStringLiteral("%1 web articles available").arg(n));
}

void TURLsDlg::CloseSelectedClick() {
  std::vector<TWebDocument>& docs = OpenWebDocuments();
  // Runs backwards so that erasing does not shift the documents still to be looked at: with rows 1
  // and 3 ticked, document 3 goes first and row 1 still stands for document 1.
  for (int i = list_->count() - 1; i >= 0; --i)
    if (list_->item(i)->checkState() == Qt::Checked && i < static_cast<int>(docs.size()))
      docs.erase(docs.begin() + i);
  ListBrowserDocuments();
}

void TURLsDlg::ImportURLsClick() {
  if (list_->count() == 0) return;
  std::vector<TWebDocument> ticked;
  std::vector<int> rows;
  for (int i = 0; i < list_->count() && i < static_cast<int>(OpenWebDocuments().size()); ++i)
    if (list_->item(i)->checkState() == Qt::Checked) {
      // The run gets copies, while rows keeps the indexes in ascending order for the erasing after
      // the import.
      ticked.push_back(OpenWebDocuments()[static_cast<std::size_t>(i)]);
      rows.push_back(i);
    }
  if (ticked.empty()) {
    MessageBoxes().MsgDialogInformation("Select pages to import first");
    return;
  }
  // checkedId is -1 while no button is checked; mode 0 is taken then.
  const int mode = modes_->checkedId() < 0 ? 0 : modes_->checkedId();
  TWebImportRun run{db_, mode, &loader_, displayed_};
  if (mode == wmPageOfImages) {
    // Cancel returns with the dialog open and nothing imported. No goes on with intoDisplayed left
    // as it was.
    const int answer = MessageBoxes().MsgDialogYesNoCancel("Import all pictures to the current element?");
    if (answer == idCancel) return;
    run.intoDisplayed = answer == idYes;
  }
  created_ = RunWebImport(run, ticked);
  // Erases from the highest index down, so that the lower ones stay valid: for rows 0 and 2,
  // document 2 goes before document 0.
  if (closeBox_->isChecked())
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      OpenWebDocuments().erase(OpenWebDocuments().begin() + *it);
  accept();
}

std::vector<std::int32_t> ShowWebImportDialog(TDatabase& db, std::int32_t displayed, QWidget* owner) {
  // Declared before the dialog, so that it is destroyed after the dialog that refers to it. When
  // the dialog is cancelled, Created is still empty and so is the result.
  TWebPageLoader loader;
  TURLsDlg dialog(db, displayed, loader, owner);
  dialog.exec();
  return dialog.Created();
}

void TURLsDlg::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  FollowURLListPlacement(this, e);
}

void TURLsDlg::done(int result) {
  // Accepting, rejecting and the window's close button all end in done. The place is saved first,
  // while the window is still visible.
  if (isVisible()) SaveWindowPlacement(this, "URL-List");
  // However the dialog closes, the mode chosen is the collection's from now on.
  if (AccessMode() == amFull && modes_->checkedId() >= 0)
    if (TIniFile* ini = db_.CollectionIni()) ini->WriteInteger("Defaults", "URL List Selection", modes_->checkedId());
  QDialog::done(result);
}

}  // namespace qv
