// The incremental-reading and reference commands on the element window's menus
// (reading_menu.h).
#include "element_window/forms/reading_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "element_window/element_window.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/faq_dialog.h"
#include "element_window/reading.h"
#include "element_window/references.h"
#include "foundation/access_mode.h"
#include "registries/component_data.h"
#include "registries/registry_kinds.h"

namespace qv {

namespace {

// The Reading submenu: extracts, clozes, the read-point and the mail of a selection. Each
// command works on component n, made current first, or with n 0 on the current component.
void AddReadingSubmenu(TElWind* core, QMenu* menu, int n) {
  TComponentData& data = core->ComponentData();
  // The target only decides what is enabled as the menu is built. With n 0 and current component
  // 3, the type of component 3 is looked at, but the commands later act on whichever component is
  // current when they are chosen.
  const int target = n != 0 ? n : core->CurrentComponent();
  // Components are numbered from 1. A target outside the range, such as 0 when there is no current
  // component, gets 0xFF as a type that matches none of the text types, so the submenu ends up
  // disabled.
  const std::uint8_t t =
      target >= 1 && target <= data.ComponentCount() ? data.GetComponentType(target) : std::uint8_t{0xFF};
  const bool text = t == ctText || t == ctRTF || t == ctHTML;
  const bool html = t == ctHTML;
  const bool full = AccessMode() == amFull;
  const auto on = [core, n](auto command) {
    // The closure outlives this function, so it holds the window pointer, the number and the
    // command by value. The window itself must outlive the menu, and component numbers must fit in
    // a byte.
    return [core, n, command] {
      if (n != 0) core->StoreCurrentComponent(static_cast<std::uint8_t>(n));
      command(*core);
    };
  };
  QMenu* reading = AddSubmenu(menu, "MIReading", QStringLiteral("&Reading"));
  // This overrides the items' own flags: on a component that is not text, or with no element
  // displayed, none of the commands below can be chosen.
  reading->setEnabled(text && core->DisplayedElement() != 0);
  // The four extract commands differ only in their arguments. The flags are true and false to
  // remember, true and true to schedule, and both false to queue or to make a task; the number is
  // 2 for the task and 0 for the others.
  AddItem(reading, "MIRememberExtract", QStringLiteral("Remember extract"), "Alt+X",
          on([](TElWind& w) { ExtractSelection(w, 0, true, false); }), full);
  AddItem(reading, "MIScheduleExtract", QStringLiteral("Schedule extract"), "Shift+Alt+X",
          on([](TElWind& w) { ExtractSelection(w, 0, true, true); }), full);
  AddItem(reading, "MIQueueExtraction", QStringLiteral("Queue extract"), "",
          on([](TElWind& w) { ExtractSelection(w, 0, false, false); }), full);
  AddItem(reading, "MIExtractTask", QStringLiteral("Task extract"), "",
          on([](TElWind& w) { ExtractSelection(w, 2, false, false); }), full);
  reading->addSeparator();
  // The clozes use the same pair of flags as the extracts: true and false to remember, true and
  // true to schedule, both false to queue.
  AddItem(reading, "MIRememberCloze", QStringLiteral("Remember cloze"), "Alt+Z",
          on([](TElWind& w) { ClozeSelection(w, true, false); }), full);
  AddItem(reading, "MIScheduleCloze", QStringLiteral("Schedule cloze"), "",
          on([](TElWind& w) { ClozeSelection(w, true, true); }), full);
  AddItem(reading, "MIQueueCloze", QStringLiteral("Queue cloze"), "", on([](TElWind& w) { ClozeSelection(w, false, false); }),
          full);
  reading->addSeparator();
  // The three read-point commands pass no access condition, unlike the extracts and clozes, which
  // need full access.
  AddItem(reading, "MISetReadPoint", QStringLiteral("&Set read-point"), "Ctrl+F7", on([](TElWind& w) { SetReadPoint(w); }));
  AddItem(reading, "MIGoToReadPoint", QStringLiteral("&Go to read-point"), "Alt+F7",
          on([](TElWind& w) { GoToReadPoint(w); }));
  AddItem(reading, "MIClearReadPoint", QStringLiteral("&Clear read-point"), "Ctrl+Shift+F7",
          on([](TElWind& w) { ClearReadPointClick(w); }));
  // Plain text components are left out here, although the submenu as a whole is enabled for them.
  AddItem(reading, "MIIgnoreText", QStringLiteral("&Ignore"), "", on([](TElWind& w) { IgnoreTextClick(w); }),
          t == ctRTF || html);
  reading->addSeparator();
  // The number selects what SendElementMail sends. This submenu uses 2 and 3, and the element
  // menu's E-mail submenu uses 0, 1, 5 and 6.
  AddItem(reading, "MIEMail", QStringLiteral("&E-mail"), "Ctrl+Shift+E", on([](TElWind& w) { SendElementMail(w, 2); }));
  AddItem(reading, "MIEMailFAQ", QStringLiteral("&E-mail FAQ"), "", on([](TElWind& w) { SendElementMail(w, 3); }));
}

}  // namespace

void AddReadingItems(TElWindForm& form, QMenu* menu, int n) {
  TElWind* core = &form.Core();
  TComponentData& data = core->ComponentData();
  // A number outside 1 to the component count leaves the menu untouched. Here 0 does not mean the
  // current component, as it does for AddReadingSubmenu.
  if (n < 1 || n > data.ComponentCount()) return;
  const std::uint8_t t = data.GetComponentType(n);
  const bool text = t == ctText || t == ctRTF || t == ctHTML;
  const bool html = t == ctHTML;
  const bool full = AccessMode() == amFull;
  // Each command works on this component.
  const auto on = [core, n](auto command) {
    return [core, n, command] {
      // The commands receive only the window, so the component whose menu was opened has to be
      // made current before one runs.
      core->StoreCurrentComponent(static_cast<std::uint8_t>(n));
      command(*core);
    };
  };

  AddReadingSubmenu(core, menu, n);

  QMenu* reference = AddSubmenu(menu, "MIReference", QStringLiteral("Reference"));
  // Copying and showing a reference need only a text component. The items that change the text,
  // from Select to Insert Citation, also ask for HTML and full access.
  reference->setEnabled(text);
  AddItem(reference, "MISelectReference", QStringLiteral("Select"), "Alt+Q", on([](TElWind& w) { SelectReferenceClick(w); }),
          html && full);
  const struct {
    const char* name;
    const char* caption;
    const char* label;
    const char* key;
  } labels[] = {{"MITitleRef", "Title", "Title", "Alt+T"}, {"MIAuthor", "Author", "Author", ""},
                {"MIDateRef", "Date", "Date", ""},         {"MISource", "Source", "Source", ""},
                {"Email1", "E-mail", "E-mail", ""},        {"Link1", "Link", "Link", ""}};
  for (const auto& l : labels) {
    // The loop's entry belongs to a local table that is gone by the time an item is chosen, so the
    // closure keeps its own copy of the label.
    const std::string label = l.label;
    AddItem(reference, l.name, QString::fromLatin1(l.caption), l.key,
            on([label](TElWind& w) { MarkReferenceLabel(w, label); }), html && full);
  }
  reference->addSeparator();
  AddItem(reference, "MICopyReference", QStringLiteral("Copy Reference"), "", on([](TElWind& w) { CopyReferenceClick(w); }));
  AddItem(reference, "MIShowReference", QStringLiteral("Show Reference"), "Ctrl+Shift+F3",
          on([](TElWind& w) { ShowReferenceClick(w); }));
  AddItem(reference, "MIShowCitation", QStringLiteral("Show Citation"), "", on([](TElWind& w) { ShowCitationClick(w); }));
  AddItem(reference, "MIInsertCitation", QStringLiteral("Insert Citation"), "",
          on([](TElWind& w) { InsertCitationClick(w); }), html && full);

  QMenu* split = AddSubmenu(menu, "MISplit", QStringLiteral("Split"));
  // The condition is set on the submenu, so its two items carry none of their own.
  split->setEnabled(html && full);
  AddItem(split, "MISplitMark", QStringLiteral("Insert split-mark"), "", on([](TElWind& w) { InsertSplitMark(w); }));
  AddItem(split, "MISplitArticle", QStringLiteral("Split article"), "", on([](TElWind& w) { SplitArticle(w); }));
  // Decompose goes on the menu itself rather than under Split, and needs full access but no
  // particular component type.
  AddItem(menu, "MIDecompose", QStringLiteral("Decompose"), "", on([](TElWind& w) { Decompose(w); }), full);
}

void AddElementReadingItems(TElWindForm& form, QMenu* menu, QMenu* learning, QMenu* edit) {
  TElWind* core = &form.Core();
  const bool displayed = core->DisplayedElement() != 0;
  const bool full = AccessMode() == amFull;
  // No component is made current here: these commands act on the window as it stands when they are
  // chosen.
  const auto on = [core](auto command) { return [core, command] { command(*core); }; };
  // Done is refused only in read mode, so it is open in a mode that is neither read nor full,
  // where Dismember is disabled.
  AddItem(learning, "MIDone", QStringLiteral("Done"), "Ctrl+Shift+Return", on([](TElWind& w) { DoneClick(w); }),
          AccessMode() != amRead);
  AddItem(learning, "MILocateExtracts", QStringLiteral("Locate extracts"), "", on([](TElWind& w) { LocateExtractsClick(w); }));
  AddItem(edit, "MIDismember", QStringLiteral("Dismember"), "", on([](TElWind& w) { Dismember(w); }), full);

  // The reading commands on the current component, as the component menu has them.
  AddReadingSubmenu(core, menu, 0);

  QMenu* mail = AddSubmenu(menu, "MIEMailElement", QStringLiteral("E-mail"));
  mail->setEnabled(displayed);
  TComponentData& data = core->ComponentData();
  bool texts = false;
  for (int i = 1; i <= data.ComponentCount(); ++i) {
    const std::uint8_t t = data.GetComponentType(i);
    // Spelling components count here but not for the Reading submenu: an element whose only
    // component is a ctSpell can have its texts mailed, while its Reading submenu stays disabled.
    texts = texts || t == ctText || t == ctSpell || t == ctRTF || t == ctHTML;
  }
  // Both a question and an answer must be found; 0 means there is none.
  const bool qa = data.FindQuestionComponent() != 0 && data.FindAnswerComponent() != 0;
  AddItem(mail, "MISendElement", QStringLiteral("&Element"), "", on([](TElWind& w) { SendElementMail(w, 0); }));
  AddItem(mail, "MISendAsAttachment", QStringLiteral("&Attachment"), "", on([](TElWind& w) { SendElementMail(w, 1); }));
  AddItem(mail, "HTML1", QStringLiteral("&HTML"), "", on([](TElWind& w) { SendElementAsHtml(w); }));
  // In a menu text a single ampersand marks the access key and a double one draws an ampersand, so
  // this item reads Q&A with Q as its key.
  AddItem(mail, "MIMailQA", QStringLiteral("&Q&&A"), "", on([](TElWind& w) { SendElementMail(w, 5); }), qa);
  AddItem(mail, "MIMailTexts", QStringLiteral("Te&xts"), "", on([](TElWind& w) { SendElementMail(w, 6); }), texts);

  QMenu* type = AddSubmenu(menu, "MIElementType", QStringLiteral("Ty&pe"));
  // A template window gives its template's element type.
  const bool typed = core->ShowsComponents();
  type->setEnabled(typed && full);
  // An action group is exclusive by default, so checking one type unchecks the others. As a child
  // of the submenu it is deleted with it.
  auto* group = new QActionGroup(type);
  // etTopic only fills the value when the window has no element type to give; no item is then
  // checked, because the check below also needs typed.
  const TElementType shown = typed ? core->GetElementType() : etTopic;
  const struct {
    const char* name;
    const char* caption;
    TElementType type;
    void (TElWind::*click)();
  } types[] = {{"MIItem", "&Item", etItem, &TElWind::MIItemClick},
               {"MITopic", "&Topic", etTopic, &TElWind::MITopicClick},
               {"MITask", "Tas&k", etTask, &TElWind::MITaskClick}};
  for (const auto& entry : types) {
    // The member pointer is copied out of the local table, so the closure does not refer to it
    // after this function returns.
    auto click = entry.click;
    QAction* a = AddItem(type, entry.name, QString::fromLatin1(entry.caption), "", [core, click] { (core->*click)(); });
    a->setCheckable(true);
    a->setChecked(typed && shown == entry.type);
    group->addAction(a);
  }
}

void InstallReadingCommands(TElWindForm& form) {
  TElWind* core = &form.Core();
  core->Services().done = [core] { DoneClick(*core); };
  core->Services().selectReadPoint = [core] { GoToReadPoint(*core); };
  // A template window gets the Done and read-point commands above but leaves the FAQ dialog hook
  // as it is.
  if (form.IsTemplateWindow()) return;
  QWidget* owner = &form;
  MailWindows().openFaqDialog = [owner](TElWind& w, const std::string& question, TReference& reference,
                                        TSentMail& sent) {
    // The database and element come from the window passed at the call; only the dialog's owner is
    // fixed at installation.
    return OpenFAQDialog(w.Database(), w.DisplayedElement(), question, reference, owner, sent);
  };
}

// The result says whether the key is one of these commands, not whether it ran: with X, and with
// Z, Q or T without Shift, it is true even when access or a missing element forbids the command.
// The caller has to have checked that Alt is down, as only Shift is passed in.
bool RunReadingMenuKey(TElWindForm& form, int key, bool shift) {
  TElWind& w = form.Core();
  const bool full = AccessMode() == amFull && w.DisplayedElement() != 0;
  switch (key) {
    case Qt::Key_X:
      // Shift becomes the schedule flag: Alt+X gives true and false, as Remember extract does, and
      // Shift+Alt+X gives true and true, as Schedule extract does.
      if (full) ExtractSelection(w, 0, true, shift);
      return true;
    case Qt::Key_Z:
      if (shift) return false;
      if (full) ClozeSelection(w, true, false);
      return true;
    case Qt::Key_Q:
      if (shift) return false;
      if (full) SelectReferenceClick(w);
      return true;
    case Qt::Key_T:
      if (shift) return false;
      if (full) TitleClick(w);
      return true;
    default:
      return false;
  }
}

}  // namespace qv
