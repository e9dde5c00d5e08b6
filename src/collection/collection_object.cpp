// The collection object: finding, creating, opening and closing a collection.
//
// A collection is the header file <name>.Kno and the collection folder <name> beside it.
// Opening takes the header file and locks it (flock) for the whole time the collection
// is open, reads the header, makes the missing files, creates the queues, reads the
// options, creates the registries and runs the checks of an open; closing writes the
// header, the options and the queues back and releases the lock. Whatever goes wrong on
// the way is reported, and a collection that did not open is left closed and unlocked.
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/collection_parts.h"
#include "foundation/current_path.h"
#include "collection/database.h"
#include "foundation/file_prefetch.h"
#include "collection/format_upgrade.h"
#include "collection/open_password.h"
#include "collection/subset_learn_rec.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "registries/registry_file.h"
#include "registries/lexicon.h"
#include "registries/member_files.h"
#include "registries/rich_members.h"
#include "scheduling/optimization_record.h"
#include "scheduling/priority_queue.h"
#include "scheduling/retention_records.h"
#include "foundation/version.h"
#include "collection/damage_checks.h"
#include "foundation/damage_reports.h"

namespace qv {

namespace {

// Puts back what the open installed for the registries to reach the collection.
void UninstallCollectionServices(TCollectionParts& p) {
  if (!p.hostInstalled) return;
  InstallRegistryHost(p.previousHost);
  SetDocumentCollection(nullptr);
  InstallCategoryServices(p.previousCategoryServices);
  InstallTaskHooks(p.previousTaskHooks);
  InstallTemplateServices(p.previousTemplateServices);
  p.hostInstalled = false;
  p.host.reset();
  p.categoryServices.reset();
  p.taskHooks.reset();
  p.templateServices.reset();
}

// A longer header path is refused before anything is touched.
constexpr std::size_t kMaxPathLength = 250;

// The folder part of a path with its final '/'; "" for a bare name.
std::string FolderWithSlash(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The program's folder of collections, with its final '/'.
std::string SystemsFolder() { return ProgramFolder() + "/systems/"; }

// True when the candidate names a plain file; the candidate then takes the name's case
// as it is on disk.
bool TakeExistingFile(std::string& candidate) {
  std::error_code ec;
  const std::string actual = ExistingFileCase(candidate);
  if (!std::filesystem::is_regular_file(actual, ec)) return false;
  candidate = actual;
  return true;
}

// True when another open file description holds the lock of the header file (another
// program, or another open of this one).
bool HeaderLockedElsewhere(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

}  // namespace

// ---- What the rest of the program is asked: the defaults ---------------------------------------

void TDatabaseServices::SetApplicationTitle(TDatabase&, const std::string&, const std::string&) {}
void TDatabaseServices::LoadInterfaceTranslation(TDatabase&) {}
void TDatabaseServices::CheckLastUseDate(TDatabase&) {}
std::string TDatabaseServices::LocalizedCaption(int number) {
  switch (number) {
    case 39: return "Do you want to learn new material?";
    case 40: return "Final drill?";
    case 49: return "Insert CD-ROM labelled";
    default: return "";
  }
}
void TDatabaseServices::ShowCurrentCategory(TDatabase&, std::int32_t) {}
void TDatabaseServices::ResetWindowsForCollection(TDatabase&) {}
void TDatabaseServices::CheckCurrentTasklist(TDatabase& db) {
  std::int32_t tasklist = CollectionOptions().currentTasklist;
  db.CheckCurrentTasklist(tasklist, false);
}
void TDatabaseServices::LoadTimeline(const std::string&) {}
void TDatabaseServices::SaveTimeline(const std::string&) {}
void TDatabaseServices::FreeBranchLearning(TDatabase& db) { db.FreeBranchLearning(); }
void TDatabaseServices::RepairAgreed(TDatabase&) {}
void TDatabaseServices::TurnedReadOnly(TDatabase&) {}
void TDatabaseServices::WriteFailed(TDatabase&) {}
void TDatabaseServices::HideTranslationEditor(TDatabase&) {}
void TDatabaseServices::SetDisplayedElementModified(TDatabase&, std::uint8_t) {}
bool TDatabaseServices::MessageBoxShowing() { return false; }

// ---- The registry host of the open collection ---------------------------------------------------

bool TCollectionRegistryHost::CollectionExists() { return !db_.CollectionPath().empty(); }
std::string TCollectionRegistryHost::CollectionFolder() { return db_.CollectionPath(); }
std::string TCollectionRegistryHost::TranslationSetting() { return CollectionOptions().systemTranslation; }
std::string TCollectionRegistryHost::PhoneticSetting() { return CollectionOptions().phoneticTranscription; }
TRegistry* TCollectionRegistryHost::GetRegistry(TRegistryKind kind) { return db_.GetRegistry(kind); }
bool TCollectionRegistryHost::RepairRunning() { return qv::RepairRunning(); }
bool TCollectionRegistryHost::ReportDamageMet(const std::string& found) {
  return qv::ReportDamageMet(db_, found) || !DamageFound(db_).empty();
}
void TCollectionRegistryHost::ConvertItiToReg(const std::string& registryPath) { qv::ConvertItiToInf(registryPath); }
void TCollectionRegistryHost::ConvertInfToMem(const std::string& registryPath) { qv::ConvertInfToMem(registryPath); }
void TCollectionRegistryHost::ConvertFontsFile(const std::string& folder) { qv::ConvertFontsFile(folder); }
void TCollectionRegistryHost::HideTranslationEditor() {
  if (TDatabaseServices* services = db_.InstalledServices()) services->HideTranslationEditor(db_);
}
void TCollectionRegistryHost::SetElementModified(std::uint8_t bits) {
  if (TDatabaseServices* services = db_.InstalledServices()) services->SetDisplayedElementModified(db_, bits);
}
bool TCollectionRegistryHost::MessageBoxShowing() {
  TDatabaseServices* services = db_.InstalledServices();
  return services != nullptr && services->MessageBoxShowing();
}
std::string TCollectionRegistryHost::DescribeElement(std::int32_t element) { return db_.DescribeElement(element); }
bool TCollectionRegistryHost::IsElementDeleted(std::int32_t element) { return db_.IsDeleted(element); }
// A member's list of users names each element by its title, letters whole.
std::u16string TCollectionRegistryHost::ElementTitle(std::int32_t element) { return db_.GetTitleText(element); }
void TCollectionRegistryHost::AddLexiconWords(TLexiconRegistry& lexicon, const std::u16string& text,
                                              std::int32_t textMember) {
  const TRegistry* texts = db_.GetRegistry(rkText);
  qv::AddLexiconWords(lexicon, text, textMember, texts ? texts->GetMemberCount() : 0);
}
void TCollectionRegistryHost::RemoveLexiconWords(TTextRegistry& texts, const std::u16string& text,
                                                 std::int32_t textMember) {
  if (TLexiconRegistry* lexicon = texts.Lexicon()) qv::RemoveLexiconWords(*lexicon, text, textMember);
}
bool TCollectionRegistryHost::DropMemberFile(TRegistry& registry, std::int32_t member, TRegistryMember& record) {
  return DropMemberObject(db_, registry, member, record);
}

// ---- The object ------------------------------------------------------------------------------------

void TDatabase::InitCollectionObject() {
  ClearDamage(*this);
  parts_.reset(new TCollectionParts());
  parts_->componentData = std::make_unique<TComponentData>(*this);
}

TComponentData& TDatabase::ComponentData() { return *parts_->componentData; }

void TDatabase::TPartsDeleter::operator()(TCollectionParts* parts) const {
  // A collection left open when its object goes: the registries and queues are freed
  // (writing what they hold) and nothing points at them any more.
  try {
    parts->category.reset();
    parts->tasklist.reset();
    parts->phonetic.reset();
    parts->translation.reset();
    parts->templates.reset();
    parts->text.reset();
    parts->comment.reset();
    if (parts->priorityAttached) DetachPriorityQueue();
    if (CommittedOptimizationRecord() == &parts->optimization) FreeOptimizationRecord();
    if (parts->hostInstalled) {
      UninstallCollectionServices(*parts);
      SetOpenCollectionPath("");
      SetCollectionDamaged(false);
    }
  } catch (...) {
  }
  delete parts;
}

void TDatabase::ReportProblem(const std::string& msg) { ReportWarning(msg); }

TTwinRegistries* TDatabase::PhoneticPair() { return parts_ && parts_->phonetic ? parts_->phonetic.get() : nullptr; }

TRegistry* TDatabase::GetRegistry(std::uint8_t kind) {
  TCollectionParts& p = *parts_;
  switch (kind) {
    case rkText: return p.text.get();
    case rkFont: return p.font.get();
    case rkLexicon: return p.lexicon.get();
    case rkImage: return p.image.get();
    case rkSound: return p.sound.get();
    case rkVideo: return p.video.get();
    case rkScript: return p.script.get();
    case rkStyle: return p.style.get();
    case rkBinary: return p.binary.get();
    case rkTemplate: return p.templates.get();
    case rkTranslation: return p.translation.get();
    case rkPhoneticSource: return p.phonetic ? p.phonetic->Source() : nullptr;
    case rkPhoneticTranscription: return p.phonetic ? p.phonetic->Transcription() : nullptr;
    case rkComment: return p.comment.get();
    case rkOLE: return p.ole.get();
    case rkCategory: return p.category.get();
    case rkTasklist: return p.tasklist.get();
    default: return nullptr;
  }
}

void TDatabase::UpdateApplicationTitle() {
  try {
    // A collection that cannot be written says so where it is named.
    Hooks().SetApplicationTitle(*this,
                                std::string(kProductTitle) + " [" + collectionPath_ + "]" +
                                    (AccessMode() == amRead ? " (read-only)" : ""),
                                "Statistics [" + collectionName_ + "]");
  } catch (...) {
    ReportError("Cannot update application title");
  }
}

// ---- Creating a collection ---------------------------------------------------------------------------

bool TDatabase::CreateCollection(const std::string& path) {
  // Creating writes the in-memory header and optimization record: never those of a
  // collection that is open.
  if (collectionOpen_) {
    ReportError("Database not closed in CreateCollection");
    return false;
  }
  try {
    const std::string folder = ParentDirectory(path);
    if (!CreateDirectoryPath(folder) || !DirectoryFound(folder)) {
      ReportError("Cannot locate collection path\r\n" + path);
      return false;
    }
    // A header file already there belongs to a collection: it is never replaced while
    // another program has it open, nor without the user's consent.
    if (FileFound(path)) {
      if (HeaderLockedElsewhere(path)) {
        ReportError("Access denied!\r\nSystem locked by another Quelvaron: " + path);
        return false;
      }
      if (!ConfirmOverwrite(path)) return false;
    }
    if (!IsFileCreatable(path)) {
      ReportError("This file cannot be created\r\n" + path);
      return false;
    }
    // A file standing where the collection folder goes is deleted only when the user
    // agrees (the folder is then made in its place), and before anything is written.
    const std::string collectionFolder = RemoveExtension(path);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(collectionFolder, ec)) &&
        !DirectoryFound(collectionFolder) && !MakeDirectory(collectionFolder, false, false))
      return false;
    SetAccessMode(amFull);

    InitDataRecord();
    std::string failure;
    if (!ReplaceWholeFile(path, std::string(reinterpret_cast<const char*>(&data_), sizeof data_), failure))
      throw std::runtime_error(failure);

    // A new collection starts from the initial values alone, whatever collection this
    // object had open before.
    OptimizationRecord() = TOptimizationRecord{};
    CreateOptimizationRecord(OptimizationRecord());
    if (!WriteOptimizationRecord(collectionFolder, true)) return false;
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot create collection\r\n" + path, &e);
  } catch (...) {
    ReportException("Cannot create collection\r\n" + path);
  }
  return false;
}

// ---- Finding a collection -----------------------------------------------------------------------------

bool TDatabase::GuessCollectionPath(std::string& path) {
  try {
    const std::string folder = FolderWithSlash(path);
    const std::string bare = FileNameWithoutExtension(path);
    std::string candidate = path;
    if (UpperCase(path).find(".KNO") != std::string::npos && TakeExistingFile(candidate)) {
      path = candidate;
      return true;
    }
    if (!bare.empty()) {
      std::string expanded = folder + bare + ".Kno";
      ExpandRelativePath(expanded);
      for (std::string c : {folder + bare + ".Kno", SystemsFolder() + bare + ".Kno", expanded, bare + ".Kno"}) {
        if (TakeExistingFile(c)) {
          path = c;
          return true;
        }
      }
    }
    path = (folder.empty() ? SystemsFolder() : folder) + (bare.empty() ? "noname" : bare) + ".Kno";
  } catch (const std::exception& e) {
    ReportException("Cannot guess the likeliest path for: " + path, &e);
  }
  return false;
}

bool TDatabase::ConfirmCollectionPath(std::string& path) {
  try {
    if (path.empty()) path = kDefaultCollectionName;
    return GuessCollectionPath(path);
  } catch (const std::exception& e) {
    ReportException("Cannot confirm path: " + path, &e);
  }
  return false;
}

bool TDatabase::CreateAbsent(std::string& path, bool ask, bool& created) {
  created = false;
  try {
    if (collectionOpen_) {
      ReportError("Database not closed in CreateAbsent");
      return false;
    }
    if (ConfirmCollectionPath(path)) return true;
    if (FileHasAttributes(path, faReadOnly)) SetAccessMode(amRead);
    if (AccessMode() == amRead) {
      ReportError("Collection " + path + " does not exist");
      return false;
    }
    if (ask && AskYesNo("Collection " + path + " does not exist\r\nDo you want to create it?") != idYes) return false;
    if (!CreateCollection(path)) return false;
    created = true;
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot create collection at: " + path, &e);
  }
  return false;
}

bool TDatabase::VerifyCollectionFiles(const std::string& path) {
  try {
    const std::string folder = RemoveExtension(path);
    return DirectoryFound(folder) && FileSizeOf(folder + "/info/compon.dat") > 0 &&
           FileSizeOf(folder + "/registry/text.reg") > 0;
  } catch (...) {
    ReportError("Error verifying presence of collection files");
  }
  return false;
}

// ---- Opening ----------------------------------------------------------------------------------------------

bool TDatabase::OpenKnoFile(std::string& path, bool verify) {
  try {
    if (knoHandle_ >= 0) CloseKnoFile();
    if (path.size() > kMaxPathLength) {
      ReportError("Path too long: " + path);
      return false;
    }
    bool created = false;
    if (!CreateAbsent(path, !silentCreate_, created)) return false;
    if (created) verify = false;
    justCreated_ = created;
    if (verify && !VerifyCollectionFiles(path)) {
      path = RemoveExtension(path);
      ReportError("Collection files missing!\r\nFolder=" + path + "/" + "\r\n" +
                  "Try to restore files that you have moved or deleted");
      return false;
    }
    // Locked for as long as the collection is open; "Access denied!" when it cannot be.
    return OpenKnoHandle(path);
  } catch (const std::exception& e) {
    ReportException("Cannot open collection\r\n" + path, &e);
  }
  CloseKnoFile();
  return false;
}

namespace {

TOpenPasswordCheck& OpenPasswordCheck() {
  static TOpenPasswordCheck check;
  return check;
}

}  // namespace

TOpenPasswordCheck InstallOpenPasswordCheck(TOpenPasswordCheck check) {
  TOpenPasswordCheck previous = std::move(OpenPasswordCheck());
  OpenPasswordCheck() = std::move(check);
  return previous;
}

bool OpenPasswordAccepted(TDatabase& db) { return !OpenPasswordCheck() || OpenPasswordCheck()(db); }

bool TDatabase::ReadDataRecord(const std::string& path) {
  try {
    if (knoHandle_ < 0) {
      ReportError("kno file not initialized");
      return false;
    }
    SetCollectionPath(RemoveExtension(path));
    // A collection part of which may not be written is only read: an open that went on to
    // write would fail at the first command, or half way through the open's own writes.
    SetAccessMode(IsReadOnly() ? amRead : amFull);
    SetRecordFilesReadOnly(AccessMode() == amRead);
    knoTime_ = 0;
    FileDateTime(KnoPath(), knoTime_);

    data_ = DataRecord{};
    auto* bytes = reinterpret_cast<char*>(&data_);
    std::size_t done = 0;
    while (done < sizeof data_) {
      const ssize_t n = ::pread(knoHandle_, bytes + done, sizeof data_ - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::runtime_error(std::strerror(errno));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    writtenHeader_ = data_;
    // A header of the current format cut short is refused, said with its size: nothing
    // else of it is read.
    if (done > 0 && data_.FormatVersion == kCurrentFormatVersion && !CheckDataRecordSize(done)) return false;
    // A header of no known format is damage: it is neither checked as a header nor
    // upgraded as an older one; the repair makes it again from the collection's records.
    const std::string headerDamage = HeaderDamage(data_, KnoPath(), done);
    if (!headerDamage.empty()) {
      AddDamage(*this, headerDamage);
      data_.FormatVersion = kCurrentFormatVersion;
      oldFormat_ = false;
      // The counters of such a header are not checked: until the repair counts them again,
      // one below zero is read as zero, so that nothing shown or computed meanwhile starts
      // from it. The file stays as it is.
      for (std::int32_t* counter : {&data_.Total, &data_.Memorized, &data_.Items, &data_.MemorizedItems,
                                    &data_.SlotCounter})
        *counter = std::max(*counter, 0);
    }
    if (headerDamage.empty() && !CheckDataRecordSize(done)) return false;
    // The password comes first: nothing of a collection is shown or written before it is
    // accepted. A header of no known format holds no password to ask for.
    if (headerDamage.empty() && !OpenPasswordAccepted(*this)) return false;
    ClearTodayCache();
    if (headerDamage.empty() && Today() < 1 && data_.Memorized > 0) {
      ReportWarning("Cannot open collection!\r\nPath: " + path + "\r\n" + "Created :  " +
                    FormatDateTime("c", DayToDate(1)) + "\r\n" + "Today is: " + FormatDateTime("c", Now()));
      return false;
    }
    if (headerDamage.empty() && UpgradeCollection()) return false;
    if (data_.Memorized == 0) {
      // Kept only where it is not in the future: today is never before day 1.
      if (!TKeepFirstDay::Holds() || Today() < 1) SetFirstDay();
    } else {
      Hooks().CheckLastUseDate(*this);
    }
    ReadOptimizationRecord();
    AllocateOptimizationRecord(&OptimizationRecord());
    return true;
  } catch (...) {
    ReportError("Cannot open system info file: " + path);
  }
  return false;
}

void TDatabase::OpenCollection(std::string& path, bool verify) {
  // The open looks for many files that may be missing: each folder is read once.
  TFolderListingScope listings;
  upgradeRefused_ = false;
  try {
    if (path.empty()) path = kDefaultCollectionName;
    if (collectionOpen_) CloseCollection();
  } catch (...) {
    ReportException("Cannot open collection files at " + path);
    return;
  }
  // A write that failed keeps the collection from being written until it is opened anew;
  // the open that follows the failure keeps that (see ReopenAfterWriteFailure).
  const TStoreWriteFailure& failure = StoreWriteFailure();
  if (failure.error != 0 && (failure.said || failure.base != RemoveExtension(path))) ClearStoreWriteFailure();
  if (!OpenKnoFile(path, verify)) return;
  ClearDamage(*this);
  SetCollectionDamaged(false);
  // A store folder that leads out of the collection is damage the check below says in its
  // one question: until then nothing is read or written through it (the journal in it is
  // left for a later open), and what cannot be read because of it is not said again.
  const bool foldersOut = !RepairRunning() && StoreFolderLeadsOut(RemoveExtension(path));
  if (foldersOut) SetCollectionDamaged(true);
  // An operation cut short by a killed program is undone before anything is read.
  const bool recovered = !foldersOut && RecoverJournal(RemoveExtension(path));
  if (!ReadDataRecord(path)) {
    CloseKnoFile();
    return;
  }
  // The queues read whole by the open come from the disk on several reads at once while
  // the open checks the collection.
  const TFilePrefetch prefetch({CollectionFile("info/repetitions.dat"), CollectionFile("info/intact.dat"),
                                CollectionFile("info/priority.sub")});
  // A journal that could not be undone stays for a later open, and the stores it would
  // mend are not written meanwhile; nor is a collection whose write failed.
  const bool writable = recovered && StoreWriteFailure().error == 0;
  if (!writable) {
    SetAccessMode(amRead);
    SetRecordFilesReadOnly(true);
  }
  // Damage is looked for before anything is written; the repair's own open goes on to
  // mend it, and a collection made by this open has nothing to check.
  if (!RepairRunning() && !justCreated_) {
    if (!oldFormat_) FindStoreDamage(*this, !DamageFound(*this).empty());
    OfferRepairOfDamage(*this);
  } else {
    ClearDamage(*this);
  }
  const bool damaged = !DamageFound(*this).empty();
  TCollectionParts& p = *parts_;
  // What the open writes once the journal is bound (files made, registries started,
  // queues collected) is one operation.
  std::optional<TStoreOperation> opening;
  try {
    SetOpenCollectionPath(KnoPath());
    p.host = std::make_unique<TCollectionRegistryHost>(*this);
    p.previousHost = InstallRegistryHost(p.host.get());
    SetDocumentCollection(this);
    p.categoryServices = std::make_unique<TCollectionCategoryServices>(*this);
    p.previousCategoryServices = InstallCategoryServices(p.categoryServices.get());
    p.taskHooks = std::make_unique<TCollectionTaskHooks>();
    p.previousTaskHooks = InstallTaskHooks(p.taskHooks.get());
    p.templateServices = std::make_unique<TCollectionTemplateServices>(*this);
    p.previousTemplateServices = InstallTemplateServices(p.templateServices.get());
    p.hostInstalled = true;

    UpdateApplicationTitle();
    if (!damaged) CreateCollectionFiles();
    if (writable) BindJournal();
    opening.emplace();
    if (!RepairRunning()) MendRecordsWithoutNodes();
    CreateQueues();
    OpenCollectionIni();
    // The options name an access mode of their own: a damaged collection, or one whose
    // journal could not be undone, stays read-only whatever they say.
    if (damaged || !writable) SetAccessMode(amRead);
    RestoreBranchLearningState();
    Hooks().LoadInterfaceTranslation(*this);
    CreateRegistries();
    // The repair's own open leaves the header's counters to the repair, which rebuilds them.
    if (!damaged && !RepairRunning()) VerifyDataRecord();
    CollectTodaysOutstanding(lastUseInterrupted_);
    VerifySecondaryStorage();
    InitCollectionVariables();
    if (!damaged) InstallCollectionFonts(collectionPath_ + "/font/");
    ReadEmptySlots();
    Hooks().LoadTimeline(collectionPath_ + "/stats/time.tim");
    UpdateUseStatistics();
    qv::VerifyRetentionData(*this);
    // What the open wrote without the journal (today's queues, the journal's room) is
    // forced on a thread of its own: the open ends once it is on the disk, so that the
    // sync of the user's first command does not wait for the disk to write it. The names
    // of the files it made reach the disk meanwhile, for the same reason.
    ForceStoreFolders();
    WaitForBackgroundForces();
    collectionOpen_ = true;
    // The access mode is settled: a collection that cannot be written says so in the title,
    // and one with a file that may not be written says which, once (after a failed write
    // or a journal not undone, their own message says it).
    if (AccessMode() == amRead) UpdateApplicationTitle();
    if (const std::string store = AccessMode() == amRead && writable && !RepairRunning() ? ReadOnlyStore(*this) : "";
        !store.empty())
      ReportWarning("The collection " + collectionPath_ + " opens for reading only: its " +
                    (DirectoryFound(store) ? "folder " : "file ") + store + " may not be written");
    // Reading the root's title gives it the collection's name, as the first display of a
    // new collection would; until then its text registry is empty, and a collection
    // closed unused would fail the check of its essential files at the next open.
    if (justCreated_) GetTitleText(1);
  } catch (const std::exception& e) {
    ReportException("Cannot open collection files at " + path, &e);
  } catch (...) {
    ReportException("Cannot open collection files at " + path);
  }
  opening.reset();
  if (collectionOpen_) return;
  // What the open made goes again, nothing is written back, and the lock goes with the
  // header file, so that the next open (of this program or another) finds it free.
  ReleaseCollection();
}

// ---- Closing --------------------------------------------------------------------------------------------

void TDatabase::CloseCollection() {
  if (!collectionOpen_) return;
  TFolderListingScope listings;
  try {
    {
      // What the close writes back is one operation.
      TStoreOperation closing;
      UpdateUseStatistics();
      FillOutEmptySlots();
      emptySlots_.reset();
      WriteDataRecord(true);
      StoreBranchLearningState();
      // The day's maximum outstanding count goes once nothing is left outstanding.
      if (!Hooks().OutstandingOrDrillRemain(*this)) CollectionOptions().maxOutstanding = 0;
      WriteCollectionOptions();
      Hooks().FreeBranchLearning(*this);
      FreeOptimizationRecord();
      Hooks().SaveTimeline(collectionPath_ + "/stats/time.tim");
      FreeQueues();
      FreeRegistries();
      CloseCollectionIni();
    }
    CloseKnoFile();
    collectionOpen_ = false;
  } catch (const std::exception& e) {
    ReportException("Cannot close " + collectionPath_ + "." + "Kno", &e);
  } catch (...) {
    ReportException("Cannot close " + collectionPath_ + "." + "Kno");
  }
  // Whatever failed on the way, the collection ends closed and unlocked.
  ReleaseCollection();
}

void TDatabase::ReleaseCollection() {
  TCollectionParts& p = *parts_;
  {
    // What is still held is written back in one operation.
    TStoreOperation releasing;
    RunReportedStep("Cannot free the empty slots", [&] { emptySlots_.reset(); });
    RunReportedStep("Cannot free the optimization record", [&] {
      if (CommittedOptimizationRecord() == &OptimizationRecord()) FreeOptimizationRecord();
    });
    RunReportedStep("Cannot free the queues", [&] { FreeQueues(); });
    RunReportedStep("Cannot free the registries", [&] { FreeRegistries(); });
    RunReportedStep("Cannot free the options file", [&] { CloseCollectionIni(); });
  }
  UninstallCollectionServices(p);
  FreeCurrentTasklist();
  SetOpenCollectionPath("");
  SetCollectionDamaged(false);
  ClearFileFlags();
  // The stores reach the disk and the journal goes, before the lock is released.
  if (!collectionPath_.empty() && BoundStoreJournal() == JournalPath(collectionPath_)) UnbindStoreJournal();
  CloseKnoFile();
  collectionOpen_ = false;
}

// ---- The journal of the stores ------------------------------------------------------------------------

std::string TDatabase::JournalPath(const std::string& pathWithoutExtension) const {
  return ResolvePathCase(pathWithoutExtension, "info/undo.jnl");
}

bool TDatabase::RecoverJournal(const std::string& pathWithoutExtension) {
  // The journal goes at every close: one found was left by a program that did not close
  // the collection.
  const std::string journal = JournalPath(pathWithoutExtension);
  lastUseInterrupted_ = FileFound(journal);
  bool undone = false;
  std::string failure;
  if (RecoverStoreJournal(journal, pathWithoutExtension, undone, failure)) return true;
  // The journal stays for a later open; this one runs without it, so as not to overwrite it.
  ReportError("Cannot undo the operation interrupted at the last use of the collection\r\n" + failure);
  return false;
}

namespace {

// The message that says the failed write (`fallback`: the collection, when the failure
// names none).
std::string WriteFailureTextOf(const std::string& fallback) {
  const TStoreWriteFailure& failure = StoreWriteFailure();
  const std::string reason = std::strerror(failure.error);
  const bool full = failure.error == ENOSPC || failure.error == EDQUOT;
  const std::string collection = failure.base.empty() ? fallback : failure.base;
  std::string text = full ? "The disk holding " + collection + " is full: " + failure.path + ": " + reason
                          : "Cannot write " + failure.path + ": " + reason;
  text += std::string("\r\n\r\n") +
          (!failure.commandUndone ? ""
           : failure.commitUnknown
               ? "The command under way was not completed, but what it had changed may be found stored when the "
                 "collection is opened again.\r\n"
               : "The command under way was not completed: what it had changed is undone.\r\n") +
          "The collection is now read-only. " +
          (full ? "Free some space on the disk, then open the collection again."
                : "Open the collection again once it can be written.");
  return text;
}

}  // namespace

void TDatabase::BindJournal() {
  if (AccessMode() == amRead || !DirectoryFound(GetInfoFolder())) return;
  if (!BindStoreJournal(JournalPath(collectionPath_), collectionPath_, [this] { FinishStoreOperation(); })) return;
  InstallStoreWriteFailureHook([this] { WriteFailed(); });
  // The settings files a command writes (the collection's, and the program's during an
  // operation) fail as the collection's other files do: the command is given up and the
  // failure said once.
  InstallIniWriteHooks(TIniWriteHooks{[](const std::string& path) { return StoreWriteAllowed(path); },
                                      [](const std::string& path, int error) { NoteStoreWriteFailure(path, error); }});
  // It names no object: the failure outlives the collection's open.
  InstallStoreWriteRefusalHook([path = collectionPath_] { ReportError(WriteFailureTextOf(path)); });
  // Today's outstanding queues are collected from the schedule and the records: they are
  // written without the journal (they are rewritten whole at every repetition) and
  // collected again after a use that did not end with a close.
  for (const char* name : {"info/Outstanding.sub", "info/OutstandingItems.sub", "info/OutstandingTopics.sub"})
    ExcludeFromStoreJournal(CollectionFile(name));
}

void TDatabase::WriteFailed() {
  SetAccessMode(amRead);
  SetRecordFilesReadOnly(true);
  if (TDatabaseServices* services = InstalledServices()) services->WriteFailed(*this);
}

std::string TDatabase::WriteFailureText() const { return WriteFailureTextOf(collectionPath_); }

void TDatabase::ReopenAfterWriteFailure() {
  if (StoreWriteFailure().error == 0 || StoreWriteFailure().said) return;
  if (collectionOpen_) {
    std::string path = KnoPath();
    CloseCollection();
    OpenCollection(path, false);
  }
  SayWriteFailure();
}

void TDatabase::SayWriteFailure() {
  if (StoreWriteFailure().error == 0 || StoreWriteFailure().said) return;
  if (collectionOpen_) {
    SetAccessMode(amRead);
    SetRecordFilesReadOnly(true);
    UpdateApplicationTitle();
  }
  const std::string text = WriteFailureText();
  const bool told = StoreWriteFailure().told;
  StoreWriteFailureSaid();
  // A later command has told it already.
  if (!told) ReportError(text);
}

void TDatabase::FinishStoreOperation() {
  // Nothing more is written for the objects of a collection that go with it.
  if (knoHandle_ < 0 || AccessMode() == amRead || !parts_) return;
  // Records that wait in a cache belong to the operation.
  for (TRecordFile* file : {&elementFile_, &contentsFile_, &workloadFile_})
    if (file->Caching() && !file->FlushCache()) ReportError("Cannot write " + file->Path());
  // The schedule changes in memory: what an operation changed in it is written with it
  // (nothing when it is as saved). Today's outstanding queues are written where they
  // were before; after a use cut short they are collected again.
  if (TQueue* schedule = Schedule()) schedule->Save();
  if (std::memcmp(&data_, &writtenHeader_, sizeof data_) != 0) WriteDataRecord(false);
  if (CollectionOptions().maxOutstanding != writtenMaxOutstanding_) WriteDayStatistics();
}

}  // namespace qv
