// Text members in an HTML view.
#include "registries/web_members.h"

#include <stdexcept>

#include "collection/database.h"
#include "collection/filespace.h"
#include "foundation/cp1252.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/registry.h"
#include "registries/registry_records.h"
#include "registries/rich_members.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// A member number of zero or less gives an empty text without asking the registry.
std::u16string Text(TRegistry& registry, std::int32_t member) {
  if (member <= 0) return {};
  std::int32_t m = member;
  return registry.GetMemberText(m);
}

}  // namespace

// Sets the slot to 0 because the body comes from the registry's text and not from a member's file.
// The shown member's number is left to the caller.
void ShowTextInWeb(TRegistry& texts, TMemberWebView& view, std::int32_t member) {
  view.loadedSlot = 0;
  // A plain text is shown as text: its "<" and "&" are not markup.
  view.SetBody(EscapeHtmlText(Text(texts, member)));
  view.SetModified(false);
}

void LoadHTMLToBrowser(TDatabase& db, TRegistry& texts, TMemberWebView& view, std::int32_t& member) {
  try {
    view.loadedSlot = 0;
    if (member <= 0) {
      view.Clear();
      view.shownMember = 0;
      view.SetModified(false);
      return;
    }
    TWaitCursor cursor;
    // The format is read again after a successful upgrade, so the converted member takes the HTML
    // branch in this same call.
    std::uint8_t format = texts.GetMemberFormat(member);
    // An RTF member becomes HTML once; when that fails its text is shown.
    if (format == mfRtf && UpgradeRTFToHTML(db, texts, member)) format = texts.GetMemberFormat(member);
    if (format == mfHtml) {
      std::string path;
      // Zero means that the file was found. Otherwise a filled path names a lost file and is
      // reported, while an empty path falls back to the text silently.
      if (HtmlMemberFile(db, texts, member, path) == 0) {
        view.LoadFile(path);
        // Kept for the next save, which hands CorrectHTMLReferences both this slot and the one the
        // member has after writing.
        view.loadedSlot = texts.GetFilespaceSlot(member);
      } else {
        if (!path.empty())
          ReportError("HTML file not found!\r\nLoading plain text instead\r\n" + texts.DescribeMember(member) +
                      "\r\nLost file: " + path);
        ShowTextInWeb(texts, view, member);
      }
    } else if (format == mfAnsiText || format == mfUtf8Text || format == mfRtf) {
      ShowTextInWeb(texts, view, member);
    }
    // SaveWebText later saves to this number, so it is set only once the content has been handled
    // without an exception.
    view.shownMember = member;
    view.SetModified(false);
  } catch (const std::exception& e) {
    ReportException("Error loading HTML text to browser object", &e);
  }
}

// Stores the document in one of two forms: with markup it goes to the member's HTML file, without
// markup it becomes the member's text. Exceptions, including those thrown here for a failed read,
// are reported and give false.
bool SaveWebToMember(TDatabase& db, TRegistry& texts, TMemberWebView& view, std::int32_t member) {
  TStoreOperation operation;
  try {
    // The range is tested first, so IsDeleted is asked only about numbers the registry holds.
    if (member <= 0 || member > texts.GetMemberCount() || texts.IsDeleted(member)) return false;
    TWaitCursor cursor;
    const std::string html = view.DocumentToSave();
    // A document that could not be read is not an emptied one: the member stays as it was.
    if (view.ReadFailed()) throw std::runtime_error("The document could not be read");
    if (HasHtmlMarkup(html)) {
      if (!WriteHTMLToMember(db, texts, html, member)) return false;
      std::string path;
      if (MemberFile(db, texts, member, stPrimary, path) == 0)
        CorrectHTMLReferences(path, view.loadedSlot, texts.GetFilespaceSlot(member));
      return true;
    }
    // No markup at all: a UTF-8 text member without a file.
    const std::u16string plain = TRegistry::TrimMemberText(view.PlainText());
    // PlainText is a second read that can fail by itself. Without this test before the conversion,
    // an unread document would pass for an empty one and the member would lose its HTML form.
    if (view.ReadFailed()) throw std::runtime_error("The document could not be read");
    // Must come before the format is set, because afterwards the member would no longer report
    // mfHtml and the conversion would be skipped.
    if (texts.GetMemberFormat(member) == mfHtml) ConvertHTMLToText(db, texts, member);
    texts.SetMemberFormat(member, mfUtf8Text);
    // An empty document changes the format but leaves the member's text alone.
    if (!plain.empty()) texts.RenameMember(member, WideToUtf8(plain), false);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot save HTML file", &e);
    return false;
  }
}

// The member saved is the one the view holds, not the one passed in. If the caller expects 12 and
// the view holds 15, the save is refused, but with `lexicon` set it goes to 15.
bool SaveWebText(TDatabase& db, TRegistry& texts, TMemberWebView& view, std::int32_t shownMember, bool lexicon) {
  if (shownMember <= 0) return false;
  try {
    view.SetModified(false);
    const std::int32_t member = view.shownMember;
    if (!lexicon && shownMember != member) {
      ReportError("Position mismatch while saving texts in registry\r\nEdits aborted\r\nMember expected: " +
                  texts.DescribeMember(shownMember) + "\r\n" + "Member found: " + texts.DescribeMember(member));
      return false;
    }
    if (!SaveWebToMember(db, texts, view, member)) return false;
    // The member is named by the document's text (an empty document keeps its name).
    const std::u16string name = TRegistry::TrimMemberText(view.PlainText());
    // The document is already stored here, so a failed read only skips the naming and the result
    // is still true.
    if (!view.ReadFailed() && !name.empty()) texts.RenameMember(member, WideToUtf8(name), false);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot modify registry member text", &e);
    return false;
  }
}

}  // namespace qv
