// The main menu's commands that add elements made by the element window: a new task and
// an HTML note; and the element window's link of an external file into the current
// component (article_commands.h).
#include "shell/forms/article_commands.h"

#include <functional>

#include "collection/database.h"
#include "element_window/articles.h"
#include "element_window/component_commands.h"
#include "element_window/element_window.h"
#include "shell/forms/main_form.h"
#include "shell/forms/shortcut_commands.h"
#include "shell/main_menu.h"

namespace qv {

void InstallArticleCommands(TQVMain& main) {
  using C = TMenuCommand;
  // Adding needs an open collection, not a displayed element.
  auto onWindow = [&main](C id, std::function<void(TElWind&)> command) {
    main.Commands().SetCommand(id, [&main, command = std::move(command)] {
      TElWind* w = main.ElementWindow();
      if (w == nullptr || !w->Database().CollectionOpen()) return;
      w->BringWindowToFront();
      command(*w);
    });
  };
  // A new task whose parameters dialog is cancelled goes again.
  auto addTask = [](TElWind& w) {
    bool cancelled = false;
    const std::int32_t n = AddNewTask(w, &cancelled);
    if (n != 0 && cancelled && w.DisplayedElement() == n) w.DeleteElement(false);
  };
  onWindow(C::AddNewTask, addTask);
  onWindow(C::TasklistTask, addTask);
  // A new topic whose one HTML component takes the focus, due tomorrow.
  onWindow(C::CategoryHtmlNote, [](TElWind& w) {
    if (w.AppendEmptyArticle(0, etTopic) != 0) w.SetNextRepetition(1);
  });
  SetElementCommand(main, C::LinkExternalFile, [](TElWind& w) {
    if (w.CurrentComponent() != 0) ImportFileIntoComponent(w, w.CurrentComponent(), true);
  });
}

}  // namespace qv
