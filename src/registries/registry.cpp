// The registry object and its files: construction, upgrade and creation of the files,
// opening and closing, member records field by field, descriptions and error reports.
#include "registries/registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "collection/damage_checks.h"
#include "foundation/store_journal.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/damage_reports.h"
#include "foundation/file_ops.h"
#include "foundation/last_resort_box.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"
#include "registries/registry_internal.h"
#include "platform/contained_files.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;

namespace {

// Finds the file whatever its letter case. A folder of that name, or an error while looking,
// counts as absent.
bool FilePresent(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ExistingFileCase(path), ec);
}

// Creates an empty file in place of whatever the path holds; throws on failure.
void CreateEmptyFile(const std::string& path) {
  const int fd = OpenCollectionFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  // A failed close counts as a failed creation too.
  if (fd < 0 || ::close(fd) != 0) throw std::runtime_error("Cannot create " + path);
}

}  // namespace

// ---- Where the files lie ----------------------------------------------------------------

std::string RegistryFolder(const TRegistry& registry) {
  // Despite the name this is a whole path with the base name and no extension, to which callers
  // add ".mem", ".reg" and so on. Once InitializeFiles has stored it, later calls return the
  // stored one.
  if (!registry.folder_.empty()) return registry.folder_;
  if (registry.Kind() == rkPhoneticSource || registry.Kind() == rkPhoneticTranscription) {
    // The dictionaries are the program's, with or without a collection, and their files
    // are found whatever their letter case (the name file's case names the others).
    const std::string base = ExistingFileCase(ProgramFolder() + "/phonetic") + "/" + registry.BaseName();
    const std::string names = ExistingFileCase(base + ".reg");
    // Takes the ".reg" off again, four characters, which leaves the letter case found on disk for
    // the other files' names.
    return names.substr(0, names.size() - 4);
  }
  TRegistryHost& host = RegistryHost();
  if (!host.CollectionExists()) return ProgramFolder() + "/" + registry.BaseName();
  switch (registry.Kind()) {
    case rkTranslation:
      return ExistingFileCase(host.CollectionFolder() + "/translat") + "/" + registry.BaseName();
    default:
      return ExistingFileCase(host.CollectionFolder() + "/registry") + "/" + registry.BaseName();
  }
}

void ReportRegistryError(const TRegistry& registry, const std::string& message) {
  // In a collection found damaged at its open, what cannot be read is said once; a member
  // file that cannot be reached, once per command.
  if (!FirstDamageReport() || registry.MemberFileFaultSaid()) return;
  try {
    // Callers such as GetSlotData report from inside a catch block, so a failure of the report
    // itself ends in the plain box and does not leave here as a second exception.
    ReportError(CapitalizeFirst(registry.BaseName()) + " registry access error!\r\n   " + message);
  } catch (...) {
    ShowLastResortBox("Fatal error!", "Quit Quelvaron!");
  }
}

// ---- Construction and destruction ----------------------------------------------------------

TRegistry::TRegistry(TRegistryKind kind, const std::string& baseName) : TRegistry(kind, baseName, true) {}

TRegistry::TRegistry(TRegistryKind kind, const std::string& baseName, bool withFiles)
    : hasFiles_(withFiles), kind_(kind), baseName_(baseName) {
  // A registry without files keeps its initial values; none of the steps below applies to it.
  if (!withFiles) return;
  filesOpen_ = false;
  rebuilding_ = RegistrySwitches().Rebuilding;
  // Must come before InitializeFiles, which builds the paths from the name: while rebuilding,
  // "text" works in "Rtext.mem" and its companions, and the original files are not touched.
  if (rebuilding_) baseName_ = "R" + baseName_;
  InitializeFiles();
  UpgradeFiles();
  currentSubset_ = 255;
  SetSubset(0);
  // The files are closed at this point, so the count is worked out from the member file's size.
  memberCount_ = CountMembers();
  temporarySubset_ = false;
  renaming_ = false;
}

void TRegistry::InitializeFiles() {
  // RegistryFolder returns a stored path when there is one; without the clearing, a second call
  // would keep the old place.
  folder_.clear();
  folder_ = RegistryFolder(*this);
  const std::string& base = folder_;
  mem_.SetPath(ExistingFileCase(base + ".mem"));
  reg_.SetPath(ExistingFileCase(base + ".reg"));
  lst_.SetPath(ExistingFileCase(base + ".lst"));
  // Records hold positions in the pool and in the user list, so those two are to be flushed ahead
  // of the member file. The destructor takes this tie away again.
  mem_.FlushFirst({&reg_, &lst_});
}

namespace {

// The nesting depth of the batches; above 0, CloseFiles puts off saving the indexes.
int gIndexBatches = 0;
// The registries whose indexes wait for the end of the batch.
std::vector<TRegistry*> gBatchedRegistries;

// The destructor calls this, so that the end of a batch does not meet a pointer to a registry that
// is gone.
void ForgetBatched(TRegistry* registry) {
  gBatchedRegistries.erase(std::remove(gBatchedRegistries.begin(), gBatchedRegistries.end(), registry),
                           gBatchedRegistries.end());
}

}  // namespace

TRegistryIndexBatch::TRegistryIndexBatch() { ++gIndexBatches; }

bool TRegistryIndexBatch::Active() { return gIndexBatches > 0; }

TRegistryIndexBatch::~TRegistryIndexBatch() {
  // An inner batch only lowers the depth; the outermost one does the saving.
  if (--gIndexBatches > 0) return;
  std::vector<TRegistry*> waiting;
  // The list is emptied into a local one first, so a registry that joins it during the saving does
  // not change the vector being walked.
  waiting.swap(gBatchedRegistries);
  for (TRegistry* registry : waiting) registry->SaveAllSubsets();
}

TRegistry::~TRegistry() {
  ForgetBatched(this);
  if (!hasFiles_) return;
  try {
    if (filesOpen_) TRegistry::CloseFiles(true);
    // Taken before the subsets are released; it decides below whether the files may go.
    const bool indexEmpty = subsetSizes_[0] == 0;
    SaveAllSubsets();
    for (auto& subset : subsets_) subset.reset();
    current_ = nullptr;
    if (indexEmpty) {
      // An empty index normally means an empty registry, which leaves no files. When the
      // member file still holds live members, the index was lost: the files stay, so
      // that a reindex can bring the members back.
      const std::int32_t live = CountLiveMembers();
      if (live > 0) {
        ReportError("Wrong size of registry index\r\nReported: 0\r\nFound: " + Num(live) + "\r\n" +
                    RegistryFolder(*this));
      } else if (AccessMode() != amRead && kind_ != rkPhoneticSource && kind_ != rkPhoneticTranscription) {
        // A phonetic dictionary is the user's even while it is empty: its files stay.
        // In read access nothing is written, and nothing is deleted either.
        mem_.Discard();
        reg_.Discard();
        lst_.Discard();
        // The pattern also takes the companions that have no object here, such as the ".ptr" file
        // and the text registry's ".rtf".
        DeleteMatchingFiles(RegistryFolder(*this) + ".*");
      }
    }
  } catch (const std::exception& e) {
    // An exception must not leave a destructor, which would end the program.
    ReportException("Cannot close registry \r\n" + RegistryFolder(*this), &e);
  }
  redirectionMap_.clear();
  // The files are destroyed one after the other: none may reach for another any more.
  mem_.FlushFirst({});
}

// Counts by reading every record directly, without the index, whose word is in doubt when this is
// asked. The member file is left open or closed as it was found.
std::int32_t TRegistry::CountLiveMembers() {
  const bool wasOpen = mem_.IsOpen();
  try {
    if (!wasOpen) {
      // With no member file there is nothing to lose, so 0 lets the registry count as empty.
      if (!FilePresent(mem_.Path())) return 0;
      mem_.Open(false);
    }
    std::int32_t live = 0;
    const std::size_t count = mem_.RecordCount<TRegistryMember>();
    for (std::size_t i = 0; i < count; ++i) {
      TRegistryMember record;
      mem_.ReadRecord(i, record);
      // A text position of 0 marks a record without a member.
      if (record.TextPos != 0) ++live;
    }
    if (!wasOpen) mem_.Close();
    return live;
  } catch (const std::exception&) {
    if (!wasOpen) mem_.Discard();
    // A member file that cannot be read cannot prove the registry empty.
    return 1;
  }
}

// ---- Creating and upgrading the files --------------------------------------------------------

void TRegistry::UpgradeFiles() {
  // Brings the files into the present form before anything is read: older ".iti" and ".inf" files
  // are converted when the member file is missing, and a set still incomplete after that is
  // created.
  const std::string base = RegistryFolder(*this);
  TRegistryHost& host = RegistryHost();
  bool ok = true;
  if (!FilePresent(base + ".mem")) {
    ok = false;
    if (FilePresent(base + ".iti")) {
      ok = true;
      host.ConvertItiToReg(base);
      // Only the font registry has this companion, and it is converted only while the collection
      // has no font.dat.
      if (kind_ == rkFont && host.CollectionExists() &&
          !FilePresent(host.CollectionFolder() + "/registry/font.dat")) {
        host.ConvertFontsFile(host.CollectionFolder());
      }
    }
    if (FilePresent(base + ".inf")) {
      ok = true;
      host.ConvertInfToMem(base);
    }
  }
  // Looked up again, because a conversion may have run without leaving both files behind.
  if (!FilePresent(base + ".mem") || !FilePresent(base + ".reg")) ok = false;
  if (!ok) CreateFiles();
}

void TRegistry::CreateFiles() {
  // In read access a missing set stays missing, and opening it fails later.
  if (!hasFiles_ || AccessMode() == amRead) return;
  const std::string base = RegistryFolder(*this);
  try {
    const std::filesystem::path folder = std::filesystem::path(base).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) std::filesystem::create_directories(folder);
    CreateEmptyFile(base + ".ptr");
    // Set again from the plain base name: the earlier paths had been matched to files already on
    // disk.
    mem_.SetPath(base + ".mem");
    reg_.SetPath(base + ".reg");
    lst_.SetPath(base + ".lst");
    mem_.Create();
    reg_.Create();
    lst_.Create();
    // CloseFiles returns at once unless this is set, so it is raised by hand to have the new files
    // closed and the subsets saved.
    filesOpen_ = true;
    CloseFiles(true);
  } catch (const std::exception& e) {
    FatalError("Cannot create registry\r\n" + base, &e);
    return;
  }
  if (kind_ == rkText) CreateRtfPool();
  if (kind_ == rkFont) {
    const std::string fontFile = std::filesystem::path(base).parent_path().string() + "/font.dat";
    // Shared by the folder and not bound to this set, so an existing font file is kept as it is.
    if (!FilePresent(fontFile)) {
      try {
        CreateEmptyFile(fontFile);
      } catch (const std::exception&) {
        ReportRegistryError(*this, "Cannot create font file\r\n" + fontFile);
      }
    }
  }
}

void TRegistry::CreateRtfPool() {
  try {
    CreateEmptyFile(RegistryFolder(*this) + ".rtf");
  } catch (const std::exception& e) {
    // Only reported: the registry goes on without the file.
    ReportException("Cannot create text.rtf file", &e);
  }
}

// ---- Opening and closing -------------------------------------------------------------------------

void TRegistry::OpenFiles(bool& wasClosed) {
  // Comes back true only when this very call opened the files. A caller passes the value on to
  // CloseFiles, so in nested calls the outermost one closes and the inner ones leave the files
  // open. Every failure sets it to false.
  wasClosed = !filesOpen_;
  if (filesOpen_) return;
  if (!hasFiles_) {
    wasClosed = false;
    return;
  }
  const std::string base = RegistryFolder(*this);
  try {
    mem_.Open(false);
  } catch (const std::exception& e) {
    // Without the member file no member can be read or written, and writing into the
    // other files would leave them out of step with it: the failure is fatal.
    // Said once per command: every access of the command meets the same fault.
    if (FirstStoreFault(base + ".mem")) FatalError("Error accessing file\r\n" + base + ".mem", &e);
    wasClosed = false;
    return;
  }
  try {
    reg_.Open(false);
    lst_.Open(true);
  } catch (const std::exception& e) {
    try {
      // The member file is already open here and is closed again, so that no half-open set
      // remains; filesOpen_ was not raised yet.
      mem_.Close();
      reg_.Close();
    } catch (const std::exception&) {
    }
    FatalError("Cannot open registry files\r\nRegistry=" + base, &e);
    wasClosed = false;
    return;
  }
  filesOpen_ = true;
  // The member count follows the member file (read anew when it changed on disk).
  memberCount_ = static_cast<std::int32_t>(mem_.RecordCount<TRegistryMember>());
}

void TRegistry::CloseFiles(bool close) {
  // Passing false makes this a no-op, which lets a nested caller hand over its wasClosed untested.
  if (!filesOpen_ || !close) return;
  filesOpen_ = false;
  std::string failure;
  // The files of the registry, and its subsets, change together: a change of the
  // registry is one store operation (the command's own when one runs).
  TStoreOperation operation;
  // The pool and the user list first: the member records point into them.
  for (TRegistryFile* file : {&reg_, &lst_, &mem_}) {
    try {
      file->Close();
    } catch (const std::exception& e) {
      // Only the first failure is kept; the remaining files are still closed, and one report
      // follows.
      if (failure.empty()) failure = e.what();
    }
  }
  if (!failure.empty()) ReportException("Cannot close registry \r\n" + RegistryFolder(*this), failure);
  if (gIndexBatches > 0) {
    // Put in the list once, however often the registry is closed during the batch; the destructor
    // of the outermost batch saves the subsets.
    if (std::find(gBatchedRegistries.begin(), gBatchedRegistries.end(), this) == gBatchedRegistries.end())
      gBatchedRegistries.push_back(this);
    return;
  }
  SaveAllSubsets();
}

// Closes all three files whatever state they are in, without a report and without saving the
// subsets, unlike CloseFiles.
void TRegistry::ShutDownFiles() {
  filesOpen_ = false;
  for (TRegistryFile* file : {&reg_, &lst_, &mem_}) {
    try {
      file->Close();
    } catch (const std::exception&) {
    }
  }
}

std::int32_t TRegistry::CountMembers() const {
  if (!hasFiles_) return 0;
  // A loaded file is asked itself, as its size in memory may be ahead of the disk. The division
  // drops an incomplete record at the end.
  if (mem_.Loaded()) return static_cast<std::int32_t>(mem_.Size() / sizeof(TRegistryMember));
  return static_cast<std::int32_t>(FileSizeOf(ExistingFileCase(mem_.Path())) / sizeof(TRegistryMember));
}

// ---- Member records ---------------------------------------------------------------------------------

bool TRegistry::MemberFileFaultSaid() const { return !mem_.IsOpen() && StoreFaultSaid(mem_.Path()); }

void TRegistry::ThrowFilesNotOpen() const {
  // A fault the user has already been told of goes out under its own type, so that it can be told
  // from a new one.
  if (MemberFileFaultSaid()) throw TFaultAlreadySaid(mem_.Path());
  throw std::runtime_error("Registry files are not open");
}

// Member numbers begin at 1 and records at 0, so member n lies at n-1. A number below 1 throws
// before the subtraction could turn into a huge index. While the pool is not open its size is
// unknown, and the largest value stands in as the limit for the damage check.
TRegistryMember TRegistry::ReadMember(std::int32_t n) {
  if (n < 1) throw std::out_of_range("Member number " + Num(n));
  if (!mem_.IsOpen() && StoreFaultSaid(mem_.Path())) throw TFaultAlreadySaid(mem_.Path());
  TRegistryMember record;
  mem_.ReadRecord(static_cast<std::size_t>(n - 1), record);
  // A record that holds values no member has is damage the open's checks did not reach:
  // said once by the collection; what reads it says nothing more.
  if (n <= memberCount_ && !RegistryHost().RepairRunning() &&
      MemberRecordDamaged(record, reg_.IsOpen() ? static_cast<std::int64_t>(reg_.Size()) : INT32_MAX)) {
    // The message names the file without its folder. When ReportDamageMet returns false, the
    // record is handed back as it was read.
    const std::string& path = mem_.Path();
    if (RegistryHost().ReportDamageMet("registry/" + path.substr(path.find_last_of('/') + 1) + ": member #" + Num(n) +
                                       " holds values no member has"))
      throw TFaultAlreadySaid(path);
  }
  return record;
}

namespace {

bool IsFreeRecord(const TRegistryMember& record) { return IsReusableMemberRecord(record); }

}  // namespace

// The single way to change a record: besides writing it, this keeps the name cache, the count of
// free records and the member count in step. A write to the file that went round it would leave
// all three stale.
void TRegistry::WriteMember(std::int32_t n, const TRegistryMember& record) {
  if (n < 1) throw std::out_of_range("Member number " + Num(n));
  if (!mem_.IsOpen() && StoreFaultSaid(mem_.Path())) throw TFaultAlreadySaid(mem_.Path());
  const auto index = static_cast<std::size_t>(n - 1);
  const std::size_t before = mem_.RecordCount<TRegistryMember>();
  bool wasFree = false;
  if (index < before) {
    TRegistryMember old;
    // Read before it is overwritten, since the count of free records depends on what stood here. A
    // record past the old end has no former state and counts as not free.
    mem_.ReadRecord(index, old);
    wasFree = IsFreeRecord(old);
  }
  // The count is carried on only if it was taken from the file in its present generation;
  // otherwise it is left for FreeRecords to take anew.
  const bool counted = freeRecords_ >= 0 && freeRecordsGeneration_ == mem_.Generation();
  // The cached name may no longer belong to the new record.
  names_.Forget(n);
  mem_.WriteRecord(index, record);
  if (counted) {
    // Records between the old end and n come into being cleared: free.
    if (index > before) freeRecords_ += static_cast<std::int64_t>(index - before);
    // A live record over a free one gives -1, a freed one over a live one +1, like over like 0.
    // Writing member 14 into a file of 10 records first adds 3 above, for members 11 to 13, and
    // then counts member 14 itself.
    freeRecords_ += (IsFreeRecord(record) ? 1 : 0) - (wasFree ? 1 : 0);
  }
  const auto count = static_cast<std::int32_t>(mem_.RecordCount<TRegistryMember>());
  // The count only grows here; clearing the last member does not shorten the registry.
  if (count > memberCount_) memberCount_ = count;
}

// The whole file is scanned only when no count is held or the file's generation has changed;
// between scans WriteMember keeps the number up to date.
std::int64_t TRegistry::FreeRecords() {
  if (freeRecords_ < 0 || freeRecordsGeneration_ != mem_.Generation()) {
    std::int64_t free = 0;
    const std::size_t count = mem_.RecordCount<TRegistryMember>();
    for (std::size_t i = 0; i < count; ++i) {
      TRegistryMember record;
      mem_.ReadRecord(i, record);
      free += IsFreeRecord(record);
    }
    freeRecords_ = free;
    freeRecordsGeneration_ = mem_.Generation();
  }
  return freeRecords_;
}

TUserNode TRegistry::ReadNode(std::int32_t node) {
  // Nodes are numbered from 1 like members, so node n is record n-1, and a number below 1 throws.
  if (node < 1) throw std::out_of_range("User node " + Num(node));
  TUserNode record;
  lst_.ReadRecord(static_cast<std::size_t>(node - 1), record);
  return record;
}

void TRegistry::WriteNode(std::int32_t node, const TUserNode& record) {
  if (node < 1) throw std::out_of_range("User node " + Num(node));
  lst_.WriteRecord(static_cast<std::size_t>(node - 1), record);
}

// True means that there is no member to look at and the caller should return its default. Position
// 0 is the ordinary "none" and passes silently; a negative number or one past the end is reported
// and set to 0 in the caller's variable.
bool TRegistry::CheckPosition(std::int32_t& n) {
  if (n == 0) return true;
  if (n < 0 || n > memberCount_) {
    ReportRegistryError(*this, "Accessing registry member that does not exist\r\n   Position=" + Num(n) +
                                   "\r\n   Highest position=" + Num(memberCount_));
    n = 0;
    RegistryHost().SetElementModified(4);
    return true;
  }
  return false;
}

std::uint8_t TRegistry::GetMemberFormat(std::int32_t n) {
  if (CheckPosition(n)) return 0;
  // The bracket comes before the read because ReadMember needs the member file open.
  TFilesBracket files(*this);
  try {
    return ReadMember(n).Format;
  } catch (const std::exception& e) {
    ReportException("Cannot determine format for position " + Num(n), &e);
    return 0;
  }
}

bool TRegistry::IsDeleted(std::int32_t n) {
  // A position that does not exist, or a record that cannot be read, also counts as deleted, so
  // callers leave it alone.
  if (CheckPosition(n)) return true;
  TFilesBracket files(*this);
  try {
    return ReadMember(n).TextPos == 0;
  } catch (const std::exception& e) {
    ReportException("Cannot verify registry member status at position " + Num(n), &e);
    return true;
  }
}

std::int32_t TRegistry::GetFilespaceSlot(std::int32_t n) {
  // Templates use -1 for "no slot" and the other kinds 0, so a caller has to know the kind to test
  // the result.
  const std::int32_t none = kind_ == rkTemplate ? -1 : 0;
  if (CheckPosition(n)) return none;
  TFilesBracket files(*this);
  try {
    const TRegistryMember record = ReadMember(n);
    return record.TextPos == 0 ? none : record.Slot;
  } catch (const std::exception& e) {
    ReportException("Cannot access registry object slot", &e);
    return none;
  }
}

std::int32_t TRegistry::GetSlotData(std::int32_t n) {
  // There is no CheckPosition here: a negative number throws in ReadMember and ends in the report
  // below, with 0 as the result. A deleted record is not filtered out either.
  if (n == 0) return 0;
  TFilesBracket files(*this);
  try {
    return ReadMember(n).SlotData;
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot access slot data");
    return 0;
  }
}

std::int32_t TRegistry::GetTextPosition(std::int32_t n) {
  if (n == 0) return 0;
  TFilesBracket files(*this);
  try {
    // The member's own position, with redirection not followed; 0 for a deleted member.
    return ReadMember(n).TextPos;
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot access registry text pointer");
    return 0;
  }
}

std::int32_t TRegistry::GetTextLength(std::int32_t n) {
  if (n == 0) return 0;
  TFilesBracket files(*this);
  try {
    // As with the position, this is the record's own length, even where the member is redirected.
    return ReadMember(n).TextLen;
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot access registry text length");
    return 0;
  }
}

void TRegistry::SetMemberFormat(std::int32_t n, std::uint8_t format) {
  if (n == 0) return;
  TFilesBracket files(*this);
  try {
    // The whole record is read and written back, so the fields not set here keep their values.
    TRegistryMember record = ReadMember(n);
    record.Format = format;
    WriteMember(n, record);
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot set registry position format at " + Num(n));
  }
}

void TRegistry::SetFilespaceSlot(std::int32_t n, std::int32_t value) {
  // In any access mode but full the call does nothing and says nothing, so a caller cannot take
  // the slot as stored.
  if (n == 0 || AccessMode() != amFull) return;
  TFilesBracket files(*this);
  try {
    TRegistryMember record = ReadMember(n);
    record.Slot = value;
    WriteMember(n, record);
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot set registry filespace slot " + Num(value) + " at " + Num(n));
  }
}

void TRegistry::SetSlotData(std::int32_t n, std::int32_t value) {
  // Silent outside full access, like SetFilespaceSlot.
  if (n == 0 || AccessMode() != amFull) return;
  TFilesBracket files(*this);
  try {
    TRegistryMember record = ReadMember(n);
    record.SlotData = value;
    WriteMember(n, record);
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot set registry filespace slot data at " + Num(n));
  }
}

void TRegistry::SetRedirection(std::int32_t n, std::int32_t target, std::uint8_t redirected) {
  if (n == 0) return;
  TFilesBracket files(*this);
  try {
    TRegistryMember record = ReadMember(n);
    // The mark and the target go out in one write, so no reader meets one without the other.
    // ResolveRedirection looks at the target only while the mark is not 0.
    record.Redirected = redirected;
    record.RedirectTo = target;
    WriteMember(n, record);
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot set registry position format at " + Num(n));
  }
}

// The member's short text goes into the message in UTF-8, like every name a message
// carries: the short text is in the code page where the code page holds the whole text.
std::string TRegistry::DescribeMember(std::int32_t n) {
  std::string name = baseName_;
  if (!name.empty() && (name[0] == 'R' || name[0] == 'r')) name.erase(0, 1);
  std::int32_t member = n;
  const std::string shortText = GetMemberShortText(member);
  const std::u16string whole = GetMemberText(member);
  // Whether the code page holds the whole text shows by a round trip: a text that comes back
  // changed, as one with a Cyrillic letter does, was not representable, and its short text goes
  // into the message without conversion.
  const bool codePage = Cp1252ToWide(WideToCp1252(whole)) == whole;
  return CapitalizeFirst(name) + " #" + Num(n) + ": \"" + (codePage ? Cp1252ToUtf8(shortText) : shortText) + "\"";
}

bool TRegistry::KindHasFiles() const {
  switch (kind_) {
    case rkText:
    case rkImage:
    case rkSound:
    case rkVideo:
    case rkScript:
    case rkStyle:
    case rkBinary:
    case rkOLE:
      return true;
    // A new kind counts as having no files until it is listed above.
    default:
      return false;
  }
}

// ---- Redirection ------------------------------------------------------------------------------------

bool TRegistry::ResolveRedirection(std::int32_t& n, std::int32_t user) {
  // For callers who need not tell a broken chain from a member that is not redirected: both return
  // false.
  bool invalid = false;
  return ResolveRedirection(n, user, invalid);
}

// Follows the chain to its last member and puts that into n. With 5 leading to 9 and 9 to 12, a
// call with 5 sets n to 12 and returns true. When the chain is broken, runs in a circle or cannot
// be read, n keeps its value, the result is false and invalid stays true.
bool TRegistry::ResolveRedirection(std::int32_t& n, std::int32_t user, bool& invalid) {
  invalid = true;
  const std::int32_t given = n;
  std::int32_t current = n;
  bool result = false;
  std::vector<std::int32_t> visited;
  try {
    for (;;) {
      // Tested on every step, so a target outside the registry is caught as well as a bad starting
      // number.
      if (current <= 0 || current > memberCount_) {
        ReportRegistryError(*this, "Wrong redirection found");
        return false;
      }
      const TRegistryMember record = ReadMember(current);
      // The result speaks of the member asked for, not of those further along the chain.
      if (current == given) result = record.Redirected != 0;
      if (record.Redirected == 0) break;
      visited.push_back(current);
      current = record.RedirectTo;
      // Without this a circle would never end. With 5 leading to 9 and back to 5, the visited
      // members are 5 and 9 when 5 turns up again; a member redirected to itself is found on the
      // first step.
      for (const std::int32_t seen : visited) {
        if (seen == current) {
          ReportRegistryError(*this, "Circular registry redirection\r\nPosition: " + Num(given) +
                                         "\r\nRedirection: " + Num(current));
          return false;
        }
      }
    }
  } catch (const std::exception& e) {
    ReportException("Error scanning registry redirections\r\nPosition: " + Num(given) + "\r\nScanning: " +
                        Num(current),
                    &e);
    return false;
  }
  // Reached only at the proper end of a chain, so from here on n may be changed.
  invalid = false;
  n = current;
  if (result) ReportRedirectedReference(given, current, user);
  return result;
}

void TRegistry::ReportRedirectedReference(std::int32_t from, std::int32_t to, std::int32_t user) {
  TRegistryHost& host = RegistryHost();
  // Shown only with the debugging option on, and not while another message box is up.
  if (host.MessageBoxShowing() || !DebuggingOption()) return;
  const std::string separator = host.RepairRunning() ? "\r\n   " : "\r\n";
  std::string text = "Redirected registry reference:" + separator + "From Member #" + Num(from) + separator +
                     "To Member #" + Num(to);
  // A user of 0 means that the referring element is not known, and the line is left out.
  if (user != 0) text += separator + "At: " + host.DescribeElement(user);
  ReportWarning(text);
}

}  // namespace qv
