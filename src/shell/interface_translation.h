// Interface translation: a table of 50 interface captions (the main menu's first items,
// the element window's learning buttons and grades, the contents window's buttons and a
// few messages) that a translation file per language replaces. The file is an ini file
// "<language>.tra" in the program's "translat" folder: section [Translation] maps each
// English caption without its "&" to its translation, section [Font] holds the font that
// translated buttons use ("Interface Font" keys).
//
// The captions of the chosen language are shown at every level; at Beginner and Basic the
// program counts as running a translated interface (UsesTranslatedInterface, kept with
// the learning code) and simplifies a few of its questions and hints.
#pragma once

#include <array>
#include <string>

#include "foundation/fonts.h"

namespace qv {

constexpr int kCaptionCount = 50;
// The entry that captions the contents window.
constexpr int kContentsCaption = 9;
// The longest caption a translation may give; longer ones are cut.
constexpr std::size_t kCaptionLength = 42;

// The English captions 0..49 ("&File" .. "Insert CD-ROM labelled").
const std::array<std::string, kCaptionCount>& EnglishCaptions();
// The key of a caption in a translation file: the caption without "&".
std::string TranslationKey(const std::string& caption);

// The language's translation file: "<program folder>/translat/<language>.tra", found
// whatever the case of its letters when it exists.
std::string TranslationFilePath(const std::string& language);
// True when the interface language (an empty one is first set to "None") is neither
// "None" nor "English", in any case.
bool HasInterfaceLanguage();

// What the translation asks of the windows.
class TInterfaceTranslationWindows {
 public:
  virtual ~TInterfaceTranslationWindows() = default;
  // The main window's font: the interface font while no translation gives one.
  virtual TFont MainFont() { return TFont{}; }
  // Shows the localized captions on every window that carries one.
  virtual void ApplyInterfaceTranslation() {}
  // The hints are switched off while the translated interface is in use.
  virtual void HintsOff() {}
};

// The localized table and the interface font of the run.
class TInterfaceTranslation {
 public:
  TInterfaceTranslation();
  // Entry i, or the English caption when the entry is empty; "" outside 0..49.
  std::string LocalizedCaption(int i) const;
  // The raw entry i (empty when the translation gives none).
  const std::string& Entry(int i) const { return localized_.at(i); }
  // Sets entry i, cut to 42 characters.
  void SetEntry(int i, const std::string& text);
  const TFont& InterfaceFont() const { return interfaceFont_; }
  void SetInterfaceFont(const TFont& font) { interfaceFont_ = font; }

  // English captions, "&New collection" and "&Open collection" for entries 1 and 2; the
  // interface font becomes the main window's.
  void ResetLocalizedCaptions(TInterfaceTranslationWindows& windows);
  // Loads the translation of the language named by `nameOrPath` (its bare file name);
  // a missing file is created with `create`, else English is used with a warning. The
  // captions are not applied here unless English is used.
  void LoadInterfaceTranslation(const std::string& nameOrPath, bool create, TInterfaceTranslationWindows& windows);
  // Writes the table and the interface font into `path` ("None" is reserved: another
  // name is asked). False when nothing was written.
  bool SaveInterfaceTranslation(std::string path, TInterfaceTranslationWindows& windows);

 private:
  std::array<std::string, kCaptionCount> localized_;
  TFont interfaceFont_;
};

TInterfaceTranslation& InterfaceTranslation();

// The interface language becomes the bare file name of `name` ("None" when empty); the
// hints go off when the translated interface is now in use; with `reload` the language's
// file is loaded (created when missing with `create`) and the captions applied.
void SetInterfaceLanguage(const std::string& name, bool reload, bool create, TInterfaceTranslationWindows& windows);
// The captions applied on every window (ApplyInterfaceTranslation with its message).
void ApplyInterfaceTranslation(TInterfaceTranslationWindows& windows);

// The program's translation windows (installed by the main window; a plain one before).
TInterfaceTranslationWindows& InterfaceTranslationWindows();
TInterfaceTranslationWindows* InstallInterfaceTranslationWindows(TInterfaceTranslationWindows* windows);

}  // namespace qv
