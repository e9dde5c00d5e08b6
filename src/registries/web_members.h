// Text members in an HTML view: a member shown by its format (an HTML member's file, a
// plain text escaped so that its "<" and "&" are text), the view's document saved back
// into a member, and the registry window's save of an edited view with its check that
// the document goes back to the member it was loaded from.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/fonts.h"

namespace qv {

class TDatabase;
class TRegistry;

// The HTML view as the text members see it. The window layer makes the real one.
class TMemberWebView {
 public:
  virtual ~TMemberWebView() = default;
  // An empty document.
  virtual void Clear() = 0;
  // The document of an HTML file.
  virtual void LoadFile(const std::string& path) = 0;
  // A document whose body is the HTML text.
  virtual void SetBody(const std::u16string& html) = 0;
  // The document as it is written to a file (search highlights out, filtered after a
  // paste, simplified); "" with ReadFailed() when it could not be read.
  virtual std::string DocumentToSave() = 0;
  // The document's plain text.
  virtual std::u16string PlainText() = 0;
  // The last read of the document failed.
  virtual bool ReadFailed() const = 0;
  // The user changed the document since it was loaded (never set by loading, focusing,
  // selecting or copying).
  virtual bool Modified() = 0;
  virtual void SetModified(bool on) = 0;
  // Editing on or off; a read-only view is never edited.
  virtual void SetEditing(bool on) = 0;
  virtual void SetReadOnly(bool on) = 0;
  // The font the document's text is shown in when the document gives none.
  virtual void SetDefaultFont(const TFont& font) = 0;

  // The member the view shows (0 none) and the filespace slot its document was loaded
  // from (0 none).
  std::int32_t shownMember = 0;
  std::int32_t loadedSlot = 0;
};

// The member's text as plain text: escaped, set as the body; the view not modified.
void ShowTextInWeb(TRegistry& texts, TMemberWebView& view, std::int32_t member);
// Shows a text member in the view by its format: an RTF member is upgraded to HTML (once;
// when that fails its text is shown); an HTML member's file is loaded (a missing file is
// reported and the text shown instead); plain texts are shown as text. Member 0 clears
// the view. `member` becomes the member shown. "Error loading HTML text to browser
// object" on a failure.
void LoadHTMLToBrowser(TDatabase& db, TRegistry& texts, TMemberWebView& view, std::int32_t& member);
// Saves the view's document into the member: with markup the member becomes (or stays)
// an HTML member whose file holds the document, its "_files" references corrected from
// the slot the document was loaded from; without markup the member becomes a UTF-8 text
// named by the view's plain text and its file goes. False when nothing was saved ("Cannot
// save HTML file" on a failure; a document that could not be read is never saved).
bool SaveWebToMember(TDatabase& db, TRegistry& texts, TMemberWebView& view, std::int32_t member);
// The registry window's save of an edited view (called only while `shownMember` is not
// 0): the view's document goes into the text member it shows, which takes the view's
// plain text as its name. Outside the lexicon window the view must show the window's
// member: otherwise nothing is saved and the mismatch is reported. True when saved.
bool SaveWebText(TDatabase& db, TRegistry& texts, TMemberWebView& view, std::int32_t shownMember, bool lexicon);

}  // namespace qv
