// The main window TQVMain: it owns the program shell (and with it the one collection
// object), carries the main menu built from the menu table, routes every key that the
// windows leave unused through the key dispatcher, handles its posted messages and
// hides the program in the system tray.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/key_dispatch.h"
#include "shell/main_menu.h"
#include "shell/program_shell.h"
#include "shell/recent_list.h"
#include "shell/shell_windows.h"
#include "shell/user_levels.h"

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QSystemTrayIcon;

namespace qv {

class TElWind;
class TElWindForm;
class TCollectionFileWindows;
class TCollectionFiles;
class TFileBrowserChooser;

// A posted message of the main window: the message number and its two values.
class TMainMessageEvent : public QEvent {
 public:
  TMainMessageEvent(TMainMessage message, std::int32_t wParam, std::int32_t lParam);
  static QEvent::Type EventType(TMainMessage message);
  TMainMessage message;
  std::int32_t wParam;
  std::int32_t lParam;
};

// The key of a Qt key event as a menu shortcut; scNone for keys no menu uses.
TShortCut ShortCutOfKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key sequence of a shortcut (for display only).
int QtKeyOfShortCut(TShortCut shortcut);

class TQVMain : public QMainWindow, public TShellWindows, public TLevelWindows {
  Q_OBJECT

 public:
  explicit TQVMain(QWidget* parent = nullptr);
  ~TQVMain() override;

  TProgramShell& Shell() { return *shell_; }
  // The operations on whole collections of the File menu.
  TCollectionFiles& CollectionFiles() { return *files_; }
  // The element window's core and its window; nullptr while there is none.
  void SetElementWindow(TElWind* elwind, QWidget* window);
  TElWind* ElementWindow() const { return elwind_; }
  QWidget* ElementWindowWidget() const { return elementWindow_; }
  // The element window the menus' and toolbars' editing commands act on: a template
  // window while the user works in it (it has the focus, or was the last element window
  // to have it, and is still shown), else the program's element window.
  TElWind* EditingElementWindow() const;
  QWidget* EditingElementWindowWidget() const;
  // The toolbars and their dock.
  class TToolbarDock* Toolbars() const { return toolbars_.get(); }

  TCommandRegistry& Commands() { return commands_; }
  TMenuState CurrentMenuState() const;
  // The menu bar's action of an item, nullptr when the item is not in the menu.
  QAction* ActionOf(TMenuCommand command) const;
  QAction* ActionNamed(const QString& name) const;
  // Applies the shown, enabled and checked states and the keys of every item.
  void RefreshMenus();
  // Who carries the menu's keys; the main window while its dock is shown.
  TMenuCarrier MenuCarrier() const { return carrier_; }
  void SetMenuCarrier(TMenuCarrier carrier) { carrier_ = carrier; }
  // The width the menu bar needs with all its menus shown; a window that shows the menu
  // is never narrower.
  int FullMenuBarWidth() const { return fullMenuBarWidth_; }
  // Whether the menu's keys reach the menu before the window's controls: in the window
  // that shows the menu now, and in the element window whichever window shows it (the
  // element window's component being edited never takes Alt+X as an "x").
  bool CarriesMenu(const QWidget* window) const;
  // Offers a key that a window left unused to the menu and the action list.
  TKeyResult RouteKey(TShortCut key, QWidget* receiver);
  // Alt and the letter of a menu of the bar, pressed in the element window while it shows
  // no bar of its own (the main window shows it, or no window does): the menu opens over
  // the element window; F10 opens the whole menu there. False for other keys.
  bool OpenMenuOfMnemonic(const QKeyEvent* key, QWidget* window);
  // The main menu's menus as a pop-up menu at the window's top-left corner.
  void PopupMainMenu(QWidget* window);

  // Posts a message to the main window.
  void PostMessage(TMainMessage message, std::int32_t wParam = 0, std::int32_t lParam = 0);
  // Announces a change of an element's data.
  void PostElementUpdate(std::int32_t n) { PostMessage(UM_ELEMENTCHANGED, 0, n); }

  // The tray.
  void MIHideQuelvaronClick();
  void LeaveTray();
  bool InTray() const { return inTray_; }
  // The tray icon's hint, and its balloon (shown only while the program is in the tray).
  void SetTrayHint(const QString& hint);
  void ShowTrayBalloon(const QString& title, const QString& text);
  // Whether the desktop has a system tray (replaceable by tests).
  std::function<bool()> trayAvailable;
  // The hidden-instance marker: set while in the tray (installed by the single-instance code).
  std::function<void(bool)> hiddenMarker;
  // Chooses an existing collection file; "" when cancelled (replaceable by tests).
  std::function<std::string(const std::string& folder)> chooseCollectionFile;
  // Chooses a text file in the folder, to write (with the proposed name) or to read; ""
  // when cancelled (replaceable by tests).
  std::function<std::string(const std::string& folder, const std::string& proposed, bool save)> chooseTextFile;
  // The alarm's two messages (UM_RESETALARM, UM_SETALARM), and the time left shown on the
  // time toolbar's alarm display (installed by the alarm).
  std::function<void(TMainMessage message)> alarmMessages;
  std::function<void(const std::string& text, bool armed)> showAlarmDisplay;
  // The program went into the tray (true) or came back from it (installed by the alarm,
  // whose window hides in the tray).
  std::function<void(bool inTray)> trayChanged;
  // Hides the program's other windows (contents, statistics, element data, status bar,
  // background, ancestors) and the undocked toolbars as the program goes into the tray.
  std::function<void()> hideProgramWindows;
  // The ancestors window (installed with it; none before).
  std::function<QWidget*()> ancestorsWindow;
  // The application is active (the last activation event said so).
  bool ApplicationActive() const { return applicationActive_; }

  // The workload calendar: brought to the front when open, else made and shown.
  void OpenWorkload();
  // The learning simulation dialog, modal.
  void OpenSimulation();
  // Refills an open workload calendar after a change of the schedule.
  void RefreshWorkload();
  // The browsers (installed by the program's browser windows): close them all; whether
  // one is open.
  std::function<void()> closeBrowserWindows;
  // The status bar and background windows are visible (installed with those windows).
  std::function<bool()> statusBarVisible;
  std::function<bool()> backgroundVisible;
  std::function<bool()> timeBarVisible;
  // Fills what the windows made after the main window know of the menus' state (the
  // layouts, the tips file, the translated help).
  std::function<void(TMenuState&)> moreMenuState;
  // After a collection opened (the frame takes the collection's background colour).
  std::function<void()> collectionOpened;
  // After an element changed: its node in the contents window, its row in the open
  // browser and the statistics are refreshed.
  std::function<void(std::int32_t)> refreshElementViews;
  std::function<bool()> browserWindowOpen;
  // The registry windows (installed by the program's registry windows): close them all;
  // whether one is open.
  std::function<void()> closeRegistryWindows;
  std::function<bool()> registryWindowOpen;
  // Whether a registry window is the active one.
  std::function<bool()> registryWindowCurrent;

  // The "Repair Options" dialog: 1 when the user started the repair (replaceable by tests).
  std::function<int(bool afterUpgrade)> showRecoveryDialog;
  // File : Repair collection, and the repair that completes an upgrade: the dialog, then
  // the repair; false when it did not run to its end.
  bool RepairFromMenu(bool afterUpgrade);
  // ---- TShellWindows ----
  bool RunRepair() override { return RepairFromMenu(true); }
  void PostShowTip() override { PostMessage(UM_SHOWTIP); }
  void CloseChildWindows() override;
  void HideToolbarDock() override;
  void RefreshAccessMode() override;
  void PostCollectionOpened() override { PostMessage(UM_COLLECTIONOPENED); }
  void PostDateWarning() override { PostMessage(UM_DATEWARNING); }
  void GoToElement(std::int32_t n) override;
  std::int32_t DisplayedElement() override;
  void CommitPendingRepetition() override;
  void StoreAndReleaseElement() override;
  void LockDeactivation() override;
  void FreeMainWindow() override {}
  bool UsesTranslatedInterface() override;

  // ---- TLevelWindows ----
  bool LockElementWindow() override;
  void UnlockElementWindow() override;
  void BringElementWindowToFront() override;
  void HideUndockedToolbars() override;
  void MenusByLevel() override { RefreshMenus(); }
  void ApplyAccessModeToWindows() override;
  void ApplyAccessModeToToolbars() override;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildMenus();
  void AddItems(QWidget* menu, int parent);
  void InstallCommands();
  void InstallElementCommands();
  void InstallExchangeCommands();
  // Web pages, mail, folders and the HTML export (web_commands.cpp).
  void InstallWebCommands();
  // The registry commands of the menus (registry_commands.cpp).
  void InstallRegistryCommands();
  // The File menu's operations on whole collections (collection_file_commands.cpp).
  void InstallCollectionFileCommands();
  void HandleMessage(const TMainMessageEvent& m);
  void ElementChanged(std::int32_t n);
  void ShowPickList(const std::vector<TPickListItem>& items);
  void StartLearningFromMenu(std::uint8_t stage);
  void SetLevelFromMenu(std::uint8_t level);
  void SwitchAutoSort();
  void CutDrillsClick();
  void EscapeProcedure();
  void ApplicationActivated(bool active);
  TDatabase* OpenDatabase();

  std::unique_ptr<TProgramShell> shell_;
  std::unique_ptr<class TToolbarDock> toolbars_;
  TCommandRegistry commands_;
  std::unique_ptr<TKeyDispatcher> dispatcher_;
  std::map<TMenuCommand, QAction*> actions_;
  std::vector<std::string> pickListCaptions_;
  std::array<bool, 11> recentShown_{};
  TElWind* elwind_ = nullptr;
  QPointer<QWidget> elementWindow_;
  // The template window that last had the focus after the program's element window had
  // it; cleared as that window goes.
  QPointer<TElWindForm> editingTemplate_;
  QPointer<QWidget> lastActive_;
  QPointer<QMenu> mainMenuPopup_;
  QSystemTrayIcon* tray_ = nullptr;
  TMenuCarrier carrier_ = TMenuCarrier::MainForm;
  bool inTray_ = false;
  bool applicationActive_ = true;
  bool routing_ = false;
  int fullMenuBarWidth_ = 0;
  bool deactivationLockSet_ = false;
  std::unique_ptr<TCollectionFileWindows> fileWindows_;
  std::unique_ptr<TCollectionFiles> files_;
  std::unique_ptr<TFileBrowserChooser> fileChooser_;
};

}  // namespace qv
