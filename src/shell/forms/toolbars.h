// The main window's toolbars and their dock: the Tools, Compose, Format, Read, Actions and
// Time toolbars, each docked on a page of the dock (the main window's page control
// TopPanel) or floating on its own, the buttons that drag new components and the
// component ClipBox onto the element window, the Tools toolbar's category and tasklist
// boxes, and the main menu's commands on components.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "shell/forms/shortcut_commands.h"
#include "shell/main_menu.h"
#include <cstdint>

class QCheckBox;
class QComboBox;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace qv {

class TQVMain;
class TElWind;
class TElWindForm;

class TToolbarDock : public QObject {
 public:
  explicit TToolbarDock(TQVMain& main);
  ~TToolbarDock() override;

  // The toolbar of a name ("Tools", "Compose", "Format", "Read", "Actions", "Time");
  // nullptr for any other.
  QToolBar* ToolbarByName(const QString& name) const;
  // The toolbars in the order the dock-all command docks them.
  const std::array<QPointer<QToolBar>, 6>& All() const { return toolbars_; }
  // The Time toolbar is built by the main window's frame and handed to the dock.
  void AdoptTimeBar(QToolBar* timeBar);
  QTabWidget* TopPanel() const { return topPanel_; }
  // The main window (the dock) is shown with the main menu, or hidden.
  void ShowToolbarDock(bool show);
  bool DockShown() const;
  // The element window's title bar below the dock's frame, its bottom edge kept.
  void KeepElementWindowBelow();
  void DockToolbar(QToolBar* toolbar);
  // The toolbars, and an open title editor, onto the dock, which shows.
  void DockAll();
  // The open title editor onto a page of the dock captioned as the editor, the dock shown
  // and the typing going on there. Its page goes when it closes (the dock hides when that
  // was its last page); a dock that hides lets it float again.
  void DockTitleEditor();
  bool IsDocked(const QToolBar* toolbar) const;
  // Shown: docked with the dock shown, or floating and visible.
  bool IsShown(const QToolBar* toolbar) const;
  // A toolbar of the Toolbars menu: hidden when shown, else shown at (x, y) (0, 0: by
  // the rule of the dock: a docked one of a hidden dock floats at the mouse pointer).
  void SwitchToolbar(QToolBar* toolbar);
  // At (x, y) when either is not 0: floating there. At (0, 0): a hidden toolbar first
  // takes its place from the layout "Last used" (`restorePlacement`); a docked one then
  // floats at the mouse pointer.
  void ShowToolbarAt(QToolBar* toolbar, int x, int y);
  // Gives a toolbar (by name) its place from the layout "Last used": floating where it
  // keeps it, else docked. Set by the program's frame; unset, a hidden toolbar keeps its place.
  std::function<void(const QString& name)> restorePlacement;
  void FloatToolbar(QToolBar* toolbar, int x, int y);
  // A floating toolbar at least as large as `wanted` and as its buttons need, but every
  // button on the screen: a row wider than the screen becomes a column, and the toolbar
  // moves in from an edge it would cross.
  void FitFloatingToolbar(QToolBar* toolbar, QSize wanted);
  // The undocked toolbars are hidden while a window that covers the work area is active
  // (the analysis window), and those hidden so are shown again when it gives way.
  void HideToolbars();
  void ShowToolbars();
  // A bit per toolbar shown (Tools, Compose, Format, Read, Actions, Time).
  std::uint8_t ShownBits() const;
  // The ClipBox button follows what the ClipBox holds.
  void UpdateClipBoxButton();
  // The access-mode refresh: the ClipBox only in full access, the element and component
  // menu buttons from Middle, the script switch as the open collection keeps it.
  void ApplyAccessMode();
  QToolButton* ClipBoxButton() const { return clipBox_; }
  QToolButton* ViewSourceButton() const { return viewSource_; }
  QToolButton* NumberButton() const { return numberButton_; }
  // The "Hints" box of the Actions toolbar shows the hint switch.
  void ShowHintsState(bool on);

  // ---- The current category and tasklist (category_boxes.cpp) ----
  QComboBox* CategoryCombo() const { return categoryCombo_; }
  QComboBox* TaskCombo() const { return taskCombo_; }
  // Refill the boxes from the registries, the current category and tasklist selected.
  void FillCategoryCombo();
  void FillTasklistCombo();
  // The box's choice becomes the current category (chosen by the user, `jump`: the element
  // window goes to the last descendant of its hook) or the current tasklist.
  void SelectCategory(std::int32_t member, bool jump = true);
  // With `jump` the element window shows the tasklist's first task.
  void SelectTasklist(std::int32_t member, bool jump = false);
  // Makes another category (tasklist) than `given` current: the first live one from 1 up,
  // as if chosen in its box. False, with "Cannot change category! Only one category
  // available" ("... tasklist ..."), when there is none.
  bool SelectAnotherCategory(std::int32_t given);
  bool SelectAnotherTasklist(std::int32_t given);
  // Window > Select > Category and Tasklist: the dock and the Tools toolbar shown, the
  // box focused and its list dropped down.
  void DropDownCategories();
  void DropDownTasklists();

 protected:
  // The Tools toolbar fills its boxes whenever it shows.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The element window the buttons act on: the one the user edits in, or the program's.
  TElWind* Window(TCommandTarget target = TCommandTarget::Editing) const;
  TElWindForm* Form() const;
  // A collection option switched on a toolbar is written to the collection's options file
  // at once, as one store operation.
  void StoreCollectionOptions();
  void BuildTools();
  void BuildCompose();
  void BuildFormat();
  void BuildActions();
  void BuildRead();
  void BuildCategoryBoxes(QToolBar* bar);
  void DropDown(QComboBox* combo);
  QToolButton* AddButton(QToolBar* bar, const char* name, const QString& text, const QString& hint);
  // The buttons that save and apply the default window layout.
  void AddLayoutButtons(QToolBar* bar, const char* saveName, const char* applyName);
  // A button that runs a command of the main menu.
  QToolButton* AddMenuCommand(QToolBar* bar, const char* name, const QString& text, const QString& hint,
                              TMenuCommand command);
  // A button that runs `command` on the target's element window (brought to the front
  // after it when `front`).
  QToolButton* AddCommand(QToolBar* bar, const char* name, const QString& text, const QString& hint,
                          void (*command)(TElWind&), bool front = true,
                          TCommandTarget target = TCommandTarget::Editing);
  // A button that drags a new component of the type onto the element window.
  void AddComponentButton(QToolBar* bar, const char* name, const QString& text, std::uint8_t type);
  void AddMenuButtons(QToolBar* bar, const char* elementName, const char* componentName);
  // The editing, dragging and presentation buttons.
  void AddModeButtons(QToolBar* bar, const char* edit, const char* drag, const char* view);
  void FitDockHeight();
  // Takes the docked title editor's page out of the dock (the dock hides when that was its
  // last page, unless `keepDock`).
  void RemoveTitleEditorPage(QWidget* page, bool keepDock);
  QPointer<QWidget> titleEditorPage_;
  // A floating toolbar's own area (not its frame) at (x, y).
  void PlaceFloating(QToolBar* toolbar, int x, int y);
  // A floating toolbar stays above the element window.
  void KeepAboveElementWindow(QToolBar* toolbar);
  // Where a toolbar that comes out of the dock at the mouse pointer floats (its own
  // area's corner): at the pointer, unless it would lie over the element window there.
  QPoint PlaceAtPointer(QToolBar* toolbar, QPoint pointer) const;
  // Gives the activation back to the editing element window, when a click on a toolbar
  // took it, and waits (the user's input held back) until that window has it.
  void ReturnActivation(TCommandTarget target);

  TQVMain& main_;
  QPointer<QTabWidget> topPanel_;
  std::array<QPointer<QToolBar>, 6> toolbars_;
  QPointer<QComboBox> categoryCombo_;
  QPointer<QComboBox> taskCombo_;
  QPointer<QToolButton> clipBox_;
  QPointer<QToolButton> viewSource_;
  QPointer<QToolButton> numberButton_;
  QPointer<QToolButton> scriptDisable_;
  QPointer<QCheckBox> hintsBox_;
  std::array<bool, 6> hiddenByWindow_{};
  // How far the dock has pushed the element window down (and made it shorter), and the top
  // it gave it; hiding the dock gives the room back to a window still at that top (one a
  // layout or the user has placed since stays where it is).
  int pushedDown_ = 0;
  int pushedTop_ = 0;
};

// The main menu's commands on components and toolbars (Edit > Add components, Delete
// components, the component menu keys, the font keys, Window > Toolbars).
void InstallComponentCommands(TQVMain& main, TToolbarDock& dock);

}  // namespace qv
