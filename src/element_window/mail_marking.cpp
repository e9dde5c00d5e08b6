/*
 * Marks a mailed selection in two steps joined by one stored reference. A request saves the
 * reference and posts a message to the window; the marking reads it back later, so a second
 * request made before then replaces the first. The blocks are appended one after another, each
 * starting from the caret that the previous one left.
 */
#include "element_window/mail_marking.h"

#include <exception>
#include <string>

#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "element_window/reading.h"
#include "element_window/references.h"
#include "element_window/text_commands.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "registries/component_data.h"

namespace qv {

namespace {

// The reference of the last mail that asked for marking, kept for the whole run.
TReference& MailReference() {
  static TReference reference;
  return reference;
}

// Puts the text after the selection of component n and marks it as processed text of the
// kind; the caret ends after it.
void AppendMarked(TElWind& w, int n, const std::string& text, int kind) {
  int start = 0;
  int length = 0;
  GetTextSelection(w, n, start, length);
  // Collapses the selection to its end so that the insertion does not replace it: start 10 and
  // length 5 put the caret at 15.
  SelectText(w, n, start + length, 0);
  std::u16string inserted = Cp1252ToWide(text);
  if (w.ComponentData().GetComponentType(n) == ctHTML) {
    inserted = EscapeHtmlText(inserted);
    // Runs after the escaping, which would otherwise turn the tags into visible text: "a\r\nb"
    // becomes "a<br>b".
    for (std::size_t at = inserted.find(u"\r\n"); at != std::u16string::npos; at = inserted.find(u"\r\n", at))
      inserted.replace(at, 2, u"<br>");
  }
  // The inserted text ends selected.
  SetSelectedText(w, n, inserted);
  SetProcessedFont(w, n, kind);
  GetTextSelection(w, n, start, length);
  SelectText(w, n, start + length, 0);
}

}  // namespace

void RequestMailMarking(TElWind& w, const TReference& reference) {
  MailReference() = reference;
  // Component 0 means none is current; the reference is then stored but no marking is posted.
  const int n = w.Components().HasCurrentComponent() ? w.CurrentComponent() : 0;
  if (n != 0) w.PostMarkMail(n);
}

void MarkMail(TElWind& w) {
  try {
    const int n = w.Components().HasCurrentComponent() ? w.CurrentComponent() : 0;
    if (n == 0) return;
    SetReadPoint(w);
    const std::uint8_t type = w.ComponentData().GetComponentType(n);
    // Must come before the first append, which gives up the selection. Cancelling the question
    // below leaves this font in place.
    if (type == ctRTF || type == ctHTML) SetProcessedFont(w, n, 5);
    // A local copy, so an address edited in the question goes into the line without changing the
    // setting.
    std::string address = Settings().addressee;
    if (!MessageBoxes().InputQuery("Mail has been sent to:", "Addressee", address)) return;
    const std::string line = "---[mailto:" + address + "](" + FormatDateTime("dddddd, tt", Now()) + ")";
    const TReference& r = MailReference();
    const std::string rule(50, '_');
    if (!r.Answer.empty()) AppendMarked(w, n, rule + "\r\n" + r.Answer + "\r\n" + rule + "\r\n", 7);
    if (!r.Question.empty()) AppendMarked(w, n, "\r\n" + rule + "\r\n" + r.Question + "\r\n", 6);
    AppendMarked(w, n, line, 3);
    w.Components().FocusCurrentComponent();
  } catch (const std::exception& e) {
    ReportException("Cannot mark processed e-mail fragment", &e);
  }
}

}  // namespace qv
