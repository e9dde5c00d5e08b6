/*
 * Carries elements over the system clipboard as text and decides what the window's paste does with
 * what it finds there. Copying stores the displayed element and then reads it from the database;
 * pasting an element adds a new one and shows it, while pasting a template refills the displayed
 * element under its own number. InstallElementClipboard wraps whatever paste handler is set when
 * it runs, so a handler that should serve as the fallback must be in place before. The menu items
 * lead to the same click functions, which repeat their own checks.
 */
#include "element_window/forms/element_clipboard_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <exception>

#include "collection/database.h"
#include "element_window/command_store.h"
#include "element_window/element_window.h"
#include "element_window/text_commands.h"
#include "element_window/forms/component_menu.h"
#include "exchange/element_clipboard.h"
#include "exchange/element_transfer.h"
#include "exchange/forms/element_clipboard_qt.h"
#include "foundation/access_mode.h"
#include "foundation/reporting.h"

namespace qv {

void CopyElementClick(TElWind& w) {
  const std::int32_t n = w.DisplayedElement();
  if (n == 0) return;
  // The copy is made from the database by element number, so edits still held by the window have
  // to be stored first.
  w.SaveElement();
  CopyElementToClipboard(w.Database(), n);
}

void PasteElementClick(TElWind& w) {
  if (AccessMode() != amFull) return;
  w.SaveElement();
  const std::int32_t n =
      PasteElementFromClipboard(w.Database(), [&w](TElementType type) { return w.AddNewElement(type, false); });
  if (n == 0) return;
  // If the new element is already on display, it is reloaded in place to show the pasted content;
  // otherwise the window moves to it.
  if (w.DisplayedElement() == n) {
    w.RequestReload(true);
    w.RefreshElement();
  } else {
    w.GoToElement(n);
  }
  // The new element is shown as it will be learned, not opened for editing as a new
  // empty item is.
  if (w.DisplayedElement() == n) w.SetElementMode(emPresentation);
  if (w.Services().postElementUpdate) w.Services().postElementUpdate(n);
}

void PasteTemplateClick(TElWind& w) {
  const std::int32_t n = w.DisplayedElement();
  if (n == 0 || AccessMode() != amFull) return;
  // The components, the template and the title change in one store operation.
  TCommandStore store(w);
  try {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const std::string text = clipboard ? clipboard->text().toStdString() : std::string();
    if (text.empty()) return;
    TTransferredElement element;
    // A text that reads well but has no component part is refused here too, before anything is
    // stored or asked.
    if (!ReadElementText(text, element) || element.componentsAt == std::string::npos) {
      ReportError("Cannot paste template from clipboard");
      return;
    }
    w.SaveElement();
    TDatabase& db = w.Database();
    if (db.HasComponents(n) && AskYesNo("Overwrite components?") != idYes) return;
    // A damaged component list changes nothing: not the components, nor the template, nor
    // the title.
    std::string fault;
    if (!ReplaceComponentsFromText(db, n, element, true, &fault)) {
      ReportException("Cannot paste template from clipboard", fault);
      return;
    }
    db.SetTemplate(n, 0);
    w.RequestReload(true);
    w.RefreshElement();
    // A text without a title leaves the element's present title alone.
    if (!element.title.empty()) w.SetElementTitle(element.title);
  } catch (const std::exception& e) {
    ReportException("Cannot paste template from clipboard", &e);
  }
}

void InstallElementClipboard(TElWind& w) {
  TElWind* core = &w;
  // The capture is evaluated before the assignment, so previous holds the old handler and not this
  // lambda. Installing twice would chain the two.
  core->Services().pasteFromClipboard = [core, previous = core->Services().pasteFromClipboard] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && IsElementText(clipboard->text().toStdString())) {
      PasteElementClick(*core);
      return;
    }
    // Any other text goes into the current component, and so does a passage copied from a
    // web page that came as HTML alone.
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (clipboard && (!clipboard->text().isEmpty() || (data && data->hasHtml() && !data->html().isEmpty()))) {
      PasteComponentText(*core);
      return;
    }
    // Reached when the clipboard offers neither text nor non-empty HTML, for example just an
    // image.
    if (previous) previous();
  };
}

void AddElementClipboardItems(QMenu* edit, TElWind& w) {
  TElWind* core = &w;
  const bool displayed = w.DisplayedElement() != 0;
  const bool full = AccessMode() == amFull;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString text = clipboard ? clipboard->text() : QString();
  AddItem(edit, "MICopyToClipboard", QStringLiteral("&Copy element"), "", [core] { CopyElementClick(*core); },
          displayed);
  AddItem(edit, "MIPasteElement", QStringLiteral("Paste element"), "", [core] { PasteElementClick(*core); },
          full && IsElementText(text.toStdString()));
  // Any non-empty text enables the item; whether it holds components is found out only at the
  // click.
  AddItem(edit, "MIPasteTemplate", QStringLiteral("Paste template"), "", [core] { PasteTemplateClick(*core); },
          full && displayed && !text.isEmpty());
}

}  // namespace qv
