// The font registry (kind 2, base name "font"). A font member's name describes the
// font; the font itself is a 59-byte TFontRecord in `font.dat` of the registry folder,
// at the 1-based record number that the member's object slot holds (0: no record, the
// member reads as the collection's default font). Records are appended and never
// removed; every new member gets a new record.
//
// `font.dat` is opened and closed together with the registry files. The collection's
// default font is its question font; its default text font member is the option
// "Text Font" (collection_options.h). The main window's font dialog is reached through
// TFontServices.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/fonts.h"
#include "registries/registry.h"
#include "registries/registry_file.h"

namespace qv {

// The parts of a font record that WriteFontField copies.
enum TFontField : std::uint8_t {
  ffWhole = 0,
  ffSize = 1,
  ffStyle = 2,
  ffColor = 3,
  ffName = 4,
  ffCharset = 5,
};

// The collection's default font, which every font member without a record shows.
TFont& CollectionDefaultFont();

// What the font registry asks of the windows: the main window's font dialog.
class TFontServices {
 public:
  virtual ~TFontServices() = default;
  // Shows the font dialog starting with the font; true (and the chosen font in `font`)
  // when the user confirms it. The default confirms nothing.
  virtual bool ChooseFont(TFont& font) { return false; }
};

TFontServices& FontServices();
// Installs `services` (not owned; nullptr restores the default); returns the previous.
TFontServices* InstallFontServices(TFontServices* services);

class TFontRegistry : public TRegistry {
 public:
  TFontRegistry();
  ~TFontRegistry() override;

  // The base open, then font.dat's open when the base opened the files.
  void OpenFiles(bool& wasClosed) override;
  // The base close, then font.dat's close when the files were to be closed.
  void CloseFiles(bool close) override;

  // Creates an empty font.dat when none exists (not in read access).
  // Failure: "Cannot create font file" + CR LF + the path.
  void CreateRecordFile();
  // Opens font.dat unless open (a missing one is created empty first, except in read
  // access, where the file then stays closed).
  // Failure: "Cannot open \registry\font.dat"; the file stays closed.
  void OpenRecordFile();
  // Failure: "Cannot close \registry\font.dat".
  void CloseRecordFile();
  bool RecordFileOpen() const { return recordFileOpen_; }
  std::string RecordFilePath() const;
  // Records in font.dat (0 while it is closed).
  std::int32_t FontRecordCount() const;

  // The collection's default font as a record.
  void DefaultFontRecord(TFontRecord& record) const;
  // The member's font record: the default font's record for member 0, for a number out
  // of range (reported, member := 0) and for a member without a record (which, when it
  // is the collection's default text font, stops being it). Failure: "Cannot get
  // registry font".
  void ReadFontRecord(std::int32_t& member, TFontRecord& record);
  // The collection's default font, then the member's record applied to it (the
  // collection's font registry is read). Failure: "Cannot retrieve font from the font
  // registry".
  void GetFont(std::int32_t& member, TFont& font);
  // Writes the whole record at record number r (-1: a new record at the end); the
  // record number written, 0 when nothing was written (read access, failure).
  std::int32_t WriteFontRecord(std::int32_t r, const TFontRecord& record);
  // Writes into record r (-1: a new one at the end) the part of `record` that the
  // selector names (TFontField), keeping the rest of an existing record. The record
  // number written, 0 when nothing was written. Failure: "Error writing font record slot".
  std::int32_t WriteFontField(std::int32_t r, const TFontRecord& record, std::uint8_t selector);

  // Adds a member for the font with a new record. An empty name becomes the font's
  // description (FontRecordToText); the name is made unique, and with `ask` the user may
  // edit it first (cancelling adds nothing). 0 when nothing was added (below full access,
  // cancelled, failure "Cannot add font: " + name).
  std::int32_t AddFont(const TFontRecord& record, std::string name, bool ask);
  // AddFont of the font with no name, asking, on the collection's font registry.
  // Failure: "Error adding font " + the font's name.
  std::int32_t AddFontFrom(const TFont& font);
  // The member named by the font's description when its font is that font; otherwise a
  // new member for the font (named by its description, made unique).
  std::int32_t FindOrAddFont(const TFontRecord& record);

  // Writes the part of the font that the selector names into the member's record; a
  // member without a record gets a new one (full access only). Failure: "Error writing
  // font record".
  void StoreFont(std::int32_t member, const TFont& font, std::uint8_t selector);
  // The font dialog, starting with the member's font; on confirmation the selected part
  // is stored (member 0: the collection's default font takes the chosen font).
  // Failure: "Cannot edit font #" + member.
  void EditFontField(std::int32_t member, std::uint8_t selector);
  void EditFont(std::int32_t member) { EditFontField(member, ffWhole); }

 private:
  TRegistryFile records_;
  bool recordFileOpen_ = false;
};

// The collection's font registry; nullptr when it has none.
TFontRegistry* CollectionFontRegistry();

// The font dialog, starting with the font when one is given; on confirmation a new
// member of the collection's font registry for the chosen font; else 0.
std::int32_t ChooseAndAddFont(const TFont* font);

// Associates a font member with a plain-text member (format ANSI or UTF-8) of the text
// registry, through the text member's object slot. With `ask`, a text member that has a
// font and more than one user changes only when the user agrees ("Change associated
// font?"; unattended, without the question). Without `ask` and `force` an existing
// association stays.
void SetAssociatedFont(TRegistry& texts, std::int32_t textMember, std::int32_t fontMember, bool ask, bool force);

}  // namespace qv
