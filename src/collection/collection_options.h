// The options of the open collection, kept in "collection.ini" in the collection folder:
// what the collection object, the program and the windows take from it when the
// collection opens and give back when it closes. The file is read and written by the
// TDatabase members OpenCollectionIni, ReadCollectionOptions and WriteCollectionOptions
// (database.h); the values live here, program-wide, so that a key missing from the next
// collection's file keeps the value the previous collection left ("current" defaults).
//
// Held elsewhere and only read and written here: the access mode ("Access" "Mode",
// access_mode.h) and the user level ("Access" "Level", Settings().level).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/clock.h"
#include "foundation/fonts.h"

namespace qv {

class TDatabase;

// Section "Registry": where the registry window was and how it was divided.
struct TRegistryWindowPlacement {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool maximized = false;
  int membersWidth = 200;
  int elementsHeight = 150;

  bool operator==(const TRegistryWindowPlacement&) const = default;
};

struct TCollectionOptions {
  // [Defaults] the collection object's fonts and the contents window's tree font.
  TFont questionFont;
  TFont answerFont;
  TFont contentsFont;
  TFont highlighterFont;
  // The ancestors window's list takes the contents font's name.
  std::string ancestorsFontName;

  // [Registry]
  TRegistryWindowPlacement registryWindow;

  // [Learning]
  std::uint8_t soundMode = 0;
  int successSound = 0;
  int failureSound = 0;
  bool randomizeDrill = true;
  bool skipDrill = false;
  bool autoSort = true;
  bool autoPostpone = true;
  std::uint16_t lastAutoSort = 0;      // collection day
  std::uint16_t lastAutoPostpone = 0;  // collection day
  // Interrupted subset learning.
  std::int32_t branchRoot = 0;
  std::string subsetTitle;
  std::string subsetDate;
  std::string subsetFile;
  std::string highlightString;
  std::uint8_t learningMode = 0;
  std::uint8_t leechMode = 1;
  bool huntSemiLeeches = true;
  double zSorting = 5.0;   // randomisation of the sorted repetitions
  double tSorting = 20.0;  // percent of topics among the sorted repetitions

  // [Stats] the statistics of one collection day.
  std::uint16_t statsDay = 0;
  double itemBurden = 0;
  double topicBurden = 0;
  std::uint16_t repetitions = 0;
  std::uint16_t lapses = 0;
  double time = 0;     // days spent in the collection that day
  double repTime = 0;  // days of repetitions that day
  int maxOutstanding = 0;
  // When the options were read: the start of this use of the collection.
  TDateTime useStart = 0;

  // [Navigation] toggles of the contents and element windows.
  bool synchronizeElementWithContents = false;
  bool synchronizeItemDataWithContents = false;
  bool autoScrollContents = false;
  bool autoSortContents = false;
  bool synchronizeContentsWithElement = true;
  std::uint8_t nextElementMode = 1;

  // [Append]
  std::int32_t currentCategory = 1;
  std::int32_t currentTasklist = 1;
  std::uint16_t childrenLimit = 100;

  // [Access] (the mode and the level are held elsewhere, see above)
  bool editOnClick = true;
  bool activateOnMouseMove = false;
  bool hideNavigation = false;
  bool hideLevel = false;
  bool compileLexicon = false;
  std::int32_t defaultElement = 0;
  bool blockPlayers = false;

  // [Storage] the secondary storage folder, without a trailing separator.
  std::string secondaryStorage;

  // [Path] default folders per kind of file.
  std::string pathText;
  std::string pathHTML;
  std::string pathXML;
  std::string pathOLE;
  std::string pathImage;
  std::string pathSound;
  std::string pathVideo;
  std::string pathStyle;
  std::string pathScript;
  std::string pathBinary;
  std::string pathImports;
  std::string pathBackup;
  std::string pathTransfer;
  std::string cdLabel;
  std::string replaceFilter;

  // [Language]
  std::string systemTranslation = "None";
  std::string translationFont;
  std::uint8_t translationFontCharset = 1;
  std::string phoneticTranscription = "NONE";
  std::string phoneticTranscriptionFont = "Arial";
  // The dictionary the spell check uses (a hunspell language name such as "en_US").
  std::string spellingLanguage = "en_US";
  bool phoneticOnMouseMove = false;
  bool translationOnMouseMove = false;
  bool translateSoundsOnMouseMove = true;
  bool phoneticOnMiddleClick = false;
  bool translationOnMiddleClick = false;

  // [Defaults] (and [Default] "Use RTL")
  bool useHtmlFont = true;
  bool markStatusBorders = false;
  std::int32_t textFont = 0;  // font registry member
  std::uint8_t textAlign = 0;
  bool useRtl = false;
  std::int32_t textBackgroundColor = -1;
  std::int32_t background = 0;
  std::int32_t backgroundColor = -16777200;  // the system colour of button shadows
  std::uint8_t soundDisplayAt = 255;

  // [Search]
  std::string lastSearchString;  // at most 120 characters
  std::string lastSearchDefinition;

  // [E-mail]
  std::string faqFile;
  std::string mailUser = "User of Quelvaron";
  bool mailPrefixes = true;

  // [Mercy] (written by the Mercy dialog, not by the collection)
  std::uint8_t mercyImportance = 5;
  std::uint8_t mercyLateness = 1;
  std::uint8_t mercyEasiness = 6;
  std::uint8_t mercyInvestment = 10;
  std::uint8_t mercyRecency = 8;
  std::uint8_t mercyMode = 3;

  bool operator==(const TCollectionOptions&) const = default;
};

// The program-wide options of the open (or last open) collection.
TCollectionOptions& CollectionOptions();

// The longest last search text kept.
constexpr std::size_t kLastSearchStringLength = 120;

// Gives the font the translation font's name and character set when a translation font
// is set.
void ApplyTranslationFont(TFont& font);

// The colour the user chose for the background window: kept in the options and written at
// once as [Defaults] "Background Color" (the options writer leaves that key to the main
// window), not in read access.
void StoreBackgroundColor(TDatabase& db, std::int32_t color);

// The leech mode and the semi-leech hunt that a leech decision or the Leech Alert chose:
// kept in the options and written at once as [Learning] "Leech mode" and "Hunt
// SemiLeeches", in one write of the options file, not in read access.
void StoreLeechOptions(TDatabase& db, std::uint8_t leechMode, bool huntSemiLeeches);

}  // namespace qv
