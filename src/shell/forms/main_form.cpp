// The main window: menus from the menu table, key routing, posted messages and the tray.
#include "shell/forms/main_form.h"

#include "collection/learning_queues.h"
#include "foundation/forms/qt_text.h"
#include "foundation/settings.h"
#include "shell/forms/toolbars.h"

#include "foundation/forms/file_browser.h"
#include "shell/collection_files.h"

#include <QPointer>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/history_text.h"
#include "element_window/component_commands.h"
#include "element_window/element_scripts.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/reading_menu.h"
#include "element_window/forms/title_editor.h"
#include "element_window/html_view.h"
#include "element_window/articles.h"
#include "element_window/encyclopedia_import.h"
#include "element_window/reading.h"
#include "element_window/references.h"
#include "foundation/damage_reports.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/start_times.h"
#include "plan_sleep/forms/plan_dlg.h"
#include "scheduling/forms/sim_dialog.h"
#include "scheduling/forms/workload_window.h"
#include "shell/forms/browser_windows.h"
#include "browsing/forms/browser_window.h"
#include "scheduling/outstanding_sort.h"
#include "scheduling/priority_queue.h"
#include "foundation/version.h"
#include "registries/component_data.h"
#include "registries/member_commands.h"
#include "registries/registry.h"
#include "shell/collection_repair.h"
#include "shell/forms/recovery_dialog.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "shell/forms/exchange_commands.h"
#include "shell/forms/qa_text_commands.h"
#include "shell/forms/article_commands.h"
#include "shell/forms/shortcut_commands.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

struct TKeyPair {
  int qt;
  std::uint16_t vk;
};
constexpr TKeyPair kKeys[] = {
    {Qt::Key_Backspace, vkBack}, {Qt::Key_Tab, vkTab},       {Qt::Key_Return, vkReturn},
    {Qt::Key_Enter, vkReturn},   {Qt::Key_Escape, vkEscape}, {Qt::Key_Space, vkSpace},
    {Qt::Key_PageUp, vkPrior},   {Qt::Key_PageDown, vkNext}, {Qt::Key_End, vkEnd},
    {Qt::Key_Home, vkHome},      {Qt::Key_Left, vkLeft},     {Qt::Key_Up, vkUp},
    {Qt::Key_Right, vkRight},    {Qt::Key_Down, vkDown},     {Qt::Key_Insert, vkInsert},
    {Qt::Key_Delete, vkDelete},  {Qt::Key_BracketLeft, vkBracketLeft}, {Qt::Key_BracketRight, vkBracketRight},
    // Shift with a digit gives its symbol; the menus name the digit.
    {Qt::Key_Exclam, '1'},
};

// Menu captions and hints: the program's texts, with collection paths among them.
QString ToQ(const std::string& s) { return ScreenTextToQString(s); }

// The widget is an HTML view or lies inside one (the engine's own widget that takes the keys).
bool InsideHtmlView(const QObject* o) {
  for (; o != nullptr; o = o->parent())
    if (o->inherits("QWebEngineView")) return true;
  return false;
}

}  // namespace

TShortCut ShortCutOfKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers) {
  std::uint16_t vk = 0;
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) vk = static_cast<std::uint16_t>('A' + (qtKey - Qt::Key_A));
  else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) vk = static_cast<std::uint16_t>('0' + (qtKey - Qt::Key_0));
  else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) vk = static_cast<std::uint16_t>(vkF1 + (qtKey - Qt::Key_F1));
  else if (qtKey == Qt::Key_Backtab) {
    vk = vkTab;
    modifiers |= Qt::ShiftModifier;
  } else {
    for (const auto& k : kKeys)
      if (k.qt == qtKey) vk = k.vk;
  }
  if (vk == 0) return scNone;
  TShortCut s = vk;
  if (modifiers & Qt::ShiftModifier) s |= scShift;
  if (modifiers & Qt::ControlModifier) s |= scCtrl;
  if (modifiers & Qt::AltModifier) s |= scAlt;
  return s;
}

int QtKeyOfShortCut(TShortCut shortcut) {
  const std::uint16_t vk = ShortCutKey(shortcut);
  int key = 0;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) key = vk;
  else if (vk >= vkF1 && vk < vkF1 + 24) key = Qt::Key_F1 + (vk - vkF1);
  else
    for (const auto& k : kKeys)
      if (k.vk == vk && k.qt != Qt::Key_Enter && k.qt != Qt::Key_Exclam) key = k.qt;
  if (key == 0) return 0;
  if (shortcut & scShift) key |= Qt::SHIFT;
  if (shortcut & scCtrl) key |= Qt::CTRL;
  if (shortcut & scAlt) key |= Qt::ALT;
  return key;
}

// ---- Posted messages ---------------------------------------------------------------------------

TMainMessageEvent::TMainMessageEvent(TMainMessage m, std::int32_t w, std::int32_t l)
    : QEvent(EventType(m)), message(m), wParam(w), lParam(l) {}

QEvent::Type TMainMessageEvent::EventType(TMainMessage message) {
  return static_cast<QEvent::Type>(static_cast<int>(QEvent::User) + static_cast<int>(message));
}

namespace {

// The collection's transfer folder; its own folder while none was chosen.
std::string TransferFolder(const TDatabase& db) {
  const std::string folder = CollectionOptions().pathTransfer;
  return folder.empty() ? db.CollectionPath() : folder;
}

// An item's key is shown after a tab behind its caption (translated or not).
void ShowItemKey(QAction* action, TShortCut key) {
  QString text = action->text();
  if (const qsizetype tab = text.indexOf('\t'); tab >= 0) text.truncate(tab);
  if (const int qtKey = QtKeyOfShortCut(key)) text += "\t" + QKeySequence(qtKey).toString(QKeySequence::NativeText);
  if (text != action->text()) action->setText(text);
}

}  // namespace

// ---- Creation ----------------------------------------------------------------------------------

TQVMain::TQVMain(QWidget* parent) : QMainWindow(parent) {
  setProperty(kHelpContextProperty, 6);
  setObjectName("QVMain");
  setWindowTitle(kProductTitle);
  trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  showRecoveryDialog = [this](bool afterUpgrade) {
    TDatabase* db = OpenDatabase();
    return ShowRecoveryDialog(this, afterUpgrade, afterUpgrade && db != nullptr && db->OldFormat(),
                              db != nullptr && db->CollectionOpen() && db->GetRegistry(11) != nullptr);
  };
  // Collections and texts are chosen in the program's file browser.
  chooseCollectionFile = [](const std::string& folder) { return ChooseCollectionFile(folder, "*.kno", true); };
  chooseTextFile = [](const std::string& folder, const std::string& proposed, bool save) {
    if (save) return ChooseExportFile(folder, proposed.empty() ? std::string("*.txt") : proposed);
    MakeDirectory(folder, false, false);
    return ChooseExistingFile(folder, "*.txt", fkText);
  };
  shell_ = std::make_unique<TProgramShell>(this);
  // A command ends when the program waits for the user again (not inside a message box):
  // a store that cannot be reached is said once per command.
  if (auto* events = QAbstractEventDispatcher::instance())
    connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [] {
      if (QApplication::activeModalWidget() == nullptr) EndOfCommand();
    });
  dispatcher_ = std::make_unique<TKeyDispatcher>(MainMenuTable(), MainActions(), commands_,
                                                 [this] { return CurrentMenuState(); });
  toolbars_ = std::make_unique<TToolbarDock>(*this);
  MarkStartTime("toolbars made");
  InstallCommands();
  BuildMenus();
  MarkStartTime("menus made");
  // Every menu shown at once, as a level may show them. A menu bar too narrow for its
  // menus moves the last ones into an overflow menu whenever one of them is shown, and
  // Qt does that while it is still telling the bars of the change: the program would
  // crash. The bar is kept wide enough for all of them (see FullMenuBarWidth).
  fullMenuBarWidth_ = menuBar()->sizeHint().width();
  resize(std::max(width(), fullMenuBarWidth_), height());
  InstallPickListMenu([this](const std::vector<TPickListItem>& items) { ShowPickList(items); });
  tray_ = new QSystemTrayIcon(this);
  tray_->setObjectName("TrayIcon1");
  tray_->setToolTip("Quelvaron learning");
  connect(tray_, &QSystemTrayIcon::activated, this, [this] { LeaveTray(); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { ApplicationActivated(state == Qt::ApplicationActive); });
  qApp->installEventFilter(this);
  // The element window that takes the focus is the one the editing commands act on.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (QWidget* w = now; w != nullptr; w = w->parentWidget()) {
      auto* form = qobject_cast<TElWindForm*>(w);
      if (form == nullptr) continue;
      if (form->TemplateCore() != nullptr) editingTemplate_ = form;
      else if (form == elementWindow_) editingTemplate_ = nullptr;
      return;
    }
  });
  MarkStartTime("tray made");
  RefreshMenus();
}

TQVMain::~TQVMain() {
  qApp->removeEventFilter(this);
  InstallPickListMenu(nullptr);
}

void TQVMain::SetElementWindow(TElWind* elwind, QWidget* window) {
  elwind_ = elwind;
  elementWindow_ = window;
  if (elwind_ == nullptr) return;
  // What the element scripts ask of the main window.
  TElementScripts& scripts = elwind_->Scripts();
  scripts.setLevel = [this](int level) { SetLevelFromMenu(static_cast<std::uint8_t>(level)); };
  scripts.setAccessMode = [this](int mode) {
    SetAccessMode(static_cast<TAccessMode>(mode));
    ApplyAccessModeToWindows();
    RefreshMenus();
  };
  scripts.showTips = [this] { PostShowTip(); };
  // The toolbar's "#" button stays down exactly while the number tags show: a mode switch
  // that hides them releases it.
  elwind_->Services().numberTagsSwitched = [this](bool on) {
    if (QToolButton* button = toolbars_ ? toolbars_->NumberButton() : nullptr) button->setChecked(on);
  };
}

TElWind* TQVMain::EditingElementWindow() const {
  if (editingTemplate_ && editingTemplate_->isVisible()) return &editingTemplate_->Core();
  return elwind_;
}

QWidget* TQVMain::EditingElementWindowWidget() const {
  if (editingTemplate_ && editingTemplate_->isVisible()) return editingTemplate_.data();
  return elementWindow_;
}

TDatabase* TQVMain::OpenDatabase() {
  if (!shell_ || !shell_->HasDatabase() || !shell_->Database().CollectionOpen()) return nullptr;
  return &shell_->Database();
}

bool TQVMain::UsesTranslatedInterface() { return qv::UsesTranslatedInterface(); }

TMenuState TQVMain::CurrentMenuState() const {
  TMenuState s;
  s.level = Level();
  s.access = AccessMode();
  s.recentShown = recentShown_;
  if (toolbars_) {
    s.dockShown = toolbars_->DockShown();
    s.toolbarsShown = toolbars_->ShownBits();
  }
  s.elementWindowActive = elementWindow_ && elementWindow_->isActiveWindow();
  auto* self = const_cast<TQVMain*>(this);
  if (TDatabase* db = self->OpenDatabase()) {
    const TCollectionOptions& o = CollectionOptions();
    s.collectionOpen = true;
    s.hideLevel = o.hideLevel;
    s.autoSort = o.autoSort;
    s.autoPostpone = o.autoPostpone;
    s.outstanding = db->GetOutstandingCount(false);
    if (TQueue* q = db->PendingQueue()) s.pending = q->Count();
    if (TQueue* q = db->DrillQueue()) s.drill = q->Count();
    s.memorized = db->Header().Memorized;
    s.total = db->GetElementCount();
    std::error_code ec;
    const std::string subsets = db->CollectionFile("subsets/");
    s.lastBrowserFile = std::filesystem::exists(subsets + "last_browser.sub", ec);
    s.searchResultsFile = std::filesystem::exists(subsets + "searched.sub", ec);
    s.randomTestHeld = db->RandomTestSet().set != nullptr;
    for (std::uint8_t k = 1; k < s.registrySize.size(); ++k)
      if (TRegistry* registry = db->GetRegistry(k)) s.registrySize[k] = registry->SubsetSize(0);
    s.translationLanguage = o.systemTranslation;
    s.phoneticOpen = PhoneticPairOf(*db) != nullptr;
  }
  s.browserOpen = browserWindowOpen && browserWindowOpen();
  s.registryWindowOpen = registryWindowOpen && registryWindowOpen();
  s.registryWindowCurrent = registryWindowCurrent && registryWindowCurrent();
  if (elwind_ != nullptr) {
    s.displayedElement = elwind_->DisplayedElement();
    if (s.displayedElement != 0) {
      const TComponentData& data = elwind_->ComponentData();
      s.componentCount = data.ComponentCount();
      for (int n = 1; n <= s.componentCount; ++n) {
        const std::uint8_t type = data.GetComponentType(n);
        const bool text = type == ctText || type == ctRTF || type == ctHTML;
        const bool answer = data.IsAnswerComponent(n);
        s.questionText = s.questionText || (!answer && (text || type == ctSpell));
        s.answerText = s.answerText || (answer && text);
        s.anyText = s.anyText || text || type == ctSpell || type == ctSound;
      }
    }
  }
  // The component commands act on the window the user edits in.
  if (TElWind* w = EditingElementWindow()) s.currentComponent = w->CurrentComponent();
  s.statusBarShown = statusBarVisible && statusBarVisible();
  s.backgroundShown = backgroundVisible && backgroundVisible();
  s.timeBarShown = timeBarVisible && timeBarVisible();
  s.hints = Settings().hints;
  if (moreMenuState) moreMenuState(s);
  return s;
}

// ---- The menu ----------------------------------------------------------------------------------

void TQVMain::BuildMenus() {
  const TMenuTable& table = MainMenuTable();
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    if (table[i].depth != 0 || !ItemBuilt(table, i)) continue;
    auto* menu = new QMenu(ToQ(table[i].caption), this);
    menu->setObjectName(ToQ(table[i].name));
    menuBar()->addMenu(menu);
    actions_[table[i].command] = menu->menuAction();
    menu->menuAction()->setObjectName(ToQ(table[i].name));
    AddItems(menu, i);
  }
}

void TQVMain::AddItems(QWidget* parentMenu, int parent) {
  const TMenuTable& table = MainMenuTable();
  auto* menu = static_cast<QMenu*>(parentMenu);
  const TMenuCommand menuCommand = table[parent].command;
  connect(menu, &QMenu::aboutToShow, this, [this, menuCommand] {
    commands_.Open(menuCommand);
    RefreshMenus();
  });
  for (int i = parent + 1; i < static_cast<int>(table.size()) && table[i].depth > table[parent].depth; ++i) {
    if (table[i].depth != table[parent].depth + 1 || !ItemBuilt(table, i)) continue;
    const TMenuItem& item = table[i];
    if (IsSubmenu(table, i)) {
      auto* sub = menu->addMenu(ToQ(item.caption));
      sub->setObjectName(ToQ(item.name));
      sub->menuAction()->setObjectName(ToQ(item.name));
      sub->menuAction()->setStatusTip(ToQ(item.hint));
      actions_[item.command] = sub->menuAction();
      AddItems(sub, i);
      continue;
    }
    // Qt's own shortcut is never set: keys are routed through the dispatcher, which
    // applies the menu's rules.
    // A caption that shows its key after a tab keeps it when the item has no key of its own.
    QAction* action = menu->addAction(ToQ(item.caption));
    if (item.shortcut != scNone) ShowItemKey(action, item.shortcut);
    action->setObjectName(ToQ(item.name));
    action->setStatusTip(ToQ(item.hint));
    action->setCheckable(item.checked != nullptr || (!item.action.empty() && FindAction(item.action)->checked));
    if (item.defaultItem) {
      QFont font = action->font();
      font.setBold(true);
      action->setFont(font);
    }
    const TMenuCommand command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { commands_.Run(command); });
    actions_[command] = action;
  }
}

QAction* TQVMain::ActionOf(TMenuCommand command) const {
  auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

QAction* TQVMain::ActionNamed(const QString& name) const {
  for (const auto& [command, action] : actions_)
    if (action->objectName() == name) return action;
  return nullptr;
}

void TQVMain::RefreshMenus() {
  const TMenuTable& table = MainMenuTable();
  TMenuState state;
  try {
    state = CurrentMenuState();
  } catch (const std::exception& e) {
    ReportException("Error enabling Learn menu items", &e);
    return;
  }
  for (const auto& [command, action] : actions_) {
    const int i = FindMenuItem(table, command);
    action->setVisible(ItemShown(table, i, state));
    action->setEnabled(ItemEnabled(table, i, state));
    if (action->isCheckable()) action->setChecked(ItemChecked(table, i, state));
    if (table[i].dynamicCaption != nullptr) {
      const QString caption = ToQ(ItemCaption(table, i, state));
      if (action->text() != caption) action->setText(caption);
      ShowItemKey(action, ItemShortCut(table, i, state));
    } else if (table[i].dynamicShortcut != nullptr) {
      ShowItemKey(action, ItemShortCut(table, i, state));
    }
  }
}

void TQVMain::ShowPickList(const std::vector<TPickListItem>& items) {
  pickListCaptions_.assign(11, std::string());
  recentShown_.fill(false);
  for (std::size_t k = 0; k < items.size() && k < 11; ++k) {
    pickListCaptions_[k] = items[k].caption;
    recentShown_[k] = items[k].visible && k < 10;
    if (QAction* a = ActionOf(static_cast<TMenuCommand>(static_cast<int>(TMenuCommand::Recent1) + k))) {
      a->setText(ToQ(items[k].caption));
      a->setStatusTip(ToQ(items[k].hint));
    }
  }
  RefreshMenus();
}

// ---- Commands ----------------------------------------------------------------------------------

bool TQVMain::RepairFromMenu(bool afterUpgrade) {
  TDatabase* db = OpenDatabase();
  if (db == nullptr) return false;
  QCoreApplication::processEvents();
  if (elwind_ != nullptr) elwind_->BringWindowToFront();
  // A header the user may not write cannot take full access: nothing changes, not even
  // the access mode.
  if (db->IsReadOnly()) {
    ReportError("Cannot turn on full access mode!\r\nRecovery, integrity checks and upgrades are not possible!");
    return false;
  }
  // The repair writes: it runs in full access, and the user's access mode comes back after.
  const TAccessMode remembered = AccessMode();
  if (remembered != amFull) {
    SetAccessMode(amFull);
    RefreshAccessMode();
  }
  const bool started = showRecoveryDialog(afterUpgrade) == 1;
  const bool repaired = started && RecoverCollection(*shell_);
  // A collection read only for the damage its open found opens again after the repair in
  // the mode that open sets: writable once repaired, read only while still damaged.
  if (AccessMode() != remembered && !(started && remembered == amRead)) {
    SetAccessMode(remembered);
    RefreshAccessMode();
  }
  if (elwind_ != nullptr) elwind_->SetDefaultFocus();
  return repaired;
}

void TQVMain::InstallCommands() {
  using C = TMenuCommand;
  commands_.SetCommand(C::OpenCollection, [this] {
    std::string folder;
    if (TDatabase* db = OpenDatabase()) folder = ParentDirectory(db->CollectionPath());
    std::string path = chooseCollectionFile(folder);
    if (!path.empty()) shell_->SwitchCollection(path, true);
  });
  for (int k = 0; k < 10; ++k)
    commands_.SetCommand(static_cast<C>(static_cast<int>(C::Recent1) + k), [this, k] {
      if (k < static_cast<int>(pickListCaptions_.size()) && !pickListCaptions_[k].empty())
        shell_->ChooseFromPickList(pickListCaptions_[k]);
    });
  commands_.SetCommand(C::LevelBeginner, [this] { SetLevelFromMenu(ulBeginner); });
  commands_.SetCommand(C::LevelBasic, [this] { SetLevelFromMenu(ulBasic); });
  commands_.SetCommand(C::LevelMiddle, [this] { SetLevelFromMenu(ulMiddle); });
  commands_.SetCommand(C::LevelProfessional, [this] { SetLevelFromMenu(ulProfessional); });
  commands_.SetCommand(C::NextLevel, [this] { SetLevelFromMenu(NextLevel(Level())); });
  commands_.SetCommand(C::PrevLevel, [this] { SetLevelFromMenu(PrevLevel(Level())); });
  commands_.SetCommand(C::HideQuelvaron, [this] { MIHideQuelvaronClick(); });
  commands_.SetCommand(C::Exit, [this] { close(); });
  commands_.SetCommand(C::GoTo, [this] {
    TDatabase* db = OpenDatabase();
    if (db == nullptr || elwind_ == nullptr) return;
    const std::int32_t n = AskElementNumber(*db, elwind_->DisplayedElement());
    if (n != 0) elwind_->GoToElement(n);
    else elwind_->SetDefaultFocus();
  });
  // The repetition history's text backup, in the collection's transfer folder.
  commands_.SetCommand(C::ExportRepetitionHistory, [this] {
    TDatabase* db = OpenDatabase();
    if (db == nullptr) return;
    std::string file = chooseTextFile(TransferFolder(*db), "Repetition History.txt", true);
    if (file.empty()) return;
    if (std::filesystem::path(file).extension().empty()) file += ".txt";
    ExportRepetitionHistory(*db, file);
  });
  commands_.SetCommand(C::ImportRepetitionHistory, [this] {
    TDatabase* db = OpenDatabase();
    if (db == nullptr) return;
    const std::string file = chooseTextFile(TransferFolder(*db), "", false);
    THistoryImportCounts counts;
    if (!file.empty()) ImportRepetitionHistory(*db, file, counts);
  });
  commands_.SetCommand(C::RepairCollection, [this] { RepairFromMenu(false); });
  commands_.SetCommand(C::ImportQAText, [this] {
    if (TDatabase* db = OpenDatabase())
      RunQATextImport(*db, elwind_ ? elwind_->DisplayedElement() : 0, chooseTextFile, elementWindow_.data());
    if (elwind_) elwind_->RefreshElement();
    // The new items count in the statistics and the status bar's totals at once.
    TShellWindows& windows = *this;
    windows.RefreshStatistics();
  });
  commands_.SetCommand(C::ExportQAText, [this] {
    if (TDatabase* db = OpenDatabase()) RunQATextExport(*db, chooseTextFile);
  });
  InstallExchangeCommands();
  InstallWebCommands();
  commands_.SetCommand(C::AllStages, [this] { StartLearningFromMenu(1); });
  commands_.SetCommand(C::OutstandingMaterial, [this] { StartLearningFromMenu(1); });
  commands_.SetCommand(C::NewMaterial, [this] { StartLearningFromMenu(2); });
  commands_.SetCommand(C::FinalDrill, [this] { StartLearningFromMenu(3); });
  commands_.SetCommand(C::AutoSort, [this] { SwitchAutoSort(); });
  commands_.SetCommand(C::SortNow, [this] {
    if (TDatabase* db = OpenDatabase())
      SortOutstanding(*db, true, CollectionOptions().zSorting, CollectionOptions().tSorting);
  });
  commands_.SetCommand(C::CutDrills, [this] { CutDrillsClick(); });
  commands_.SetCommand(C::ToolsWorkload, [this] { OpenWorkload(); });
  commands_.SetCommand(C::InvWorkload, [this] { OpenWorkload(); });
  commands_.SetCommand(C::Simulation, [this] { OpenSimulation(); });
  commands_.SetCommand(C::Escape, [this] { EscapeProcedure(); });
  commands_.SetCommand(C::EditingMode, [this] {
    if (elwind_ != nullptr && AccessMode() == amFull) elwind_->SetElementMode(emEditing);
  });
  commands_.SetCommand(C::TestRepetitionCycle, [this] {
    if (elwind_ != nullptr) elwind_->StartTestRepetition();
  });
  InstallElementCommands();
  InstallRegistryCommands();
  InstallCollectionFileCommands();
}

// The element text and XML imports and exports; an import that changed the collection
// reopens it, so that every window shows what it brought.
void TQVMain::InstallExchangeCommands() {
  using C = TMenuCommand;
  auto shown = [this] { return elwind_ ? elwind_->DisplayedElement() : 0; };
  auto reopen = [this](TDatabase& db) {
    std::string path = db.KnoPath();
    shell_->SwitchCollection(path, false);
  };
  auto chooseXml = ChooseFileLike;
  commands_.SetCommand(C::ImportText, [this, shown, reopen] {
    if (TDatabase* db = OpenDatabase(); db && RunElementTextImport(*db, shown(), chooseTextFile)) reopen(*db);
  });
  commands_.SetCommand(C::ImportLearningText, [this, reopen] {
    if (TDatabase* db = OpenDatabase(); db && RunLearningTextImport(*db, chooseTextFile)) reopen(*db);
  });
  commands_.SetCommand(C::ImportLearningXml, [this, shown, reopen, chooseXml] {
    auto show = [this](std::int32_t n) {
      if (elwind_ != nullptr) elwind_->GoToElement(n);
    };
    if (TDatabase* db = OpenDatabase(); db && RunXmlImport(*db, shown(), true, chooseXml, show)) reopen(*db);
  });
  commands_.SetCommand(C::ImportQAXml, [this, shown, reopen, chooseXml] {
    if (TDatabase* db = OpenDatabase(); db && RunQAXmlImport(*db, shown(), chooseXml, elementWindow_.data()) > 0)
      reopen(*db);
  });
  commands_.SetCommand(C::ExportAsText, [this] {
    if (TDatabase* db = OpenDatabase()) RunElementTextExport(*db, 1, chooseTextFile);
  });
  commands_.SetCommand(C::ExportLearningProcess, [this] {
    if (TDatabase* db = OpenDatabase()) RunLearningExport(*db, 1, chooseTextFile);
  });
  commands_.SetCommand(C::ExportXml, [this, chooseXml] {
    if (TDatabase* db = OpenDatabase()) RunXmlExport(*db, chooseXml);
  });
  commands_.SetCommand(C::ImportTranslation, [this] {
    if (TDatabase* db = OpenDatabase()) RunTranslationImport(*db, chooseTextFile);
  });
  commands_.SetCommand(C::ApplyFilter, [this, reopen, chooseXml] {
    if (TDatabase* db = OpenDatabase(); db && RunApplyFilter(*db, chooseXml)) reopen(*db);
  });
}

// The commands on the displayed element: each goes to the element window, most of them
// with the window brought to the front first so that the element takes the keys after.
void TQVMain::InstallElementCommands() {
  using C = TMenuCommand;
  // Runs `command` on the element window (front first) while a collection is open.
  auto onElement = [this](C id, std::function<void(TElWind&)> command) {
    commands_.SetCommand(id, [this, command] {
      if (elwind_ == nullptr || OpenDatabase() == nullptr) return;
      elwind_->BringWindowToFront();
      command(*elwind_);
    });
  };
  // A new item at 18 percent; a new note (a topic) for tomorrow at 23 percent.
  auto addItem = [](TElWind& w) {
    if (const std::int32_t n = w.AddNewElement(etItem, false); n != 0) SetPriority(n, 18);
  };
  onElement(C::AddNewItem, addItem);
  onElement(C::CategoryItem, addItem);
  onElement(C::CategoryNote, [](TElWind& w) {
    const std::int32_t n = w.AddNewElement(etTopic, false);
    if (n == 0) return;
    w.SetNextRepetition(1);
    SetPriority(n, 23);
  });
  // The clipboard's text as an ordinary topic, due tomorrow.
  auto addArticle = [](TElWind& w) {
    if (w.AddTextTopic(etTopic, 0) != 0) w.SetNextRepetition(1);
  };
  onElement(C::AddNewArticle, addArticle);
  onElement(C::CategoryArticle, addArticle);
  // A mail copied from the mail program: an article titled by its subject, due tomorrow.
  onElement(C::CategoryEmail, [](TElWind& w) {
    if (AddArticleFromClipboard(w, etTopic, 0) != 0) w.SetNextRepetition(1);
  });
  onElement(C::DeleteElement, [](TElWind& w) { w.DeleteCurrentElement(); });
  commands_.SetCommand(C::Ancestors, [this] {
    if (elwind_ != nullptr && OpenDatabase() != nullptr) elwind_->MIPathClick();
  });
  // The keys of the element window's own commands.
  // Alt+Right on the "Show Answer" page shows the answer.
  onElement(C::JumpAhead, [](TElWind& w) {
    if (w.ElementMode() == emQuestion || w.ElementMode() == emQuestionAgain)
      w.ShowAnswerClick();
    else
      w.ForwardButtonClick();
  });
  onElement(C::JumpBack, [](TElWind& w) { w.BackButtonClick(); });
  onElement(C::FirstElement, [](TElWind& w) { w.NavigationButtonClick(TNavigationMove::First); });
  onElement(C::LastElement, [](TElWind& w) { w.NavigationButtonClick(TNavigationMove::Last); });
  onElement(C::NextElement, [](TElWind& w) { w.NavigationButtonClick(TNavigationMove::Next); });
  onElement(C::PreviousElement, [](TElWind& w) { w.NavigationButtonClick(TNavigationMove::Previous); });
  onElement(C::ParentElement, [](TElWind& w) { w.NavigationButtonClick(TNavigationMove::Parent); });
  onElement(C::DragUp, [](TElWind& w) { w.DragUpClick(); });
  onElement(C::DragDown, [](TElWind& w) { w.DragDownClick(); });
  onElement(C::DragLeft, [](TElWind& w) { w.DragLeftClick(); });
  onElement(C::DragRight, [](TElWind& w) { w.DragRightClick(); });
  onElement(C::Duplicate, [](TElWind& w) { w.MIDuplicateClick(); });
  // Incremental reading and references.
  onElement(C::Extract, [](TElWind& w) { ExtractSelection(w, 0, true, false); });
  onElement(C::ScheduleExtract, [](TElWind& w) { ExtractSelection(w, 0, true, true); });
  onElement(C::Cloze, [](TElWind& w) { ClozeFromKey(w); });
  onElement(C::SetReadPoint, [](TElWind& w) { SetReadPoint(w); });
  onElement(C::GoToReadPoint, [](TElWind& w) { GoToReadPoint(w); });
  onElement(C::ClearReadPoint, [](TElWind& w) { ClearReadPointClick(w); });
  onElement(C::Done, [](TElWind& w) { DoneClick(w); });
  onElement(C::Reference, [](TElWind& w) { SelectReferenceFromKey(w); });
  onElement(C::ShowReference, [](TElWind& w) { ShowReferenceClick(w); });
  onElement(C::EMail, [](TElWind& w) { SendElementMail(w, 2); });
  onElement(C::CategoryWikipedia, [](TElWind& w) { ImportWikipediaArticles(w); });
  ReadingWindows().openSubsetBrowser = [](const std::string& file) { OpenSubsetBrowser(file); };
  onElement(C::TasklistArticle, [](TElWind& w) { AddTextTask(w); });
  onElement(C::TasklistEmail, [](TElWind& w) { AddArticleFromClipboard(w, etTask, 1); });
  onElement(C::CategoryHtmlFile, [](TElWind& w) { ImportHTMLArticle(w, 0, etTopic); });
  onElement(C::TasklistHtmlFile, [](TElWind& w) { ImportHTMLArticle(w, 1, etTask); });
  onElement(C::Swap, [](TElWind& w) { w.MISwapClick(); });
  onElement(C::GsNextComponent, [](TElWind& w) { w.Tab1Click(); });
  onElement(C::Memorize, [](TElWind& w) { w.MIRememberClick(); });
  onElement(C::ResetElement, [](TElWind& w) { w.MIResetClick(); });
  onElement(C::Dismiss, [](TElWind& w) { w.MIDismissClick(); });
  onElement(C::Drill, [](TElWind& w) { w.MIDrillClick(); });
  onElement(C::JumpInterval, [](TElWind& w) { w.MIJumpIntervalClick(); });
  onElement(C::ForceRepetition, [](TElWind& w) { w.MIForceRepetitionClick(); });
  onElement(C::RepetitionHistory, [](TElWind& w) { w.MIShowRepetitionHistoryClick(); });
  onElement(C::EsLearnBranch, [](TElWind& w) { w.MILearnBranchClick(); });
  onElement(C::EsPostpone, [](TElWind& w) { w.MIPostponeClick(); });
  onElement(C::LaterToday, [](TElWind& w) { w.MILaterTodayClick(); });
  onElement(C::IncreasePriority, [](TElWind& w) { w.MIIncreasePriorityClick(); });
  onElement(C::DecreasePriority, [](TElWind& w) { w.MIDecreasePriorityClick(); });
  onElement(C::PriorityDialog, [](TElWind& w) { w.MIModifyPriorityClick(); });
  onElement(C::ElementParameters, [](TElWind& w) { w.MIEditParamtersClick(); });
  onElement(C::FilterRtf, [](TElWind& w) { w.FilterSource(); });
  onElement(C::SaveAsDefaultTemplate, [](TElWind& w) { SaveAsDefaultTemplate(w); });
  InstallComponentCommands(*this, *toolbars_);
  InstallShortcutMenuCommands(*this);
  InstallArticleCommands(*this);
}

void TQVMain::SetLevelFromMenu(std::uint8_t level) {
  SetLevel(level, *this, OpenDatabase());
  RefreshMenus();
}

void TQVMain::StartLearningFromMenu(std::uint8_t stage) {
  if (elwind_ == nullptr || OpenDatabase() == nullptr) return;
  elwind_->StartLearning(stage);
  elwind_->BringWindowToFront();
}

void TQVMain::SwitchAutoSort() {
  if (OpenDatabase() == nullptr) return;
  TCollectionOptions& o = CollectionOptions();
  o.autoSort = !o.autoSort;
  if (o.autoSort) {
    MessageBoxes().MsgDialogInformation("Repetitions will be sorted at the beginning of each day");
  } else {
    MessageBoxes().MsgDialogInformation("Automatic sorting of repetitions has been turned off");
    o.lastAutoSort = 0;
  }
  RefreshMenus();
}

void TQVMain::CutDrillsClick() {
  TDatabase* db = OpenDatabase();
  if (db == nullptr) return;
  TQueue* drill = db->DrillQueue();
  if (drill == nullptr || drill->Count() == 0) {
    RefreshMenus();  // only the item's state changes
    return;
  }
  if (AskYesNo("Delete Final Drill?") != idYes) return;
  if (elwind_ != nullptr) elwind_->SetElementMode(emPresentation);
  db->CutDrills();
  RefreshMenus();
}

void TQVMain::EscapeProcedure() {
  try {
    // An open find dialog takes the first Esc alone, even when a title editor is open too.
    if (CloseSearchDialog()) return;
    if (elwind_ == nullptr) return;
    if (elementWindow_ && !elementWindow_->isActiveWindow()) {
      try {
        elwind_->BringWindowToFront();
      } catch (const std::exception& e) {
        ReportException("Error bringing windows to front", &e);
      }
    }
    if (CloseTitleEditor()) return;
    elwind_->HideTranslationWindow();
    elwind_->ExecuteEscProcedure();
  } catch (const std::exception& e) {
    ReportException("Error processing Esc code", &e);
  }
}

// ---- Keys --------------------------------------------------------------------------------------

bool TQVMain::CarriesMenu(const QWidget* window) const {
  if (window == nullptr) return false;
  if (carrier_ == TMenuCarrier::ElementWindow) return elementWindow_ && window == elementWindow_.data();
  return carrier_ == TMenuCarrier::MainForm && (window == this || (elementWindow_ && window == elementWindow_.data()));
}

bool TQVMain::OpenMenuOfMnemonic(const QKeyEvent* key, QWidget* window) {
  // The element window without a menu bar of its own (the dock shows it, or no window
  // does): Alt and a menu's letter open that menu there, as they would in a bar of its
  // own, and F10 opens the whole menu.
  if (carrier_ == TMenuCarrier::ElementWindow || !elementWindow_ || window != elementWindow_.data()) return false;
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier && key->key() == Qt::Key_F10) {
    PopupMainMenu(window);
    return true;
  }
  if (modifiers != Qt::AltModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z) return false;
  const QKeySequence pressed(Qt::ALT | key->key());
  for (QAction* action : menuBar()->actions()) {
    if (!action->isVisible() || !action->isEnabled() || action->menu() == nullptr) continue;
    if (QKeySequence::mnemonic(action->text()) != pressed) continue;
    action->menu()->popup(window->mapToGlobal(QPoint(0, 0)));
    return true;
  }
  return false;
}

void TQVMain::PopupMainMenu(QWidget* window) {
  if (window == nullptr) return;
  // Made anew each time from the bar's menus as the level and the state show them.
  delete mainMenuPopup_.data();
  mainMenuPopup_ = new QMenu(this);
  mainMenuPopup_->setObjectName("MainMenuPopup");
  for (QAction* action : menuBar()->actions())
    if (action->isVisible() && action->menu() != nullptr) mainMenuPopup_->addAction(action);
  mainMenuPopup_->popup(window->mapToGlobal(QPoint(0, 0)));
  mainMenuPopup_->setActiveAction(mainMenuPopup_->actions().value(0));
}

TKeyResult TQVMain::RouteKey(TShortCut key, QWidget* receiver) {
  TKeyContext context;
  context.carrier = carrier_;
  context.modalDialog = QApplication::activeModalWidget() != nullptr;
  QWidget* window = receiver != nullptr ? receiver->window() : nullptr;
  // The floating title editor edits the element window's title: its keys reach the menu
  // the element window carries, as that window's own do.
  TTitleEdit* titleEditor = TitleEditor();
  context.elementWindowActive =
      elementWindow_ && window != nullptr && (window == elementWindow_.data() || window == titleEditor);
  TKeyResult result = dispatcher_->Dispatch(key, context);
  if (result.outcome != TKeyOutcome::Unused) RefreshMenus();
  return result;
}

bool TQVMain::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress || routing_ || !watched->isWidgetType()) return QMainWindow::eventFilter(watched, e);
  auto* key = static_cast<QKeyEvent*>(e);
  const TShortCut shortcut = ShortCutOfKeyEvent(key->key(), key->modifiers());
  if (shortcut == scNone) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // Esc in the element window, its title editor included, closes an open find dialog
  // first, as the main menu's Esc does: the window's own Esc (which closes the title
  // editor, or leaves editing) waits for the next one. A modal window open over them
  // takes its own Esc.
  if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
      elementWindow_ && (widget->window() == elementWindow_.data() ||
                         widget->window()->parentWidget() == elementWindow_.data()) &&
      QApplication::activeModalWidget() == nullptr && SearchDialogShown()) {
    EscapeProcedure();
    return true;
  }
  // A key the HTML engine hands back unused arrives, sent, at the widgets around the
  // view that has the focus. The engine is in the middle of its own work then and
  // answers no script until it is back: a command run now could not read the document
  // (an edited text would not be saved). It goes its way once the engine is done.
  if (!e->spontaneous() && InsideHtmlView(QApplication::focusWidget()) && !InsideHtmlView(widget)) {
    const QPointer<QWidget> receiver(widget);
    QMetaObject::invokeMethod(
        this,
        [this, shortcut, receiver] {
          if (receiver) RouteKey(shortcut, receiver);
        },
        Qt::QueuedConnection);
    return true;
  }
  // In the window that carries the menu, the menu's keys with Ctrl or Alt reach it before
  // the control that has the focus, as menu keys do: a text being edited does not take
  // Alt+A as an "a". Plain keys (Esc, Tab, Enter) stay the control's first.
  if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && CarriesMenu(widget->window())) {
    if (RouteKey(shortcut, widget).outcome != TKeyOutcome::Unused) return true;
    if (OpenMenuOfMnemonic(key, widget->window())) return true;
  }
  // F10 in the element window without a menu bar of its own opens the menu there.
  if (key->key() == Qt::Key_F10 && OpenMenuOfMnemonic(key, widget->window())) return true;
  // Where no window carries the menu, the element window's own pop-up menus still answer
  // their Alt keys there, before the text being edited would take them as letters.
  if (carrier_ == TMenuCarrier::None && elementWindow_ && widget->window() == elementWindow_.data() &&
      (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::AltModifier) {
    if (auto* form = qobject_cast<TElWindForm*>(elementWindow_.data());
        form && RunReadingMenuKey(*form, key->key(), (key->modifiers() & Qt::ShiftModifier) != 0)) {
      RefreshMenus();
      return true;
    }
    // Alt and a menu's letter open that menu there; the menu's other keys reach it once
    // the window has left them unused (below).
    if (OpenMenuOfMnemonic(key, widget->window())) return true;
  }
  // The window gets the key first; only a key it leaves unused reaches the menu.
  // The copy starts accepted, as Qt delivers keys: a widget that does not use a key
  // ignores it and it goes on to the parent, while an event filter that takes a key
  // returns true and leaves it accepted, which ends the delivery there. Started ignored,
  // a key taken by a filter would travel on up the parents, and each of them would act
  // on it again (Enter pressing one default button after another).
  routing_ = true;
  std::unique_ptr<QEvent> copy(e->clone());
  copy->setAccepted(true);
  QCoreApplication::sendEvent(watched, copy.get());
  routing_ = false;
  if (!copy->isAccepted()) RouteKey(shortcut, static_cast<QWidget*>(watched));
  return true;
}

// ---- Messages ----------------------------------------------------------------------------------

void TQVMain::PostMessage(TMainMessage message, std::int32_t wParam, std::int32_t lParam) {
  QCoreApplication::postEvent(this, new TMainMessageEvent(message, wParam, lParam));
}

bool TQVMain::event(QEvent* e) {
  if (e->type() > QEvent::User && e->type() <= static_cast<int>(QEvent::User) + static_cast<int>(UM_MERCY)) {
    if (auto* m = dynamic_cast<TMainMessageEvent*>(e)) {
      // While an HTML view waits for its document the message is posted again after it.
      if (HoldPostedMessage([self = QPointer<TQVMain>(this), message = m->message, w = m->wParam, l = m->lParam] {
            if (self) QCoreApplication::postEvent(self.data(), new TMainMessageEvent(message, w, l));
          }))
        return true;
      HandleMessage(*m);
      return true;
    }
  }
  return QMainWindow::event(e);
}

void TQVMain::HandleMessage(const TMainMessageEvent& m) {
  switch (m.message) {
    case UM_SETLEVEL: SetLevelFromMenu(static_cast<std::uint8_t>(m.wParam)); break;
    case UM_DATEWARNING: shell_->DateWarning(); break;
    case UM_COLLECTIONOPENED:
      shell_->AfterCollectionOpened();
      if (collectionOpened) collectionOpened();
      RefreshMenus();
      break;
    case UM_ELEMENTCHANGED: ElementChanged(m.lParam); break;
    case UM_UNHIDE: LeaveTray(); break;
    case UM_AFTERTRANSFER: files_->AfterTransfer(); break;
    case UM_MERCY: commands_.Run(TMenuCommand::ToolsMercy); break;
    case UM_SHOWTIP: commands_.Run(TMenuCommand::QuestionOfTheDay); break;
    case UM_RESETALARM:
    case UM_SETALARM:
      if (alarmMessages) alarmMessages(m.message);
      break;
    // The registry windows and the collection chooser do not come by message here.
    default: break;
  }
}

void TQVMain::OpenWorkload() {
  TDatabase* db = OpenDatabase();
  if (db == nullptr) return;
  try {
    if (TWorkload* open = TWorkload::Instance()) {
      open->raise();
      open->activateWindow();
      return;
    }
    static_cast<TShellWindows*>(this)->SaveLayout(std::string("Last used"));
    auto* workload = new TWorkload(*db, this);
    workload->onClosed = [this] {
      if (elwind_ != nullptr) elwind_->BringWindowToFront();
    };
    workload->browseScheduledDays = [this](std::uint16_t first, std::uint16_t last, std::uint8_t kind) {
      TBrowserParameters parameters;
      parameters.dayFrom = first;
      parameters.dayTo = last;
      parameters.outstandingKind = kind;
      if (elwind_ != nullptr) elwind_->BringWindowToFront();
      if (TBrowser* browser = OpenBrowser(bkOutstanding, parameters)) browser->raise();
    };
    workload->openSubsetBrowser = [](const std::string& file) { OpenSubsetBrowser(file); };
    workload->hideToolbars = [this] {
      if (TToolbarDock* dock = Toolbars()) dock->HideToolbars();
    };
    workload->showToolbars = [this] {
      if (TToolbarDock* dock = Toolbars()) dock->ShowToolbars();
    };
    workload->show();
    workload->raise();
    workload->activateWindow();
  } catch (const std::exception& e) {
    ReportException("Cannot open Workload", &e);
  }
}

void TQVMain::OpenSimulation() {
  TDatabase* db = OpenDatabase();
  if (db == nullptr) return;
  TSimDlg dialog(*db, this);
  dialog.exec();
}

void TQVMain::RefreshWorkload() {
  if (TWorkload* open = TWorkload::Instance()) open->RefreshWorkload();
}

void TQVMain::CloseChildWindows() {
  if (closeBrowserWindows) closeBrowserWindows();
  if (closeRegistryWindows) closeRegistryWindows();
  if (TWorkload* open = TWorkload::Instance()) {
    open->close();
    delete open;
  }
}

void TQVMain::ElementChanged(std::int32_t n) {
  // A change of an element may move its repetition: the calendar shows the schedule anew.
  RefreshWorkload();
  if (elwind_ == nullptr) return;
  try {
    if (n != 0 && n == elwind_->DisplayedElement()) {
      if (elwind_->Services().showElementData) elwind_->Services().showElementData(n);
      elwind_->UpdateLearningButtons();
    }
    if (n != 0 && refreshElementViews) refreshElementViews(n);
  } catch (...) {
    ReportError("Error updating element parameters");
  }
}

// ---- The tray ----------------------------------------------------------------------------------

void TQVMain::MIHideQuelvaronClick() {
  if (!trayAvailable || !trayAvailable()) {
    ReportWarning("Quelvaron cannot hide: the desktop has no system tray to bring it back from");
    return;
  }
  if (hiddenMarker) hiddenMarker(true);
  setWindowTitle(kHiddenTitle);
  hide();
  if (hideProgramWindows) hideProgramWindows();
  if (elementWindow_) elementWindow_->hide();
  tray_->show();
  inTray_ = true;
  if (trayChanged) trayChanged(true);
}

void TQVMain::SetTrayHint(const QString& hint) {
  if (tray_ && tray_->toolTip() != hint) tray_->setToolTip(hint);
}

void TQVMain::ShowTrayBalloon(const QString& title, const QString& text) {
  if (tray_ && inTray_) tray_->showMessage(title, text, QSystemTrayIcon::Information);
}

void TQVMain::LeaveTray() {
  if (!inTray_) return;
  if (hiddenMarker) hiddenMarker(false);
  if (TDatabase* db = OpenDatabase()) {
    setWindowTitle(QString(kProductTitle) + " [" + PathToQString(db->CollectionPath()) + "]");
    db->UpdateApplicationTitle();
  } else {
    setWindowTitle(kProductTitle);
  }
  tray_->hide();
  inTray_ = false;
  // The windows come back as the collection's default layout arranges them; the window
  // that carries the menu comes back in any case (the main window while it is the dock).
  ApplyDefaultLayout();
  if (carrier_ == TMenuCarrier::MainForm || !elementWindow_) show();
  if (elementWindow_ && !elementWindow_->isVisible()) elementWindow_->show();
  if (trayChanged) trayChanged(false);
}

// ---- Activation --------------------------------------------------------------------------------

void TQVMain::ApplicationActivated(bool active) {
  if (elwind_ == nullptr) {
    applicationActive_ = active;
    return;
  }
  if (active) {
    try {
      if (elwind_->DisplayedElement() != 0) {
        bool changed = false;
        elwind_->LockDeactivation(true, changed);
        // The floating toolbars that hid as the program left come back.
        if (toolbars_) toolbars_->ShowToolbars();
        if (lastActive_) {
          lastActive_->raise();
          lastActive_->activateWindow();
        }
        elwind_->UnlockDeactivation(changed);
        elwind_->SetDefaultFocus();
        // Back from a program that edited a component's file: the element from its files.
        elwind_->ServePendingReload();
        // An open plan window shows the day's activities as they stand now.
        if (TPlanDlg* plan = TPlanDlg::Instance()) {
          try {
            if (plan->hideToolbars) plan->hideToolbars();
            plan->Refresh();
          } catch (const std::exception& e) {
            ReportException("Error reloading activity data", &e);
          }
        }
      }
    } catch (const std::exception& e) {
      ReportException("Error activating Quelvaron", &e);
    }
  } else {
    try {
      QWidget* activeWindow = QApplication::activeWindow();
      lastActive_ = activeWindow == this && elementWindow_ ? elementWindow_.data() : activeWindow;
      // The floating toolbars stay with the program's windows, not over another program.
      HideUndockedToolbars();
      if (elwind_->ModifiedFlags() != 0 && elwind_->DisplayedElement() != 0) {
        elwind_->StoreElement();
        elwind_->SetModified(0);
      }
    } catch (const std::exception& e) {
      ReportException("Error deactivating Quelvaron", &e);
    }
  }
  applicationActive_ = active;
}

// ---- The shell's and the level switch's window steps -------------------------------------------

void TQVMain::HideToolbarDock() {
  // The element window carries the menu once it exists; without one the main window
  // stays, since nothing else could carry the menu.
  if (!elementWindow_) return;
  // The dock's own hiding shows the menu in the element window's bar again.
  if (toolbars_) {
    toolbars_->ShowToolbarDock(false);
    return;
  }
  hide();
  carrier_ = TMenuCarrier::ElementWindow;
}

void TQVMain::HideUndockedToolbars() {
  if (toolbars_) toolbars_->HideToolbars();
}

void TQVMain::RefreshAccessMode() { qv::RefreshAccessMode(*this, OpenDatabase()); }

void TQVMain::GoToElement(std::int32_t n) {
  if (elwind_ != nullptr) elwind_->GoToElement(n);
}

std::int32_t TQVMain::DisplayedElement() { return elwind_ != nullptr ? elwind_->DisplayedElement() : 0; }

void TQVMain::CommitPendingRepetition() {
  if (elwind_ != nullptr) elwind_->CommitPendingRepetition(false);
}

void TQVMain::StoreAndReleaseElement() {
  if (elwind_ != nullptr) elwind_->StoreAndReleaseElement();
}

void TQVMain::LockDeactivation() {
  bool changed = false;
  if (elwind_ != nullptr) elwind_->LockDeactivation(true, changed);
}

bool TQVMain::LockElementWindow() {
  if (elwind_ == nullptr) return false;
  bool changed = false;
  elwind_->LockDeactivation(true, changed);
  return changed;
}

void TQVMain::UnlockElementWindow() {
  if (elwind_ != nullptr) elwind_->UnlockDeactivation(true);
}

void TQVMain::BringElementWindowToFront() {
  if (elwind_ != nullptr) elwind_->BringWindowToFront();
}

void TQVMain::ApplyAccessModeToWindows() {
  if (elwind_ != nullptr) elwind_->ApplyAccessMode();
}

void TQVMain::ApplyAccessModeToToolbars() {
  if (toolbars_) toolbars_->ApplyAccessMode();
}

void TQVMain::closeEvent(QCloseEvent* e) {
  if (!shell_->CloseQuery()) {
    e->ignore();
    return;
  }
  shell_->Close();
  e->accept();
}

}  // namespace qv
