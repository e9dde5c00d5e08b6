// The registry window.
#include "registries/forms/registry_form.h"
#include "registries/forms/registry_form_helpers.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "collection/filespace.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/forms/eliding_label.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/file_ops.h"
#include "foundation/forms/qt_text.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/forms/category_editor.h"
#include "registries/forms/panel_button.h"
#include "registries/forms/tasklist_editor.h"
#include "registries/forms/pronunciation_dialogs.h"
#include "registries/member_commands.h"
#include "registries/member_files.h"
#include "registries/rich_members.h"
#include "registries/web_members.h"
#include "registries/internalize_files.h"
#include "registries/member_edits.h"
#include "registries/member_selections.h"
#include "registries/registry.h"
#include "registries/partner_text.h"
#include "registries/twin_recovery.h"
#include "registries/word_users.h"
#include "registries/registry_internal.h"
#include "registries/category_registry.h"
#include "registries/registry_kinds.h"
#include "registries/template_registry.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

using registry_form::Full;
using registry_form::S;
using registry_form::TBusy;

QString Q(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

bool KindHasMemberFiles(TRegistryKind kind) {
  return kind == rkImage || kind == rkSound || kind == rkVideo || kind == rkScript || kind == rkBinary;
}

// Kinds whose members Insert and Generate elements put into elements.
bool KindGeneratesElements(TRegistryKind kind) {
  return kind == rkText || kind == rkImage || kind == rkSound || kind == rkVideo || kind == rkOLE;
}

// A question box asked in the middle of a command takes the activation for a moment:
// the command goes on afterwards with the window's own subset and edits, so neither
// leaving nor coming back does anything then.
bool QuestionOpen() { return QApplication::activeModalWidget() != nullptr; }



}  // namespace

// ---- The window ---------------------------------------------------------------------------------

TRegistryForm::TRegistryForm(TDatabase& db, TRegistryKind kind, TRegistryWindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), db_(db), kind_(kind), services_(std::move(services)) {
  setProperty(kHelpContextProperty, 17);
  setObjectName("RegistryForm");
  setAttribute(Qt::WA_DeleteOnClose);
  registry_ = db_.GetRegistry(kind);
  if (registry_ == nullptr) throw std::runtime_error("The collection has no " + RegistryKindName(kind) + " registry");
  BuildWindow();
  ApplyFonts();
  BuildMenu();
  resize(900, 500);
}

TRegistryForm::~TRegistryForm() {
  ForgetCascade();
  // The category editor goes first, while the services it ends its branch pick with
  // still exist.
  delete categoryEditor_;
  categoryEditor_ = nullptr;
  // The view goes while the window is whole: its focus leaving reaches no half-destroyed window.
  QObject::disconnect(qApp, nullptr, this, nullptr);
  web_.reset();
}

void TRegistryForm::BuildWindow() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  combo_ = new QComboBox(this);
  combo_->setObjectName("ComboBox1");
  combo_->setEditable(true);
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMaxVisibleItems(21);
  combo_->installEventFilter(this);
  // Ctrl+A is the window's Add: neither the box nor its line edit keeps it (a key the
  // line edit leaves passes on to the box, which hands it to the line edit again).
  combo_->lineEdit()->installEventFilter(this);
  connect(combo_, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!locating_) LocateName(Utf8FromQString(text));
  });
  layout->addWidget(combo_);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("Splitter1");
  split_ = split;
  checked_.assign(static_cast<std::size_t>(registry_->GetMemberCount()) + 1, 0);
  model_ = new TRegistryModel(*registry_, checked_, this);
  list_ = new QTableView(split);
  list_->setObjectName("MemberListBox");
  list_->setModel(model_);
  list_->horizontalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->verticalHeader()->hide();
  // Fixed row heights keep the view from measuring every row of a large registry.
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(false);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // The menu's captions are untranslated: a translated interface goes without it.
    if (Full() && !UsesTranslatedInterface()) popup_->popup(list_->viewport()->mapToGlobal(p));
  });
  connect(list_, &QAbstractItemView::doubleClicked, this, [this] {
    if (accept_->isEnabled()) AcceptClick();
    else if (kind_ == rkLexicon) BrowseCurrent();
    else ListUsers();
  });

  auto* right = new QSplitter(Qt::Vertical, split);
  right->setObjectName("RightPanel");
  viewer_ = new QTextEdit(right);
  viewer_->setObjectName("MemberEdit");
  viewer_->setReadOnly(true);
  if (kind_ == rkCategory) {
    viewer_->hide();
    categoryEditor_ = new TCategoryEditor(db_, right);
    // An answer serves the category it was asked for: one that comes after the editor
    // moved to another category is dropped rather than written into that one.
    categoryEditor_->requestTemplate = [this](int code, std::int32_t initial) {
      if (!services_.requestTemplate) return;
      QPointer<TCategoryEditor> editor = categoryEditor_;
      services_.requestTemplate(code, initial, [editor, code, asked = editor->Member()](std::int32_t member) {
        if (editor && editor->Member() == asked) editor->SetTemplate(member, code);
      });
    };
    categoryEditor_->requestBranch = [this](int code, std::int32_t initial) {
      if (!services_.requestBranch) return;
      QPointer<TCategoryEditor> editor = categoryEditor_;
      services_.requestBranch(code, initial, [editor, code, asked = editor->Member()](std::int32_t element) {
        if (editor && editor->Member() == asked) editor->SetBranch(element, code);
      });
    };
    categoryEditor_->endBranchPick = [this] {
      if (services_.endPick) services_.endPick();
    };
    categoryEditor_->quit = [this] { list_->setFocus(); };
  }
  if (kind_ == rkTasklist) {
    viewer_->hide();
    tasklistEditor_ = new TTasklistEditor(db_, right);
    tasklistEditor_->requestCategory = [this](int code, std::int32_t initial) {
      if (!services_.requestCategory) return;
      QPointer<TTasklistEditor> editor = tasklistEditor_;
      QPointer<TRegistryForm> window = this;
      services_.requestCategory(code, initial, [editor, window, code](std::int32_t member) {
        if (editor) editor->SetRegistryChoice(member, code);
        if (window) {
          window->raise();
          window->activateWindow();
        }
      });
    };
    tasklistEditor_->quit = [this] { list_->setFocus(); };
  }
  users_ = new QListWidget(right);
  users_->setObjectName("ElementListBox");
  connect(users_, &QListWidget::itemDoubleClicked, this, [this] {
    if (kind_ == rkLexicon)
      ViewLexiconUser(users_->currentRow());
    else
      GoToUserClick();
  });
  connect(users_, &QListWidget::currentRowChanged, this, [this] {
    if (kind_ == rkLexicon) ShowSelectedUserText();
  });
  // A click on a user shows it (the lexicon shows the text as the row changes).
  connect(users_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (kind_ != rkLexicon) ViewUser(users_->row(item));
  });
  users_->installEventFilter(this);
  viewer_->installEventFilter(this);
  CreateEditFields(right);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 2);
  layout->addWidget(split, 1);
  BuildSpeedBar(layout);

  pathPanel_ = new QWidget(this);
  pathPanel_->setObjectName("PathPanel");
  auto* path = new QHBoxLayout(pathPanel_);
  path->setContentsMargins(0, 0, 0, 0);
  auto label = [&](const char* name, const char* hint) {
    auto* l = new QLabel("0", this);
    l->setObjectName(name);
    l->setToolTip(hint);
    l->setFixedWidth(80);
    path->addWidget(l);
    return l;
  };
  indexLabel_ = label("IndexLabel", "Member's current index (i.e. position in sorted registry)");
  userLabel_ = label("UserLabel", "Number of users of the member (enumerated with List)");
  positLabel_ = label("PositLabel", "Member's physical position in the registry");
  slotLabel_ = label("SlotLabel", "Filespace slot used by the member (if any)");
  // A long path (a collection deep in the folders) shows shortened rather than widening
  // the window beyond the screen.
  pathLabel_ = new TElidingLabel(this);
  pathLabel_->setObjectName("PathLabel");
  pathLabel_->setToolTip("Path to the object associated with the registry in the filespace");
  path->addWidget(pathLabel_, 1);
  layout->addWidget(pathPanel_);

  buttonPanel_ = new QWidget(this);
  buttonPanel_->setObjectName("ButtonPanel");
  auto* buttons = new QHBoxLayout(buttonPanel_);
  buttons->setContentsMargins(0, 0, 0, 0);
  auto button = [&](const char* name, const char* caption, const char* hint, auto run) {
    auto* b = new TPanelButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(b, &QPushButton::clicked, this, [this, run] { RunCommand(run); });
    buttons->addWidget(b);
    return b;
  };
  button("List", "&List", "List all elements using the current member", [this] { ListUsers(); })->setDefault(true);
  button("Go", "&Go to", "Go to the selected element", [this] { GoToUserClick(); });
  button("Browse", "&Browse", "Open a browser with all elements using the highlighted member", [this] {
    BrowseCurrent();
  })->setEnabled(kind_ != rkPhoneticSource && kind_ != rkPhoneticTranscription);
  accept_ = button("Accept", "Accept", "Link the selected registry member with the requesting source",
                   [this] { AcceptClick(); });
  accept_->setEnabled(false);
  add_ = button("Add", "&Add", "Add a new member", [this] { AddClick(); });
  rename_ = button("Rename", "&Rename", "Rename the currently selected registry member (F6)", [this] { RenameClick(); });
  insert_ = button("Insert", "&Insert", "Create a new component linked to the currently selected member",
                   [this] { InsertClick(); });
  // Alt+B, Alt+A and Alt+R are the window's own keys for the same commands: the buttons
  // keep their underlined letters but leave the keys to them (two holders of one key in a
  // window would leave it dead).
  for (const char* name : {"Browse", "Add", "Rename"}) findChild<QPushButton*>(name)->setShortcut(QKeySequence());
  buttons->addStretch(1);
  layout->addWidget(buttonPanel_);
  // The speed bar and the buttons are for users at level Middle or Professional who may
  // change the collection; the status line for those levels alone.
  const bool skilled = Settings().level >= 2;  // Middle (2) or Professional (3)
  speedBar_->setVisible(skilled && Full());
  buttonPanel_->setVisible(skilled && Full());
  pathPanel_->setVisible(skilled);
  // A translation is added with its text, never on its own.
  add_->setEnabled(Full() && kind_ != rkTranslation);
  rename_->setEnabled(Full());
  insert_->setEnabled(Full() && services_.insertMember && KindGeneratesElements(kind_));

  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowCurrent(); });
}

QAction* TRegistryForm::AddItem(QMenu* menu, const char* name, const QString& caption, const QString& key,
                                const std::function<void()>& run) {
  // Without a menu the item is the window's key alone (a hidden menu item would take no key).
  QAction* a = menu ? menu->addAction(caption) : new QAction(caption, this);
  a->setObjectName(name);
  if (!key.isEmpty()) {
    a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  connect(a, &QAction::triggered, this, [this, run] { RunCommand(run); });
  return a;
}

void TRegistryForm::BuildMenu() {
  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  QMenu* view = popup_->addMenu("&View");
  view->setObjectName("MIViewMenu");
  AddItem(view, "MIListUsers", "&List elements", "", [this] { ListUsers(); });
  AddItem(view, "MIView", "&View element", "", [this] { ViewButtonClick(); })
      ->setStatusTip("View the selected element in the element window");
  AddItem(view, "MIGoTo", "&Go to element", "", [this] { GoToUserClick(); });
  // Every kind has the same menu; a command that does not serve the kind is disabled.
  const bool phonetic = kind_ == rkPhoneticSource || kind_ == rkPhoneticTranscription;
  AddItem(view, "MIBrowseCurrent", "&Browse current", "Ctrl+B", [this] { BrowseCurrent(); })->setEnabled(!phonetic);
  AddItem(view, "MIBrowseSelected", "&Browse selected", "Ctrl+Shift+B", [this] {
    BrowseSelectedClick();
  })->setEnabled(!phonetic && kind_ != rkLexicon);
  AddItem(view, "MIBrowseAll", "Browse &all", "", [this] { BrowseSubsetUsers(); })
      ->setEnabled(!phonetic && kind_ != rkLexicon);
  AddItem(view, "MIRandomPick", "&Random pick", "F11", [this] { RandomPickClick(); });
  AddItem(view, "MISelectPosition", "Go to position", "Ctrl+G", [this] { SelectPositionClick(); });
  QAction* path = AddItem(view, "Path1", "Path", "", [this] { PathClick(); });
  path->setStatusTip("Path to member object file(s)");
  path->setEnabled(KindHasMemberFiles(kind_));
  AddItem(view, "MIPlay", "Play", "Ctrl+F10", [this] { PlayClick(); })->setEnabled(kind_ == rkSound || kind_ == rkVideo);
  AddItem(popup_, "MIClear", "&Clear", "Esc", [this] { ProcessEscape(); });
  QMenu* edit = popup_->addMenu("&Edit");
  edit->setObjectName("MIEditMenu");
  // Every kind lists "Edit text"; it serves those whose viewer edits a text (a text box
  // or the HTML view).
  const bool textViewer = kind_ == rkText || kind_ == rkFont || kind_ == rkLexicon || kind_ == rkSound ||
                          kind_ == rkScript || kind_ == rkStyle || kind_ == rkTranslation ||
                          kind_ == rkPhoneticSource || kind_ == rkPhoneticTranscription || kind_ == rkComment;
  QAction* editText = AddItem(edit, "MIEditText", "&Edit text", "Ctrl+E", [this] { EditTextClick(); });
  editText->setStatusTip("Edit the name of the registry member");
  editText->setEnabled(textViewer);
  if (translation_)
    AddItem(edit, "MIEditTranslation", "Edit &translation", "Ctrl+T", [this] { EditTranslationClick(); })
        ->setStatusTip("Edit the translation field (if translation registry exists)");
  QAction* copyPath = AddItem(edit, "MICopyPath", "&Copy path", "", [this] { CopyPathClick(); });
  copyPath->setStatusTip("Copy the path to the registry member object file to the clipboard");
  // A path is copied from the current member: without one the item is disabled.
  connect(edit, &QMenu::aboutToShow, this, [this, copyPath] { copyPath->setEnabled(CurrentMember() > 0); });
  AddItem(edit, "MIUTF8codes", "UTF-8 codes", "", [this] { Utf8CodesClick(); });
  const bool overwritable = kind_ == rkText || (kind_ >= rkImage && kind_ <= rkBinary) || kind_ == rkOLE;
  if (Full()) {
    QAction* overwrite = AddItem(edit, "MIOverwrite", "&Overwrite file", "", [this] { OverwriteFileClick(); });
    overwrite->setStatusTip("Overwrite the current object file with another file");
    overwrite->setEnabled(overwritable);
  }
  QMenu* search = popup_->addMenu("&Search and replace");
  search->setObjectName("MISearch");
  AddItem(search, "MIFindAll", "&Find", "Ctrl+S", [this] { FindAllClick(); })->setEnabled(AccessMode() != amRead);
  AddItem(search, "MIFindFirst", "Find first", "Ctrl+F", [this] { FindFirstClick(); })
      ->setStatusTip("Find the first substring occurrence after the currently selected registry member");
  AddItem(search, "MIFindNext", "Find &next", "F3", [this] { FindNextClick(); });
  AddItem(search, "MIReplace", "Find and &replace", "Ctrl+R", [this] { ReplaceClick(); })->setEnabled(Full());
  if (services_.applyFilter) {
    QAction* apply = AddItem(search, "MIApplyFilter", "&Apply filter", "", [this] { ApplyFilterClick(); });
    apply->setStatusTip("Replace texts in the registry by using a filter file (FLT)");
    apply->setEnabled(Full());
  }
  if (Full()) {
    AddItem(popup_, "MIRename", "&Rename", "Alt+R", [this] { RenameClick(); });
    AddItem(popup_, "MIDeleteMember", "&Delete", "Del", [this] { DeleteClick(); });
  }
  // Keys without a menu item: adding (while the Add button is disabled too) and browsing.
  AddItem(nullptr, "InvAdd1", "&Add", "Alt+A", [this] { AddClick(); });
  AddItem(nullptr, "InvAdd2", "&Add", "Ctrl+A", [this] { AddClick(); });
  AddItem(nullptr, "InvBrowse1", "&Browse", "Alt+B", [this] { BrowseCurrent(); });
  QMenu* tools = popup_->addMenu("&Tools");
  tools->setObjectName("MITools");
  if (Full()) {
    QAction* import = AddItem(tools, "MIImportFile", "&Import files", "", [this] { ImportFilesClick(); });
    import->setStatusTip("Import files to registry (e.g. bitmaps, AVI files, etc.)");
    import->setEnabled(kind_ == rkImage || kind_ == rkSound || kind_ == rkVideo || kind_ == rkBinary);
  }
  QAction* exportFile = AddItem(tools, "MIExportFile", "Export file", "", [this] { ExportFileClick(); });
  exportFile->setStatusTip("Export the file associated with the selected member");
  exportFile->setEnabled(kind_ == rkText || KindHasMemberFiles(kind_));
  if (Full())
    AddItem(tools, "MIImportText", "Import text", "", [this] { ImportTextClick(); })
        ->setStatusTip("Imports a previously exported text file (e.g. after spellchecking)");
  AddItem(tools, "MIExportText", "Export as text", "", [this] { ExportTextClick(); })
      ->setStatusTip("Export registry members into a text file");
  AddItem(tools, "MISort", "Sort for frequency", "", [this] { SortClick(smFrequency); });
  AddItem(tools, "MISortSize", "Sort for size", "", [this] { SortClick(smFileSize); });
  AddItem(tools, "MISortPriority", "Sort for priority", "", [this] { SortClick(smPriority); });
  if (Full()) {
    QAction* internalize = AddItem(tools, "MIInternalize", "Internalize files", "", [this] { InternalizeClick(); });
    internalize->setStatusTip(
        "Integrate all external files or Quelvaron 7 files into the filespace (i.e. ELEMENTS directory)");
    internalize->setEnabled(KindInternalizesFiles(kind_));
  }
  AddItem(tools, "MIComputeSize", "Size statistics", "", [this] { SizeStatisticsClick(); })
      ->setStatusTip("Compute the size of texts, files, linked files, HTML objects, etc.");
  if (Full()) {
    AddItem(popup_, "MIRecover", "Repair", "", [this] { RecoverClick(); });
    AddItem(popup_, "MIDeleteUnused", "Delete unused", "", [this] { DeleteUnusedClick(); });
    if (kind_ == rkTemplate)
      AddItem(popup_, "MIAddPredefined", "Add predefined templates", "", [this] { AddPredefinedClick(); });
    QAction* generate = AddItem(popup_, "MIGenerateCollection", "Generate elements", "", [this] {
      GenerateElementsClick();
    });
    generate->setStatusTip("Insert all registry members into newly created elements");
    generate->setEnabled(KindGeneratesElements(kind_) && services_.insertMember);
  }
  QMenu* selection = popup_->addMenu("Selection");
  selection->setObjectName("Selection1");
  AddItem(selection, "MISelectedSubset", "&Extract to subset", "Ctrl+Shift+Return", [this] { ExtractClick(); });
  AddItem(selection, "MISelectAllMembers", "&Select all", "", [this] { SelectAll(true); });
  AddItem(selection, "MIUnslectAll", "&Unselect all", "", [this] { SelectAll(false); });
  AddItem(selection, "MIMatchToSubset", "&Match to subset", "", [this] { MatchToSubsetClick(); });
  AddItem(selection, "MISelectBySizeRange", "Size range", "", [this] { SizeRangeClick(); });
  if (kind_ == rkText && db_.GetRegistry(rkTranslation) != nullptr)
    AddItem(selection, "MISelectUntranslated", "Select untranslated", "", [this] { SelectUntranslatedClick(); })
        ->setStatusTip("Select all text entries that have not been translated");
  if (kind_ == rkText || kind_ == rkImage) {
    QMenu* format = selection->addMenu("Select format");
    format->setObjectName("Selectformat1");
    if (kind_ == rkText) {
      AddItem(format, "MISelectTXT", "Text", "", [this] { SelectFormatClick(rkText, 0); });
      AddItem(format, "MISelectUTF8", "Unicode", "", [this] { SelectFormatClick(rkText, 3); });
      AddItem(format, "MISelectRTF", "RTF", "", [this] { SelectFormatClick(rkText, 1); });
      AddItem(format, "MISelectHTML", "HTML", "", [this] { SelectFormatClick(rkText, 2); });
    } else {
      AddItem(format, "MISelectBMP", "BMP", "", [this] { SelectFormatClick(rkImage, 0); });
      AddItem(format, "MISelectJPG", "JPEG", "", [this] { SelectFormatClick(rkImage, 2); });
      AddItem(format, "MISelectGIF", "GIF", "", [this] { SelectFormatClick(rkImage, 1); });
      AddItem(format, "PNG1", "PNG", "", [this] { SelectFormatClick(rkImage, 5); });
    }
  }
  QMenu* subset = popup_->addMenu("Subset");
  subset->setObjectName("Subset1");
  previousSubset_ = AddItem(subset, "MIPreviousSubset", "Previous subset", "Alt+Left", [this] { PreviousSubsetClick(); });
  nextSubset_ = AddItem(subset, "MINextSubset", "Next subset", "Alt+Right", [this] { NextSubsetClick(); });
  deleteSubset_ = AddItem(subset, "MIDeleteSubset", "Delete subset", "", [this] { DeleteSubsetClick(); });
  AddItem(popup_, "MIClose", "&Close", "Ctrl+F4", [this] { close(); });
  AddItem(popup_, "InvPopup1", "Popup", "Alt+F10", [this] { PopUpButtonClick(); })->setVisible(false);
}

void TRegistryForm::OpenRegistry(int subset) {
  openedFrom_ = QApplication::activeWindow();
  Cascade();
  registry_detail::TFilesBracket files(*registry_);
  SetCurrentSubset(subset);
  if (model_->rowCount() > 0) ShowIndex(1);
  opened_ = true;
}

void TRegistryForm::SetCurrentSubset(int subset) {
  try {
    const std::int32_t remembered = CurrentMember();
    registry_->SetSubset(subset);
    model_->Reload();
    savedSubset_ = subset;
    std::int32_t index = remembered ? registry_->GetSubsetIndex(remembered) : 0;
    if (index <= 0 && model_->rowCount() > 0) index = 1;
    if (index > 0) ShowIndex(index);
    else ShowCurrent();
    UpdateCaption();
    UpdateSubsetButtons();
    if (replaceDialog_) replaceDialog_->hide();
  } catch (const std::exception&) {
    ReportError("Cannot set registry subset " + std::to_string(subset));
  }
}

void TRegistryForm::UpdateCaption() { setWindowTitle(Q(RegistryCaption(*registry_))); }

void TRegistryForm::UpdateSubsetButtons() {
  const int k = registry_->CurrentSubsetNo();
  previousSubset_->setEnabled(k != 0);
  std::error_code ec;
  nextSubset_->setEnabled(k < 5 && std::filesystem::exists(registry_->SubsetFileName(k + 1), ec));
  deleteSubset_->setEnabled(k != 0 && Full());
  if (superSet_) superSet_->setEnabled(previousSubset_->isEnabled());
  if (subSet_) subSet_->setEnabled(nextSubset_->isEnabled());
  // Insert needs a member to insert.
  if (insert_)
    insert_->setEnabled(Full() && services_.insertMember && KindGeneratesElements(kind_) && model_->rowCount() > 0);
}

std::int32_t TRegistryForm::CurrentIndex() const {
  const QModelIndex current = list_->currentIndex();
  if (model_->rowCount() == 0) return 0;
  return current.isValid() ? current.row() + 1 : 0;
}

std::int32_t TRegistryForm::CurrentMember() const {
  const std::int32_t index = CurrentIndex();
  return index > 0 ? model_->MemberAt(index - 1) : 0;
}

void TRegistryForm::ShowIndex(std::int32_t index) {
  const int rows = model_->rowCount();
  if (rows == 0) {
    ShowCurrent();
    return;
  }
  index = std::clamp<std::int32_t>(index, 1, rows);
  const QModelIndex at = model_->index(index - 1, 0);
  list_->setCurrentIndex(at);
  list_->scrollTo(at, QAbstractItemView::PositionAtTop);
  ShowCurrent();
}

void TRegistryForm::GoToMember(std::int32_t member) {
  const std::int32_t index = member > 0 ? registry_->GetSubsetIndex(member) : 0;
  if (index > 0) ShowIndex(index);
}

void TRegistryForm::LocateName(const std::string& text) {
  if (model_->rowCount() == 0 || ranked_) return;
  std::int32_t index = 1;
  {
    registry_detail::TFilesBracket files(*registry_);
    registry_->SearchSubset(text, index);
  }
  locating_ = true;
  ShowIndex(index);
  locating_ = false;
}

void TRegistryForm::Refresh(const std::string& name) {
  SaveEdits();
  model_->Reload();
  if (checked_.size() < static_cast<std::size_t>(registry_->GetMemberCount()) + 1)
    checked_.resize(static_cast<std::size_t>(registry_->GetMemberCount()) + 1, 0);
  shownMember_ = -1;
  previewMember_ = 0;  // a member's file may have changed: its picture is read again
  usersIndex_ = 0;
  users_->clear();
  if (registry_->CurrentSubsetNo() == 0 && !name.empty()) LocateName(name);
  else ShowIndex(std::max<std::int32_t>(CurrentIndex(), 1));
  UpdateCaption();
  UpdateSubsetButtons();
  AddToHistory(name);
  if (model_->rowCount() == 0) {
    ClearViewer();
    combo_->setEditText(QString());
  }
}

void TRegistryForm::Redisplay() {
  const int top = list_->indexAt(QPoint(1, 1)).row();
  const std::int32_t index = CurrentIndex();
  model_->Reload();
  const int rows = model_->rowCount();
  if (rows == 0) {
    ShowCurrent();
    return;
  }
  list_->setCurrentIndex(model_->index(std::clamp<std::int32_t>(index, 1, rows) - 1, 0));
  if (top >= 0) list_->scrollTo(model_->index(std::min(top, rows - 1), 0), QAbstractItemView::PositionAtTop);
  ShowCurrent();
}

bool TRegistryForm::NoMemberSelected() {
  if (model_->rowCount() == 0) return true;
  if (CurrentIndex() == 0) {
    ReportError("No item selected");
    return true;
  }
  return false;
}

void TRegistryForm::AddToHistory(const std::string& utf8) {
  AddToHistory(QString::fromStdU16String(OneLineWideText(Utf8ToWide(utf8))));
}

void TRegistryForm::AddToHistory(const QString& line) {
  if (line.isEmpty() || combo_->findText(line) >= 0) return;
  if (combo_->count() >= 30) combo_->removeItem(combo_->count() - 1);
  locating_ = true;
  const QString typed = combo_->currentText();
  combo_->insertItem(0, line);
  combo_->setEditText(typed);
  locating_ = false;
}

void TRegistryForm::ShowCurrent() {
  try {
    // Pending edits of the member shown so far are written back first; a changed name
    // moves that member, and the list then finds the wanted member again by number.
    const std::int32_t wanted = CurrentMember();
    if (shownMember_ > 0 && SaveEdits()) {
      shownMember_ = 0;
      const std::int32_t at = wanted > 0 ? registry_->GetSubsetIndex(wanted) : 0;
      ShowIndex(at > 0 ? at : 1);
      return;
    }
    const std::int32_t index = CurrentIndex();
    if (index != usersIndex_) {
      users_->clear();
      usersIndex_ = 0;
      // A pick the contents window makes for this window's member (the category
      // editor's root or hook) is not answered once another member is shown.
      if (services_.endPick && (index == 0 || model_->MemberAt(index - 1) != shownMember_)) services_.endPick();
    }
    if (index == 0) {
      ClearViewer();
      return;
    }
    const std::int32_t member = model_->MemberAt(index - 1);
    indexLabel_->setText(QString::number(index) + ".");
    if (registry_->IsDeleted(member)) {
      ClearViewer();
      ShowStatus(member, "#deleted member#");
      pathLabel_->setStyleSheet("color: red");
      return;
    }
    shownMember_ = member;
    std::string path;
    bool found = true;
    pathNote_.clear();
    ShowMemberByKind(member, path, found);
    if (tasklistEditor_) tasklistEditor_->Load(member);
    ShowStatus(member, path);
    if (!pathNote_.empty()) pathLabel_->setText(ScreenTextToQString(pathNote_));
    pathLabel_->setStyleSheet(found ? QString() : QString("color: fuchsia"));
    if (!locating_) {
      locating_ = true;
      combo_->setEditText(RegistryMemberLine(*registry_, member));
      combo_->lineEdit()->selectAll();
      locating_ = false;
    }
  } catch (const std::exception&) {
    ReportError("Cannot update registry object");
  }
}

void TRegistryForm::ShowStatus(std::int32_t member, const std::string& path) {
  auto prefixed = [](const char* prefix, std::int32_t value) {
    return (value < 1000 ? QString(prefix) : QString()) + QString::number(value);
  };
  TRegistry& counts = kind_ == rkTranslation && db_.GetRegistry(rkText) ? *db_.GetRegistry(rkText) : *registry_;
  userLabel_->setText(prefixed("Use=", counts.GetReferenceCount(member)));
  positLabel_->setText(prefixed("Pos=", member));
  slotLabel_->setText(prefixed("Slot=", registry_->GetFilespaceSlot(member)));
  std::string line = "   " + path;
  if (!path.empty()) {
    std::error_code ec;
    // An RTF text's share of the RTF pool is its length there, not the pool's size.
    const bool pool = path.find("text.rtf") != std::string::npos;
    TDateTime stamp = 0;
    if (std::filesystem::is_regular_file(path, ec)) {
      line += " (" +
              FormatFloat("###,###,###,##0", pool ? static_cast<double>(registry_->GetSlotData(member))
                                                  : static_cast<double>(std::filesystem::file_size(path, ec))) +
              " bytes)";
      // The file's date and time, as the short date and the long time write them.
      if (FileDateTime(path, stamp)) line += "(" + FormatDateTime("ddddd tt", stamp) + ")";
    } else {
      line += " (Not found)";
    }
  }
  // The path is UTF-8 as the file system gives it.
  pathLabel_->setText(ScreenTextToQString(line));
}

QString TRegistryForm::StatusText(const char* label) const {
  const auto* l = findChild<QLabel*>(label);
  return l ? l->text() : QString();
}

// ---- Link mode ----------------------------------------------------------------------------------

void TRegistryForm::RequestMember(const TLinkRequest& request) {
  link_ = request;
  linkActive_ = true;
  accept_->setEnabled(Full());
  accept_->setDefault(true);
  if (request.initialMember > 0) GoToMember(request.initialMember);
  raise();
  activateWindow();
}

void TRegistryForm::EndLinkMode() {
  linkActive_ = false;
  accept_->setEnabled(false);
}

void TRegistryForm::AcceptClick() {
  if (NoMemberSelected()) return;
  if (!linkActive_) {
    ReportBug("LinkStatus=lsInactive at TRegistryForm.LinkClick");
    accept_->setEnabled(false);
    return;
  }
  const std::int32_t member = CurrentMember();
  const TLinkRequest request = link_;
  EndLinkMode();
  try {
    if (request.accept) request.accept(member);
  } catch (const std::exception& e) {
    ReportException("Error trying to link a " + CapitalizeFirst(registry_->BaseName()) + " registry member", &e);
  }
  const QPointer<QWidget> back = openedFrom_;
  close();
  // The window the registry was opened from takes up the work again.
  if (back && back != this && back->isVisible()) {
    back->raise();
    back->activateWindow();
  }
}

void TRegistryForm::Reactivate() {
  QWidget* active = QApplication::activeWindow();
  if (active != this) openedFrom_ = active;
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

// ---- Member commands ----------------------------------------------------------------------------

void TRegistryForm::RenameClick() {
  if (NoMemberSelected()) return;
  const std::int32_t member = CurrentMember();
  if (registry_->AskRenameMember(member, true)) {
    std::int32_t m = member;
    {
      registry_detail::TFilesBracket files(*registry_);
      registry_->ResolveRedirection(m, 0);
    }
    Refresh(registry_->GetMemberLineUtf8(m));
    GoToMember(m);
  }
}

void TRegistryForm::DeleteClick() {
  if (!Full() || NoMemberSelected()) return;
  try {
    const std::int32_t member = CurrentMember();
    if (registry_->IsDeleted(member)) {
      ReportError("This member has already been deleted");
      return;
    }
    if ((kind_ == rkCategory || kind_ == rkTasklist) && registry_->SubsetSize(0) == 1) {
      ReportWarning("Cannot delete the last member");
      return;
    }
    if ((kind_ == rkCategory || kind_ == rkTasklist) && !ReleaseCurrentChoice(member)) return;
    if (AskYesNo("Do you want to delete this member:\r\n" + registry_->DescribeMember(member)) != idYes) return;
    std::int32_t m = member;
    const std::string name = registry_->GetMemberShortText(m);
    const std::int32_t index = CurrentIndex();
    // A sound or video is let go by the player before its file goes; a phonetic member
    // goes from the user lists of its partners in the other half too.
    if (kind_ == rkSound || kind_ == rkVideo) ClosePlayer();
    TTwinRegistries* pair =
        kind_ == rkPhoneticSource || kind_ == rkPhoneticTranscription ? PhoneticPairOf(db_) : nullptr;
    if (pair)
      pair->DeleteTwinMember(kind_ == rkPhoneticSource ? 1 : 2, member, true);
    else
      registry_->DeleteMember(member, true);
    if (kind_ == rkTranslation && !db_.GetRegistry(rkText)->IsDeleted(member)) {
      std::int32_t t = member;
      const std::string text = db_.GetRegistry(rkText)->GetMemberShortText(t);
      if (AskYesNo("Delete the associated text:\r\n\"" + text + "\"") == idYes)
        db_.GetRegistry(rkText)->DeleteMember(member, true);
    }
    model_->Reload();
    ShowIndex(std::min<std::int32_t>(index, model_->rowCount()));
    UpdateCaption();
    (void)name;
    // The element window shows its components without the deleted member.
    if (services_.reloadElement) services_.reloadElement();
  } catch (const std::exception& e) {
    ReportException("Error delting current member", &e);
  }
}

bool TRegistryForm::ReleaseCurrentChoice(std::int32_t member) {
  const bool tasklist = kind_ == rkTasklist;
  const std::string word = tasklist ? "tasklist" : "category";
  auto current = [&] {
    return tasklist ? CollectionOptions().currentTasklist : CollectionOptions().currentCategory;
  };
  if (member != current()) return true;
  // Another member becomes current first: the first one left. The main window makes it
  // current as its boxes do (the boxes and the element window follow).
  std::int32_t other = FirstOtherLiveMember(*registry_, member);
  if (services_.selectAnother) {
    services_.selectAnother(kind_, member);
  } else if (other == 0) {
    ReportWarning("Cannot change " + word + "! Only one " + word + " available");
  } else if (tasklist) {
    db_.CheckCurrentTasklist(other, true);
  } else if (auto* categories = dynamic_cast<TCategoryRegistry*>(registry_)) {
    TCategoryRecord record{};
    categories->ReadCategory(other, record);
    CollectionOptions().currentCategory = other;
    CategoryCache().currentCategory = record;
  }
  if (member != current()) return true;
  ReportWarning("Cannot delete current " + word);
  return false;
}

void TRegistryForm::RecoverClick() {
  if (AskYesNoCancel("Do you want to run a registry checkup?") != idYes) return;
  // The phonetic halves are checked as a pair; every other registry reindexes itself.
  TTwinRegistries* twins = kind_ == rkPhoneticSource || kind_ == rkPhoneticTranscription ? PhoneticPairOf(db_) : nullptr;
  if (twins != nullptr)
    RecoverTwinRegistry(*twins, kind_ == rkPhoneticSource ? 1 : 2);
  else
    registry_->Reindex();
  Refresh(std::string());
}

void TRegistryForm::DeleteUnusedClick() {
  DeleteUnusedMembers(*registry_, "DeleteUnusedMembers-" + registry_->BaseName());
  Refresh(std::string());
}

void TRegistryForm::SwitchRegistryClick() {
  if (!services_.openAt) return;
  const std::int32_t member = CurrentMember();
  std::int32_t m = member;
  const std::string name = member > 0 ? registry_->GetMemberShortText(m) : std::string();
  TTwinRegistries* pair = PhoneticPairOf(db_);
  switch (kind_) {
    case rkText:
      if (db_.GetRegistry(rkTranslation) == nullptr) {
        ReportWarning("No translation registry found");
        return;
      }
      services_.openAt(rkTranslation, member > 0 ? GetTranslationText(member) : std::string());
      break;
    case rkLexicon:
      if (pair == nullptr) {
        ReportWarning("No phonetic registry found");
        return;
      }
      services_.openAt(rkPhoneticSource, name);
      break;
    case rkTranslation: {
      TRegistry* texts = db_.GetRegistry(rkText);
      std::int32_t t = member;
      services_.openAt(rkText, texts && member > 0 && member <= texts->GetMemberCount() ? texts->GetMemberShortText(t)
                                                                                         : std::string());
      break;
    }
    case rkPhoneticSource:
      if (pair) services_.openAt(rkPhoneticTranscription, member > 0 ? pair->GetTranscriptionOf(member) : "");
      break;
    case rkPhoneticTranscription:
      if (pair) services_.openAt(rkPhoneticSource, member > 0 ? pair->GetSourceOf(member) : "");
      break;
    default:
      break;
  }
}

void TRegistryForm::RandomPickClick() {
  const std::int32_t index =
      RandomPick(*registry_, CurrentIndex(), [] { return QRandomGenerator::global()->generateDouble(); });
  if (index > 0) ShowIndex(index);
}

void TRegistryForm::SelectPositionClick() {
  int n = std::max(CurrentMember(), 1);
  if (!GetIntValue("Input registry member position", n, 1, std::max(registry_->GetMemberCount(), 1))) return;
  if (registry_->IsDeleted(n)) {
    ReportWarning("Member #" + std::to_string(n) + " has been deleted");
    return;
  }
  GoToMember(n);
}

void TRegistryForm::Utf8CodesClick() {
  if (NoMemberSelected()) return;
  MessageBoxes().MsgDialogInformation(Utf8CodesText(*registry_, CurrentMember()));
}

void TRegistryForm::InsertClick() {
  if (NoMemberSelected()) return;
  if (!KindGeneratesElements(kind_)) {
    ReportWarning(RegistryKindName(kind_) + " registry members cannot be used to generate new elements");
    return;
  }
  // A picture asked for by the contents window (request 4) is handed over by Insert too.
  if (linkActive_ && link_.code == 4) {
    AcceptClick();
    return;
  }
  const std::int32_t member = CurrentMember();
  const std::int32_t element = services_.insertMember ? services_.insertMember(kind_, member, false) : 0;
  if (element != 0) {
    ReportWarning("Member inserted:\r\n\r\nMember: " + registry_->DescribeMember(member) + "\r\n\r\nElement: " +
                  RegistryHost().DescribeElement(element));
    raise();
    activateWindow();
    ShowCurrent();
  }
}

void TRegistryForm::GenerateElementsClick() {
  if (!KindGeneratesElements(kind_) || !services_.insertMember || !Full()) return;
  std::int32_t current = CurrentMember();
  const std::string currentName = current > 0 ? registry_->GetMemberLineUtf8(current) : std::string();
  // The element window works meanwhile: leaving and coming back to this window does
  // nothing until the run ends.
  TBusy busy(busy_);
  TProgressBox box;
  try {
    const std::int32_t count = registry_->GetMemberCount();
    box.Start("Generating collection from " + registry_->BaseName() + " registry", count);
    // A member the element window cannot place (no component could take it) is passed
    // over; the run goes on with the next.
    for (std::int32_t member = 1; member <= count; ++member) {
      if (!registry_->IsDeleted(member)) services_.insertMember(kind_, member, true);
      box.ShowDone(member);
      if (box.Break()) break;
    }
  } catch (const std::exception& e) {
    ReportException("Error generating elements", &e);
  }
  box.Finish();
  // The members have new users (and the new elements' titles are new members): the list,
  // the status line and the users shown follow, at the member highlighted before.
  Refresh(currentName);
  raise();
  activateWindow();
}

void TRegistryForm::ExportTextClick() {
  std::string folder;
  GetReportsFolder(db_, folder);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!services_.chooseExportFile) return;
  const std::string file = services_.chooseExportFile(folder, registry_->BaseName() + ".txt");
  if (file.empty()) return;
  bool partners = false;
  std::uint8_t mode = tsAll;
  ChoosePartnerTexts(db_, kind_, partners, mode);
  if (registry_->WriteTextFile(file, partners, mode)) ShellOpenFile(file);
}

void TRegistryForm::ImportTextClick() {
  if (!Full() || !services_.importText) return;
  std::string folder;
  GetReportsFolder(db_, folder);
  if (services_.importText(*registry_, folder)) Refresh(std::string());
}

void TRegistryForm::SizeStatisticsClick() {
  MessageBoxes().MsgDialogInformation(SizeStatisticsReport(db_, *registry_));
}

void TRegistryForm::CopyPathClick() {
  std::int32_t member = CurrentMember();
  if (member == 0) return;
  std::string path;
  GetMemberFile(db_, *registry_, member, stSearch, path, false);
  QGuiApplication::clipboard()->setText(PathToQString(path));
}

namespace {

// The text for one member file by its lookup status.
std::string DescribePath(const std::string& path, int status) {
  switch (status) {
    case mfsFound: {
      std::error_code ec;
      return "Object file: \r\n" + path + "\r\nSize: " + std::to_string(std::filesystem::file_size(path, ec)) +
             " bytes";
    }
    case mfsDeleted: return "File deleted: \r\n" + path;
    case mfsMissing: return "File not found: \r\n" + path;
    case mfsNoFile: return "File undefined: \r\n" + path;
    default: return "Object not associated";
  }
}

}  // namespace

void TRegistryForm::PathClick() {
  if (model_->rowCount() == 0) return;
  try {
    const std::int32_t current = CurrentMember();
    std::int32_t member = current;
    std::string path;
    const int status = GetMemberFile(db_, *registry_, member, fmPrimary, path, false);
    std::string text = DescribePath(path, status);
    if (IsLinkedMember(db_, *registry_, current)) {
      // The link file itself, found by the member's own record.
      std::int32_t own = current;
      std::string link;
      const int linkStatus = FindMemberFile(db_, *registry_, own, fmPrimary, link, false);
      text += "\r\nLinking " + DescribePath(link, linkStatus);
    } else if (const std::string secondary = db_.SecondaryStorageFolder();
               !secondary.empty() && secondary != db_.PrimaryStorageFolder()) {
      member = current;
      std::string second;
      const int secondStatus = GetMemberFile(db_, *registry_, member, fmSecondary, second, false);
      text = "Primary " + text + "\r\n\r\nSecondary " + DescribePath(second, secondStatus);
    }
    MessageBoxes().MsgDialogInformation(text);
  } catch (const std::exception& e) {
    ReportException("Cannot determine member object path", &e);
  }
}

void TRegistryForm::AddPredefinedClick() {
  if (auto* templates = dynamic_cast<TTemplateRegistry*>(registry_)) {
    templates->CreateStandardTemplates();
    Refresh(std::string());
  }
}

void TRegistryForm::ProcessEscape() {
  try {
    combo_->hidePopup();
    if (auto* list = findChild<QPushButton*>("List")) list->setDefault(true);
    if (auto* go = findChild<QPushButton*>("Go")) go->setDefault(false);
    QWidget* focus = QApplication::focusWidget();
    const auto within = [focus](const QWidget* w) { return w && focus && (focus == w || w->isAncestorOf(focus)); };
    // From the template window one Esc closes the window, whatever has the keyboard there:
    // an editing there is left first, and what was typed is stored.
    if (templateViewer_ && within(templateViewer_->Widget())) {
      templateViewer_->Escape();
      close();
      return;
    }
    // From the element list, the viewers, the translation field or an editor panel back to
    // the members; an HTML view stops editing on the way.
    if (within(users_) || within(viewer_) || within(translation_) || within(tasklistEditor_) ||
        within(categoryEditor_)) {
      list_->setFocus();
      return;
    }
    if (web_ && within(web_->Widget())) {
      web_->SetEditing(false);
      list_->setFocus();
      return;
    }
    // From the members to an empty name box; the window closes when the box cannot be
    // reached.
    if (within(list_)) {
      combo_->setEditText(QString());
      if (combo_->isVisible() && combo_->isEnabled()) combo_->setFocus();
      else close();
      return;
    }
    // In the name box a typed text goes first; an empty box, or one holding the member's
    // name as shown (wholly selected), closes the window.
    if (within(combo_)) {
      const QLineEdit* edit = combo_->lineEdit();
      if (!edit->text().isEmpty() && edit->selectedText() != edit->text()) combo_->setEditText(QString());
      else close();
      return;
    }
    // From anywhere else (the pages) to the name box with its text wholly selected, as a box entered by key shows it: the next
    // Esc closes the window, as the user expects after Esc has brought them there.
    combo_->setFocus(Qt::ShortcutFocusReason);
    if (QLineEdit* edit = combo_->lineEdit()) edit->selectAll();
  } catch (const std::exception& e) {
    ReportException("Error processing escape code\r\n" + S(windowTitle()), &e);
  }
}

// ---- Events -------------------------------------------------------------------------------------

bool TRegistryForm::eventFilter(QObject* watched, QEvent* e) {
  // Leaving the viewer or the translation field writes its edit back.
  if (e->type() == QEvent::FocusOut && (watched == viewer_ || watched == translation_) && shownMember_ > 0) {
    const std::int32_t member = shownMember_;
    if (SaveEdits()) {
      shownMember_ = 0;
      GoToMember(member);
    }
  }
  // Entering the text of a member puts its name into the name history (quietly: the focus
  // coming back from a message would only say it again).
  if (e->type() == QEvent::FocusIn && watched == viewer_ && CurrentMember() > 0)
    AddToHistory(RegistryMemberLine(*registry_, CurrentMember()));
  if (e->type() == QEvent::MouseButtonRelease && watched == list_->viewport()) {
    // A click with Ctrl held inverts the row's check mark.
    auto* mouse = static_cast<QMouseEvent*>(e);
    const QModelIndex at = list_->indexAt(mouse->position().toPoint());
    if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier) && at.isValid()) {
      list_->setCurrentIndex(at);
      model_->setData(at, model_->data(at, Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                      Qt::CheckStateRole);
      return true;
    }
  }
  if (e->type() == QEvent::ShortcutOverride && (watched == combo_ || watched == combo_->lineEdit())) {
    // Ctrl+A adds a member from the name box too: the box would keep it to select its text.
    auto* key = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_A && mods == Qt::ControlModifier) {
      e->ignore();
      return true;
    }
  }
  if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (watched == list_) {
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        ListUsers();
        return true;
      }
      if (key->key() == Qt::Key_Delete) {
        DeleteClick();
        return true;
      }
      if (key->key() == Qt::Key_Space) {
        const QModelIndex at = list_->currentIndex();
        if (at.isValid())
          model_->setData(at, model_->data(at, Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                          Qt::CheckStateRole);
        return true;
      }
      if (!key->text().isEmpty() && key->text().at(0).isPrint() && key->modifiers() == Qt::NoModifier && !ranked_) {
        combo_->setFocus();
        combo_->setEditText(key->text());
        return true;
      }
    } else if (watched == combo_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      ListUsers();
      return true;
    } else if (watched == users_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      // Enter in the element list goes to the highlighted user, as a double click does.
      if (kind_ == rkLexicon)
        ViewLexiconUser(users_->currentRow());
      else
        GoToUserClick();
      return true;
    } else if ((watched == combo_ || watched == combo_->lineEdit()) && !combo_->view()->isVisible() &&
               (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
               (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
                key->key() == Qt::Key_PageDown)) {
      // The paging keys of the name box go to the member list: from its first row shown
      // it acts on the key, and the first row then shown becomes the current member.
      if (model_->rowCount() == 0) return true;
      list_->setFocus();
      const int top = std::max(0, list_->rowAt(0));
      list_->setCurrentIndex(model_->index(top, 0));
      QKeyEvent copy(QEvent::KeyPress, key->key(), Qt::NoModifier);
      QCoreApplication::sendEvent(list_, &copy);
      const int shown = std::max(0, list_->rowAt(0));
      list_->setCurrentIndex(model_->index(shown, 0));
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TRegistryForm::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) Activated();
  else Deactivated();
}

void TRegistryForm::Activated() {
  // A closing window that the desktop still activates leaves the whole registry current.
  if (!registry_ || !opened_ || !isVisible() || saving_ || busy_ || QuestionOpen()) return;
  registry_->SetSubset(savedSubset_);
  // Other windows may have changed the registry meanwhile.
  Redisplay();
  UpdateCaption();
  SetStayOnTop(this, true);
  if (services_.activeChanged) services_.activeChanged(this, true);
}

void TRegistryForm::RunCommand(const std::function<void()>& run) {
  if (registry_ && opened_) registry_->SetSubset(savedSubset_);
  run();
  LeaveSubsetWhenInactive();
}

void TRegistryForm::LeaveSubsetWhenInactive() {
  // Other windows work with the whole registry while this one is not the active window:
  // a command whose question was answered elsewhere, or one run from the find or the
  // replace dialog, leaves the window's own subset to come back with the activation.
  if (registry_ && !isActiveWindow() && !QuestionOpen() && !saving_ && !busy_) registry_->SetSubset(0);
}

void TRegistryForm::Deactivated() {
  // The guard also keeps a question box asked while saving from saving a second time.
  if (!registry_ || saving_ || busy_ || QuestionOpen()) return;
  ClosePlayer();
  if (rightPanel_) rightPanel_->update();
  if (shownMember_ > 0) {
    try {
      const std::int32_t member = shownMember_;
      // The list follows a member whose name changed to its new place.
      if (SaveEdits()) {
        shownMember_ = 0;
        GoToMember(member);
      }
    } catch (const std::exception& failure) {
      ReportException("Cannot modify registry member", &failure);
    }
  }
  // Other windows work with the main subset while this one is left; a pending link
  // request stays pending but can no longer be accepted with the button.
  registry_->SetSubset(0);
  accept_->setEnabled(false);
  SetStayOnTop(this, false);
  if (services_.activeChanged) services_.activeChanged(this, false);
}

void TRegistryForm::closeEvent(QCloseEvent* e) {
  if (RunsModalDialog(this)) {
    e->ignore();
    return;
  }
  if (replaceDialog_) replaceDialog_->hide();
  try {
    SaveEdits();
  } catch (const std::exception& failure) {
    ReportException("Error closing registry window", &failure);
  }
  FreeTemplateViewer();
  opened_ = false;
  if (services_.activeChanged) services_.activeChanged(this, false);
  // Nothing is left to save when the closing window loses the activation.
  shownMember_ = 0;
  ClosePlayer();
  Uncascade();
  if (registry_) {
    registry_->SetSubset(0);
    registry_->SaveAllSubsets();
    registry_->FreeSubsets(false);
  }
  QWidget::closeEvent(e);
}

}  // namespace qv
