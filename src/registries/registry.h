// TRegistry: a file-backed, indexed store of the objects of one kind that many elements
// share (texts, fonts, images, sounds, ...). Members are numbered from 1 (member n is
// record n-1 of <base>.mem); 0 means none. Each member has a text in the name pool
// <base>.reg, a use count and a list of users in <base>.lst, a format byte, an optional
// redirection to another member, an object slot and slot data. Six subsets of member
// numbers belong to a registry: subset 0, the main index of every live member in name
// order (<base>.ptr), and the selections 1 to 5 (<base>.su1 .. <base>.su5).
//
// The three main files are opened and closed around every operation through the nesting
// pair OpenFiles/CloseFiles; the outermost close writes the changed subsets. Failures are
// reported where they happen (ReportRegistryError and the reporting routines) and the
// operations give neutral results; nothing throws out of a public routine.
//
// Member texts travel as wide (UTF-16) texts; stored texts and messages are 8-bit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "registries/member_index.h"
#include "registries/name_cache.h"
#include "registries/registry_file.h"
#include "registries/registry_host.h"
#include "registries/registry_records.h"

namespace qv {

class TQueue;

// One line of a member's user list: the text shown and the user it stands for.
struct TUserLine {
  std::u16string text;
  std::int32_t user = 0;
};

// While one exists, the registries keep the member indexes a change touched in memory and
// write each once at its end, instead of at every change: an import that adds thousands of
// members writes each index once. It must end inside the store operation it serves, and
// nothing may read or replace an index file while it lasts (member additions and their
// records only).
class TRegistryIndexBatch {
 public:
  TRegistryIndexBatch();
  ~TRegistryIndexBatch();
  TRegistryIndexBatch(const TRegistryIndexBatch&) = delete;
  TRegistryIndexBatch& operator=(const TRegistryIndexBatch&) = delete;
  static bool Active();
};

class TRegistry {
 public:
  // Constructs the registry of the kind over the files of the base name in the folder of
  // RegistryFolder: with the rebuilding switch on the base name gets the prefix "R";
  // older files are converted and missing ones created; subset 0 is loaded.
  TRegistry(TRegistryKind kind, const std::string& baseName);
  // Saves and frees the subsets; a registry whose main index is empty leaves no files,
  // unless its member file still holds live members (then the files stay and the lost
  // index is reported).
  virtual ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // ---- Identity and state ------------------------------------------------------------

  TRegistryKind Kind() const { return kind_; }
  // The name part of every file: "text", "font", ... ("Rtext" while rebuilding).
  const std::string& BaseName() const { return baseName_; }
  bool Rebuilding() const { return rebuilding_; }
  // False for a registry that was refused its files (an unsafe name from the settings);
  // such an object holds no members.
  bool HasFiles() const { return hasFiles_; }
  // The highest member number (the member file's size divided by 30).
  std::int32_t GetMemberCount() const { return memberCount_; }
  bool FilesOpen() const { return filesOpen_; }
  // Whether the member file's fault (missing, unreachable) was said in the current
  // command: what fails on it afterwards says nothing more.
  bool MemberFileFaultSaid() const;
  // The failure of an access that found the files closed: the fault said already, or
  // "Registry files are not open".
  [[noreturn]] void ThrowFilesNotOpen() const;
  static std::int16_t MaxUsers() { return kMaxUsers; }

  // ---- Files ---------------------------------------------------------------------------

  // Converts old registry files and creates missing ones (run by the constructor).
  void UpgradeFiles();
  // Creates the registry's empty files (nothing in read access).
  void CreateFiles();
  // Creates an empty <base>.rtf.
  void CreateRtfPool();
  // Opens .mem, .reg and .lst unless open; wasClosed tells whether this call opened them.
  virtual void OpenFiles(bool& wasClosed);
  // Closes them when `close` is set (the matching open opened them), saving the loaded
  // subsets.
  virtual void CloseFiles(bool close);
  // The size of <base>.mem divided by 30.
  std::int32_t CountMembers() const;

  // ---- Member records ------------------------------------------------------------------

  // True when n is not a usable member number: 0 silently; below 0 or above the member
  // count reported, n set to 0 and the displayed element marked modified.
  bool CheckPosition(std::int32_t& n);
  std::uint8_t GetMemberFormat(std::int32_t n);
  // A deleted member: 0 (-1 in the template registry); else the object slot.
  std::int32_t GetFilespaceSlot(std::int32_t n);
  std::int32_t GetSlotData(std::int32_t n);
  std::int32_t GetTextPosition(std::int32_t n);
  std::int32_t GetTextLength(std::int32_t n);
  bool IsDeleted(std::int32_t n);
  void SetMemberFormat(std::int32_t n, std::uint8_t format);
  // Full access only.
  void SetFilespaceSlot(std::int32_t n, std::int32_t value);
  // Full access only.
  void SetSlotData(std::int32_t n, std::int32_t value);
  void SetRedirection(std::int32_t n, std::int32_t target, std::uint8_t redirected);
  // "Text #12: \"...\"": the base name without a leading R, capitalised, the number and
  // the member's short text in double quotes.
  std::string DescribeMember(std::int32_t n);

  // ---- Redirection ---------------------------------------------------------------------

  // Follows the member's redirection chain (the files must be open): n becomes the final
  // member; true when the given member itself was redirected. A chain that leaves the
  // registry or runs in a circle is reported and leaves n unchanged.
  bool ResolveRedirection(std::int32_t& n, std::int32_t user);
  // The same, telling whether the chain proved invalid (reported; n unchanged).
  bool ResolveRedirection(std::int32_t& n, std::int32_t user, bool& invalid);
  // Shows, in the debugging mode, that a redirected member number was used.
  void ReportRedirectedReference(std::int32_t from, std::int32_t to, std::int32_t user);
  // Filled and read by the collection repair while it rebuilds a registry.
  std::vector<std::int32_t>& RedirectionMap() { return redirectionMap_; }

  // ---- Subsets and the name index ------------------------------------------------------

  // <base>.ptr for subset 0, <base>.su1 .. <base>.su5 for the others.
  std::string SubsetFileName(int k) const;
  void SetSubset(int k);
  void LoadSubset(int k);
  // Writes subset k when the access mode and the subset-saving switch allow and it
  // changed; false after a reported failure.
  bool SaveMembers(int k);
  void SaveAllSubsets();
  void FreeSubset(int k);
  void FreeSubsets(bool all);
  void ReloadSubset(int k);
  bool NextSubsetNo(int& k);
  void DeleteSubset(int k);
  // 255 while none is current.
  int CurrentSubsetNo() const { return currentSubset_; }
  std::int32_t SubsetSize(int k) const { return k >= 0 && k < 6 ? subsetSizes_[k] : 0; }
  bool SubsetLoaded(int k) const { return k >= 0 && k < 6 && subsets_[k] != nullptr; }
  std::int32_t GetSubsetMember(std::int32_t index);
  // The member at the index of subset k, whichever subset is current; 0 when subset k is
  // not loaded or the index lies outside it.
  std::int32_t GetSubsetMember(int k, std::int32_t index) const;
  std::int32_t GetSubsetIndex(std::int32_t n);
  std::int32_t GetSubsetSlot(std::int32_t index);
  // While the registry window shows a temporary sorted subset, and while a rename looks
  // for conflicting names, name searches run on subset 0.
  void SetTemporarySubset(bool on) { temporarySubset_ = on; }
  void SetRenaming(bool on) { renaming_ = on; }
  bool SearchesMainSubset() const { return temporarySubset_ || renaming_; }
  // Name search of an 8-bit text (UTF-8 when valid, else the Windows code page) in the
  // current subset: found, or the index at which the text would be inserted.
  bool SearchSubset(const std::string& text, std::int32_t& index);
  // The member whose text is the given 8-bit text (searched as it is, then in its UTF-8
  // form); when not found, the member at the insertion index (0 past the end).
  bool FindMember(const std::string& text, std::int32_t& member);
  // Every member of the current subset whose text is exactly the text (several members
  // may hold one text, each with a document of its own), in index order.
  std::vector<std::int32_t> MembersNamed(const std::u16string& text);
  // Writes to subset k's file the members of the current subset that have a user among
  // the elements of the subset file.
  void SelectMembersUsedBy(const std::string& elementSubsetFile, int k);

  // ---- Adding and deleting members -----------------------------------------------------

  // FindOrAddText(text, 0).
  std::int32_t AddText(const std::u16string& text);
  // The member holding the text, found or added (as UTF-8); the user, when not 0, is
  // recorded. 0 for an empty text.
  std::int32_t FindOrAddText(const std::u16string& text, std::int32_t user);
  // Adds a new member with the 8-bit text at the index of the current subset (subset 0).
  // Full access only: below it nothing is added and the result is 0.
  std::int32_t AddItem(std::int32_t index, const std::string& text, std::int32_t user);
  // A new member of the text (as UTF-8, no user) beside the members that have the text
  // already, which keep theirs. 0 for an empty text.
  std::int32_t AddNewText(const std::u16string& text);
  // AddText of the 8-bit text, then the member's object slot set to `slot`. The text is
  // read as UTF-8 (names typed or taken from file names) unless it is not valid UTF-8,
  // then in the Windows code page (names of older stores and of texts of that page).
  std::int32_t AddMemberWithSlot(const std::string& text, std::int32_t slot);
  // The number a new member takes: a deleted record found in at most 10 random tries,
  // else the next number past the end.
  std::int32_t AllocateNewPosition();
  void AddEmptyMember();
  // Appends empty members until the member count is at least n.
  bool FillOut(std::int32_t n);
  // Deletes the member (full access only); with `ask`, a member that still has users is
  // deleted only when the user agrees.
  virtual void DeleteMember(std::int32_t n, bool ask);
  void EraseMember(std::int32_t n, bool ask);
  // Drops the member's object file (kinds with files) and clears the slot of a text
  // member that has none; false when the file may not be deleted.
  bool DeleteMemberObject(std::int32_t n, TRegistryMember& record);

  // ---- Maintenance, renaming and merging (registry_maintenance.cpp) ------------------------

  // The member's record as stored, no redirection followed; false (reported) when it
  // cannot be read.
  bool GetMemberRecord(std::int32_t n, TRegistryMember& record);
  // The kinds whose members keep object files in the filespace.
  bool HasMemberFiles() const { return KindHasFiles(); }
  // Rebuilds the main index from the member file: every member that is neither deleted
  // nor redirected, in name order. A size that differs from the old one is reported
  // ("Wrong size of registry index"); duplicates only in the translation and comment
  // registries. Ends with "Registry checkup complete".
  void Reindex();
  // Merges member `from` into `to` (the final member of to's chain): to takes from's users
  // and use count, from becomes a redirection to it, with its file dropped and its name
  // out of the main index. The surviving member, or 0 when nothing was done.
  std::int32_t RedirectMember(std::int32_t from, std::int32_t to);
  // Asks for a new name of the member and renames it, offering a merge when another
  // member has the name (not in the translation registry). With `systemDialog` the
  // one-line input box, else the text input dialog. True when renamed or merged.
  bool AskRenameMember(std::int32_t n, bool systemDialog);
  // A name typed for member n (UTF-8) in the form the member keeps its name in: the
  // Windows code page for an ANSI member of the text, comment or translation registry
  // when the code page holds the name (else the member becomes a UTF-8 one), UTF-8 for
  // every other member.
  std::string StoredNameForMember(std::int32_t n, const std::string& utf8);
  // Renames the member (full access only; trimmed at the right; with `unique` made
  // unique first): a longer text is appended to the pool, a shorter or equal one written
  // in place, the old entry blanked; the member moves to its new place in the main index.
  // The member's index in the main index, 0 when nothing was done.
  virtual std::int32_t RenameMember(std::int32_t n, const std::string& text, bool unique);
  // Replaces every occurrence of `search` in the member's text `text` (letter case
  // ignored unless bit 32 of the options is set) and renames the member to the result,
  // made unique. The number of replacements.
  virtual int ReplaceInMember(std::int32_t n, const std::u16string& text, std::uint16_t options,
                              const std::u16string& replacement, const std::u16string& search);
  // Writes the current subset's members in index order to a text file, each as
  // "***** #<count> Text (Pos=<member>)", its text, 21 asterisks and an empty line.
  // With `partners` the entries carry the partner texts instead (registries/partner_text.h):
  // texts and translations their translations, lexicon words and phonetic sources their
  // transcriptions, by the selection `mode`; other registries then write nothing.
  // False when it failed ("Cannot output <base> registry text file") or was cancelled.
  bool WriteTextFile(const std::string& path, bool partners = false, std::uint8_t mode = 3);
  void WriteTextEntry(std::string& out, std::int32_t n, std::int32_t& count);

  // ---- Users ---------------------------------------------------------------------------

  void AddMemberUser(std::int32_t& n, std::int32_t user);
  void RemoveMemberUser(std::int32_t& n, std::int32_t user);
  std::int32_t AddIndexUser(std::int32_t index, std::int32_t user);
  std::int32_t GetReferenceCount(std::int32_t n);
  // The recorded users, oldest first, each once, at most 500.
  void GetNoOfUser(std::int32_t n, TQueue& users, bool progress);
  std::int32_t MergeUserLists(std::int32_t firstHead, std::int32_t secondHead);
  void ListUsers(std::int32_t n, std::vector<TUserLine>& lines, bool progress);
  // The first recorded user that is not deleted (the last one read when all are).
  std::int32_t GetFirstUser(std::int32_t n, bool& singleUse);
  // Whether a member whose use count dropped to 0 is to be deleted.
  bool MayRemoveUnused(std::int32_t n);

  // ---- Texts ---------------------------------------------------------------------------

  // The member's text (decoded from UTF-8 when asked and its format is not 0); n becomes
  // the final member of its redirection chain.
  virtual void ReadMemberText(std::int32_t& n, bool decode, std::u16string& text);
  std::u16string GetMemberText(std::int32_t& n);
  // The text as stored (8-bit).
  std::string GetMemberRawText(std::int32_t& n);
  // The member's own stored bytes, read in place (the files must be open): false when
  // the member is redirected, its entry does not lie wholly in the pool or it has none,
  // and the caller then reads the text the ordinary way. The view lasts until the pool
  // changes.
  bool MemberTextView(std::int32_t n, std::string_view& bytes);
  // Asks the processor to fetch the member's record (stage 0) or, from the record, its
  // stored bytes (stage 1) ahead of a scan's MemberTextView; never fails.
  void PrefetchMemberText(std::int32_t n, int stage) const;
  // The decoded text on one line of at most 90 characters (8-bit: the Windows code page
  // where it holds every letter, else UTF-8).
  std::string GetMemberShortText(std::int32_t& n);
  // The decoded text on one line of at most 90 characters, as UTF-8 (a name to propose,
  // to search for, or to make a file name of).
  std::string GetMemberLineUtf8(std::int32_t& n);
  // The text part of the entry at `position` of length `entryLength` in a pool file.
  std::string ExtractTextFromFile(const TRegistryFile& pool, std::int32_t position, std::int32_t entryLength);
  static std::u16string TrimMemberText(const std::u16string& text);
  // Moves the user from member n to the member that holds the text; that member.
  std::int32_t ChangeUserText(std::int32_t n, const std::u16string& text, std::int32_t user);
  // Reads one entry's text from a pool file of the .reg layout and finds or adds it.
  std::int32_t ImportTextEntry(const std::string& fileName, std::int32_t position, std::int32_t entryLength);

 protected:
  // Record n-1 of the member file and node n-1 of the user list, read or written whole
  // inside an open/close pair; they throw on failure, for the operations built on them.
  TRegistryMember ReadMember(std::int32_t n);
  void WriteMember(std::int32_t n, const TRegistryMember& record);
  TUserNode ReadNode(std::int32_t node);
  void WriteNode(std::int32_t node, const TUserNode& record);
  // The member's pool entry written at the record's position (full access only); the
  // record's entry length follows. The caller writes the record.
  void WriteRegEntry(std::int32_t n, TRegistryMember& record, const std::string& text);
  void WriteRegBytes(std::int32_t position, const std::string& bytes);
  // Fills the entry (text length + 6 bytes) with bytes of value 2 (full access only);
  // only what lies inside the pool.
  void BlankRegEntry(std::int32_t position, std::int32_t textLength);
  // True when an entry of `entryLength` bytes at the 1-based position lies wholly inside
  // the pool (positions and lengths of damaged records may lie anywhere).
  bool EntryInPool(std::int32_t position, std::int32_t entryLength) const;

  // With `withFiles` false, a registry without files (its name was refused): it holds no
  // members and touches no file.
  TRegistry(TRegistryKind kind, const std::string& baseName, bool withFiles);

  // The lexicon decodes every member from UTF-8, whatever its format byte.
  virtual bool DecodesEveryFormat() const { return false; }
  // What keeps the pool entry of member `n` (its record `record`) from being its entry, ""
  // when nothing does (RegEntryDamage); its text is checked as UTF-8 with `utf8`.
  std::string EntryDamage(std::int32_t n, const TRegistryMember& record, bool utf8);
  // The text reader behind ReadMemberText, writing into `text`.
  void ReadTextInto(std::int32_t& n, bool decode, bool anyFormat, std::u16string& text);
  // The kinds whose members keep object files.
  bool KindHasFiles() const;
  // Text registry: the lexicon it feeds.
  virtual TLexiconRegistry* FedLexicon() const { return nullptr; }

 private:
  friend class TTwinRegistries;
  friend std::string RegistryFolder(const TRegistry& registry);

  void InitializeFiles();
  // Closes the main files without saving the subsets, after a failed read.
  void ShutDownFiles();
  bool BinarySearch(const std::u16string& key, std::int32_t& index);
  // The name of the member at a probe of the name search: ReadTextInto's text, kept in
  // the name cache when it was read without redirection or report.
  std::u16string_view ProbeName(std::int32_t member);
  bool NameCacheable(std::int32_t member) const;
  void PrefetchProbe(std::int32_t index) const;
  bool SearchKey(const std::u16string& key, std::int32_t& index);
  std::int32_t CountLiveMembers();
  // The number of free records of the member file (the files must be open).
  std::int64_t FreeRecords();
  bool UserCountsAsDeleted(std::int32_t user);
  void DeleteTranslationOf(std::int32_t n);

  std::array<std::unique_ptr<TMemberIndex>, 6> subsets_;
  TRegistryFile lst_;
  TRegistryFile mem_;
  TRegistryFile reg_;
  TMemberIndex* current_ = nullptr;
  bool filesOpen_ = false;
  bool rebuilding_ = false;
  bool hasFiles_ = true;
  int currentSubset_ = 255;
  std::array<std::int32_t, 6> subsetSizes_{};
  std::int32_t memberCount_ = 0;
  TRegistryKind kind_;
  std::string baseName_;
  // RegistryFolder, fixed when the registry is constructed.
  std::string folder_;
  bool temporarySubset_ = false;
  bool renaming_ = false;
  std::vector<std::int32_t> redirectionMap_;
  // Scratch text and remembered names of the name search.
  std::u16string probeText_;
  TNameCache names_;
  std::uint64_t namesMemGeneration_ = 0;
  std::uint64_t namesRegGeneration_ = 0;
  // Records free for reuse (text position and redirection target 0), counted when first
  // needed and kept up to date by WriteMember; -1 while not counted for the held bytes.
  std::int64_t freeRecords_ = -1;
  std::uint64_t freeRecordsGeneration_ = 0;
};

// Folder and base name of the registry's files (the extensions are appended): the
// program folder without a collection, the collection's translat folder for the
// translation registry, the program's phonetic folder for the phonetic halves, the
// collection's registry folder otherwise.
std::string RegistryFolder(const TRegistry& registry);

// ReportError of the capitalised base name + " registry access error!", a line break,
// three blanks and the message.
void ReportRegistryError(const TRegistry& registry, const std::string& message);

}  // namespace qv
