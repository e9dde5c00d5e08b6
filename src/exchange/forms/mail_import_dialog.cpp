// "Import Mail" (see mail_import_dialog.h).
#include "exchange/forms/mail_import_dialog.h"

#include <algorithm>
#include <functional>
#include <QAction>
#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "collection/database.h"
#include "exchange/category_hook.h"
#include "exchange/mail_import.h"
#include "foundation/forms/qt_text.h"
#include "foundation/dates.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"

namespace qv {

namespace {

// Push buttons in a dialog are auto-default unless told otherwise, and a focused one would then
// take over Enter. With this off, the default button stays the one the constructor sets, Import
// All.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption) {
  auto* l = new QLabel(QString::fromLatin1(caption), parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

}  // namespace

// Builds the window and opens the two mail folders, but reads no mail: the lists stay empty until
// LoadMailList is called, which ShowImportMailDialog does before it runs the dialog.
TImportMailDlg::TImportMailDlg(TDatabase& db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("ImportMailDlg"));
  setWindowTitle(QStringLiteral("Import Mail"));
  if (parent != nullptr) setFont(parent->font());
  auto* layout = new QVBoxLayout(this);
  auto* folders = new QGridLayout;
  // A folder (or mailbox file) path may be typed: Enter opens it.
  importFolder_ = new QLineEdit(this);
  importFolder_->setObjectName(QStringLiteral("ImportFolder"));
  importFolder_->installEventFilter(this);
  archiveFolder_ = new QLineEdit(this);
  archiveFolder_->setObjectName(QStringLiteral("ArchiveFolder"));
  archiveFolder_->installEventFilter(this);
  auto* pickInbox = Button(this, "PickInbox", "Pick Folder");
  auto* pickArchive = Button(this, "PickArchive", "Pick Archive");
  folders->addWidget(importFolder_, 0, 0);
  folders->addWidget(pickInbox, 0, 1);
  folders->addWidget(archiveFolder_, 1, 0);
  folders->addWidget(pickArchive, 1, 1);
  layout->addLayout(folders);

  auto* lists = new QHBoxLayout;
  auto column = [this, lists](const char* listName, const char* sortName, const char* hint) {
    auto* box = new QVBoxLayout;
    auto* sort = new QToolButton(this);
    sort->setObjectName(QString::fromLatin1(sortName));
    sort->setText(QStringLiteral("Sort"));
    auto* list = new QListWidget(this);
    list->setObjectName(QString::fromLatin1(listName));
    list->setToolTip(QString::fromLatin1(hint));
    box->addWidget(sort);
    box->addWidget(list, 1);
    lists->addLayout(box, 1);
    // Each list is sorted on its own, so the same row in the two lists may be different mails. The
    // number kept in each item's UserRole, not its row, tells which mail it stands for.
    connect(sort, &QToolButton::clicked, list, [list] { list->sortItems(); });
    return list;
  };
  senders_ = column("Senders", "SortSenders", "The list of mail senders");
  subjects_ = column("Subjects", "SortSubjects", "The list of mail subjects");
  layout->addLayout(lists, 1);
  fromLabel_ = Label(this, "FromLabel", "From:");
  from_ = Label(this, "From", "From:");
  to_ = Label(this, "To_", "To");
  sent_ = Label(this, "Sent", "Sent:");
  subject_ = Label(this, "Subject", "Subject:");
  for (QLabel* l : {fromLabel_, from_, to_, sent_, subject_}) layout->addWidget(l);
  preview_ = new QPlainTextEdit(this);
  preview_->setObjectName(QStringLiteral("Preview"));
  preview_->setReadOnly(true);
  layout->addWidget(preview_, 1);
  auto* buttons = new QHBoxLayout;
  auto* insert = Button(this, "Import", "Insert");
  insert->setToolTip(QStringLiteral("Add only the selected e-mail to Quelvaron"));
  auto* all = Button(this, "ImportAll", "&Import All");
  all->setDefault(true);
  auto* toArchive = Button(this, "ToArchive", "Archive");
  auto* remove = Button(this, "Delete", "Delete");
  auto* close = Button(this, "CloseButton", "Close");
  for (QPushButton* b : {insert, all, toArchive, remove, close}) buttons->addWidget(b);
  layout->addLayout(buttons);

  connect(pickInbox, &QPushButton::clicked, this, [this] { PickFolder(false); });
  connect(pickArchive, &QPushButton::clicked, this, [this] { PickFolder(true); });
  for (QListWidget* list : {senders_, subjects_}) {
    // A click on the row that is already current changes no row, so the click needs its own
    // connection beside currentRowChanged.
    connect(list, &QListWidget::itemClicked, this, [this, list] { ShowSelectedMail(list); });
    connect(list, &QListWidget::currentRowChanged, this, [this, list] {
      // loading_ is set while the code itself fills the lists or moves the other list's selection;
      // those row changes must not start another display.
      if (!loading_) ShowSelectedMail(list);
    });
  }
  // The lists' pop-up menu; its keys work in the lists (Tab through the event filter,
  // Esc as the dialog's own).
  listMenu_ = new QMenu(this);
  listMenu_->setObjectName(QStringLiteral("ListMenu"));
  QAction* menuClose = listMenu_->addAction(QStringLiteral("Close"));
  menuClose->setObjectName(QStringLiteral("MIClose"));
  menuClose->setShortcut(QKeySequence(Qt::Key_Escape));
  menuClose->setShortcutContext(Qt::WidgetShortcut);
  connect(menuClose, &QAction::triggered, this, &QDialog::reject);
  QAction* menuSwitch = listMenu_->addAction(QStringLiteral("Switch"));
  menuSwitch->setObjectName(QStringLiteral("MISwitch"));
  menuSwitch->setShortcut(QKeySequence(Qt::Key_Tab));
  menuSwitch->setShortcutContext(Qt::WidgetShortcut);
  connect(menuSwitch, &QAction::triggered, this, &TImportMailDlg::MISwitchClick);
  for (QListWidget* list : {senders_, subjects_}) {
    list->installEventFilter(this);
    SetListEntered(list, false);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { listMenu_->popup(list->viewport()->mapToGlobal(at)); });
    // The mail is shown first, which selects it in the other list too, because OpenSelectedMail
    // goes by the list that has the focus and not by the one clicked.
    connect(list, &QListWidget::itemDoubleClicked, this, [this, list] {
      ShowSelectedMail(list);
      OpenSelectedMail();
    });
  }
  connect(insert, &QPushButton::clicked, this, &TImportMailDlg::ImportClick);
  connect(all, &QPushButton::clicked, this, &TImportMailDlg::ImportAllClick);
  connect(toArchive, &QPushButton::clicked, this, &TImportMailDlg::ToArchiveClick);
  connect(remove, &QPushButton::clicked, this, &TImportMailDlg::DeleteClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The chooser is a replaceable function; PickFolder calls whatever is set here.
  chooseFolder = [](const std::string& start) { return ChooseMailFolder(start); };

  folder_ = std::make_unique<TMailFolder>(MailImportFolderPath(db_));
  archive_ = std::make_unique<TMailFolder>(MailArchiveFolderPath(db_));
  importFolder_->setText(PathToQString(folder_->Path()));
  archiveFolder_->setText(PathToQString(archive_->Path()));
}

// Defined in this file, where TMailFolder is a complete type, as deleting the two folder objects
// requires.
TImportMailDlg::~TImportMailDlg() = default;

// Reads folder_ again and refills both lists from it. A call made while loading_ is set returns at
// once, so a load under way is not started a second time in the middle.
void TImportMailDlg::LoadMailList() {
  if (loading_) return;
  loading_ = true;
  senders_->clear();
  subjects_->clear();
  std::string error;
  if (!folder_->Load(error)) {
    // After a failed load both lists stay empty, and the ShowSelectedMail call below blanks the
    // header and the preview.
    ReportException("Error loading mail from the default Outlook folder", error);
  } else {
    for (int i = 0; i < folder_->Count(); ++i) {
      const TMailEntry& e = folder_->Entries()[static_cast<std::size_t>(i)];
      if (!e.readable) {
        // Each unreadable mail is asked about once while the dialog is open, not again
        // on every reload of the lists.
        const std::string key = e.file + "@" + std::to_string(e.offset);
        if (askedUnreadable_.count(key) != 0) continue;
        const int answer = MessageBoxes().MsgDialogYesNo("Error importing mail item #" + std::to_string(i + 1) +
                                                         "\r\n" + e.error + "\r\nSubject: " + e.subject +
                                                         "\r\nContinue?");
        // Any answer but Yes ends the listing here, so the mails after this one are not listed.
        // The key is then not remembered, and the next load asks about the same mail again.
        if (answer != idYes) break;
        askedUnreadable_.insert(key);
        continue;
      }
      auto* s = new QListWidgetItem(Utf8ToQString(e.sender), senders_);
      // The number counts all entries of folder_ from 1, the unreadable ones included. If the
      // second of three entries is unreadable, the two listed mails carry 1 and 3. This leaves 0
      // free to mean that no mail is selected.
      s->setData(Qt::UserRole, i + 1);
      auto* t = new QListWidgetItem(Utf8ToQString(e.subject), subjects_);
      t->setData(Qt::UserRole, i + 1);
    }
  }
  // Cleared before the first row is selected, so that row changes are handled again from here on.
  loading_ = false;
  if (senders_->count() > 0) senders_->setCurrentRow(0);
  // Called directly as well, because an empty list gives no row change and the header of the last
  // mail would otherwise stay on screen.
  ShowSelectedMail(senders_);
  senders_->setFocus();
}

// Gives the selected mail's index in folder_, counted from 0, or -1 when nothing is selected. When
// a button has taken the focus, the senders list answers; that works because ShowSelectedMail
// keeps the same mail selected in both lists.
int TImportMailDlg::SelectedIndex() const {
  const QListWidget* list = subjects_->hasFocus() ? subjects_ : senders_;
  const QListWidgetItem* item = list->currentItem();
  return item != nullptr ? item->data(Qt::UserRole).toInt() - 1 : -1;
}

// Takes the mail number from the list given, selects the same mail in the other list, then parses
// the mail and fills the header labels and the preview.
void TImportMailDlg::ShowSelectedMail(QListWidget* list) {
  fromLabel_->setText(QStringLiteral("From: (%1)").arg(list->count()));
  const QListWidgetItem* item = list->currentItem();
  const int index = item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
  QListWidget* other = list == senders_ ? subjects_ : senders_;
  // The other list is searched by mail number, since its rows may be in another order. With
  // nothing selected the number is 0, which no item carries, so its selection is left alone.
  for (int r = 0; r < other->count(); ++r)
    if (other->item(r)->data(Qt::UserRole).toInt() == index) {
      // The earlier value is put back instead of a plain false, so that a guard already set by a
      // caller stays in force.
      const bool was = loading_;
      loading_ = true;
      other->setCurrentRow(r);
      loading_ = was;
    }
  TMailMessage mail;
  std::string error;
  // The lists can lag behind folder_, which ImportAllClick reloads by itself before archiving. A
  // listed number 5 against a folder now holding 3 mails gives a blank header instead of a parse
  // beyond the end.
  if (index == 0 || index > folder_->Count()) {
    from_->setText(QStringLiteral("From:"));
    to_->setText(QStringLiteral("To:"));
    sent_->setText(QStringLiteral("Sent:"));
    subject_->setText(QStringLiteral("Subject:"));
    preview_->clear();
    return;
  }
  // Parse counts from 0 and the items from 1, so the item numbered 3 is entry 2.
  if (!folder_->Parse(index - 1, mail, error)) {
    from_->setText(QStringLiteral("From: Unknown"));
    to_->setText(QStringLiteral("To: Unknown"));
    sent_->clear();
    subject_->setText(QStringLiteral("Subject: Error!"));
    preview_->setPlainText(QStringLiteral("Error!"));
    return;
  }
  from_->setText(Utf8ToQString("From: " + mail.senderName));
  to_->setText(Utf8ToQString("To: " + mail.toText));
  sent_->setText(ToQString("Sent: " + MailSentText(mail, "mmm dd, yyyy")));
  subject_->setText(QString::fromStdU16String(u"Subject: " + ShortenString(Utf8ToWide(mail.subject), 60)));
  // The bodies write every letter beyond ASCII as a reference: decoded to UTF-8, each
  // shows, where the code page would give "?".
  preview_->setPlainText(Utf8ToQString(HtmlToTextUtf8(mail.plainBody.empty() ? mail.htmlBody : MailBodyHtml(mail))));
}

void TImportMailDlg::DropSelectedMail() {
  // The list has to be chosen before LoadMailList, which ends by giving the focus to the senders
  // list.
  QListWidget* list = subjects_->hasFocus() ? subjects_ : senders_;
  const int row = list->currentRow();
  LoadMailList();
  // Keeps the selection at the same place, or on the last row when the list became shorter: with
  // row 4 of five mails gone, the four left give min(4, 3) = 3.
  if (list->count() > 0) list->setCurrentRow(std::min(row, list->count() - 1));
  ShowSelectedMail(list);
}

// Imports the one selected mail under the current category's hook. Having no selection, cancelling
// the interval box or failing to parse the mail each ends it before anything is stored.
void TImportMailDlg::ImportClick() {
  const int i = SelectedIndex();
  if (i < 0) return;
  TIntervalPicker picker(1, 1, 400);
  if (!MessageBoxes().PickInterval(picker)) return;
  TMailMessage mail;
  std::string error;
  if (!folder_->Parse(i, mail, error)) {
    ReportError("Error extracting mail item\r\n" + error);
    return;
  }
  // The topic with its components and attachments, one store operation; a mail that did
  // not come in stays listed.
  const std::int32_t n = ImportMail(db_, CurrentCategoryHook(db_), mail);
  if (n == 0) return;
  Imported(n);
  // The mail stays in its folder; it only leaves the lists.
  QListWidget* list = subjects_->hasFocus() ? subjects_ : senders_;
  // Noted before the items are removed, because removing the current item moves the selection.
  const int row = list->currentRow();
  // The rows are walked from the last to the first, since taking one out shifts those after it.
  // takeItem hands the item over to the caller, so it is deleted here. The remaining items keep
  // their numbers, which still fit folder_ because it was not reloaded.
  for (QListWidget* l : {senders_, subjects_})
    for (int r = l->count() - 1; r >= 0; --r)
      if (l->item(r)->data(Qt::UserRole).toInt() == i + 1) delete l->takeItem(r);
  if (list->count() > 0) list->setCurrentRow(std::min(row, list->count() - 1));
  ShowSelectedMail(list);
}

// The number is kept even when no showImported function is set, since ShowImportMailDialog returns
// it; after an Import All it is that of the last mail reported. Showing the element may bring
// another window to the front, so the dialog then raises itself again.
void TImportMailDlg::Imported(std::int32_t n) {
  lastImported_ = n;
  if (!showImported) return;
  showImported(n);
  raise();
  activateWindow();
}

void TImportMailDlg::ImportAllClick() {
  const int listed = senders_->count();
  std::string error;
  // A second object reads the same folder as it is now, while folder_ keeps the entries that the
  // listed numbers refer to.
  TMailFolder now(folder_->Path());
  now.Load(error);
  // The lists must hold every readable mail of the folder as it is now. New or removed
  // mail since they were loaded, or a mail dropped from them but still in the folder (an
  // Insert leaves the mail there): they are loaded again first, so that no mail is imported
  // that the user did not see listed.
  const auto readable = std::count_if(now.Entries().begin(), now.Entries().end(),
                                      [](const TMailEntry& e) { return e.readable; });
  // A folder of ten mails with one unreadable passes with nine listed: both counts are 10 and both
  // readable figures 9. After an Insert only eight are listed against nine readable, so the lists
  // are loaded again. The import then waits for another press of the button.
  if (subjects_->count() != listed || now.Count() != folder_->Count() || readable != listed) {
    ReportWarning("Inbox mail count is different from the loaded mail count");
    LoadMailList();
    return;
  }
  // The mails are archived (when the user agrees) before the report opens.
  ImportAllMail(
      db_, *folder_, [this](std::int32_t n) { Imported(n); },
      [this](int imported, bool& warned) {
        // With no mail imported there is nothing to archive, and folder_ is not read again.
        if (imported <= 0) return 0;
        std::string reloadError;
        folder_->Load(reloadError);
        return ArchiveImportedMail(*folder_, *archive_, imported, &warned);
      });
  // The lists are refilled in any case, because mails may have left the folder and folder_ may
  // have been reloaded since they were filled.
  LoadMailList();
}

// The common part of Archive and Delete, which differ only in the target folder. The lists are
// reloaded only after a successful move; after a failed one the selection stays as it was.
void TImportMailDlg::MoveSelected(TMailFolder& target) {
  const int i = SelectedIndex();
  if (i < 0) return;
  std::string error;
  // Declared outside the block, so that the store operation has ended before the error box opens
  // or the lists are reloaded.
  bool moved = false;
  {
    // The target may lie in the collection ("Deleted Items"): the move is a store operation.
    TStoreOperation operation;
    moved = folder_->MoveTo(i, target, error);
  }
  if (!moved) {
    ReportError("Cannot move the mail\r\n" + error);
    return;
  }
  DropSelectedMail();
}

void TImportMailDlg::ToArchiveClick() { MoveSelected(*archive_); }

void TImportMailDlg::DeleteClick() {
  // Checked before the question, so that nobody is asked about deleting when no mail is selected;
  // MoveSelected finds the selection again for itself.
  if (SelectedIndex() < 0) return;
  // The mail leaves the user's mailbox: only on a Yes, and the question says where it
  // is kept.
  TMailFolder deleted(db_.CollectionPath() + "/mail/Deleted Items");
  if (AskYesNoCancelDefaultNo("Do you want to delete this mail from your mailbox?\r\nMailbox: " + folder_->Path() +
                              "\r\nThe mail will be kept in: " + deleted.Path()) != idYes)
    return;
  MoveSelected(deleted);
}

// With no chooser set the path is empty, which OpenFolder takes as nothing chosen.
void TImportMailDlg::PickFolder(bool archive) {
  const std::string start = archive ? archive_->Path() : folder_->Path();
  OpenFolder(archive, chooseFolder ? chooseFolder(start) : std::string());
}

// White marks the list that has the keyboard and grey the other one. The colour is for display
// only; the selected mail is found from the focus itself.
void TImportMailDlg::SetListEntered(QListWidget* list, bool entered) {
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, entered ? QColor(Qt::white) : QColor(192, 192, 192));
  list->setPalette(palette);
}

void TImportMailDlg::MISwitchClick() {
  // From anywhere but the senders list the focus goes to the senders. The Tab reason matters: the
  // event filter greys the list being left for this reason, but not for a window change or a
  // pop-up.
  QListWidget* to = senders_->hasFocus() ? subjects_ : senders_;
  to->setFocus(Qt::TabFocusReason);
}

void TImportMailDlg::OpenSelectedMail() {
  const int i = SelectedIndex();
  if (i < 0) return;
  TMailMessage mail;
  std::string error;
  if (!folder_->Parse(i, mail, error)) {
    ReportError("Error extracting mail item\r\n" + error);
    return;
  }
  // The mail in a window of the program's own: its header and its text, nothing of it run
  // or fetched; it stays open beside the dialog until closed (Esc closes it).
  auto* window = new QDialog(this);
  window->setObjectName(QStringLiteral("MailDisplay"));
  // Each call opens a window of its own. It is deleted when closed, or together with this dialog,
  // its parent.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setModal(false);
  window->setWindowTitle(Utf8ToQString(mail.subject.empty() ? std::string("Mail") : mail.subject));
  auto* layout = new QVBoxLayout(window);
  // An address that is the same as the sender's name is left out, so that it does not appear twice
  // on the line.
  const std::string address = mail.senderAddress.empty() || mail.senderAddress == mail.senderName
                                  ? std::string()
                                  : " <" + mail.senderAddress + ">";
  for (const std::string& line : {"From: " + mail.senderName + address, "To: " + mail.toText,
                                  "Sent: " + MailSentText(mail, "mmm dd, yyyy, hh:nn:ss"), "Subject: " + mail.subject}) {
    auto* label = new QLabel(Utf8ToQString(line), window);
    // A label left to guess the format would render text that looks like HTML. As plain text, a
    // subject containing a tag shows the tag itself.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
  }
  auto* text = new QPlainTextEdit(window);
  text->setObjectName(QStringLiteral("MailText"));
  text->setReadOnly(true);
  text->setPlainText(Utf8ToQString(HtmlToTextUtf8(mail.plainBody.empty() ? mail.htmlBody : MailBodyHtml(mail))));
  layout->addWidget(text, 1);
  window->resize(600, 450);
  window->show();
  window->raise();
  window->activateWindow();
}

// Serves the two lists and the two folder fields. Only the keys handled here are swallowed by
// returning true; the other events, focus changes included, go on to their widget.
bool TImportMailDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == senders_ || watched == subjects_) {
    auto* list = static_cast<QListWidget*>(watched);
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Tab (and Shift+Tab) switch between the two lists, as the menu's "Switch".
      if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
          (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        MISwitchClick();
        // Swallowed, because Qt would otherwise also move the focus along the dialog's normal Tab
        // order.
        return true;
      }
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      // Another window or a pop-up taking the keyboard does not leave the list.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (event->type() == QEvent::FocusIn)
        SetListEntered(list, true);
      else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        SetListEntered(list, false);
    }
    return QDialog::eventFilter(watched, event);
  }
  if ((watched == importFolder_ || watched == archiveFolder_) && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter in a folder field opens the typed folder; it is no Import All.
      auto* field = static_cast<QLineEdit*>(watched);
      // Blanks around the path are dropped, so a field holding only blanks counts as nothing
      // chosen and shows the folder in use again.
      OpenFolder(field == archiveFolder_, PathFromQString(field->text().trimmed()));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Makes a typed or picked path the import folder or the archive. The path may be a folder or a
// single file, and it must exist; otherwise the folders in use stay and the typed text remains in
// the field.
void TImportMailDlg::OpenFolder(bool archive, const std::string& chosen) {
  if (chosen.empty()) {
    // Nothing chosen: the field shows the folder in use.
    importFolder_->setText(PathToQString(folder_->Path()));
    archiveFolder_->setText(PathToQString(archive_->Path()));
    return;
  }
  if (!FileFound(chosen) && !DirectoryFound(chosen)) {
    ReportError("Mail folder not found:\r\n" + chosen);
    return;
  }
  if (archive) {
    archive_ = std::make_unique<TMailFolder>(chosen);
    archiveFolder_->setText(PathToQString(archive_->Path()));
  } else {
    // From here until LoadMailList below, the listed numbers still belong to the old folder, so
    // nothing in between may use the selection.
    folder_ = std::make_unique<TMailFolder>(chosen);
    importFolder_->setText(PathToQString(folder_->Path()));
  }
  // Both paths are saved together, including the one that did not change.
  SaveMailFolderPaths(db_, folder_->Path(), archive_->Path());
  // The lists show only the import folder, so a new archive needs no reload.
  if (!archive) LoadMailList();
}

// Runs the dialog until it is closed and returns the last element imported, whichever way the
// dialog was closed. The function for showing elements is set before the dialog runs, so every
// import made in it is reported.
std::int32_t ShowImportMailDialog(TDatabase& db, QWidget* owner, const std::function<void(std::int32_t)>& show) {
  TImportMailDlg dialog(db, owner);
  dialog.showImported = show;
  dialog.LoadMailList();
  dialog.exec();
  return dialog.LastImported();
}

}  // namespace qv
