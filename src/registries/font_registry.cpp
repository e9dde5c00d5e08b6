/*
 * Keeps every font of the registry as a fixed-size record in font.dat and lets a member name its
 * record through its object slot. Reading starts from the collection's default font and replaces
 * it only once a record has been read, so a failure still gives a usable font. Adding writes the
 * record first and then the member that holds its number. Record numbers count from 1, while the
 * record file counts from 0, and the flag recordFileOpen_ decides whether font.dat may be touched.
 * The functions at the end run the font dialog and tie font members to text members.
 */
#include "registries/font_registry.h"

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "foundation/cp1252.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "registries/registry_internal.h"
#include "registries/unique_names.h"
#include "platform/contained_files.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;
using registry_detail::TSubsetBracket;

namespace {

// Not owned. While this is null, FontServices hands out its own static default, whose dialog
// confirms nothing.
TFontServices* gInstalledServices = nullptr;

// Copies from `source` into `target` the part that the selector names.
void CopyFontField(TFontRecord& target, const TFontRecord& source, std::uint8_t selector) {
  // An unknown selector copies nothing, so an existing record is then written back as it was.
  switch (selector) {
    case ffWhole:
      target = source;
      break;
    case ffSize:
      target.Size = source.Size;
      break;
    case ffStyle:
      target.Style = source.Style;
      break;
    case ffColor:
      target.Color = source.Color;
      break;
    case ffName:
      target.Name.Assign(source.Name.Str());
      break;
    case ffCharset:
      target.Charset = source.Charset;
      break;
    default:
      break;
  }
}

}  // namespace

// This is a reference to the option itself, so assigning through it changes the collection's
// question font. EditFontField relies on that for member 0.
TFont& CollectionDefaultFont() { return CollectionOptions().questionFont; }

TFontServices& FontServices() {
  static TFontServices defaults;
  return gInstalledServices ? *gInstalledServices : defaults;
}

// The previous pointer is returned so that a caller can put it back when its own services go away.
TFontServices* InstallFontServices(TFontServices* services) {
  TFontServices* previous = gInstalledServices;
  gInstalledServices = services;
  return previous;
}

// The cast also gives nullptr when the registry found under this kind is of another class, so
// callers need only one test.
TFontRegistry* CollectionFontRegistry() { return dynamic_cast<TFontRegistry*>(RegistryHost().GetRegistry(rkFont)); }

// ---- font.dat ---------------------------------------------------------------------------------

TFontRegistry::TFontRegistry() : TRegistry(rkFont, "font") { recordFileOpen_ = false; }

TFontRegistry::~TFontRegistry() { CloseRecordFile(); }

// The base sets wasClosed. When the files were open already, font.dat is left as it is, so nested
// opens don't reopen it.
void TFontRegistry::OpenFiles(bool& wasClosed) {
  TRegistry::OpenFiles(wasClosed);
  if (wasClosed) OpenRecordFile();
}

void TFontRegistry::CloseFiles(bool close) {
  // The font records go with the registry's files: one store operation.
  TStoreOperation operation;
  TRegistry::CloseFiles(close);
  if (close) CloseRecordFile();
}

std::string TFontRegistry::RecordFilePath() const {
  // font.dat lies beside the registry's own folder, not inside it: a folder "a/registry/font"
  // gives "a/registry/font.dat".
  const std::string folder = std::filesystem::path(RegistryFolder(*this)).parent_path().string();
  return ExistingFileCase(folder + "/font.dat");
}

void TFontRegistry::CreateRecordFile() {
  if (AccessMode() == amRead || !HasFiles()) return;
  const std::string path = RecordFilePath();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return;
  // The flags have no O_TRUNC, so a file that turns up after the check above isn't asked to be
  // emptied. A failing close is reported like a failing open.
  const int fd = OpenCollectionFile(path, O_WRONLY | O_CREAT, 0666);
  if (fd < 0 || ::close(fd) != 0) ReportRegistryError(*this, "Cannot create font file\r\n" + path);
}

void TFontRegistry::OpenRecordFile() {
  if (recordFileOpen_ || !HasFiles()) return;
  try {
    std::error_code ec;
    if (!std::filesystem::exists(RecordFilePath(), ec)) {
      // In read access nothing may be created: members then read as the default font.
      if (AccessMode() == amRead) return;
      // A lost font.dat is made again (empty), so that new fonts can still be stored.
      CreateRecordFile();
    }
    records_.SetPath(RecordFilePath());
    records_.Open(false);
    // Set only after Open has returned. If anything above throws, the flag stays false and later
    // calls try again.
    recordFileOpen_ = true;
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot open \\registry\\font.dat");
  }
}

void TFontRegistry::CloseRecordFile() {
  if (!recordFileOpen_) return;
  // Cleared before closing, so a close that fails isn't repeated by the destructor and the record
  // count reads 0 from here on.
  recordFileOpen_ = false;
  try {
    records_.Close();
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot close \\registry\\font.dat");
  }
}

std::int32_t TFontRegistry::FontRecordCount() const {
  return recordFileOpen_ ? static_cast<std::int32_t>(records_.RecordCount<TFontRecord>()) : 0;
}

// ---- Reading --------------------------------------------------------------------------------------

void TFontRegistry::DefaultFontRecord(TFontRecord& record) const { FontToRecord(CollectionDefaultFont(), record); }

void TFontRegistry::ReadFontRecord(std::int32_t& member, TFontRecord& record) {
  // Filled first, so that each early return and each failure below leaves the default font in the
  // record.
  DefaultFontRecord(record);
  if (CheckPosition(member)) return;
  try {
    TFilesBracket files(*this);
    const std::int32_t r = GetFilespaceSlot(member);
    if (r != 0) {
      // With three records, 3 is the last valid number and is read at index 2, while 4 throws.
      // When font.dat is closed the count is 0, so any number in a slot is reported and the
      // default font stays.
      if (r < 1 || r > FontRecordCount()) throw std::out_of_range("Font record " + Num(r));
      // Read into a separate record, so a read that fails halfway can't spoil the default already
      // in place.
      TFontRecord read;
      records_.ReadRecord(static_cast<std::size_t>(r - 1), read);
      record = read;
    } else if (member == CollectionOptions().textFont) {
      // Reading has a side effect here: a default text font that has no record is dropped from the
      // collection's options.
      CollectionOptions().textFont = 0;
    }
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot get registry font");
  }
}

void TFontRegistry::GetFont(std::int32_t& member, TFont& font) {
  try {
    font = CollectionDefaultFont();
    if (member == 0) return;
    // Member numbers refer to the collection's font registry. This object is used only when the
    // collection has none.
    TFontRegistry* fonts = CollectionFontRegistry();
    if (!fonts) fonts = this;
    TFontRecord record;
    fonts->ReadFontRecord(member, record);
    RecordToFont(font, record);
  } catch (const std::exception& e) {
    ReportException("Cannot retrieve font from the font registry", &e);
  }
}

// ---- Writing --------------------------------------------------------------------------------------

std::int32_t TFontRegistry::WriteFontRecord(std::int32_t r, const TFontRecord& record) {
  return WriteFontField(r, record, ffWhole);
}

std::int32_t TFontRegistry::WriteFontField(std::int32_t r, const TFontRecord& record, std::uint8_t selector) {
  if (AccessMode() == amRead) return 0;
  try {
    TFilesBracket files(*this);
    if (!recordFileOpen_) throw std::runtime_error("font.dat is not open");
    const std::int32_t count = FontRecordCount();
    // With 5 records, -1 becomes record 6, which is written at index 5.
    if (r == -1) r = count + 1;
    if (r < 1) throw std::out_of_range("Font record " + Num(r));
    // A new record starts as the whole given font, so the selector makes no difference to it. For
    // an existing record the file's content replaces this start, and only the selected part is
    // then taken from the given font.
    TFontRecord stored = record;
    if (r <= count) records_.ReadRecord(static_cast<std::size_t>(r - 1), stored);
    CopyFontField(stored, record, selector);
    // Records between the end of the file and r are the default font, never zero bytes.
    TFontRecord filler;
    // The qualifier picks the free function. Without it the name would find the member function,
    // which gives the collection's own default font and takes the same argument.
    qv::DefaultFontRecord(filler);
    // With 5 records and r = 8, indexes 5 and 6 get the filler and the font goes to index 7. For
    // an append the loop doesn't run.
    for (std::int32_t i = count; i < r - 1; ++i) records_.WriteRecord(static_cast<std::size_t>(i), filler);
    records_.WriteRecord(static_cast<std::size_t>(r - 1), stored);
    return r;
  } catch (const std::exception& e) {
    ReportException("Error writing font record slot", &e);
    return 0;
  }
}

// ---- Adding ---------------------------------------------------------------------------------------

std::int32_t TFontRegistry::AddFont(const TFontRecord& record, std::string name, bool ask) {
  // Below full access no member can be added: no record is written for one either.
  if (AccessMode() != amFull) return 0;
  if (name.empty()) name = FontRecordToText(record);
  if (!AskUniqueName(*this, name, ask)) return 0;
  try {
    TFilesBracket files(*this);
    // The record comes before the member, because the member's slot needs its number. The other
    // order could leave a member that names no record.
    const std::int32_t r = WriteFontRecord(-1, record);
    if (r == 0) throw std::runtime_error("No font record written");
    const std::int32_t m = AddMemberWithSlot(name, r);
    if (m == 0) throw std::runtime_error("No member added");
    return m;
  } catch (const std::exception&) {
    ReportError("Cannot add font: " + name);
    return 0;
  }
}

std::int32_t TFontRegistry::AddFontFrom(const TFont& font) {
  try {
    TFontRegistry* fonts = CollectionFontRegistry();
    if (!fonts) fonts = this;
    TFontRecord record;
    FontToRecord(font, record);
    return fonts->AddFont(record, "", true);
  } catch (const std::exception&) {
    ReportError("Error adding font " + font.name);
    return 0;
  }
}

std::int32_t TFontRegistry::FindOrAddFont(const TFontRecord& record) {
  {
    TSubsetBracket mainIndex(*this, 0);
    // Both descriptions are tried, so a member named in the earlier form is found as well.
    for (const std::string& name : {FontRecordToText(record), EarlierFontRecordText(record)}) {
      std::int32_t m = 0;
      if (FindMember(name, m) && m != 0) {
        TFontRecord existing;
        ReadFontRecord(m, existing);
        // An equal name isn't enough, since the user may have renamed a member or edited its font,
        // so the records are compared. The member number is tested again because ReadFontRecord
        // sets it to 0 when it is out of range, and the record then holds only the default font.
        if (m != 0 && !FontRecordsDiffer(existing, record)) return m;
      }
    }
  }
  // No question is asked here. If the description is taken by a different font, the new member
  // gets a name made unique.
  return AddFont(record, "", false);
}

std::int32_t ChooseAndAddFont(const TFont* font) {
  TFont chosen;
  if (font) chosen = *font;
  if (!FontServices().ChooseFont(chosen)) return 0;
  TFontRegistry* fonts = CollectionFontRegistry();
  return fonts ? fonts->AddFontFrom(chosen) : 0;
}

// ---- Storing and editing --------------------------------------------------------------------------

void TFontRegistry::StoreFont(std::int32_t member, const TFont& font, std::uint8_t selector) {
  // CheckPosition may change its argument, so it works on a copy.
  std::int32_t m = member;
  if (CheckPosition(m)) return;
  try {
    TFontRecord record;
    FontToRecord(font, record);
    std::int32_t r = GetFilespaceSlot(member);
    if (r != 0) {
      WriteFontField(r, record, selector);
    } else if (AccessMode() == amFull && !IsDeleted(member)) {
      // The new record is only written where the member's slot can name it.
      r = WriteFontField(-1, record, selector);
      // Set only after the record was written. On a failure the slot stays 0 and the member goes
      // on showing the default font.
      if (r != 0) SetFilespaceSlot(member, r);
    }
  } catch (const std::exception& e) {
    ReportException("Error writing font record", &e);
  }
}

void TFontRegistry::EditFontField(std::int32_t member, std::uint8_t selector) {
  try {
    TFont font;
    std::int32_t m = member;
    GetFont(m, font);
    // A member number that proved invalid (reported) edits nothing.
    if (member != 0 && m == 0) return;
    if (!FontServices().ChooseFont(font)) return;
    if (member != 0) {
      StoreFont(member, font, selector);
    } else {
      // The selector isn't used here: the default font takes over the whole chosen font, not just
      // one part.
      CollectionDefaultFont() = font;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot edit font #" + Num(member), &e);
  }
}

// ---- The font of a text member -------------------------------------------------------------------

void SetAssociatedFont(TRegistry& texts, std::int32_t textMember, std::int32_t fontMember, bool ask, bool force) {
  std::int32_t t = textMember;
  if (texts.CheckPosition(t)) return;
  const std::uint8_t format = texts.GetMemberFormat(textMember);
  // Only for these two formats is the object slot treated as a font member number, so other
  // formats must be left alone.
  if (format != mfAnsiText && format != mfUtf8Text) return;
  const std::int32_t old = texts.GetFilespaceSlot(textMember);
  if (old == fontMember) return;
  if (ask && old != 0 && !RegistrySwitches().Quiet && texts.GetReferenceCount(textMember) > 1) {
    TFontRegistry* fonts = CollectionFontRegistry();
    const auto fontText = [&](std::int32_t m) {
      return fonts && m != 0 ? WideToCp1252(fonts->GetMemberText(m)) : std::string();
    };
    const std::string text = WideToCp1252(texts.GetMemberText(t)).substr(0, 80);
    if (AskYesNo("Change associated font?\r\nText=" + text + "\r\nOld font=" + fontText(old) +
                 "\r\nNew font=" + fontText(fontMember)) != idYes) {
      return;
    }
  }
  // With old font 7 and new font 9, a call with neither ask nor force keeps 7. With ask, a text
  // used only once changes to 9 without a question, and a text used more often gets here only
  // after a yes or in quiet mode.
  if (old == 0 || ask || force) texts.SetFilespaceSlot(textMember, fontMember);
}

}  // namespace qv
