// The values of the options dialog: the options of the open collection and the few
// program-wide settings it edits, gathered from where they live, and taken over again
// when the user presses OK. The dialog shows and edits a TOptionsValues; this file
// decides where every value goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/access_mode.h"

namespace qv {

class TDatabase;

struct TOptionsValues {
  // Learning.
  int forgettingIndex = 10;  // percent, 3..20
  int midnightShift = 0;     // hours, 0..16
  bool randomizeDrill = true;
  bool skipDrill = false;
  std::uint8_t soundMode = 0;  // 0 none, 1 default, 2 custom
  std::string successSound;    // names of sound registry members
  std::string failureSound;
  // Access.
  std::string secondaryStorage;
  std::string password;
  std::int32_t defaultElement = 0;  // 0: the last used element
  std::uint8_t level = 0;
  TAccessMode accessMode = amFull;
  bool hideNavigation = false;
  bool hideLevel = false;
  bool debugging = false;
  bool compileLexicon = false;
  // Language.
  std::string localization = "None";
  std::string translation = "None";
  std::string translationFont;
  std::uint8_t translationFontCharset = 1;
  bool translateSounds = true;
  std::string phonetic = "NONE";
  // Quelvaron.
  int childrenLimit = 100;  // 5..500
  std::uint8_t helpMode = 3;
  std::string background;  // name of an image registry member; "" none
  bool removeFormatting = true;
  bool statusBorders = false;
  // Mouse.
  bool translationOnMouseMove = false;
  bool translationOnMiddleClick = false;
  bool transcriptionOnMouseMove = false;
  bool transcriptionOnMiddleClick = false;
  bool editOnClick = true;
  bool activateOnMouseMove = false;
  // Leeches.
  std::uint8_t leechMode = 1;  // 0 none, 1 wizard, 2 auto-forget, 3 auto-postpone
  bool semiLeeches = true;
  // Fonts.
  bool htmlFont = true;

  bool operator==(const TOptionsValues&) const = default;
};

// The values now in force (the collection's options, the header, the settings).
TOptionsValues CurrentOptionsValues(TDatabase* db);

// What taking over the values asks of the windows; each default does nothing.
class TOptionsWindows {
 public:
  virtual ~TOptionsWindows() = default;
  virtual void SetLevel(std::uint8_t level) {}
  virtual void AccessModeChanged() {}
  virtual void HideNavigationChanged() {}
  virtual void BackgroundChanged() {}
  virtual void StatusBordersChanged() {}
  virtual void InterfaceLanguageChanged() {}
  virtual void RefreshStatistics() {}
};

// What OK does with the values, once the password is verified: every value goes where
// it lives; the collection's options and the settings file are written at once, so that
// what the user accepted reaches the disk. A name that is not found in its registry (a
// sound, the background), an invalid translation name, keep the old value; the
// messages say so. Learning restarts with a new day-start hour.
void TakeOverOptions(TDatabase* db, const TOptionsValues& before, const TOptionsValues& values,
                     TOptionsWindows& windows);

// The secondary storage step of OK: the folder as it is to be stored ("" for the
// collection folder), asking about a folder that does not exist or has no elements
// folder. False when the step ended without a change (Cancel or No).
bool TakeOverSecondaryStorage(TDatabase& db, std::string& box);

// The forgetting index kept within 3..20, the children limit within 5..500.
int ClampForgettingIndex(int value);
int ClampChildrenLimit(int value);

// The Mouse page's exclusive pairs: ticking one of the four switches clears the two it
// excludes. `which`: 0 translation on mouse move, 1 translation on middle click,
// 2 transcription on mouse move, 3 transcription on middle click.
void TickMouseSwitch(TOptionsValues& values, int which);
// The Leeches page: "Auto-forget" and "Auto-postpone" clear the semi-leeches; ticking
// the semi-leeches with one of those two switches to "Wizard".
void ChooseLeechMode(TOptionsValues& values, std::uint8_t mode);
void TickSemiLeeches(TOptionsValues& values, bool on);

// The language lists: "None" and the translation registries of the collection's
// "translat" folder; "English", "None" and the interface languages of the program's
// "translat" folder; "NONE" and the phonetic registry pairs of the program's "PHONETIC"
// folder.
std::vector<std::string> TranslationChoices(TDatabase* db);
std::vector<std::string> LocalizationChoices();
std::vector<std::string> PhoneticChoices();
// New dictionary: starts the phonetic dictionary of the language the user named
// (StartPhoneticDictionary). When the open collection names that dictionary already and
// could not open it (its files were missing), the collection opens it at once. The name
// the pair goes by; "" when none was made (reported).
std::string StartCollectionPhoneticDictionary(TDatabase* db, const std::string& language);

// The name of a registry member; "" for 0 or no registry.
std::string RegistryMemberName(TDatabase* db, std::uint8_t kind, std::int32_t member);
// The member whose name is given exactly (letter case aside); 0 when none.
std::int32_t FindRegistryMemberByName(TDatabase* db, std::uint8_t kind, const std::string& name);

}  // namespace qv
