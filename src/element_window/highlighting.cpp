// The highlighter of the Read toolbar (highlighting.h).
#include "element_window/highlighting.h"

#include <cctype>

#include "collection/collection_options.h"
#include "element_window/command_store.h"
#include "element_window/component_commands.h"
#include "element_window/element_window.h"
#include "element_window/reading.h"
#include "element_window/text_commands.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"
#include "registries/font_registry.h"

namespace qv {

namespace {

bool StartsWithNoCase(const std::u16string& text, std::size_t at, const char* tag) {
  for (std::size_t i = 0; tag[i] != 0; ++i) {
    if (at + i >= text.size()) return false;
    const char16_t c = text[at + i];
    if (c > 127 || std::tolower(static_cast<unsigned char>(c)) != tag[i]) return false;
  }
  return true;
}

}  // namespace

std::u16string HighlightHtmlFragment(const std::u16string& html) {
  std::u16string out = u"<span class=Highlight>";
  out.reserve(html.size() + 40);
  for (std::size_t i = 0; i < html.size();) {
    if (StartsWithNoCase(html, i, "</font")) {
      out += u"</fontzzz";
      i += 6;
    } else if (StartsWithNoCase(html, i, "<font")) {
      out += u"<fontzzz";
      i += 5;
    } else {
      out += html[i++];
    }
  }
  out += u"</span>";
  return out;
}

void HighlightHTMLSelection(TElWind& w) {
  const int n = w.Components().HasCurrentComponent() ? w.CurrentComponent() : 0;
  if (n == 0 || w.ComponentData().GetComponentType(n) != ctHTML) return;
  if (w.Components().GetComponentState(n) != emEditing) {
    w.SetComponentState(n, emEditing);
    return;
  }
  TComponentControl* view = w.Components().Control(n);
  if (view == nullptr) return;
  // With nothing selected the whole text is highlighted, as any font command takes it;
  // an empty text has nothing to highlight (an empty span would only go in unseen).
  std::u16string selected = view->HtmlSelectedHtml();
  if (selected.empty()) {
    view->SetHtmlSelection(0, 1 << 29);
    selected = view->HtmlSelectedHtml();
  }
  if (!selected.empty()) {
    TCommandStore store(w);
    // The markup goes in as it stands: the editing engine's paste would turn the span's
    // class into the inline styles it computes, and the stylesheet's .Highlight rule would
    // no longer draw it.
    view->HtmlCommand(THtmlCommand::ReplaceSelection, HighlightHtmlFragment(selected));
    // The highlighted text is stored as the command returns.
    w.Components().SaveComponentEditor(n);
  }
  view->SetFocus();
}

void HighlightText(TElWind& w) {
  RunReportedStep("Error highlighting text", [&] {
    const int n = w.Components().HasCurrentComponent() ? w.CurrentComponent() : 0;
    if (n == 0) return;
    const std::uint8_t type = w.ComponentData().GetComponentType(n);
    const TFont& font = CollectionOptions().highlighterFont;
    // A rich or HTML text must be edited already (a rich text with nothing selected has
    // its whole text selected).
    if (!CanApplyFont(w, n, true)) return;
    if (type == ctHTML) {
      HighlightHTMLSelection(w);
      return;
    }
    if (type == ctRTF) {
      // The selected characters themselves take the font; the selection stays.
      ApplyFont(w, n, font, ffWhole);
    } else {
      // The reload that shows the new font must not lose the selection the read-point
      // takes.
      const bool editing = w.Components().GetComponentState(n) == emEditing;
      int start = 0, length = 0;
      GetTextSelection(w, n, start, length);
      w.SaveEditors();
      ApplyFont(w, n, font, ffWhole);
      if (editing) SelectText(w, n, start, length);
    }
    SetReadPoint(w);
  });
}

}  // namespace qv
