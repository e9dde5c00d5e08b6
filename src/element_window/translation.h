// Translations and transcriptions of the element window's texts. A text component can
// show the translation of its text member (the translation registry's member of the same
// number) or its phonetic transcription, word by word, in place of its text: on a mouse
// move, on a middle click, or for all components at once; the text comes back when the
// mouse leaves the component or on the next click. The translation editor writes the
// translation of a component's text beside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/fonts.h"

namespace qv {

class TElWind;
class TElementWindowView;

// One batch of a transcription: up to `maxWords` words are taken off the front of
// `rest` and appended, transcribed, to `built`, with the separators between them kept
// as they are. Word characters are A-Z, a-z, the apostrophe, the hyphen, the underscore
// and the bytes 127 to 255 (8-bit texts); "e.g." is one word, and a ":" follows it.
// True when some rest remains.
bool TranscribeWords(std::string& rest, std::string& built, int maxWords,
                     const std::function<std::string(const std::string&)>& transcribe);

// Where the translation editor goes: the component's width and height and its screen
// place, the window frame's metrics and the screen's size. Memos one above the other
// when the component is at least as wide as high, else side by side.
struct TTranslationWindowPlace {
  int left = 0, top = 0, width = 0, height = 0;
};
TTranslationWindowPlace PlaceTranslationWindow(int componentLeft, int componentTop, int componentWidth,
                                               int componentHeight, int frameWidth, int frameHeight,
                                               int captionHeight, int screenWidth, int screenHeight);
// The memos' rectangles in a client area of the size, for a component of the size.
struct TTranslationMemoPlaces {
  int textLeft = 0, textTop = 0, textWidth = 0, textHeight = 0;
  int translationLeft = 0, translationTop = 0, translationWidth = 0, translationHeight = 0;
};
TTranslationMemoPlaces ArrangeTranslationMemos(int clientWidth, int clientHeight, int componentWidth,
                                               int componentHeight);

// What the translation editor (a form) is asked to do.
struct TTranslationEditorRequest {
  int component = 0;
  std::u16string text;         // the component's text
  std::u16string translation;  // "?" when there is none yet
  int left = 0, top = 0, width = 0, height = 0;  // the component on the screen
  // The look of the component: its font (the translation's memo takes the translation
  // font's name and character set when one is set), colour and alignment code.
  TFont font;
  TFont translationFont;
  std::int32_t color = 0;
  std::uint8_t alignment = 0;
};
struct TTranslationWindows {
  // Shows the editor (not modal) for the request; the editor calls SaveTranslation when it
  // hides with a modified memo.
  std::function<void(const TTranslationEditorRequest&)> showEditor;
  // Hides the editor when it is shown (which saves it).
  std::function<void()> hideEditor;
  // The editor's memos follow the access mode (editable only in full access).
  std::function<void()> applyAccessMode;
  // The mouse cursor is over component n's control.
  std::function<bool(int n)> mouseOverComponent;
  // The component's place on the screen; false when it has no control.
  std::function<bool(int n, int& left, int& top, int& width, int& height)> componentScreenRect;
};
TTranslationWindows& TranslationWindows();

class TElementTranslation {
 public:
  // Installs the transcription's next-batch command on the window's services.
  TElementTranslation(TElWind& window, TElementWindowView& view);

  // Shows the translation of component n (Text, Sound, RTF) in place of its text; true
  // when it did. Unless forced, not for a multiple-choice component, a label of a running
  // exercise or a playing sound.
  bool TranslateComponent(int n, bool forced);
  // Starts the transcription of component n (Text, Sound, RTF, HTML); true when started.
  bool TransliterateComponent(int n);
  // The next batch of 25 words of component n's transcription.
  void TransliterateWord(int n);
  // The text shown by the control instead of the component's own (only in a display
  // state), and the font it is shown in.
  void ShowAlternativeText(int n, const std::u16string& text);
  void SetAlternativeFont(int n, const std::string& fontName);
  // Component n's own text back, when forced or when the mouse has left it; else it is
  // checked again later.
  void RestoreComponentText(int n, bool forced);
  void UntranslateAll(bool forced);
  // The mouse moved over component n in a display state.
  void MouseMove(int n);
  // A click on component n in a display state; true when the middle button took it.
  bool MiddleClickTranslate(std::uint8_t button, int n);
  // Components > Translate all and Transliterate all.
  void TranslateAll();
  void TransliterateAll();
  // The navigation bar's two switches.
  void InstantTranslationClick(bool down);
  void InstantTranscriptionClick(bool down);
  // The translation editor on component n (Ctrl+click of Text, Spell and RTF).
  void EditTranslation(int n);
  // The editor's memos are stored: the edited text becomes the component's text member
  // and the translation is stored with it (deleted for "" and "?").
  void SaveTranslation(int n, bool textModified, bool translationModified, const std::u16string& text,
                       const std::u16string& translation);

 private:
  // Component n's text kept as its text member: the member that holds the text (a
  // redirected member gives way to the one it leads to); that member.
  std::int32_t StoreEditedText(int n);
  bool InDisplayState(int n) const;
  std::uint8_t TypeOf(int n) const;
  bool HasPhonetics() const;
  void OpenPhoneticFiles();
  void ClosePhoneticFiles();

  struct TTransliteration {
    std::string built;
    std::string rest;
    std::int32_t element = 0;
  };
  TElWind& window_;
  TElementWindowView& view_;
  std::array<TTransliteration, 101> records_{};
  bool closeSource_ = false, closeTranscription_ = false;
  bool filesOpen_ = false;
  std::string htmlFont_;  // the font of the text an HTML view shows instead of its own
};

}  // namespace qv
