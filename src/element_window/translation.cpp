// Translations and transcriptions shown in place of the texts of the element window.
#include "element_window/translation.h"

#include <algorithm>
#include <cmath>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/command_store.h"
#include "element_window/component_commands.h"
#include "element_window/component_windows.h"
#include "element_window/element_players.h"
#include "element_window/element_scripts.h"
#include "element_window/element_window.h"
#include "element_window/element_window_view.h"
#include "foundation/cp1252.h"
#include "foundation/fonts.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/access_mode.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

namespace qv {

namespace {

// TransliterateWord transcribes this many words per run, so a long text fills in step by step
// while the window keeps handling messages. A text of 60 words takes runs of 25, 25 and 10.
constexpr int kWordsPerBatch = 25;

// Digits are no word bytes, so "mp3" gives the word "mp" and the 3 is copied as it stands. Bytes
// from 127 up count as letters, which keeps the accented letters of CP1252 inside their words; the
// parameter is unsigned so that they do not compare as negative.
bool IsWordByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' || c == '-' || c == '_' || c >= 127;
}

// Rounds to the nearest whole number, halves to the even one.
int RoundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

}  // namespace

// Moves text from the front of rest to the end of built, words transcribed and the bytes between
// them unchanged. The two strings hold all the progress, so the next call goes on where this one
// stopped. With "Hi, you" and maxWords 1, the first call transcribes "Hi", leaves ", you" and
// returns true; the second copies ", ", transcribes "you" and returns false.
bool TranscribeWords(std::string& rest, std::string& built, int maxWords,
                     const std::function<std::string(const std::string&)>& transcribe) {
  // A round takes at most one word together with the bytes before it. Punctuation left at the end
  // uses up a round of its own.
  for (int round = 0; round < maxWords && !rest.empty(); ++round) {
    std::size_t k = 0;
    while (k < rest.size() && !IsWordByte(static_cast<unsigned char>(rest[k]))) ++k;
    built.append(rest, 0, k);
    rest.erase(0, k);
    std::string word;
    // The full stops are no word bytes, so without this case the abbreviation would be transcribed
    // as "e" and "g". The colon put in its place is copied to built by the next round: "e.g. cats"
    // becomes the transcription of "e.g.", then ": ", then that of "cats".
    if (rest.compare(0, 4, "e.g.") == 0) {
      word = "e.g.";
      rest.replace(0, 4, ":");
    } else {
      k = 0;
      while (k < rest.size() && IsWordByte(static_cast<unsigned char>(rest[k]))) ++k;
      word = rest.substr(0, k);
      rest.erase(0, k);
    }
    // The word is empty when only separators were left in rest; transcribe is not called for it.
    if (!word.empty()) built += transcribe(word);
  }
  // A text of exactly 25 words with a full stop at its end still returns true after 25 rounds: the
  // full stop waits for the next call.
  return !rest.empty();
}

// Sizes the window for the text and its translation together: one above the other for a component
// at least as wide as high, side by side for a taller one. With frames of 4 and a caption of 20, a
// component of 200 x 100 gets 220 + 8 + 2 = 230 by 211 + 20 + 8 + 2 = 241.
TTranslationWindowPlace PlaceTranslationWindow(int componentLeft, int componentTop, int componentWidth,
                                               int componentHeight, int frameWidth, int frameHeight,
                                               int captionHeight, int screenWidth, int screenHeight) {
  TTranslationWindowPlace place;
  const double w = componentWidth, h = componentHeight;
  if (componentWidth >= componentHeight) {
    place.width = RoundEven(w * 1.1 + 2 * frameWidth + 2);
    place.height = RoundEven(h * 2.11 + captionHeight + 2 * frameHeight + 2);
  } else {
    place.width = RoundEven(w * 2.11 + 2 * frameWidth + 2);
    place.height = RoundEven(h * 1.01 + captionHeight + 2 * frameHeight + 2);
  }
  // The frame and the caption lie outside the component's corner, so that the client area begins
  // about where the component does. With the same frames and caption, a component at 300, 300 puts
  // the window at 295, 275.
  place.left = componentLeft - frameWidth - 1;
  place.top = componentTop - captionHeight - frameHeight - 1;
  // The size is limited to the screen before the position is corrected; otherwise the subtraction
  // below could push the window past the left or top edge. On a screen 800 wide, a window 230 wide
  // at 700 moves to 570.
  place.width = std::min(place.width, screenWidth);
  place.height = std::min(place.height, screenHeight);
  if (place.left + place.width > screenWidth) place.left = screenWidth - place.width;
  if (place.top + place.height > screenHeight) place.top = screenHeight - place.height;
  return place;
}

// Divides the client area between the two memos, the counterpart of PlaceTranslationWindow's
// factors. For a component of 200 x 100 and a client area of 222 x 213, h is 101 and w is 105. The
// text gets 204 x 102, and the translation starts at 102 with 222 x 111, which fills the height of
// 213.
TTranslationMemoPlaces ArrangeTranslationMemos(int clientWidth, int clientHeight, int componentWidth,
                                               int componentHeight) {
  TTranslationMemoPlaces m;
  const int h = RoundEven(clientHeight / 2.11);
  const int w = RoundEven(clientWidth / 2.11);
  // At least 1, since both are divisors below.
  const double W = std::max(componentWidth, 1), H = std::max(componentHeight, 1);
  // Compares how large the component would appear in half the height and in half the width, and
  // stacks the memos when half the height leaves more room. In the example above, 101 / 100 is
  // more than 105 / 200.
  if (h / H >= w / W) {
    const int q = RoundEven(clientWidth / 1.1);
    m.textWidth = RoundEven(q * 1.01);
    m.textHeight = RoundEven(h * 1.01);
    m.translationTop = RoundEven(h * 1.01);
    m.translationWidth = clientWidth;
    m.translationHeight = RoundEven(h * 1.1);
  } else {
    m.textWidth = RoundEven(w * 1.01);
    m.textHeight = clientHeight;
    m.translationLeft = RoundEven(w * 1.01);
    m.translationWidth = RoundEven(w * 1.1);
    m.translationHeight = clientHeight;
  }
  return m;
}

// One shared set of callbacks, returned by reference so that the code that owns the windows can
// fill it in. A callback may be unset, so it is tested before it is called.
TTranslationWindows& TranslationWindows() {
  static TTranslationWindows windows;
  return windows;
}

// ---- The element window's translations ----------------------------------------------------------

TElementTranslation::TElementTranslation(TElWind& window, TElementWindowView& view) : window_(window), view_(view) {
  // The callback keeps a plain pointer to this object, which must therefore outlive its use
  // through the window's services.
  window_.Services().transliterateNextWords = [this](int n) { TransliterateWord(n); };
}

// A number outside 1 to the component count gives ctNone, so callers may pass 0 or an outdated
// number without a check of their own.
std::uint8_t TElementTranslation::TypeOf(int n) const {
  TComponentData& data = window_.ComponentData();
  return n >= 1 && n <= data.ComponentCount() ? data.GetComponentType(n) : std::uint8_t{ctNone};
}

bool TElementTranslation::InDisplayState(int n) const {
  return TypeOf(n) != ctNone && window_.Components().GetComponentState(n) > emDragging;
}

// Both halves of the pair are needed: the words are looked up in one and their transcriptions come
// from the other.
bool TElementTranslation::HasPhonetics() const {
  TTwinRegistries* pair = window_.Database().PhoneticPair();
  return pair && pair->Source() && pair->Transcription();
}

// Puts a text into the control without touching the component's text member, which is why
// RestoreComponentText can get the original back by reloading. The mark is set even when there is
// no control yet, and it keeps a second translation or transcription from starting on top of this
// one.
void TElementTranslation::ShowAlternativeText(int n, const std::u16string& text) {
  if (!InDisplayState(n)) return;
  window_.ComponentData().SetShowingAlternative(n, true);
  TComponentControl* control = window_.Components().Control(n);
  if (!control) return;
  switch (TypeOf(n)) {
    case ctText:
    case ctSound:
    case ctRTF: control->SetText(text); break;
    case ctHTML: {
      std::u16string html = text;
      // The text is plain, so "<" and "&" must be escaped or the view would read them as markup:
      // "a<b" is loaded as "a&lt;b".
      HtmlEscapeWide(html);
      if (!htmlFont_.empty()) html = u"<SPAN style=\"font-family: '" + Cp1252ToWide(FontFamilyName(htmlFont_)) + u"'\">" + html + u"</SPAN>";
      control->LoadHtmlText(html);
      break;
    }
    default: break;
  }
}

// For an HTML component the font is just remembered, since loading a text replaces the whole page;
// ShowAlternativeText writes it into the page it loads. It therefore has to be set before the text
// that should appear in it.
void TElementTranslation::SetAlternativeFont(int n, const std::string& fontName) {
  if (!InDisplayState(n)) return;
  TComponentControl* control = window_.Components().Control(n);
  if (!control) return;
  if (TypeOf(n) == ctHTML) {
    htmlFont_ = fontName;
    return;
  }
  TFont font = control->Font();
  font.name = fontName;
  font.charset = 1;
  control->SetFont(font);
}

// Shows the member of the translation registry that has the same number as the component's text
// member. A forced call, from a click or a command, skips the checks that keep a mere mouse move
// from disturbing a test, an exercise or a playing sound. Returns true when the translation was
// put in place.
bool TElementTranslation::TranslateComponent(int n, bool forced) {
  try {
    const std::uint8_t type = TypeOf(n);
    TRegistry* translations = window_.Database().GetRegistry(rkTranslation);
    if (window_.IsShowingAlternative(n) || !InDisplayState(n) || !translations) return false;
    if (type != ctText && type != ctSound && type != ctRTF) return false;
    if (!forced) {
      if (window_.GetMCTestMark(n) != 0) return false;
      const TExerciseState& exercise = window_.Scripts().Exercise();
      // While an exercise runs, its labels keep their own text. The loop stops at kMaxLabels even
      // if labelCount is larger, as the array ends there.
      if (exercise.dragMatchMode != 0 || exercise.hitTestComponent != 0)
        for (int i = 0; i < exercise.labelCount && i < TExerciseState::kMaxLabels; ++i)
          if (exercise.labels[i] == n) return false;
      if (type == ctSound && window_.Players().IsBusy(n)) return false;
    }
    std::int32_t member = window_.ComponentData().GetTextMember(n);
    // The translation registry can be shorter than the text registry; a text beyond its end has no
    // translation.
    if (member == 0 || member > translations->GetMemberCount()) return false;
    const std::u16string translation = translations->GetMemberText(member);
    // "?" is what EditTranslation offers for a text without a translation, so it counts as none.
    if (translation.empty() || translation == u"?") return false;
    htmlFont_.clear();
    ShowAlternativeText(n, translation);
    const TCollectionOptions& options = CollectionOptions();
    // An RTF component keeps its own fonts. For the two types changed here, RestoreComponentText
    // reloads the font member along with the text.
    if (!options.translationFont.empty() && (type == ctText || type == ctSound))
      if (TComponentControl* control = window_.Components().Control(n)) {
        TFont font = control->Font();
        font.name = options.translationFont;
        font.charset = options.translationFontCharset;
        control->SetFont(font);
      }
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot translate component", &e);
    return false;
  }
}

// The two close flags are handed to OpenFiles and later back to CloseFiles, and filesOpen_ keeps a
// second component's transcription from overwriting them while the files are open.
void TElementTranslation::OpenPhoneticFiles() {
  if (filesOpen_) return;
  if (TTwinRegistries* pair = window_.Database().PhoneticPair()) {
    pair->OpenFiles(closeSource_, closeTranscription_);
    filesOpen_ = true;
  }
}

// The mark is cleared before the files are closed, so a failure in CloseFiles does not lead to a
// second attempt. A call with nothing open does nothing.
void TElementTranslation::ClosePhoneticFiles() {
  if (!filesOpen_) return;
  filesOpen_ = false;
  if (TTwinRegistries* pair = window_.Database().PhoneticPair()) pair->CloseFiles(closeSource_, closeTranscription_);
}

// Prepares the component's record and runs the first batch at once; TransliterateWord then posts
// messages to itself for the rest. The text must be read before the control is emptied, and the
// record must be complete before the first batch.
bool TElementTranslation::TransliterateComponent(int n) {
  try {
    const std::uint8_t type = TypeOf(n);
    if (!HasPhonetics() || (type != ctText && type != ctSound && type != ctRTF && type != ctHTML)) return false;
    if (window_.IsShowingAlternative(n) || !InDisplayState(n)) return false;
    TTransliteration& record = records_[static_cast<std::size_t>(n)];
    std::u16string text = window_.GetComponentText(n);
    // Tags are removed first, or their names would be transcribed as words.
    if (type == ctHTML) text = Utf8ToWide(HtmlToTextUtf8(WideToUtf8(text)));
    // TranscribeWords works on single bytes, so the text has to be in a code page with one byte
    // per character.
    record.rest = WideToCp1252(text);
    htmlFont_.clear();
    // The empty text also sets the mark of an alternative text, without which TransliterateWord
    // returns at once.
    ShowAlternativeText(n, u"");
    SetAlternativeFont(n, CollectionOptions().phoneticTranscriptionFont);
    OpenPhoneticFiles();
    record.built.clear();
    // Batches still under way when another element is shown recognize by this number that they are
    // outdated.
    record.element = window_.DisplayedElement();
    TransliterateWord(n);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot transliterate component", &e);
    return false;
  }
}

// Runs one batch for component n and posts the message for the next while words are left. All
// progress is in the component's record, so several components can be transcribed in turn.
void TElementTranslation::TransliterateWord(int n) {
  try {
    // The number comes in with a message, so it is checked before it is used as an index into the
    // records.
    if (n < 1 || n > 100) {
      ClosePhoneticFiles();
      return;
    }
    TTransliteration& record = records_[static_cast<std::size_t>(n)];
    if (record.element != window_.DisplayedElement() || n == 0) {
      ClosePhoneticFiles();
      return;
    }
    if (n > window_.ComponentData().ComponentCount()) {
      ReportBug("CompNo>ComponentNo at TransliterateWord");
      return;
    }
    // The component was put back to its own text between two batches; the rest of its
    // transcription is dropped.
    if (!window_.IsShowingAlternative(n)) return;
    TTwinRegistries* pair = window_.Database().PhoneticPair();
    if (!pair) return;
    const bool more = TranscribeWords(record.rest, record.built, kWordsPerBatch,
                                      [pair](const std::string& word) { return pair->GetTranscription(word); });
    // The whole text built so far is shown again, since the control's text is replaced and not
    // extended.
    ShowAlternativeText(n, Cp1252ToWide(record.built));
    if (more) {
      // Waiting input and painting go first. The next batch is posted afterwards, so that it
      // cannot be picked up inside this call and nest one batch in another.
      view_.ProcessPendingMessages();
      view_.PostMessage(UM_TRANSLITERATEWORD, n, window_.DisplayedElement());
    } else {
      ClosePhoneticFiles();
    }
  } catch (const std::exception& e) {
    ReportException(std::string("Cannot transliterate texts\r\n") + e.what());
  }
}

// Puts the component's own text back by reloading it from its members. Unless forced, it waits
// while the mouse is over the component.
void TElementTranslation::RestoreComponentText(int n, bool forced) {
  if (n == 0 || !window_.IsShowingAlternative(n)) return;
  try {
    const TTranslationWindows& ports = TranslationWindows();
    const bool over = !forced && ports.mouseOverComponent && ports.mouseOverComponent(n);
    if (over) {
      // The message is posted again for as long as the mouse stays, so the check repeats until it
      // has left.
      view_.PostMessage(UM_UNTRANSLATE, n, window_.DisplayedElement());
      return;
    }
    // The mark goes before the reload; it also ends a transcription of this component that still
    // has batches to come.
    window_.ClearAlternative(n);
    TComponentWindows& components = window_.Components();
    switch (TypeOf(n)) {
      case ctText:
      case ctSpell:
      case ctSound:
        components.ReloadNewMember(n, rkText);
        // The alternative text may have changed the control's font, so the font is reloaded as
        // well.
        components.ReloadNewMember(n, rkFont);
        break;
      case ctRTF:
      case ctHTML: components.ReloadNewMember(n, rkText); break;
      case ctOLE: components.ReloadNewMember(n, rkOLE); break;
      default: break;
    }
  } catch (const std::exception& e) {
    ReportException("Error reloading texts", &e);
  }
}

void TElementTranslation::UntranslateAll(bool forced) {
  try {
    for (int n = 1; n <= window_.ComponentData().ComponentCount(); ++n) RestoreComponentText(n, forced);
  } catch (const std::exception& e) {
    ReportException("Cannot untranslate a component", &e);
  }
}

// A translation goes before a transcription, which is tried when no translation was shown. Further
// moves over a component that already shows an alternative text do nothing, because both attempts
// return false.
void TElementTranslation::MouseMove(int n) {
  if (!InDisplayState(n) || TypeOf(n) == ctImage) return;
  const TCollectionOptions& options = CollectionOptions();
  bool shown = false;
  if (options.translationOnMouseMove && !(TypeOf(n) == ctSound && !options.translateSoundsOnMouseMove))
    shown = TranslateComponent(n, false);
  if (!shown && options.phoneticOnMouseMove) shown = TransliterateComponent(n);
  // Starts the wait for the mouse to leave; posted once per alternative text, as
  // RestoreComponentText repeats it by itself.
  if (shown) view_.PostMessage(UM_UNTRANSLATE, n, window_.DisplayedElement());
}

// Returns true for a middle click even when there was nothing to show, and false for other buttons
// or after an error.
bool TElementTranslation::MiddleClickTranslate(std::uint8_t button, int n) {
  if (button != mbMiddle) return false;
  try {
    const TCollectionOptions& options = CollectionOptions();
    if (window_.IsShowingAlternative(n)) {
      // The own text has to come back first, as neither alternative starts on top of another. Then
      // a component that shows one kind on mouse move switches to the other kind set for the
      // middle click.
      RestoreComponentText(n, true);
      if (options.translationOnMouseMove && options.phoneticOnMiddleClick) TransliterateComponent(n);
      if (options.phoneticOnMouseMove && options.translationOnMiddleClick) TranslateComponent(n, true);
    } else {
      // With both options on, the transcription wins: once it is shown, TranslateComponent
      // refuses. Where it cannot be shown, the translation gets its turn.
      if (options.phoneticOnMiddleClick) TransliterateComponent(n);
      if (options.translationOnMiddleClick) TranslateComponent(n, true);
    }
    return true;
  } catch (const std::exception& e) {
    ReportException("Error processing middle button click", &e);
    return false;
  }
}

// Switches each text component by its own state, so in a mixed element the translated ones go back
// while the others are translated.
void TElementTranslation::TranslateAll() {
  for (int n = 1; n <= window_.ComponentData().ComponentCount(); ++n) {
    if (TypeOf(n) != ctText) continue;
    if (window_.IsShowingAlternative(n)) RestoreComponentText(n, true);
    else TranslateComponent(n, true);
  }
}

void TElementTranslation::TransliterateAll() {
  for (int n = 1; n <= window_.ComponentData().ComponentCount(); ++n) {
    const std::uint8_t type = TypeOf(n);
    if (type != ctText && type != ctSound && type != ctRTF && type != ctHTML) continue;
    if (window_.IsShowingAlternative(n)) RestoreComponentText(n, true);
    else TransliterateComponent(n);
  }
}

// Translation and transcription on mouse move exclude each other: switching one on switches the
// other off, while switching one off leaves the other as it is.
void TElementTranslation::InstantTranslationClick(bool down) {
  TCollectionOptions& options = CollectionOptions();
  options.translationOnMouseMove = down;
  if (down) options.phoneticOnMouseMove = false;
  // The switch is a collection option: on disk when the click returns.
  WriteChangedCollectionOptions(window_.Database());
  window_.UpdateTranslationButtons();
  // Forced, so that the component under the mouse is put back too.
  UntranslateAll(true);
}

void TElementTranslation::InstantTranscriptionClick(bool down) {
  TCollectionOptions& options = CollectionOptions();
  options.phoneticOnMouseMove = down;
  // This is a warning and no refusal: the transcription stays switched on with that font.
  if (down && options.phoneticTranscriptionFont == "System")
    MessageBoxes().MsgDialogInformation("Warning! Chose a True Type font for transcriptions");
  if (down) options.translationOnMouseMove = false;
  WriteChangedCollectionOptions(window_.Database());
  window_.UpdateTranslationButtons();
  UntranslateAll(true);
}

// Collects the text, its translation and the component's look into a request for the editor
// window. Hiding an open editor comes before the translation is read, so that what it saves is
// already included.
void TElementTranslation::EditTranslation(int n) {
  const std::uint8_t type = TypeOf(n);
  if (!InDisplayState(n) || (type != ctText && type != ctSpell && type != ctSound && type != ctRTF)) return;
  TRegistry* translations = window_.Database().GetRegistry(rkTranslation);
  const TTranslationWindows& ports = TranslationWindows();
  if (!translations || !ports.showEditor) return;
  const std::u16string text = window_.GetComponentText(n);
  if (text.empty()) {
    MessageBoxes().MsgDialogInformation("Cannot translate empty strings");
    return;
  }
  if (ports.hideEditor) ports.hideEditor();  // a shown editor saves what it holds first
  TTranslationEditorRequest request;
  request.component = n;
  request.text = text;
  if (ports.componentScreenRect) ports.componentScreenRect(n, request.left, request.top, request.width, request.height);
  // The text is stored as the component's text member first: the member that holds it
  // (the end of a redirection) is the one whose translation is shown and stored.
  std::int32_t member = StoreEditedText(n);
  if (member > 0) translations->FillOut(member);
  std::u16string translation;
  if (member > 0 && member <= translations->GetMemberCount()) translation = translations->GetMemberText(member);
  request.translation = translation.empty() ? u"?" : translation;
  TComponentWindows& components = window_.Components();
  request.font = components.GetComponentFont(n);
  request.translationFont = request.font;
  const TCollectionOptions& options = CollectionOptions();
  // The translation starts out with the component's font; name and charset are replaced when the
  // options name a font, while its other properties stay.
  if (!options.translationFont.empty()) {
    request.translationFont.name = options.translationFont;
    request.translationFont.charset = options.translationFontCharset;
  }
  request.color = components.GetComponentColor(n);
  request.alignment = window_.ComponentData().GetAlignment(n);
  ports.showEditor(request);
}

// Returns the number of the member that really holds the component's text, and links the component
// to it when it is a different one. Without full access, or while an alternative text is shown,
// nothing is changed and the present number is returned.
std::int32_t TElementTranslation::StoreEditedText(int n) {
  TComponentData& data = window_.ComponentData();
  const std::int32_t member = data.GetTextMember(n);
  TRegistry* texts = window_.Database().GetRegistry(rkText);
  if (!texts || member <= 0 || AccessMode() != amFull || window_.IsShowingAlternative(n)) return member;
  std::int32_t holder = member;
  // Called for its effect on holder, which it sets to the member the text was found in; the text
  // itself is not needed.
  texts->GetMemberText(holder);
  if (holder <= 0 || holder == member) return member;
  window_.Components().SetTextMember(n, holder, false);
  window_.Components().ReloadComponent(n);
  return data.GetTextMember(n);
}

// Stores the edited pair and links the component to the member that ReplaceTranslation returns.
// With nothing modified or without full access it does nothing.
void TElementTranslation::SaveTranslation(int n, bool textModified, bool translationModified,
                                          const std::u16string& text, const std::u16string& translation) {
  if (!textModified && !translationModified) return;
  if (n < 1 || n > window_.ComponentData().ComponentCount() || AccessMode() != amFull) return;
  TRegistry* texts = window_.Database().GetRegistry(rkText);
  if (!texts) return;
  // The translation's member and the element's component: one store operation.
  TCommandStore store(window_);
  const std::int32_t member = ReplaceTranslation(*texts, text, WideToUtf8(translation));
  // No member was obtained, so the component keeps the one it has.
  if (member == 0) return;
  window_.Components().SetTextMember(n, member, false);
  window_.SetModified(kModifiedOwn);
  window_.SaveElement();
  // A shown component shows the text it now stands for (in place of a translation shown
  // before), so that editing it later starts from that text; an edited one keeps what
  // its editor holds.
  if (InDisplayState(n)) {
    window_.ClearAlternative(n);
    window_.Components().ReloadComponent(n);
  }
}

// ---- What the element window's host gives the component code -----------------------------------

bool TElWind::IsShowingAlternative(int n) const { return componentData_->IsShowingAlternative(n); }

// Clears just the mark; the view goes on showing the alternative text until the component is
// reloaded, so callers reload it next.
void TElWind::ClearAlternative(int n) { componentData_->SetShowingAlternative(n, false); }

void TElWind::HideTranslationWindow() {
  try {
    if (TranslationWindows().hideEditor) TranslationWindows().hideEditor();
  } catch (const std::exception& e) {
    ReportException("Error hiding translation editor", &e);
  }
}

void TElWind::PresentationMouseMove(int n, int, int) { translation_->MouseMove(n); }

// Opens what lies behind a component: its file for pictures, sounds, videos, scripts and pages,
// the translation editor for texts. Sounds are handled in the first group and so do not reach the
// editor from here, although EditTranslation accepts them.
void TElWind::CtrlClickComponent(int n) {
  const std::uint8_t type = n >= 1 && n <= componentData_->ComponentCount() ? componentData_->GetComponentType(n) : std::uint8_t{ctNone};
  switch (type) {
    case ctImage:
    case ctSound:
    case ctVideo:
      // MIViewFileClick is given the window and no component number, so the clicked component is
      // made the current one first.
      currentComponent_ = static_cast<std::uint8_t>(n);
      MIViewFileClick(*this);
      return;
    case ctScript:
      EditComponentFile(n);
      return;
    case ctHTML:
      // The page is opened as stored: what the view holds is saved and shown again first.
      SaveEditors();
      components_->ReloadComponent(n);
      // Posted instead of called, so the file is opened after this click has been dealt with.
      view_.PostMessage(UM_OPENCOMPONENTFILE, n, displayed_);
      return;
    default:
      break;
  }
  if ((type != ctText && type != ctSpell && type != ctRTF) || !db_.GetRegistry(rkTranslation)) return;
  bool changed = false;
  // The lock is held while the editor opens. Exceptions are caught in between so that the unlock
  // below still runs, with the value this call left in changed.
  LockDeactivation(true, changed);
  try {
    translation_->EditTranslation(n);
  } catch (const std::exception& e) {
    ReportException("Cannot open translation dialog", &e);
  }
  UnlockDeactivation(changed);
}

}  // namespace qv
