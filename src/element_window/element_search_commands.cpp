/*
 * Runs three commands on the displayed element: a web search, editing a component's file in
 * another program, and the hyperlink key. Each works on the current component, with 0 standing for
 * none. The search gathers a text, lets the user correct it and hands it on only if something is
 * left after trimming. File editing puts the component into presentation state and marks a pending
 * reload before the editor starts, so the changed file is picked up later.
 */
#include "element_window/element_search_commands.h"

#include <exception>

#include "element_window/component_commands.h"
#include "element_window/component_windows.h"
#include "element_window/element_players.h"
#include "element_window/element_window.h"
#include "element_window/text_commands.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"

namespace qv {

namespace {

// One bit per component type, so a type's number must stay below 32.
constexpr std::uint32_t kSearchableTypes = (1u << ctText) | (1u << ctRTF) | (1u << ctHTML);

int CurrentOf(TElWind& w) { return w.Components().HasCurrentComponent() ? w.CurrentComponent() : 0; }

bool TrimmedAway(char16_t c) { return c == u' ' || c == u'+' || c == u',' || c == u'-' || c == u'.' || c == u';'; }

}  // namespace

// Characters inside the text stay: "- C++, 2nd. " gives "C++, 2nd", but "C++" alone shrinks to
// "C". A text made up only of trimmed characters comes back empty.
std::u16string TrimSearchText(const std::u16string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && TrimmedAway(text[first])) ++first;
  while (last > first && TrimmedAway(text[last - 1])) --last;
  return text.substr(first, last - first);
}

void WebSearchClick(TElWind& w) {
  if (w.DisplayedElement() == 0) return;
  try {
    std::u16string text = TrimSearchText(GetSelectedText(w));
    if (text.empty()) {
      int n = CurrentOf(w);
      if (w.GetComponentText(n).empty()) {
        // The fallback also accepts spell pads and sounds. With none found n is 0, the current
        // component stays, and the user can still type a text.
        n = w.Components().FindTextComponent(1, kSearchableTypes | (1u << ctSpell) | (1u << ctSound));
        if (n != 0) w.Components().SetCurrentComponent(n);
      }
      text = TrimSearchText(w.GetComponentText(n));
    }
    std::string typed = WideToUtf8(text);
    if (MessageBoxes().InputQuery("Searching", "Text:", typed, TTextForm::Utf8)) {
      // Trimmed again because the user may have changed it; an empty result starts no search.
      typed = WideToUtf8(TrimSearchText(Utf8ToWide(typed)));
      if (!typed.empty()) SearchSelectedText(typed);
    }
  } catch (const std::exception& e) {
    ReportException("Error searching the web", &e);
  }
  w.SetDefaultFocus();
}

void EditFileClick(TElWind& w) {
  const int n = CurrentOf(w);
  if (AccessMode() != amFull || n == 0) return;
  const std::uint8_t t = w.ComponentData().GetComponentType(n);
  if (t == ctScript) {
    if (auto& edit = TextCommandWindows().editScript) edit(n);
    return;
  }
  if (t != ctImage && t != ctSound && t != ctVideo && t != ctRTF && t != ctHTML) return;
  // Declared outside the try so that the error report can name the file.
  std::string path;
  try {
    path = LinkedComponentFile(w, n);
    if (path.empty()) return;
    // A player lets go of its file while another program changes it.
    if (t == ctSound || t == ctVideo) w.Players().ClosePlayers();
    w.SetComponentState(n, emPresentation);
    // The edited file is shown when the user comes back to the window.
    w.RequestReload(false);
    // Set before the editor opens, as the user may return at any moment after that.
    w.SetPendingReload();
    ShellEditFile(path);
  } catch (const std::exception& e) {
    ReportException("Cannot edit file \"" + path + "\"", &e);
  }
}

void HyperlinkKeyClick(TElWind& w) {
  const int n = CurrentOf(w);
  if (n == 0) return;
  if (w.ComponentData().GetComponentType(n) == ctHTML && w.Components().GetComponentState(n) == 0)
    LinkToUrlClick(w);
  else if (TextCommandWindows().pickElement)
    HyperlinkClick(w);
}

void TElWind::EditComponentFile(int n) {
  if (n < 1 || n > componentData_->ComponentCount()) return;
  // EditFileClick takes no number and reads the current component, so n is made current first and
  // stays so.
  currentComponent_ = static_cast<std::uint8_t>(n);
  EditFileClick(*this);
}

}  // namespace qv
