// The Read toolbar of the dock (toolbars.h): pasting an article, extracts and clozes of
// the displayed article's selection, mail, the highlighter, the read-point and editing
// the component's file. Each button
// runs the element window's own reading command on its current text component.
#include <QToolBar>
#include <QToolButton>

#include "collection/collection_options.h"
#include "element_window/component_commands.h"
#include "element_window/element_search_commands.h"
#include "element_window/element_window.h"
#include "element_window/highlighting.h"
#include "element_window/reading.h"
#include "element_window/references.h"
#include "shell/forms/main_form.h"
#include "shell/forms/toolbars.h"

namespace qv {

// Builds the bar once and hands each command a lambda that captures nothing and gets the element
// window as its argument, so no button keeps a pointer to a window that may be gone later.
// Separators and the hand-made button are appended where their calls stand, so the order of the
// calls is the order of the groups on the bar.
void TToolbarDock::BuildRead() {
  // The main window is the Qt parent and frees the bar. "Read" is the title, while the object name
  // below is "Reading", so a lookup by name must use the latter.
  auto* bar = new QToolBar(QStringLiteral("Read"), &main_);
  bar->setObjectName("Reading");
  // Slot 3 of the dock's array belongs to this bar; code that reaches the bar by index depends on
  // that number.
  toolbars_[3] = bar;
  AddCommand(bar, "PasteArticle", QStringLiteral("Paste article"), QStringLiteral("Add the clipboard text as a new article"),
             [](TElWind& w) { w.PasteArticleClick(); }, false, TCommandTarget::Program);
  bar->addSeparator();
  // The extract buttons share ExtractSelection and differ in its arguments. The third is true
  // where the extract is remembered, the fourth where it is also scheduled: true, false remembers;
  // true, true schedules; false, false extracts without memorizing.
  AddCommand(bar, "RememberExtract", QStringLiteral("Extract"), QStringLiteral("Remember extract (Alt+X)"),
             [](TElWind& w) { ExtractSelection(w, 0, true, false); }, true, TCommandTarget::Program);
  AddCommand(bar, "ScheduleExtract", QStringLiteral("Schedule extract"), QStringLiteral("Schedule extract (Shift+Alt+X)"),
             [](TElWind& w) { ExtractSelection(w, 0, true, true); }, true, TCommandTarget::Program);
  AddCommand(bar, "QueueExtract", QStringLiteral("Queue extract"), QStringLiteral("Extract without memorizing"),
             [](TElWind& w) { ExtractSelection(w, 0, false, false); }, true, TCommandTarget::Program);
  // ClozeSelection takes the same two flags in the same order, but has no kind argument before
  // them.
  AddCommand(bar, "RememberCloze", QStringLiteral("Cloze"), QStringLiteral("Remember cloze (Alt+Z)"),
             [](TElWind& w) { ClozeSelection(w, true, false); }, true, TCommandTarget::Program);
  AddCommand(bar, "ScheduleCloze", QStringLiteral("Schedule cloze"), QStringLiteral("Schedule cloze"),
             [](TElWind& w) { ClozeSelection(w, true, true); }, true, TCommandTarget::Program);
  AddCommand(bar, "QueueCloze", QStringLiteral("Queue cloze"), QStringLiteral("Cloze without memorizing"),
             [](TElWind& w) { ClozeSelection(w, false, false); }, true, TCommandTarget::Program);
  // The second argument is 2 here and 0 for the other extracts; it is what makes this a task
  // extract. Both flags are false, as for Queue extract.
  AddCommand(bar, "TaskExtract", QStringLiteral("Task extract"), QStringLiteral("Extract a task for the current tasklist"),
             [](TElWind& w) { ExtractSelection(w, 2, false, false); }, true, TCommandTarget::Program);
  // Both mail buttons call SendElementMail and the number alone tells them apart: 2 mails the
  // selected text, 3 answers a mailed question.
  AddCommand(bar, "SendText", QStringLiteral("Mail"), QStringLiteral("Mail the selected text (Ctrl+Shift+E)"),
             [](TElWind& w) { SendElementMail(w, 2); }, true, TCommandTarget::Program);
  AddCommand(bar, "SendFAQ", QStringLiteral("FAQ"), QStringLiteral("Answer the mailed question (E-mail FAQ)"),
             [](TElWind& w) { SendElementMail(w, 3); }, true, TCommandTarget::Program);
  bar->addSeparator();
  // Passes neither the enabling flag nor a target, so AddCommand's defaults apply, unlike the
  // extract and cloze buttons above.
  AddCommand(bar, "ApplyHighlighter", QStringLiteral("Highlight"), QStringLiteral("Apply the highlighter to the selection"),
             [](TElWind& w) { HighlightText(w); });
  // Made by hand because its click needs no element window: it changes a collection option, not
  // the displayed text. The bar is its parent and frees it.
  auto* choose = new QToolButton(bar);
  choose->setObjectName("ChooseHighlighter");
  choose->setText(QStringLiteral("Highlighter"));
  choose->setToolTip(QStringLiteral("Choose the highlighter font"));
  bar->addWidget(choose);
  connect(choose, &QToolButton::clicked, this, [this] {
    // The hook is looked up at each click, so one installed after the bar was built is still used.
    auto& chooseFont = ComponentCommandWindows().chooseFont;
    // The chooser works on a copy, so a cancelled choice leaves the option as it was and stores
    // nothing. With no chooser installed the click does nothing.
    TFont font = CollectionOptions().highlighterFont;
    if (!chooseFont || !chooseFont(font)) return;
    CollectionOptions().highlighterFont = font;
    StoreCollectionOptions();
  });
  AddCommand(bar, "IgnoreText", QStringLiteral("Ignore"), QStringLiteral("Mark the selection as ignored text"),
             [](TElWind& w) { IgnoreTextClick(w); });
  bar->addSeparator();
  AddCommand(bar, "SetReadPoint", QStringLiteral("Set read-point"), QStringLiteral("Set read-point (Ctrl+F7)"),
             [](TElWind& w) { SetReadPoint(w); }, true, TCommandTarget::Program);
  AddCommand(bar, "GoToReadPoint", QStringLiteral("Go to read-point"), QStringLiteral("Go to read-point (Alt+F7)"),
             [](TElWind& w) { GoToReadPoint(w); }, true, TCommandTarget::Program);
  AddCommand(bar, "ClearReadPoint", QStringLiteral("Clear read-point"), QStringLiteral("Clear read-point (Ctrl+Shift+F7)"),
             [](TElWind& w) { ClearReadPointClick(w); }, true, TCommandTarget::Program);
  AddCommand(bar, "EditTextFile", QStringLiteral("Edit file"), QStringLiteral("Edit the component's file (Ctrl+F9)"),
             [](TElWind& w) { EditFileClick(w); }, false);
}

}  // namespace qv
