// What the registries ask of the rest of the program: the open collection's folder and
// settings, its other registries, the words used for elements in messages, the element
// window, the converters of older registry files, the lexicon compiler and the member
// files of the filespace. The collection installs a host when it opens; tests install
// fakes. Without one, the registries work on their own: no collection is open unless a
// collection path is set, elements are described by their numbers, and nothing outside
// the registry files is touched.
//
// Also here: the program-wide switches of the registry unit.
#pragma once

#include <cstdint>
#include <string>

#include "registries/registry_records.h"

namespace qv {

class TRegistry;
class TLexiconRegistry;
class TTextRegistry;

class TRegistryHost {
 public:
  virtual ~TRegistryHost() = default;

  // ---- The collection -----------------------------------------------------------------

  // Whether a collection object exists; without one the registries live in the program
  // folder. Default: a collection path is set.
  virtual bool CollectionExists();
  // The collection folder (the header's path without its extension), no trailing '/'.
  virtual std::string CollectionFolder();
  // The collection's translation and phonetic settings; "NONE" for none.
  virtual std::string TranslationSetting() { return "NONE"; }
  virtual std::string PhoneticSetting() { return "NONE"; }
  // The collection's registry of a kind; nullptr when it has none.
  virtual TRegistry* GetRegistry(TRegistryKind kind) { return nullptr; }
  // A collection repair is running.
  virtual bool RepairRunning() { return false; }
  // A record of a registry file or of the component file read after the open holds values
  // no record has (`found` names the file and the record): the collection says its damage
  // and offers the repair.
  // True when the collection's damage is said (now or before): the read then says nothing
  // more. False by default (no collection): the read goes on as it would.
  virtual bool ReportDamageMet(const std::string& found) { return false; }

  // ---- Elements ---------------------------------------------------------------------------

  // "Element #" + n, or the type's word + " #" + n + ": " + the title.
  virtual std::string DescribeElement(std::int32_t element);
  virtual bool IsElementDeleted(std::int32_t element) { return false; }
  virtual std::u16string ElementTitle(std::int32_t element);

  // ---- The element window and the message box ----------------------------------------------

  // ORs bits into the displayed element's modified flags (4: an invalid member reference
  // was replaced by 0).
  virtual void SetElementModified(std::uint8_t bits) {}
  // Hides the translation window when it exists.
  virtual void HideTranslationEditor() {}
  // The program's message box is being shown.
  virtual bool MessageBoxShowing() { return false; }

  // ---- Older registry files ---------------------------------------------------------------

  // Builds <path>.reg from an old name file <path>.iti.
  virtual void ConvertItiToReg(const std::string& registryPath) {}
  // Builds <path>.mem from an old member file <path>.inf.
  virtual void ConvertInfToMem(const std::string& registryPath) {}
  // Builds registry/font.dat from the old fonts file of the collection folder.
  virtual void ConvertFontsFile(const std::string& collectionFolder) {}

  // ---- Lexicon and filespace ------------------------------------------------------------------

  // Registers the text member as user of every word of the text (while the lexicon is
  // compiled; nothing otherwise).
  virtual void AddLexiconWords(TLexiconRegistry& lexicon, const std::u16string& text, std::int32_t textMember) {}
  // Takes the deleted text member off the words of its text (while the lexicon is
  // compiled; nothing otherwise).
  virtual void RemoveLexiconWords(TTextRegistry& texts, const std::u16string& text, std::int32_t textMember) {}
  // Drops the filespace file of a member of a kind with files (HTML text members, images,
  // sounds, videos, scripts, styles, binaries, OLE objects), updating the record's slot;
  // false when the file may not be deleted (the user refused). Default: the file stays.
  virtual bool DropMemberFile(TRegistry& registry, std::int32_t member, TRegistryMember& record) { return true; }
};

TRegistryHost& RegistryHost();
// Installs `host` (not owned; nullptr restores the default); returns the previous one.
TRegistryHost* InstallRegistryHost(TRegistryHost* host);

// The program-wide switches of the registry unit.
struct TRegistrySwitches {
  // While on, registries are constructed over "R"-prefixed files (the collection repair's
  // second set), create no default members and append every new member at the end.
  bool Rebuilding = false;
  // While on, texts added to the text registry feed the lexicon.
  bool FeedLexicon = false;
  // While off, no subset file is written (the collection repair turns it off).
  bool SaveSubsets = true;
  // While on, registry operations ask the user nothing (bulk operations).
  bool Quiet = false;
};

TRegistrySwitches& RegistrySwitches();

// The registries ask the user nothing while the object lives (bulk work: a template
// merged into element data, imported files and pictures).
class TQuietRegistries {
 public:
  TQuietRegistries() : previous_(RegistrySwitches().Quiet) { RegistrySwitches().Quiet = true; }
  ~TQuietRegistries() { RegistrySwitches().Quiet = previous_; }
  TQuietRegistries(const TQuietRegistries&) = delete;
  TQuietRegistries& operator=(const TQuietRegistries&) = delete;

 private:
  bool previous_;
};

// A name read from settings that becomes part of a file name (the translation and the
// phonetic registries): not empty, no path separators, not "." or "..", no control
// characters. An unsafe name is reported, naming what it was meant for, and refused.
bool CheckRegistryName(const std::string& name, const std::string& purpose);

}  // namespace qv
