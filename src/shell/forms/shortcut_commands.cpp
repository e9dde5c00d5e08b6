/*
 * Binds menu command ids to the functions that work on an element window. Most bindings pass
 * through one wrapper, which finds the target window, checks that it shows components and fronts
 * it before the handler runs. The contents menu and plain text bypass that wrapper and register
 * their own lambdas, because they need another window or another front-to-back order. Windows are
 * looked up when a command runs, not at installation, so installing needs only the main form.
 */
#include "shell/forms/shortcut_commands.h"

#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "element_window/component_commands.h"
#include "element_window/component_windows.h"
#include "element_window/element_search_commands.h"
#include "element_window/element_window.h"
#include "element_window/text_commands.h"
#include "element_window/translation.h"
#include "foundation/access_mode.h"
#include "browsing/forms/contents_window.h"
#include "shell/forms/main_form.h"
#include "shell/forms/program_services.h"
#include "element_window/forms/element_window_form.h"
#include "statistics/forms/stats_form.h"
#include "shell/main_menu.h"

namespace qv {

TElWind* CommandElementWindow(const TQVMain& main, TCommandTarget target) {
  return target == TCommandTarget::Editing ? main.EditingElementWindow() : main.ElementWindow();
}

void SetElementCommand(TQVMain& main, TMenuCommand id, std::function<void(TElWind&)> command, TCommandTarget target) {
  main.Commands().SetCommand(id, [&main, command = std::move(command), target] {
    // Looked up on each run, so a template window opened after installation is still found for the
    // Editing target.
    TElWind* w = CommandElementWindow(main, target);
    // Tested before fronting, so a command that cannot run leaves the window order as it was.
    if (w == nullptr || !w->ShowsComponents()) return;
    w->BringWindowToFront();
    command(*w);
  });
}

void InstallShortcutMenuCommands(TQVMain& main) {
  using C = TMenuCommand;
  TCommandRegistry& commands = main.Commands();
  // Leaves the target at its default, Editing; a command meant for the program's own window has to
  // call SetElementCommand itself.
  auto onElement = [&main](C id, std::function<void(TElWind&)> command) {
    SetElementCommand(main, id, std::move(command));
  };
  // 0 stands for no current component, so CurrentComponent is asked only when there is one.
  auto current = [](TElWind& w) { return w.Components().HasCurrentComponent() ? w.CurrentComponent() : 0; };

  onElement(C::FindString, [](TElWind& w) { SearchClick(w); });
  onElement(C::WebSearch, [](TElWind& w) { WebSearchClick(w); });
  onElement(C::GsWebSearch, [](TElWind& w) { WebSearchClick(w); });
  onElement(C::EditFirstQuestion, [](TElWind& w) { w.EditFirstComponent(false); });
  onElement(C::EditFirstAnswer, [](TElWind& w) { w.EditFirstComponent(true); });
  onElement(C::EditAll, [](TElWind& w) { w.EditAllTextComponents(); });

  onElement(C::Hyperlink, [](TElWind& w) { HyperlinkKeyClick(w); });
  onElement(C::ComponentHyperlink, [](TElWind& w) { HyperlinkKeyClick(w); });
  onElement(C::ComponentViewSource, [](TElWind& w) { ViewSource(w); });
  onElement(C::ViewSource, [](TElWind& w) { ViewSource(w); });
  onElement(C::Undo, [](TElWind& w) { UndoFromMainForm(w); });
  onElement(C::EsNextComponent, [](TElWind& w) { w.Tab1Click(); });
  onElement(C::Capitalize, [](TElWind& w) { ChangeCase(w, 2); });
  onElement(C::TranslateAll, [](TElWind& w) { w.Translation().TranslateAll(); });
  onElement(C::TransliterateAll, [](TElWind& w) { w.Translation().TransliterateAll(); });
  onElement(C::EditFile, [](TElWind& w) { EditFileClick(w); });
  onElement(C::CopyTranscription, [](TElWind& w) {
    if (HasPhoneticWords(w)) CopyTranscription(w);
  });
  // A template has no template of its own.
  SetElementCommand(main, C::MergeWithTemplate, [](TElWind& w) { UseTemplateClick(w, 1); }, TCommandTarget::Program);
  onElement(C::DeHtmlize, [](TElWind& w) { DeHtmlize(w); });
  onElement(C::Spellcheck, [current](TElWind& w) {
    if (AccessMode() == amFull && current(w) != 0) SpellCheckComponent(w, current(w));
  });
  // Edit > Menus > Contents>: the contents window in front with its menu at its left edge,
  // below its tool bar.
  commands.SetCommand(C::ContentsMenuPopup, [&main] {
    // The contents window is reached through the derived form; with any other main form the cast
    // gives null and the command does nothing.
    auto* program = dynamic_cast<TProgramMainForm*>(&main);
    TContents* contents = program ? program->ContentsWindow() : nullptr;
    if (contents == nullptr || contents->PopupMenu() == nullptr) return;
    contents->RestoreToFront(true);
    const QWidget* bar = contents->findChild<QWidget*>(QStringLiteral("ToolBar"));
    // Placed after the window is restored, so the position is that of the window as now shown.
    // Without a child named ToolBar, y is 0 and the menu opens at the top left corner.
    contents->PopupMenu()->popup(contents->mapToGlobal(QPoint(0, bar ? bar->geometry().bottom() : 0)));
  });
  // Plain text leaves the window that was active in front.
  commands.SetCommand(C::PlainText, [&main] {
    TElWind* w = main.ElementWindow();
    if (w == nullptr || w->DisplayedElement() == 0) return;
    // A QPointer turns null if the window is destroyed while the text is converted, and the raise
    // below is then skipped.
    const QPointer<QWidget> active = QApplication::activeWindow();
    PlainTextClick(*w);
    if (active) {
      active->raise();
      active->activateWindow();
    }
  });
}

}  // namespace qv
