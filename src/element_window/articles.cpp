// New articles and tasks made by the element window (articles.h).
#include "element_window/articles.h"

#include <optional>
#include <stdexcept>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/tasklist.h"
#include "collection/titles.h"
#include "element_window/command_store.h"
#include "element_window/component_commands.h"
#include "element_window/element_window.h"
#include "element_window/references.h"
#include "element_window/text_commands.h"
#include "foundation/access_mode.h"
#include "foundation/code_filters.h"
#include "foundation/cp1252.h"
#include "foundation/html_text.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/member_files.h"
#include "registries/registry_kinds.h"
#include "scheduling/topic_intervals.h"

namespace qv {

// The text goes to code page 1252 and, when it has HTML markup, is stripped to plain text first,
// so that the mail check and the line split see words and not tags. A mail that yields neither
// title nor sender falls through to the first-line rule, like a text that is no mail.
std::u16string MailTaskDescription(const std::u16string& text) {
  const std::string bytes = WideToCp1252(text);
  const std::string plain = HasHtmlMarkup(bytes) ? HtmlToText(bytes) : bytes;
  if (IsMailText(plain)) {
    TReference r;
    ParseReferences(r, plain, "", "");
    std::string description = r.Title;
    // Title "Budget" with sender "Sales" gives "Budget (Sales)"; without a title the space is left
    // out and the result is "(Sales)".
    if (!r.From.empty()) description += (description.empty() ? "" : " ") + std::string("(") + r.From + ")";
    if (!description.empty()) return Cp1252ToWide(description);
  }
  // A text without a line break is taken whole, since find_first_of then gives npos and substr
  // runs to the end; one that starts with a break yields an empty line.
  return OneLineWideText(Cp1252ToWide(plain.substr(0, plain.find_first_of("\r\n"))));
}

std::string GetArticleText(TElWind& w) {
  try {
    TComponentData& data = w.ComponentData();
    // An element without components gives an empty text with no report; only an exception is
    // reported.
    if (data.ComponentCount() < 1) return {};
    const std::uint8_t t = data.GetComponentType(1);
    if (t == ctHTML) return GetComponentHTML(data, 1);
    if (t == ctText || t == ctRTF) return WideToCp1252(w.GetComponentText(1));
  } catch (const std::exception& e) {
    ReportException("Cannot retrieve article text", &e);
  }
  return {};
}

// Works on whatever element the window shows, so a caller must have its new element displayed.
// Failures are thrown, and the callers here catch and report them.
bool GiveDisplayedElementTask(TElWind& w, const std::u16string& description, double value, double time) {
  TDatabase& db = w.Database();
  const std::int32_t n = w.DisplayedElement();
  std::int32_t tasklist = CollectionOptions().currentTasklist;
  TTasklist* list = db.OpenTasklist(tasklist);
  if (!list) throw std::runtime_error("No current tasklist");
  const std::int32_t task = list->AddTask(n, description, value, time);
  // Closed before the result is tested, so that a refused task does not leave the list open.
  db.CloseTasklist(list);
  if (task == 0) throw std::runtime_error("No task was added");
  // The window's pending changes are stored before the reload asked for below.
  w.SaveElement();
  db.SetElementTask(n, task, tasklist);
  w.RequestReload(true);
  w.RefreshElement();
  // The task is already added and linked when the dialog opens: false tells of the cancel and
  // undoes nothing.
  return w.EditElementParameters();
}

std::int32_t AddTextTask(TElWind& w) {
  if (AccessMode() == amRead) return 0;
  const std::int32_t n = w.AddTextTopic(etTask, 1);
  if (n == 0) return 0;
  try {
    // Read before the task is given, because that step reloads the element and opens a dialog.
    const std::u16string text = w.GetComponentText(1);
    const std::u16string description = MailTaskDescription(text);
    w.SetTitleComponent(0);
    // The time grows with the text's length: 2500 characters give 2.5.
    GiveDisplayedElementTask(w, description, 5, static_cast<double>(text.size()) / 1000);
    std::int32_t task = 0, tasklist = 0;
    // The task is read back because its description may have been changed in the dialog; the
    // element's title follows the stored one.
    w.Database().GetTaskData(n, task, tasklist);
    const std::u16string title = w.Database().GetTaskDescription(tasklist, task);
    if (!title.empty()) w.SetElementTitle(title);
  } catch (const std::exception& e) {
    ReportException("Error adding new text topic", &e);
  }
  // The element exists even when a later step failed, so its number is still returned.
  return n;
}

std::int32_t AddArticleFromClipboard(TElWind& w, std::uint8_t type, std::uint8_t categorySource) {
  if (AccessMode() == amRead) return 0;
  w.BringWindowToFront();
  // The article and its clean-up: one store operation.
  TCommandStore store(w);
  // A task ignores categorySource: AddTextTask passes 1 itself.
  const std::int32_t n = type == etTask ? AddTextTask(w) : w.AddTextTopic(type, categorySource);
  // The clean-up below acts on the displayed element's component 1, so it is skipped when the
  // window shows another element.
  if (n == 0 || w.DisplayedElement() != n) return n;
  try {
    TComponentData& data = w.ComponentData();
    if (data.ComponentCount() < 1) return n;
    if (data.GetComponentType(1) == ctRTF) ConvertToPlainText(w, 1, false);
    // The type is asked for again, since the conversion above may have changed it.
    if (data.GetComponentType(1) == ctHTML) {
      const THtmlFilterOptions previous = HtmlFilterOptions();
      HtmlFilterOptions().letters = "FPE";
      w.FilterHTMLFile(1);
      HtmlFilterOptions() = previous;
    }
    SetMailTitle(w, 1);
    w.SetComponentState(1, emPresentation);
    ClearTextSelections(w);
  } catch (const std::exception& e) {
    ReportException("Error adding new text topic", &e);
  }
  return n;
}

std::int32_t AddNewTask(TElWind& w, bool* cancelled) {
  // Set before the first return, so that the caller's flag has a value even when no task is made.
  if (cancelled != nullptr) *cancelled = false;
  if (AccessMode() != amFull) return 0;
  const std::int32_t n = w.AppendElement(etTask, 1, false, true);
  if (n == 0) return 0;
  try {
    const bool accepted = GiveDisplayedElementTask(w, u"", 0, 0.1);
    if (cancelled != nullptr) *cancelled = !accepted;
    // The dialog may have left another element on display; the text below must go into the new
    // one.
    w.GoToElement(n);
    TComponentData& data = w.ComponentData();
    // The count is tested first, so that component 1's type is asked for only when there is one.
    if (data.ComponentCount() == 0 || (data.GetComponentType(1) != ctRTF && data.GetComponentType(1) != ctHTML))
      w.CreateReadingTemplate();
    std::int32_t task = 0, tasklist = 0;
    w.Database().GetTaskData(n, task, tasklist);
    std::u16string description = w.Database().GetTaskDescription(tasklist, task);
    if (description.empty()) description = u"#Wrong description#";
    SetComponentText(w.ComponentData(), 1, description);
    // Marked as modified before the save, so that the new text counts as a change to store.
    w.SetModified(kModifiedOwn);
    w.SaveElement();
    w.RefreshElement();
    w.SetComponentState(1, emPresentation);
  } catch (const std::exception& e) {
    ReportException("Error appending an element", &e);
  }
  return n;
}

std::int32_t ImportHTMLArticle(TElWind& w, std::uint8_t categorySource, std::uint8_t type) {
  if (AccessMode() != amFull) return 0;
  // A reference to the shared chooser, not a copy: assigning to it below changes what
  // ImportFileIntoComponent calls.
  auto& choose = ComponentCommandWindows().chooseImportFile;
  TRegistry* texts = w.Database().GetRegistry(rkText);
  if (!choose || texts == nullptr) return 0;
  // The file is chosen before the article is made: a cancelled choice adds nothing.
  const std::string chosen = choose(ctHTML, GetImportFolder(w.Database(), *texts));
  if (chosen.empty()) return 0;
  const std::int32_t n = w.AppendEmptyArticle(categorySource, type);
  if (n == 0) return 0;
  try {
    std::int32_t member = 0;
    {
      // The import takes the file already chosen; the progress box opens for the import
      // alone, never beside the file chooser.
      const auto chooser = choose;
      // Stays empty until the import asks for its file, and closes the box at the end of this
      // block, also on an exception.
      std::optional<TProgressBox> box;
      choose = [&chosen, &box](std::uint8_t, const std::string&) {
        box.emplace();
        box->ShowText("Importing HTML file ...");
        return chosen;
      };
      try {
        member = ImportFileIntoComponent(w, 1);
      } catch (...) {
        choose = chooser;
        throw;
      }
      choose = chooser;
    }
    if (member == 0) return 0;
    w.SaveElement();
    const std::int32_t length = static_cast<std::int32_t>(GetComponentPlainText(w.ComponentData(), 1).size());
    // A page is titled by its own title, or else by its text's first line; the page may be
    // UTF-8 or in the code page, and its title keeps every letter.
    const std::string page = GetComponentHTML(w.ComponentData(), 1);
    std::u16string description = HtmlPageTitle(page);
    if (description.empty()) description = TitleFromText(HtmlToWideText(HtmlBodyContent(page)));
    if (type == etTask) {
      // A cancelled dialog does not stop the import, as the result is not used. A length of 3500
      // gives a time of 3.5.
      GiveDisplayedElementTask(w, description, 1, length / 1000.0);
      std::int32_t task = 0, tasklist = 0;
      w.Database().GetTaskData(n, task, tasklist);
      if (std::u16string given = w.Database().GetTaskDescription(tasklist, task); !given.empty())
        description = std::move(given);
    }
    // Reached when page title, text and task description are all empty; the element still gets a
    // visible title.
    if (description.empty()) description = u"-";
    w.SetElementTitle(description);
    w.Database().SetAFactor(n, AFactorFromTextLength(length));
    w.SetComponentState(1, emPresentation);
  } catch (const std::exception& e) {
    ReportException("Error importing HTML file", &e);
  }
  return n;
}

}  // namespace qv
