// The running program's windows joined to the core's hooks.
#include "shell/forms/program_services.h"
#include "shell/forms/toolbars.h"
#include "shell/forms/menu_commands.h"
#include "shell/interface_translation.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "foundation/system_info.h"

#include <QApplication>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineCore/qtwebenginecoreversion.h>
#include <QBoxLayout>
#include <QClipboard>
#include <QMimeData>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QEvent>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <exception>

#include "browsing/branch_learning.h"
#include "browsing/branch_operations.h"
#include "browsing/forms/ancestors_window.h"
#include "browsing/forms/contents_window.h"
#include "browsing/forms/browser_window.h"
#include "collection/use_statistics.h"
#include "plan_sleep/alarm.h"
#include "plan_sleep/use_time.h"
#include "shell/forms/browser_windows.h"
#include "shell/forms/exchange_commands.h"
#include "scheduling/forms/workload_window.h"
#include "shell/forms/registry_windows.h"
#include "registries/element_names.h"
#include "registries/forms/registry_form.h"
#include "shell/collection_files.h"
#include "shell/forms/category_wizard_windows.h"
#include "browsing/forms/node_dialog.h"
#include "browsing/forms/category_wizard.h"
#include "browsing/forms/task_manager.h"
#include "element_window/forms/text_menu.h"
#include "exchange/forms/qa_import_dialog.h"
#include "plan_sleep/forms/plan_dlg.h"
#include "scheduling/forms/rep_sort_dlg.h"
#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/category_moves.h"
#include "registries/category_registry.h"
#include "collection/registry_file_choice.h"
#include "collection/knowledge_tree.h"
#include "collection/subset_processing.h"
#include "element_window/element_background.h"
#include "element_window/element_command_windows.h"
#include "element_window/element_history.h"
#include "element_window/element_window.h"
#include "element_window/image_download.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/stylesheet_editor.h"
#include "element_window/text_commands.h"
#include "foundation/cp1252.h"
#include "foundation/strings.h"
#include "foundation/forms/msg_dialog.h"
#include "foundation/forms/qt_text.h"
#include "foundation/image_files.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "shell/main_menu.h"
#include "shell/session_end.h"
#include "foundation/shell_hooks.h"
#include "foundation/forms/first_window_places.h"
#include "scheduling/advance.h"
#include "scheduling/forms/modify_priorities_dlg.h"
#include "scheduling/priority_queue.h"
#include "foundation/progress_box.h"
#include "scheduling/postpone.h"
#include "scheduling/postpone_dialog.h"
#include "shell/forms/mercy_windows.h"
#include "shell/forms/plan_sleep_windows.h"
#include "shell/forms/task_windows.h"
#include "shell/forms/postpone_windows.h"
#include "shell/collection_password.h"
#include "shell/forms/password_dialog.h"
#include "shell/forms/learning_windows.h"
#include "shell/forms/main_frame.h"
#include "shell/forms/options_dialog.h"
#include "shell/forms/status_bar.h"
#include "shell/forms/statistics_windows.h"
#include "plan_sleep/activity_timeline.h"
#include "scheduling/outstanding_sort.h"
#include "statistics/forms/params_form.h"
#include "statistics/forms/stats_form.h"

namespace qv {

namespace {

// Keeps the main window's menu carrier in step with the element window's menu bar while
// the main window is hidden: the bar shown carries the menu, the bar hidden leaves none.
class TMenuBarWatch final : public QObject {
 public:
  TMenuBarWatch(TProgramMainForm* main, QMenuBar* bar) : QObject(bar), main_(main), bar_(bar) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == bar_ && (type == QEvent::ShowToParent || type == QEvent::HideToParent) && main_ &&
        !main_->isVisible())
      main_->SetMenuCarrier(bar_->isHidden() ? TMenuCarrier::None : TMenuCarrier::ElementWindow);
    return false;
  }

 private:
  QPointer<TProgramMainForm> main_;
  QMenuBar* bar_;
};

// The shown window of the dialog class among the program's windows (nullptr: none).
template <typename Dialog>
QWidget* ShownWindowOf() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<Dialog*>(w) != nullptr && w->isVisible()) return w;
  return nullptr;
}

// The open window of the kind that decides where the element window's BringWindowToFront
// goes.
QWidget* OpenProgramWindow(TProgramWindow window) {
  switch (window) {
    case TProgramWindow::SpellCheck: return ShownWindowOf<TSpellDlg>();
    case TProgramWindow::Password: return ShownWindowOf<TPasswordDlg>();
    case TProgramWindow::TaskManager: return ShownWindowOf<TTaskManager>();
    case TProgramWindow::RepetitionSort: return ShownWindowOf<TRepSortDlg>();
    case TProgramWindow::TextImport: return ShownWindowOf<TImportTXTDlg>();
    case TProgramWindow::Options: return OptionsDialogIsOpen() ? ShownWindowOf<TOptions>() : nullptr;
    case TProgramWindow::Plan: return TPlanDlg::Instance();
    case TProgramWindow::MessageBox: return OpenMessageBox();
    case TProgramWindow::CategoryWizard: return ShownWindowOf<TCatWizDlg>();
  }
  return nullptr;
}

}  // namespace

// ---- The main window of the running program ------------------------------------------------------

TProgramMainForm::TProgramMainForm(QWidget* parent) : TQVMain(parent) {}

TProgramMainForm::~TProgramMainForm() = default;

void TProgramMainForm::SetProgramWindows(TElWindForm* elementWindow, TContents* contents, TStats* stats) {
  elementWindow_ = elementWindow;
  contents_ = contents;
  stats_ = stats;
  // Tools > Statistics > Statistics: the window restored, shown and brought to front.
  Commands().SetCommand(TMenuCommand::StatisticsWindow, [this] {
    if (!stats_) return;
    stats_->showNormal();
    KeepOnScreen(stats_.data());
    stats_->raise();
    stats_->activateWindow();
    stats_->UpdateStatistics();
  });
  if (stats) stats->Commands().openWorkload = [this] { OpenWorkload(); };
  SetElementWindow(elementWindow ? &elementWindow->Core() : nullptr, elementWindow);
  if (!elementWindow) return;
  // Their first places: side by side over the screen's free area, frames included, so
  // that the contents window never covers the element window's learning bar and no
  // part of either lies below the screen's panels.
  PlaceFirstWindows(elementWindow, contents);
  // The element window shows the main menu's own menus: the items, their states and
  // their handlers are the main window's, whichever bar shows them.
  elementMenuBar_ = new QMenuBar(elementWindow);
  elementMenuBar_->setObjectName("ElementMainMenu");
  for (QAction* menu : menuBar()->actions()) elementMenuBar_->addAction(menu);
  if (QLayout* layout = elementWindow->layout()) layout->setMenuBar(elementMenuBar_);
  // While this window is hidden the element window's bar decides who carries the menu:
  // the bar taken away (the element toolbar hidden) leaves no carrier, given back it is
  // the element window again. The bar is told so even while its window is hidden.
  elementMenuBar_->installEventFilter(new TMenuBarWatch(this, elementMenuBar_));
  elementWindow->setMinimumWidth(std::max(elementWindow->minimumWidth(), FullMenuBarWidth()));
}

TElWind* TProgramMainForm::ElWind() const { return elementWindow_ ? &elementWindow_->Core() : nullptr; }

void TProgramMainForm::RefreshContents() {
  if (contents_) contents_->UpdateCaption();
}

void TProgramMainForm::EmptyContents() {
  if (contents_) contents_->ReleaseTree();
}

void TProgramMainForm::ApplyAccessModeToWindows() {
  TQVMain::ApplyAccessModeToWindows();
  if (contents_) contents_->ApplyLevel(AccessMode(), Settings().level);
}

void TProgramMainForm::RefreshStatistics() {
  if (stats_) stats_->UpdateStatistics();
}

void TProgramMainForm::MinimizeForRepair() {
  for (QWidget* window : {static_cast<QWidget*>(elementWindow_.data()), static_cast<QWidget*>(contents_.data()),
                          static_cast<QWidget*>(stats_.data()), static_cast<QWidget*>(ElementDataWindow())})
    if (window && window->isVisible()) window->showMinimized();
}

void TProgramMainForm::RestoreAfterRepair() {
  if (contents_ && contents_->isMinimized()) contents_->showNormal();
  if (elementWindow_ && elementWindow_->isMinimized()) elementWindow_->showNormal();
  if (TElWind* w = ElWind()) w->BringWindowToFront();
}

std::int32_t TProgramMainForm::TakeNewestHistoryElement() {
  TElWind* elwind = ElWind();
  THistory* history = elwind ? elwind->History() : nullptr;
  return history ? history->GoBack(0) : 0;
}

void TProgramMainForm::SetSynchButton(bool down) {
  if (TElWind* elwind = ElWind()) elwind->SetSynchButton(down);
}

void TProgramMainForm::ApplyDefaultLayout() {
  if (!elementWindow_ || InTray()) return;
  if (frame_) {
    frame_->Layouts().ApplyDefaultLayout();
    return;
  }
  elementWindow_->show();
  elementWindow_->raise();
}

void TProgramMainForm::SaveLayout(const std::string& name) {
  if (frame_) frame_->Layouts().SaveLayout(name, false);
}

void TProgramMainForm::StartTimer() {
  if (frame_) frame_->TimeUpdate().start();
}

bool TProgramMainForm::OptionsDialogOpen() { return OptionsDialogIsOpen(); }

void TProgramMainForm::CloseOptionsDialog() { CloseOpenOptionsDialog(); }

void TProgramMainForm::ShowStatusBar(bool) {
  if (frame_ && frame_->StatusBar()) frame_->StatusBar()->SetStatusBar(frame_->StatusBar()->Wanted());
}

void TProgramMainForm::HideBackgroundWindow() {
  if (frame_ && frame_->Background()) frame_->Background()->SetBackgroundVisible(false);
}

void TProgramMainForm::MinimizeSideWindows() {
  // Only the windows that show go down to the task bar; a hidden one stays hidden.
  const std::vector<QWidget*> windows{StatisticsWindow(), ElementDataWindow(),
                                      ancestorsWindow ? ancestorsWindow() : nullptr};
  for (QWidget* window : windows)
    if (window && window->isVisible()) window->showMinimized();
}

void TProgramMainForm::StartAutoplay(std::int32_t n) {
  if (!elementWindow_) return;
  elementWindow_->PostMessage(UM_AUTOPLAY, 3, n);
  elementWindow_->Core().BringWindowToFront();
}

namespace {

// The progress of the postpone that follows an open, in the status bar's hint area
// instead of a window of its own: the collection's windows stay in front of the user.
class TStatusBarProgress final : public TProgressView {
 public:
  explicit TStatusBarProgress(TStatBar* bar) : bar_(bar) {}
  void SetCaption(const std::string& caption) override {
    caption_ = ScreenTextToCp1252(caption);  // the status bar shows the code page
    Show();
  }
  void SetBar(double fraction) override {
    const int percent = std::clamp(static_cast<int>(fraction * 100), 0, 100);
    if (percent == percent_) return;
    percent_ = percent;
    Show();
  }
  void Close() override {
    if (bar_) bar_->ShowHint("");
  }

 private:
  void Show() {
    if (!bar_) return;
    bar_->ShowHint("Please wait: " + caption_ + (percent_ >= 0 ? " " + std::to_string(percent_) + "%" : "..."));
    bar_->repaint();
  }
  QPointer<TStatBar> bar_;
  std::string caption_;
  int percent_ = -1;
};

// Runs the postpone and sort of the open collection once the element window is on the
// screen (or, should it never show, after about two seconds), with its progress in the
// status bar; never on a collection opened after the one it was for (which has its own,
// after its own date question).
void PostponeAfterShown(TProgramMainForm& main, int waited, std::uint64_t open) {
  if (!main.Shell().HasDatabase() || main.Shell().OpenCount() != open) return;
  QWidget* shown = main.ElementWindowForm();
  if (shown == nullptr) shown = &main;
  const QWindow* handle = shown->windowHandle();
  constexpr int kLooks = 40;
  if (waited < kLooks && shown->isVisible() && (handle == nullptr || !handle->isExposed())) {
    QPointer<TProgramMainForm> form = &main;
    QTimer::singleShot(50, &main, [form, waited, open] {
      if (form) PostponeAfterShown(*form, waited + 1, open);
    });
    return;
  }
  if (!main.Shell().HasDatabase() || !main.Shell().Database().CollectionOpen()) return;
  TStatBar* bar = main.Frame() ? main.Frame()->StatusBar() : nullptr;
  TProgressViewFactory previous;
  const bool inStatusBar = bar != nullptr && bar->isVisible();
  if (inStatusBar) previous = InstallProgressViewFactory([bar] { return std::make_unique<TStatusBarProgress>(bar); });
  qv::AutoPostponeAndSort(main.Shell().Database(), false);
  if (inStatusBar) InstallProgressViewFactory(previous);
}

}  // namespace

void TProgramMainForm::AutoPostponeAndSort() {
  if (!Shell().HasDatabase() || !Shell().Database().CollectionOpen()) return;
  // The collection shows first; the day's postpone follows once its window is up.
  QPointer<TProgramMainForm> form = this;
  QTimer::singleShot(0, this, [form, open = Shell().OpenCount()] {
    if (form) PostponeAfterShown(*form, 0, open);
  });
}

void TProgramMainForm::AddToHistory(std::int32_t n) {
  if (TElWind* elwind = ElWind(); elwind && n != 0) elwind->AddToHistory(n);
}

void TProgramMainForm::ShowElementData(std::int32_t n) { ShowElementDataWindow(n, false); }

void TProgramMainForm::StoreAndReleaseElement() {
  TQVMain::StoreAndReleaseElement();
  // The history file lies in the collection: it is put in order before the collection
  // closes.
  if (TElWind* elwind = ElWind()) elwind->CloseHistory();
}

void TProgramMainForm::FreeElementWindow(bool) {
  // The window's displayed element was stored at the close (or must not be written: the
  // deactivation lock is set before a quit without saving). The close may come from a
  // key or a click inside the element window itself, so the window goes once its event
  // is over; from now on nothing reaches it.
  TElWindForm* window = elementWindow_;
  if (!window) return;
  SetElementWindow(nullptr, nullptr);
  elementWindow_ = nullptr;
  window->hide();
  freedElementWindow_ = window;
  window->deleteLater();
}

void TProgramMainForm::DeleteFreedElementWindow() {
  FreeElementWindow(false);
  // Its components hold the collection's data: it goes before the collection object.
  delete freedElementWindow_.data();
}

bool TProgramMainForm::PlanWindowOpen() { return PlanWindowIsOpen(); }
bool TProgramMainForm::ClosePlanWindow() { return ClosePlanWindowNow(); }
void TProgramMainForm::RestoreAlarm() { RestoreProgramAlarm(); }
void TProgramMainForm::StopAlarmTimer() { StopProgramAlarmTimer(); }

void TProgramMainForm::Halt() {
  // Nothing of the program is written any more; the process ends with code 0 at once.
  if (beforeHalt) beforeHalt();
  std::fflush(nullptr);
  std::_Exit(0);
}

void TProgramMainForm::closeEvent(QCloseEvent* e) {
  TQVMain::closeEvent(e);
  // The loop ends here and now. (Quitting would first ask every other window to close,
  // and the contents and statistics windows refuse, since closing them only hides
  // them: the program would go on running with no window left to end it.)
  if (e->isAccepted()) QCoreApplication::exit(0);
}

bool TProgramMainForm::eventFilter(QObject* watched, QEvent* e) {
  // Closing the element window, the window the user sees, closes the program; while the
  // toolbar dock (this window) shows as well, only after the user says so.
  if (e->type() == QEvent::Close && elementWindow_ && watched == elementWindow_.data()) {
    e->ignore();
    if (isVisible() && !SessionEndRequested() && AskYesNo("Quit Quelvaron?") != idYes) return true;
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    return true;
  }
  return TQVMain::eventFilter(watched, e);
}

// ---- The hooks -----------------------------------------------------------------------------------

namespace {

TElWind* ElWindOf(TProgramMainForm& main) { return main.ElWind(); }

// What the collection asks of the windows.
class TProgramDatabaseServices final : public TTimelineServices {
 public:
  explicit TProgramDatabaseServices(TProgramMainForm& main) : main_(main) {
    reopenWait_.setInterval(kReopenStepMs);
    QObject::connect(&reopenWait_, &QTimer::timeout, &reopenWait_, [this] {
      if (atTopOfLoop_ && !atTopOfLoop_()) return;
      reopenWait_.stop();
      main_.Shell().ReopenAfterWriteFailure();
    });
  }
  // Tells when the program's own loop runs with no event being handled: the command under
  // way has returned.
  void SetAtTopOfLoop(std::function<bool()> atTopOfLoop) { atTopOfLoop_ = std::move(atTopOfLoop); }

  std::string DescribeElement(TDatabase& db, std::int32_t n) override {
    return TProgramServices::DescribeElement(db, n);
  }
  void ElementChanged(TDatabase&, std::int32_t n) override {
    if (!SubsetBatchFlag()) main_.PostElementUpdate(n);
  }
  void RefreshStatistics(TDatabase&) override { main_.RefreshStatistics(); }
  void SetApplicationTitle(TDatabase&, const std::string& title, const std::string& statisticsTitle) override {
    const QString text = ScreenTextToQString(title);
    // While hidden the main window keeps the title a second program looks for.
    if (!main_.InTray()) main_.setWindowTitle(text);
    if (TStats* stats = main_.StatisticsWindow()) stats->SetCaption(statisticsTitle);
  }
  void CheckLastUseDate(TDatabase&) override { main_.Shell().CheckLastUseDate(); }
  // A collection opened for the first time takes the layout a transfer chose for it.
  void AdoptLayoutForNewCollection(TDatabase&) override {
    if (TMainFrame* frame = main_.Frame()) frame->Layouts().AdoptPendingDefaultLayout();
  }
  // The repair waits until the command that met the damage has ended.
  void RepairAgreed(TDatabase&) override {
    QMetaObject::invokeMethod(&main_, [main = &main_] { main->Shell().RunAgreedRepair(); }, Qt::QueuedConnection);
  }
  void TurnedReadOnly(TDatabase&) override {
    QMetaObject::invokeMethod(
        &main_,
        [main = &main_] {
          main->ApplyAccessModeToWindows();
          main->MenusByLevel();
          main->ApplyAccessModeToToolbars();
        },
        Qt::QueuedConnection);
  }
  // The collection is opened again once the command that met the failure has returned to
  // the program's loop: not from the loops the command itself runs (a progress box's, a
  // message box's), which would close the collection under it.
  void WriteFailed(TDatabase&) override { reopenWait_.start(); }
  void ResetWindowsForCollection(TDatabase&) override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->StopLearning(true);
  }
  TComponentData* DisplayedComponentData(TDatabase&, std::int32_t n) override {
    TElWind* elwind = ElWindOf(main_);
    return elwind ? elwind->ComponentDataOf(n) : nullptr;
  }
  void SetDisplayedTemplate(TDatabase&, std::int32_t n, std::int32_t templateMember) override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->SetHeldTemplate(n, templateMember);
  }
  void CollapseContentsNode(TDatabase&, std::int32_t n) override {
    if (TContents* contents = main_.ContentsWindow()) contents->CollapseContentsNode(n);
  }
  void RebuildContentsChildren(TDatabase&, std::int32_t n) override {
    if (TContents* contents = main_.ContentsWindow()) contents->RebuildChildren(n);
  }
  // A task that goes to a tasklist of another category moves into that category's branch
  // as every move of an element does: the contents windows show it there at once.
  void MoveElementToCategory(TDatabase& db, std::int32_t n, std::int32_t category) override {
    TContents* contents = main_.ContentsWindow();
    TCategoryRecord record{};
    if (contents == nullptr || !ReadCategoryHook(db, category, record)) {
      TDatabaseServices::MoveElementToCategory(db, n, category);
      return;
    }
    if (db.GetParent(n) == record.Hook) return;
    if (contents->MoveElement(n, record.Hook, category, 0)) db.SetCategory(n, category);
  }
  void HistoryList(TDatabase&, TQueue& list) override {
    TElWind* elwind = ElWindOf(main_);
    THistory* history = elwind ? elwind->History() : nullptr;
    if (!history) return;
    history->RestoreOrder();
    for (int i = 1; i <= history->BackCount(); ++i) list.AddElement(history->BackAt(i), true);
  }
  void CommitPendingRepetition(TDatabase&) override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->CommitPendingRepetition(false);
  }
  void ShowElementData(TDatabase&, std::int32_t n) override { ShowElementDataWindow(n, false); }
  void HideTranslationEditor(TDatabase&) override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->HideTranslationWindow();
  }
  void SetDisplayedElementModified(TDatabase&, std::uint8_t bits) override {
    TElWind* elwind = ElWindOf(main_);
    if (elwind != nullptr && elwind->DisplayedElement() != 0) elwind->SetModified(bits);
  }
  bool MessageBoxShowing() override { return OpenMessageBox() != nullptr; }
  void LoadInterfaceTranslation(TDatabase&) override {
    InterfaceTranslation().LoadInterfaceTranslation(Settings().interfaceLanguage, false, InterfaceTranslationWindows());
    ApplyInterfaceTranslation(InterfaceTranslationWindows());
  }
  std::string LocalizedCaption(int number) override { return InterfaceTranslation().LocalizedCaption(number); }
  // The Tools toolbar's category and tasklist boxes.
  void ShowCurrentCategory(TDatabase&, std::int32_t) override {
    if (TToolbarDock* dock = main_.Toolbars()) dock->FillCategoryCombo();
  }
  void FillTasklistCombo(TDatabase&) override {
    if (TToolbarDock* dock = main_.Toolbars()) dock->FillTasklistCombo();
  }

 private:
  // How often the wait for the command's return looks.
  static constexpr int kReopenStepMs = 50;
  TProgramMainForm& main_;
  std::function<bool()> atTopOfLoop_;
  QTimer reopenWait_;
};

// What the commits ask of the element window and the contents window.
class TProgramCommitServices final : public TCommitServices {
 public:
  explicit TProgramCommitServices(TProgramMainForm& main) : main_(main) {}
  void StopLearning(bool freeBranch) override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->StopLearning(freeBranch);
  }
  void SetElementMode(std::uint8_t mode) override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->SetElementMode(mode);
  }
  std::int32_t DisplayedElement() override {
    TElWind* elwind = ElWindOf(main_);
    return elwind ? elwind->DisplayedElement() : 0;
  }
  void RefreshElement() override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->RefreshElement();
  }
  void UpdateContentsCaption() override {
    if (TContents* contents = main_.ContentsWindow()) contents->UpdateCaption();
  }
  void ShowItemRepetitionData(const TItemOptimizationData& data) override { ShowItemRepetitionDataWindow(data); }
  void ClearRepetitionData() override { ClearRepetitionDataWindow(); }

 private:
  TProgramMainForm& main_;
};

// What the core asks of the main window and the start-up code.
class TProgramShellHooks final : public TShellHooks {
 public:
  explicit TProgramShellHooks(TProgramMainForm& main) : main_(main) {}
  [[noreturn]] void QuitWithoutSaving() override {
    main_.Shell().QuitWithoutSaving();
    // The shell halts the process; should it come back, the process ends here.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  bool MainWindowExists() override { return true; }
  void ShowHint(const std::string& text) override {
    TStatBar* bar = main_.Frame() ? main_.Frame()->StatusBar() : nullptr;
    if (!bar) return;
    bar->ShowHint(text);
    // An emptied hint area takes its normal colour again.
    bar->NormalHintColour();
    // A hint is seen while the program works on (the first element loading at start).
    if (text.empty())
      bar->repaint();
    else
      bar->PaintHint();
  }

 private:
  TProgramMainForm& main_;
};

// What subset processing asks of the windows.
class TProgramSubsetHooks final : public TSubsetProcessingHooks {
 public:
  explicit TProgramSubsetHooks(TProgramMainForm& main) : main_(main) {}
  std::int32_t DisplayedElement() override {
    TElWind* elwind = ElWindOf(main_);
    return elwind ? elwind->DisplayedElement() : 0;
  }
  void StoreElement() override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->StoreElement();
  }
  void GoToElement(std::int32_t n) override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->GoToElement(n);
  }
  void RequestReload() override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->RequestReload(true);
  }
  void ActivateElement() override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->ActivateElement(false);
  }
  // Done on an element with children: the element window, showing it, deletes its components.
  void DeleteAllComponents(std::int32_t n) override {
    TElWind* elwind = ElWindOf(main_);
    if (elwind && elwind->DisplayedElement() == n) elwind->Components().DeleteAllComponents();
  }
  // The picture of "insert a picture" goes into each element of the branch.
  void InsertPicture(std::int32_t n, std::int32_t member) override {
    TElWind* elwind = ElWindOf(main_);
    if (elwind && qv::InsertPicture(*elwind, n, member)) ++SubsetOperationState().changeCounter;
  }
  void PostElementUpdate(std::int32_t n) override { main_.PostElementUpdate(n); }
  void UpdateStatistics() override { main_.RefreshStatistics(); }
  void UpdateContentsCaption() override {
    if (TContents* contents = main_.ContentsWindow()) contents->UpdateCaption();
  }
  void MakeVisibleInContents(std::int32_t n) override {
    // The tree follows the element window: one selected row, the element's.
    if (TContents* contents = main_.ContentsWindow()) contents->MakeVisible(n, true);
  }
  std::int32_t ShowMercyForm(TQueue& list) override { return qv::ShowMercyForm(main_, &list); }
  bool AskModifyPriorities(std::uint8_t& operation, double& change, double& minimum, double& maximum) override {
    const TQueue* queue = CollectionPriorityQueue();
    const std::int32_t total = main_.Shell().HasDatabase() ? main_.Shell().Database().Header().Total : 0;
    TModifyPrioritiesDlg dialog(operation, queue ? queue->Count() : 0, total, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    operation = dialog.Operation();
    change = dialog.RunChange();
    minimum = dialog.RunMinimum();
    maximum = dialog.RunMaximum();
    return true;
  }

 private:
  TProgramMainForm& main_;
};

// What the branch operations ask of the contents window.
class TProgramBranchWindows final : public TBranchWindows {
 public:
  explicit TProgramBranchWindows(TProgramMainForm& main) : main_(main) {}
  std::string ChooseSubsetFile() override {
    return main_.Shell().HasDatabase() ? qv::ChooseSubsetFile(main_.Shell().Database()) : std::string();
  }
  std::string ChooseSubsetFileName() override {
    return main_.Shell().HasDatabase() ? qv::ChooseSubsetFileName(main_.Shell().Database()) : std::string();
  }
  std::int32_t SelectedElement() override {
    TContents* contents = main_.ContentsWindow();
    return contents ? contents->GetSelectedElement() : 0;
  }
  void CollapseContentsNode(std::int32_t n) override {
    if (TContents* contents = main_.ContentsWindow()) contents->CollapseContentsNode(n);
  }
  // The branch just processed is the one row selected: the element window's element,
  // shown on the way, does not stay selected beside it for a next Delete.
  void MakeVisible(std::int32_t n) override {
    if (TContents* contents = main_.ContentsWindow()) contents->MakeVisible(n, true);
  }
  void ReloadTree() override {
    if (TContents* contents = main_.ContentsWindow()) contents->ReloadTree();
  }
  void RebuildChildren(std::int32_t n) override {
    if (TContents* contents = main_.ContentsWindow()) contents->RebuildChildren(n);
  }
  void OpenSubsetBrowser(const std::string& file) override { ::qv::OpenSubsetBrowser(file); }
  void RandomTestSubset(const std::string& file) override {
    TBrowserParameters parameters = DefaultBrowserParameters();
    parameters.subsetFile = file;
    StartRandomTest(main_, bkSubset, parameters, false);
  }
  bool ShowNodeDialog(const std::string& message, bool& includeTop, bool& allDescendants) override {
    // Over the window that asked; the main window is parked out of sight.
    QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : &main_;
    return ShowNodeDialogWindow(owner, message, includeTop, allDescendants);
  }
  void ShowBranchPostponeDialog(std::int32_t element, bool dilute) override {
    if (main_.Shell().HasDatabase() && main_.Shell().Database().CollectionOpen())
      ShowPostponeDialog(main_.Shell().Database(), BranchPostponeData(main_.Shell().Database(), element, dilute));
  }
  // The open browser's side of the branch operation menu.
  void BrowserSubsetOperation(std::uint8_t code) override {
    if (TBrowser* browser = CurrentBrowser()) browser->ProcessBrowser(code);
  }
  void BrowserPostpone(bool) override {
    if (TBrowser* browser = CurrentBrowser()) browser->Postpone();
  }
  void BrowserAdvance(std::uint8_t kind) override {
    if (TBrowser* browser = CurrentBrowser()) browser->Advance(kind);
  }
  void AdvanceElements(std::uint8_t kind, std::int32_t interval) override {
    if (main_.Shell().HasDatabase() && main_.Shell().Database().CollectionOpen())
      qv::AdvanceElements(main_.Shell().Database(), kind, interval);
  }
  // The image registry (request 4, a picture to insert) or the template registry
  // (request 7, a template for the branch) picks a member for the contents window; the
  // member arrives once the registry window has closed, as a posted reply does.
  void RequestRegistryMember(std::uint8_t registryKind, std::uint8_t request) override {
    TRegistryForm* form = OpenRegistryWindow(static_cast<TRegistryKind>(registryKind));
    if (!form) return;
    TLinkRequest link;
    link.code = request;
    TProgramMainForm* main = &main_;
    // Closing the registry window puts the earlier window layout back, which rebuilds the
    // tree: the branch the operation was asked for is selected again before it runs.
    const std::int32_t selected = SelectedElement();
    link.accept = [main, registryKind, selected](std::int32_t member) {
      QTimer::singleShot(0, main, [main, registryKind, member, selected] {
        if (!main->Shell().HasDatabase() || !main->Shell().Database().CollectionOpen()) return;
        TContents* contents = main->ContentsWindow();
        if (contents && selected > 0 && !main->Shell().Database().IsDeleted(selected))
          contents->MakeVisible(selected, true);
        if (registryKind == rkImage) InsertPictureReply(main->Shell().Database(), member);
        else RegistryChoiceReply(main->Shell().Database(), member);
      });
    };
    form->RequestMember(link);
  }

 private:
  TProgramMainForm& main_;
};

// What branch learning asks of the element window and the contents window.
class TProgramBranchLearningWindows final : public TBranchLearningWindows {
 public:
  explicit TProgramBranchLearningWindows(TProgramMainForm& main) : main_(main) {}
  void GoToElement(std::int32_t n) override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->GoToElement(n);
  }
  void ResumeSubsetLearning() override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->ResumeSubsetLearning();
  }
  void ResumeMaterialReview() override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->ResumeMaterialReview();
  }
  void ResumeTopicReview() override {
    if (TElWind* elwind = ElWindOf(main_)) elwind->ResumeTopicReview();
  }
  void CloseContents() override {
    if (TContents* contents = main_.ContentsWindow()) contents->hide();
  }

 private:
  TProgramMainForm& main_;
};

}  // namespace

struct TProgramServices::TParts {
  explicit TParts(TProgramMainForm& m)
      : main(m), database(m), commits(m), shell(m), subsets(m), branches(m), branchLearning(m) {}
  TProgramMainForm& main;
  TProgramDatabaseServices database;
  TProgramCommitServices commits;
  TProgramShellHooks shell;
  TProgramSubsetHooks subsets;
  TProgramBranchWindows branches;
  TProgramBranchLearningWindows branchLearning;
  std::unique_ptr<TMainFrame> frame;
  TCommitServices* previousCommits = nullptr;
  TShellHooks* previousShell = nullptr;
  TSubsetProcessingHooks* previousSubsets = nullptr;
  TBranchWindows* previousBranches = nullptr;
  std::unique_ptr<TAncestors> ancestors;
  TBranchLearningWindows* previousBranchLearning = nullptr;
};

std::string TProgramServices::DescribeElement(TDatabase& db, std::int32_t n) {
  const std::string plain = "Element #" + std::to_string(n);
  try {
    if (n < 1 || n > db.GetElementCount()) return plain;
    std::string word = "Element";
    ElementTypeName(static_cast<std::uint8_t>(db.GetElementType(n)), word);
    // The title whole, in UTF-8 like every screen text that names an element: titles keep
    // letters that the code page lacks. Blanks and line breaks at its end go; each line
    // break inside becomes "|", so that the description stays one line.
    const std::u16string whole = db.GetTitleText(n);
    std::size_t end = whole.size();
    while (end > 0 && (whole[end - 1] == u' ' || whole[end - 1] == u'\r' || whole[end - 1] == u'\n')) --end;
    const std::u16string title = whole.substr(0, end);
    std::u16string oneLine;
    for (std::size_t i = 0; i < title.size(); ++i) {
      if (title[i] == u'\r' || title[i] == u'\n') {
        // A CR LF pair is one line break.
        if (title[i] == u'\r' && i + 1 < title.size() && title[i + 1] == u'\n') ++i;
        oneLine += u'|';
      } else {
        oneLine += title[i];
      }
    }
    std::string description = word + " #" + std::to_string(n) + ": " + WideToUtf8(oneLine);
    while (description.back() == ' ') description.pop_back();
    return description;
  } catch (...) {
    ReportError("Cannot access element #" + std::to_string(n));
  }
  return plain;
}

TContentsWindowServices TProgramServices::ContentsServices(TProgramMainForm& main) {
  TProgramMainForm* m = &main;
  TContentsWindowServices s;
  s.localizedCaption = [] { return InterfaceTranslation().Entry(kContentsCaption); };
  s.runCategoryWizard = [m](bool createTasklist) {
    m->Commands().Run(createTasklist ? TMenuCommand::CreateTasklist : TMenuCommand::CreateCategory);
  };
  // Transfer branch: the main window's transfer, once the menu has closed (the transfer
  // switches collections).
  s.transferBranch = [m](std::int32_t n) {
    if (n < 1) return;
    QTimer::singleShot(0, m, [m, n] { m->CollectionFiles().TransferElements(0, n); });
  };
  s.moveBrowserList = [](std::int32_t target, std::int32_t category) {
    if (TBrowser* browser = CurrentBrowser()) browser->MoveListTo(target, category);
  };
  s.exportBranchAsText = [m](std::int32_t n) {
    if (m->Shell().HasDatabase() && m->Shell().Database().CollectionOpen())
      RunElementTextExport(m->Shell().Database(), n, m->chooseTextFile);
  };
  s.exportBranchLearning = [m](std::int32_t n) {
    if (m->Shell().HasDatabase() && m->Shell().Database().CollectionOpen())
      RunLearningExport(m->Shell().Database(), n, m->chooseTextFile);
  };
  // To a category: the category registry in its request mode 7, the current category offered.
  s.requestCategory = [](std::function<void(std::int32_t)> answer) {
    TRegistryForm* form = OpenRegistryWindow(rkCategory);
    if (!form) return;
    TLinkRequest request;
    request.code = 7;
    request.initialMember = CollectionOptions().currentCategory;
    request.accept = std::move(answer);
    form->RequestMember(request);
  };
  // SynchPar: the element data window follows the selection, restored when minimised.
  s.showElementData = [](std::int32_t n) { ShowElementDataWindow(n, true); };
  s.goToElement = [m](std::int32_t n) {
    if (TElWind* w = m->ElWind()) w->GoToElement(n);
  };
  s.showNewElement = [m](std::int32_t n) {
    if (TElWind* w = m->ElWind()) w->ShowNewElement(n);
  };
  s.bringElementWindowToFront = [m] {
    if (TElWind* w = m->ElWind()) w->BringWindowToFront();
  };
  s.lastChildMoved = [m](std::int32_t parent) {
    if (TElWindForm* form = m->ElementWindowForm()) form->PostMessage(UM_LASTCHILDMOVED, 0, parent);
  };
  s.displayedElement = [m]() -> std::int32_t {
    TElWind* w = m->ElWind();
    return w ? w->DisplayedElement() : 0;
  };
  s.refreshAncestors = [m] {
    if (!m->ancestorsWindow) return;
    if (auto* ancestors = qobject_cast<TAncestors*>(m->ancestorsWindow())) ancestors->RefreshAncestors();
  };
  s.editFirst = [m](char key) {
    TElWind* w = m->ElWind();
    if (!w) return;
    w->BringWindowToFront();
    w->EditFirstComponent(false);
    // The key typed in the tree goes on into the editor.
    if (QWidget* focus = QApplication::focusWidget(); focus && key >= ' ') {
      const QString text(QChar::fromLatin1(key));
      QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, text));
    }
  };
  s.setElementTitle = [m](std::int32_t n, const std::u16string& title) {
    TElWind* w = m->ElWind();
    if (w && w->DisplayedElement() == n) {
      w->SetElementTitle(title);
    } else if (m->Shell().HasDatabase() && m->Shell().Database().CollectionOpen()) {
      m->Shell().Database().SetTitleText(n, title);
      m->PostElementUpdate(n);
    }
    if (TContents* contents = m->ContentsWindow()) contents->RefreshTitleInContents(n, title);
  };
  s.saveLayout = [m](const std::string& name) {
    if (m->Frame()) m->Frame()->Layouts().SaveLayout(name, false);
  };
  s.restoreLayout = [m](const std::string& name) {
    if (m->Frame()) m->Frame()->Layouts().RestoreLayout(name);
  };
  s.pushLayoutName = [m](const std::string& name) {
    if (m->Frame()) m->Frame()->Layouts().PushLayoutName(name);
  };
  s.popLayoutName = [m]() { return m->Frame() ? m->Frame()->Layouts().PopLayoutName() : std::string(); };
  s.peekLayoutName = [m]() { return m->Frame() ? m->Frame()->Layouts().PeekLayoutName() : std::string(); };
  s.duplicateShown = [m] {
    if (TElWind* w = m->ElWind()) w->MIDuplicateClick();
  };
  s.openSearchDialog = [](std::uint8_t kind) { OpenSearchDialog(kind); };
  s.closeSearchDialog = [] { return CloseTitleSearchDialog(); };
  s.openOptions = [m] { m->Commands().Run(TMenuCommand::Options); };
  s.nextWindow = [m] { m->Commands().Run(TMenuCommand::NextWindow); };
  return s;
}

void TProgramServices::SetAtTopOfLoop(std::function<bool()> atTopOfLoop) {
  parts_->database.SetAtTopOfLoop(std::move(atTopOfLoop));
}

TProgramServices::TProgramServices(TProgramMainForm& main) : parts_(std::make_unique<TParts>(main)) {
  TParts& p = *parts_;
  // No window of the program shows beyond the screen, its frame included.
  KeepWindowsOnScreen(true);
  if (main.Shell().HasDatabase()) main.Shell().Database().InstallServices(&p.database);
  p.previousCommits = InstallCommitServices(&p.commits);
  p.previousShell = InstallShellHooks(&p.shell);
  p.previousSubsets = InstallSubsetProcessingHooks(&p.subsets);
  p.previousBranches = InstallBranchWindows(&p.branches);
  p.previousBranchLearning = InstallBranchLearningWindows(&p.branchLearning);
  // The HTML engine as the reports and the properties name it.
  BrowserData().userAgent =
      std::string("Qt WebEngine " QTWEBENGINECORE_VERSION_STR " (Chromium ") + qWebEngineChromiumVersion() + ")";
  // The collection password is typed into a field that does not show it.
  InstallPasswordDialog([m = &main](const std::string& message, const std::string& expected) {
    return ShowPasswordDlg(message, expected, m);
  });

  TProgramMainForm* m = &main;
  TElWindForm* form = main.ElementWindowForm();
  TContents* contents = main.ContentsWindow();
  TStats* stats = main.StatisticsWindow();

  if (form) {
    TElWind& elwind = form->Core();
    TElWindServices& s = elwind.Services();
    QPointer<TContents> c = contents;
    QPointer<TStats> st = stats;
    s.refreshStatistics = [m] { m->RefreshStatistics(); };
    s.refreshWorkload = [m] { m->RefreshWorkload(); };
    // UM_PLAN and Ctrl+P in an HTML view: the main form's Plan command.
    s.showPlan = [m] { m->Commands().Run(TMenuCommand::ToolsPlan); };
    // A centred background is painted again once the focus has settled.
    s.tiledBackground = [w = &elwind] {
      return w->ComponentData().Parameters().BackgroundStyle == kBackgroundCenter && !BackgroundFile(*w).empty();
    };
    s.postElementUpdate = [m, c](std::int32_t n) {
      if (SubsetBatchFlag()) return;
      m->PostElementUpdate(n);
      // The element's node shows its title and icon as they are now (a new element's
      // default title gives way to the one taken from its text).
      if (c) {
        c->RefreshTitleInContents(n, std::u16string());
        c->RefreshElementNode(n, true);
      }
    };
    s.updateActivityBlock = [](TDateTime moment) { UpdateActivityBlock(moment); };
    s.checkLeech = [m](std::int32_t n) {
      if (TElWind* w = m->ElWind(); w && w->DisplayedElement() == n) w->CheckLeech();
    };
    // The tree follows the element window from element to element: its row alone is
    // selected, so that no earlier one is left selected (and deleted with it by Del).
    s.makeVisibleInContents = [c](std::int32_t n) {
      if (c) c->MakeVisible(n, true);
    };
    s.contentsWindowShown = [c] { return c && c->isVisible() && !c->isMinimized(); };
    s.selectInContents = [c](std::int32_t n) {
      if (c) c->MakeVisible(n, true);
    };
    s.contentsToFront = [c] {
      if (c) c->RestoreToFront(true);
    };
    s.applyDefaultLayout = [m] { m->ApplyDefaultLayout(); };
    s.mainCommand = [m](TMainFormCommand command) {
      static const std::pair<TMainFormCommand, TMenuCommand> kCommands[] = {
          {TMainFormCommand::WarriorLayout, TMenuCommand::WarriorLayout},
          {TMainFormCommand::SaveDefaultLayout, TMenuCommand::SaveDefaultLayout},
          {TMainFormCommand::FindTexts, TMenuCommand::FindTexts},
          {TMainFormCommand::FindElements, TMenuCommand::FindElements},
          {TMainFormCommand::ReopenCollection, TMenuCommand::ReopenCollection},
          {TMainFormCommand::Mercy, TMenuCommand::ToolsMercy},
          {TMainFormCommand::TransferElement, TMenuCommand::TransferElement},
          {TMainFormCommand::TextRegistry, TMenuCommand::RegTexts},
          {TMainFormCommand::FindWord, TMenuCommand::RegLexicon}};
      for (const auto& [from, to] : kCommands)
        if (from == command) m->Commands().Run(to);
    };
    // The captions the window computes later follow the interface translation.
    s.localizedCaption = [](int number) {
      return number >= 0 && number < kCaptionCount ? InterfaceTranslation().Entry(number) : std::string();
    };
    // The Esc procedure's steps in the other windows.
    s.closeTextSearch = [w = &elwind] { return CloseTextSearch(*w); };
    s.closeRegistryWindows = [m] {
      if (!m->registryWindowOpen || !m->registryWindowOpen() || !m->closeRegistryWindows) return false;
      m->closeRegistryWindows();
      return true;
    };
    s.closeWorkload = [] {
      TWorkload* open = TWorkload::Instance();
      if (open == nullptr) return false;
      open->close();
      return true;
    };
    s.escapeToOtherWindow = [m, c] {
      TMainFrame* frame = m->Frame();
      if (frame != nullptr && frame->Layouts().PeekLayoutName() == "Contents" && c) {
        c->RestoreToFront(true);
        return true;
      }
      if (TBrowser* browser = CurrentBrowser()) {
        browser->showNormal();
        browser->raise();
        browser->activateWindow();
        return true;
      }
      return frame != nullptr && frame->Layouts().EscapeToDefaultLayout();
    };
    // The ancestors window follows the element window.
    TAncestorsServices a;
    a.goToElement = [m](std::int32_t n) {
      if (TElWind* w = m->ElWind()) w->GoToElement(n);
    };
    a.makeVisible = [c](std::int32_t n) {
      if (c) c->MakeVisible(n, true);
    };
    a.showInContents = [c](std::int32_t n) {
      if (!c) return;
      c->RestoreToFront(true);
      c->MakeVisible(n, true);
    };
    a.contentsFont = [c] { return c ? c->TreeView()->font() : QFont(); };
    p.ancestors = std::make_unique<TAncestors>(main.Shell().Database(), std::move(a));
    TAncestors* ancestors = p.ancestors.get();
    if (c) FollowTreeFont(*c, *ancestors);
    s.showAncestors = [ancestors](std::int32_t n) {
      if (TAncestors::FollowFlag()) ancestors->ShowAncestors(n, false);
    };
    // Opened the first time, it comes over the element window as a browser does.
    s.openAncestors = [ancestors, m, placed = std::make_shared<bool>(false)](std::int32_t n) {
      if (!*placed && !ancestors->isVisible()) PlaceOverWindow(ancestors, m->ElementWindowWidget());
      *placed = true;
      ancestors->showNormal();
      ancestors->raise();
      ancestors->activateWindow();
      ancestors->ShowAncestors(n, true);
    };
    s.editStylesheet = [form, core = &elwind](const std::string& name, const std::string& file) {
      TStylesheetEditor editor(name, file, form);
      editor.SetOnWritten([core] { core->RefreshElement(); });
      editor.exec();
    };
    s.mainFormHidden = [m] { return !m->isVisible(); };
    s.programWindowOpen = [](TProgramWindow window) { return OpenProgramWindow(window) != nullptr; };
    s.programWindowToFront = [](TProgramWindow window) {
      if (QWidget* open = OpenProgramWindow(window)) {
        if (open->isMinimized()) open->showNormal();
        open->raise();
        open->activateWindow();
      }
    };
    // A picture of the element made the program's about or background picture is shown.
    s.showProgramPicture = [m](int number, const std::string& installed) {
      if (number == kAboutPicture) {
        m->Commands().Run(TMenuCommand::About);
      } else if (TMainFrame* frame = m->Frame(); frame && frame->Background()) {
        frame->Background()->SetPicture(PathToQString(installed));
        frame->Background()->SetBackgroundVisible(true);
      }
    };
    // History and Browse branch of the element window open the history browser and the
    // contents window's branch browser (on the element it selects first).
    s.openHistoryBrowser = [m] { m->Commands().Run(TMenuCommand::ViewHistory); };
    s.browseBranch = [m] { m->Commands().Run(TMenuCommand::ViewBranch); };

    TElementCommandWindows& w = elwind.CommandWindows();
    w.clipboardText = [] {
      const QClipboard* clipboard = QGuiApplication::clipboard();
      return clipboard ? clipboard->text().toStdU16String() : std::u16string();
    };
    w.clipboardHtml = [] {
      const QClipboard* clipboard = QGuiApplication::clipboard();
      const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
      return data && data->hasHtml() ? data->html().toStdU16String() : std::u16string();
    };
    w.childAdded = [c](std::int32_t parent, std::int32_t) {
      if (c) c->RebuildChildren(parent);
    };
    w.childRemoved = [c](std::int32_t parent, std::int32_t) {
      if (c) c->ChildRemoved(parent);
    };
    w.makeVisible = [c](std::int32_t n) { return c && c->MakeVisible(n, false).isValid(); };
    // The element window's delete and move commands act on the tree's selection.
    w.deleteSelectedBranch = [c](std::int32_t, bool ask) { return c && c->DeleteSelectedBranch(ask); };
    w.beginMoveMode = [c](std::int32_t n) {
      if (c && n > 1) c->BeginMoveLink(10, n);
    };
    // Elements added to the tree by anyone appear in the contents window at once.
    ElementAddedHook() = [c](TDatabase&, std::int32_t n) {
      if (c) c->ElementAdded(n);
    };
    // The text commands pick elements for links in the contents window's link mode.
    // A pick replaces the one pending, and one ended by Esc or by leaving the window is
    // never answered.
    TextCommandWindows().askElementNumber = [m](std::int32_t proposed) {
      return AskElementNumber(m->Shell().Database(), proposed);
    };
    TextCommandWindows().pickElement = [c](int kind, std::int32_t start, std::function<void(std::int32_t)> accepted) {
      if (!c) return;
      c->BeginLinkMode(static_cast<std::uint8_t>(kind), start, [accepted = std::move(accepted)](std::int32_t element) {
        if (element > 0) accepted(element);
      });
    };
    TextCommandWindows().endPick = [c] {
      if (c) c->SetLinkModeActive(false);
    };
  }
  InstallLearningWindows(main);
  InstallStatisticsWindows(main);
  // The ancestors window is known to the frame from its start (it takes the interface
  // font there).
  main.ancestorsWindow = [ancestors = p.ancestors.get()]() -> QWidget* { return ancestors; };
  p.frame = std::make_unique<TMainFrame>(main);
  main.SetFrame(p.frame.get());
  // Going into the tray hides every window of the program, the undocked toolbars too.
  main.hideProgramWindows = [m, frame = p.frame.get(), ancestors = p.ancestors.get()] {
    const std::vector<QWidget*> windows{m->ContentsWindow(), m->StatisticsWindow(), ElementDataWindow(),
                                        frame->StatusBar(), frame->Background(), ancestors};
    for (QWidget* window : windows)
      if (window) window->hide();
    if (m->Toolbars()) m->Toolbars()->HideToolbars();
  };
  InstallPostponeWindows(main);
  InstallMercyWindows(main);
  InstallPlanSleepWindows(main);
  InstallTaskWindows(main);
  InstallBrowserWindows(main);
  InstallRegistryWindows(main);
  InstallCategoryWizardWindows(main);
  InstallMenuCommands(main);

  if (stats) {
    if (main.Shell().HasDatabase()) stats->SetDatabase(&main.Shell().Database());
    TStatisticsServices& s = stats->Core().Services();
    s.learningMode = [m]() -> std::uint8_t {
      TElWind* w = m->ElWind();
      return w ? w->LearningMode() : 0;
    };
    s.bringElementWindowToFront = [m] {
      if (TElWind* w = m->ElWind()) w->BringWindowToFront();
    };
    s.alarmTime = [] { return ProgramAlarm().AlarmTime(); };
    s.armAlarm = [](double minutes) { ProgramAlarm().ArmAlarm(minutes); };
    s.postAlarmReset = [m] { m->PostMessage(UM_RESETALARM); };
  }
}

TProgramServices::~TProgramServices() {
  TParts& p = *parts_;
  if (p.main.Shell().HasDatabase()) p.main.Shell().Database().InstallServices(nullptr);
  ElementAddedHook() = nullptr;
  TextCommandWindows().askElementNumber = nullptr;
  InstallPasswordDialog(nullptr);
  RemoveMenuCommands();
  p.main.ancestorsWindow = nullptr;
  p.main.SetFrame(nullptr);
  p.frame.reset();
  RemoveStatisticsWindows();
  RemoveRegistryWindows();
  RemoveBrowserWindows();
  RemoveLearningWindows();
  RemovePostponeWindows();
  RemovePlanSleepWindows();
  InstallBranchLearningWindows(p.previousBranchLearning);
  InstallBranchWindows(p.previousBranches);
  InstallSubsetProcessingHooks(p.previousSubsets);
  InstallShellHooks(p.previousShell);
  InstallCommitServices(p.previousCommits);
  KeepWindowsOnScreen(false);
}

}  // namespace qv
