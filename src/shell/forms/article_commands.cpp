// The main menu's commands that add elements made by the element window: a new task,
// an HTML note and the clipboard's mail as an article or a task; and the element
// window's link of an external file into the current component (article_commands.h).
#include "shell/forms/article_commands.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "collection/database.h"
#include "element_window/articles.h"
#include "element_window/component_commands.h"
#include "element_window/element_window.h"
#include "shell/forms/main_form.h"
#include "shell/forms/shortcut_commands.h"
#include "shell/main_menu.h"

namespace qv {

std::string ClipboardMailBytes() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (data == nullptr) return {};
  // A mail program that copies a whole message offers it as a message file; a message's
  // source copied as text is read the same way.
  const QByteArray bytes =
      data->hasFormat(QStringLiteral("message/rfc822")) ? data->data(QStringLiteral("message/rfc822")) : data->text().toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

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
  onWindow(C::CategoryEmail, [](TElWind& w) {
    if (AddArticleFromMail(w, ClipboardMailBytes(), etTopic, 0) != 0) w.SetNextRepetition(1);
  });
  onWindow(C::TasklistEmail, [](TElWind& w) { AddArticleFromMail(w, ClipboardMailBytes(), etTask, 1); });
  SetElementCommand(main, C::LinkExternalFile, [](TElWind& w) {
    if (w.CurrentComponent() != 0) ImportFileIntoComponent(w, w.CurrentComponent(), true);
  });
}

}  // namespace qv
