// The bibliographic reference of a text: its fields read from reference labels ("#Title:",
// "#Author:" ...) and mail headers, written back as the reference block that travels
// with every extract, as a citation, and as the footer of a mail. Also the element
// window's reference commands (copy, show, citation, labels, the source link) and its
// mail, which goes to the desktop's mail program.
//
// Texts are 8-bit (Windows-1252) HTML or plain text, as the text registry holds them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TDatabase;
class TElWind;

struct TReference {
  std::string From, FromEmail, Author, AuthorEmail, To, ToEmail, Title, Date, Source, Link, Image, CC, Question,
      Answer;
  std::int32_t Element = 0;
  std::int32_t Article = 0;
};

void ClearReference(TReference& reference);
// True when the upper-cased text holds "FROM:", "TO:" or "SUBJECT:", and "SENT:" or "DATE:".
bool IsMailText(const std::string& text);
// The value after the first occurrence of the tag (exact case), on its line, as plain text
// of at most 300 characters ("#Image:" gives the first image tag's source attribute);
// with `utf8` the letters the HTML writes as character references come as UTF-8.
std::string GetTagValue(const std::string& text, const std::string& tag, bool utf8 = false);
// The reference labels removed (any case); at most 300 characters, cut in letters of
// UTF-8 with `utf8`, else of the code page.
std::string StripReferenceTags(const std::string& text, bool utf8 = false);
// The first non-empty of From, Author, FromEmail, AuthorEmail, bracketed parts removed.
std::string ReferenceSender(const TReference& reference);
// Fills the reference from the text and from `memberText` (each tag looked for first in
// the text, then in the member's text); `element` and `article` name the element. With
// `utf8` the values of HTML texts carry their letters as UTF-8.
void ParseReferences(TReference& reference, const std::string& text, const std::string& memberText,
                     const std::string& defaultTitle, std::int32_t element = 0, std::int32_t article = 0,
                     bool utf8 = false);
// mode 0: HTML lines for the reference block; mode 1: plain lines for a mail footer. `db`
// names the element lines (none without it).
std::string FormatReferences(const TReference& reference, int mode, TDatabase* db);
std::string FormatCitation(const TReference& reference, bool html);
// The reference text as the block's HTML: FormatReferences in mode 0 with LF dropped and
// each CR made "<br>" CR LF.
std::string ReferenceHtmlText(const TReference& reference, TDatabase* db);
// "<p><QuelvaronReference><FONT class=reference>" + text + "</FONT></QuelvaronReference>".
std::string ReferenceBlock(const std::string& referenceText);

// ---- The element window's reference commands ------------------------------------------------

// The reference text of component n of the displayed element (empty when it has no labels).
std::string GetReferenceText(TElWind& w, int n);
// The first Text, RTF or HTML component's non-empty reference text.
std::string ExtractReferences(TElWind& w);
void CopyReferenceClick(TElWind& w);
void ShowReferenceClick(TElWind& w);
void ShowCitationClick(TElWind& w);
void InsertCitationClick(TElWind& w);
// Marks the selection of the current HTML component with the label ("Title", "Author",
// "Date", "Source", "E-mail", "Link").
void MarkReferenceLabel(TElWind& w, const std::string& label);
// A mail (or a text with a "#Title:" label) in component n gives the element its title:
// the subject (the label first), which the title then keeps: it no longer follows the
// component's text. Any other text leaves the title as it is.
void SetMailTitle(TElWind& w, int n);
// Edit > Title (Alt+T): a text selected in the current HTML component being edited
// becomes the "Title" reference; otherwise the user chooses the title.
void TitleClick(TElWind& w);
// "Select" (Alt+Q): the label is chosen first.
void SelectReferenceClick(TElWind& w);
// The main menu's Reference key (Alt+Q): "Select" only while the current component is an
// HTML component being edited; otherwise nothing.
void SelectReferenceFromKey(TElWind& w);
// The source-link button: goes to the article the element was extracted from;
// `clear` (Ctrl+Shift) clears the link instead.
void GoToSourceArticle(TElWind& w, bool clear);
// The source-link button's hint: the source element, the displayed element's reference
// and how to reset the link.
std::string SourceLinkHint(TElWind& w);
// Fills the window's reference text when it is empty and renews the button's hint;
// done whenever an element is displayed.
void RenewSourceLinkHint(TElWind& w);
// The value to mark when the text already holds `old` for the label: the choice "Which
// reference should be used?" between both (either order), the new and the old one;
// Cancel keeps the new one. Both values are UTF-8.
std::string ChooseReferenceValue(const std::string& old, const std::string& value);
// The value a label holds after cleaning (step 2 and 3 of the marking), as UTF-8: the
// selection's HTML is UTF-8, its character references made letters.
std::string CleanLabelValue(const std::string& label, const std::string& value);

// ---- Mail ---------------------------------------------------------------------------------------

// The mail state kept while the program runs.
struct TMailState {
  std::string responder = "User of Quelvaron";  // the name answers are signed with
  std::string faqPath;                          // the FAQ file chosen last ("" the collection's)
  bool quoteSelection = true;                   // a mailed selection's lines begin ">>>"
  bool markAfterSending = false;                // the mailed fragment is marked when sent
  TReference reference;                         // the reference of the last mail
};
TMailState& MailState();

// What a mail that went out carried: the address it went to and its subject.
struct TSentMail {
  std::string address;
  std::string subject;
};

// What the mail commands ask of windows; a hook left empty answers "cancelled".
struct TMailWindows {
  // The "E-mail Response" dialog on the question; afterwards the reference's Question
  // and Answer hold its texts. True when the answer was sent; `sent` then tells where
  // it went and under which subject.
  std::function<bool(TElWind& w, const std::string& question, TReference& reference, TSentMail& sent)> openFaqDialog;
};
TMailWindows& MailWindows();

// Hands the mail to the desktop's mail program (xdg-email, with an argument vector);
// true when it took it, which makes the address the last addressee. An address that
// begins with "-" is left out: nothing in it is read as an option.
bool HandMailToDesktop(const std::string& address, const std::string& subject, const std::string& body,
                       const std::vector<std::string>& attachments);

// modes 0 element, 1 attachment, 2 selection, 3 FAQ answer, 5 Q&A, 6 texts: the mail is
// handed to the desktop's mail program and the element's comment records it; a mailed
// selection or answered question is then marked in the text.
void SendElementMail(TElWind& w, int mode);
// After a mail with the mark switch: marks the fragment of component n of the element
// (the read-point, the mailed colour, the answer and question, and the sent line).
void HandleMarkMail(TElWind& w, int component, std::int32_t element);
void MarkMail(TElWind& w, const TReference& reference);
// The element written as one HTML page and mailed as an attachment.
void SendElementAsHtml(TElWind& w);
// Appends "Mail sent on ..." to the element's comment.
void AddMailComment(TDatabase& db, std::int32_t element, const std::string& address, const std::string& subject,
                    const std::string& text);

}  // namespace qv
