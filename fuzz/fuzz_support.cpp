#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "collection/tasklist.h"
#include "foundation/access_mode.h"
#include "collection/categories.h"
#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/damage_checks.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/message_boxes.h"
#include "foundation/random_source.h"
#include "foundation/shell_hooks.h"
#include "platform/program_folder.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/template_registry.h"
#include "shell/collection_password.h"

namespace qv::fuzz {

namespace fs = std::filesystem;

// ---- Checks --------------------------------------------------------------------------------------

namespace {
const char* gCurrentTarget = "fuzz";
bool gRunning = false;

[[noreturn]] void EndedFromReader(const char* how, int status) {
  std::fprintf(stderr, "fuzz target %s: the process was ended from inside the target (%s, status %d)\n",
               gCurrentTarget, how, status);
  std::abort();
}

// The program's quit without saving, reached from a reader: never allowed.
class TAbortingShellHooks final : public TShellHooks {
 public:
  [[noreturn]] void QuitWithoutSaving() override { EndedFromReader("QuitWithoutSaving", 0); }
};

void ExitDuringRun() {
  if (gRunning) EndedFromReader("exit", 0);
}

}  // namespace

const char* CurrentTarget() { return gCurrentTarget; }
void SetCurrentTarget(const char* name) { gCurrentTarget = name; }

void BeginRun(const char* name) {
  static const bool guarded = [] {
    static TAbortingShellHooks hooks;
    InstallShellHooks(&hooks);
    std::atexit(ExitDuringRun);
    std::at_quick_exit(ExitDuringRun);
    return true;
  }();
  (void)guarded;
  gCurrentTarget = name;
  gRunning = true;
}

void EndRun() { gRunning = false; }

}  // namespace qv::fuzz

// The immediate ends of the process, which run no exit handlers: inside a run, one with
// status 0 would end the fuzzer quietly as if every input had passed. A status other than
// 0 is libFuzzer's own end after a finding, and goes through.
extern "C" void _Exit(int status) noexcept {
  if (qv::fuzz::gRunning && status == 0) qv::fuzz::EndedFromReader("_Exit", status);
  syscall(SYS_exit_group, status);
  __builtin_unreachable();
}
extern "C" void _exit(int status) {
  if (qv::fuzz::gRunning && status == 0) qv::fuzz::EndedFromReader("_exit", status);
  syscall(SYS_exit_group, status);
  __builtin_unreachable();
}

namespace qv::fuzz {

#ifndef QV_FUZZ_REPLAY
}  // namespace qv::fuzz

// The fuzzer's collection lives in a temporary folder that no one needs after a crash of
// the machine: flushing each write to the disc would only slow every run down.
extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }

// The address sanitizer keeps freed memory out of use for a while to catch late uses of
// it: 256 MB by default, which a run that opens and closes a collection fills many times
// over, so that nearly every allocation touches fresh pages (and the run's time goes to
// page faults). 16 MB still holds what a run freed last; ASAN_OPTIONS overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace qv::fuzz {

void CheckFailed(const char* target, const std::string& what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: fuzz target %s: %s\n", file, line, target, what.c_str());
  std::abort();
}
#endif

// ---- Bytes and files -----------------------------------------------------------------------------

std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

std::vector<std::string_view> SplitInput(std::string_view input, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = input.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + separator.size());
  }
  parts.push_back(input);
  return parts;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  // Plain system calls: every run writes its input and puts the made file back, and the
  // stream classes cost several times as much.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ENOENT) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (fd < 0) return;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  ::close(fd);
}

std::string ReadFile(const fs::path& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

std::uintmax_t TreeSize(const fs::path& path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return fs::file_size(path, ec);
  std::uintmax_t total = 0;
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

// ---- The program around the readers ---------------------------------------------------------------

namespace {

// Every box is dismissed: information is dropped, questions are cancelled (a fatal
// error then does not quit), inputs and choices are refused.
class TSilentBoxes final : public TMessageBoxes {
 public:
  void MsgDialogInformation(const std::string&) override {}
  void MsgDialogInformationAt(int, int, const std::string&) override {}
  void MsgDialogInformationLink(const std::string&, const std::string&) override {}
  int MsgDialogYesNo(const std::string&) override { return idCancel; }
  int MsgDialogYesNoCancel(const std::string&) override { return idCancel; }
  int MsgDialogYesNoCancelDefaultNo(const std::string&) override { return idCancel; }
  void MsgDialogError(const std::string&) override {}
  void MsgDialogErrorLink(const std::string&, const std::string&) override {}
  int MsgDialogFatalError(const std::string&) override { return idCancel; }
  int ConfirmYesNoCancelAll(const std::string&) override { return idCancel; }
  void PlainMessageBox(const std::string&) override {}
  char Choices(const std::string&, const std::vector<TChoice>&) override { return 0; }
  bool InputLine(const std::string&, const std::string&, std::string&) override { return false; }
};

// Nothing is handed to other programs: a document or an address to open is dropped.
class TSilentDesktop final : public TDesktop {
 public:
  int OpenDocument(const std::string&) override { return 0; }
  int EditDocument(const std::string&) override { return kShellNoAssociation; }
  int OpenAddress(const std::string&) override { return 0; }
  int RunProgram(const std::string&, const std::vector<std::string>&, const std::string&) override { return 0; }
  int SendMail(const std::string&, const std::string&, const std::string&, const std::vector<std::string>&) override {
    return 0;
  }
};

// 15 March 2024, 10:00, standing still: every run sees the same day.
class TFixedClock final : public TClock {
 public:
  TDateTime Now() override { return EncodeDate(2024, 3, 15) + 10.0 / 24; }
  std::int64_t TickMs() override { return 0; }
};

class TZeroRandom final : public TRandomSource {
 public:
  int Random(int) override { return 0; }
  double RandomReal() override { return 0; }
};

fs::path gHome;

void RemoveHome() {
  std::error_code ec;
  if (!gHome.empty()) fs::remove_all(gHome, ec);
}

// The windows as the collection sees them: element descriptions only.
class TFuzzServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  std::int32_t* ChangeCounter() override { return &counter; }
  std::int32_t counter = 0;
};

// The collection's own category, task and template services, installed for good.
struct TCollectionAnswers {
  explicit TCollectionAnswers(TDatabase& db) : categories{db}, templates{db} {
    InstallCategoryServices(&categories);
    InstallTaskHooks(&tasks);
    InstallTemplateServices(&templates);
  }
  TCollectionCategoryServices categories;
  TCollectionTaskHooks tasks;
  TCollectionTemplateServices templates;
};

struct TFuzzDatabase {
  TFuzzDatabase() : answers(db) { db.InstallServices(&services); }
  TFuzzServices services;
  TDatabase db;
  TCollectionAnswers answers;
};

TFuzzDatabase& FuzzDatabase() {
  static TFuzzDatabase* instance = new TFuzzDatabase;
  return *instance;
}

}  // namespace

const fs::path& FuzzHome() {
  if (gHome.empty()) {
    static TSilentBoxes boxes;
    static TFixedClock clock;
    static TZeroRandom random;
    static TSilentDesktop desktop;
    InstallMessageBoxes(&boxes);
    InstallDesktop(&desktop);
    InstallClock(&clock);
    InstallRandomSource(&random);
    // On a memory file system where there is one: a run writes and reads the collection's
    // files many times over, and no run needs them on a disc.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                            : fs::temp_directory_path();
    std::string pattern = (base / "qv-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    gHome = pattern;
    setenv("QUELVARON_HOME", gHome.c_str(), 1);
    ResetProgramFolder();
    std::atexit(RemoveHome);
  }
  return gHome;
}

fs::path ScratchFolder() {
  const fs::path folder = FuzzHome() / "scratch";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  return folder;
}

// ---- The collection -----------------------------------------------------------------------------

TFuzzCollection& TFuzzCollection::Instance() {
  static TFuzzCollection* instance = new TFuzzCollection;
  return *instance;
}

TFuzzCollection::TFuzzCollection() {
  FuzzHome();
  Make();
  // QV_FUZZ_LIST=<folder> lists the files of the made collection (the names the targets
  // choose from) and copies them into the folder, from which seeds are taken.
  if (const char* copy = std::getenv("QV_FUZZ_LIST")) {
    for (const auto& [name, bytes] : snapshot_) {
      std::fprintf(stderr, "%8zu %s\n", bytes.size(), name.c_str());
      WriteFile(fs::path(copy) / name, bytes);
    }
  }
}

fs::path TFuzzCollection::KnoPath() const { return FuzzHome() / "fuzz.Kno"; }
fs::path TFuzzCollection::Folder() const { return FuzzHome() / "fuzz"; }

std::vector<std::string> TFuzzCollection::Files() const {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : snapshot_) names.push_back(name);
  return names;
}

std::vector<std::string> TFuzzCollection::FilesWhere(const std::function<bool(const std::string&)>& pick) const {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : snapshot_)
    if (pick(name)) names.push_back(name);
  return names;
}

void TFuzzCollection::Make() {
  TDatabase& db = FuzzDatabase().db;
  SetAccessMode(amFull);
  CollectionOptions() = TCollectionOptions{};
  std::string path = KnoPath().string();
  db.SetSilentCreate(true);
  db.OpenCollection(path, false);
  if (!db.CollectionOpen()) {
    std::fprintf(stderr, "The fuzz collection cannot be made\n");
    std::abort();
  }
  // 1 -> topics 2 and 3; 2 -> items 4, 5, 6 and topic 7 -> item 8; 3 -> task 9.
  const std::int32_t a = db.AddElement(-1, 1, etTopic, 0);
  const std::int32_t b = db.AddElement(-1, 1, etTopic, 0);
  std::vector<std::int32_t> items;
  for (int i = 0; i < 3; ++i) items.push_back(db.AddElement(-1, a, etItem, 0));
  const std::int32_t c = db.AddElement(-1, a, etTopic, 0);
  items.push_back(db.AddElement(-1, c, etItem, 0));
  const std::int32_t task = db.AddElement(-1, b, etTask, 0);
  db.SetTitleText(a, u"Alpha");
  db.SetTitleText(b, u"Beta");
  db.SetTitleText(task, u"Task");
  for (std::int32_t n : items) {
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, db.GetRegistry(rkText)->AddText(u"Question " + std::u16string(1, u'0' + n)), false);
    data.NewComponent(2, ctText);
    data.SetTextMember(2, db.GetRegistry(rkText)->AddText(u"Answer"), false);
    data.Save(n);
    data.DisposeComponents();
    CommitItemGrade(db, n, 4);
  }
  if (TTasklist* list = db.CurrentTasklist()) list->AddTask(task, u"Task", 2.5, 0.75);
  db.FreeCurrentTasklist();
  db.CloseCollection();

  std::error_code ec;
  for (fs::recursive_directory_iterator it(FuzzHome(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string relative = fs::relative(it->path(), FuzzHome()).string();
    if (it->is_directory(ec)) folders_.insert(relative);
    if (!it->is_regular_file(ec)) continue;
    snapshot_[relative] = ReadFile(it->path());
    size_ += snapshot_[relative].size();
  }
}

void TFuzzCollection::Restore() {
  // Only what the last run changed: files it added go, files it changed or removed are
  // written again; a file is compared with the made one byte for byte.
  std::error_code ec;
  std::vector<fs::path> extra;
  std::size_t seen = 0;
  for (fs::recursive_directory_iterator it(FuzzHome(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string relative = path.lexically_relative(FuzzHome()).string();
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      if (!folders_.count(relative)) {
        extra.push_back(path);
        it.disable_recursion_pending();
      }
      continue;
    }
    const auto made = snapshot_.find(relative);
    if (made == snapshot_.end() || !it->is_regular_file(ec) || it->is_symlink(ec)) {
      extra.push_back(path);
      continue;
    }
    ++seen;
    // A file made read-only is made anew.
    if ((it->status(ec).permissions() & fs::perms::owner_write) == fs::perms::none) {
      fs::remove(path, ec);
      WriteFile(path, made->second);
    } else if (it->file_size(ec) != made->second.size() || ReadFile(path) != made->second) {
      WriteFile(path, made->second);
    }
  }
  for (const fs::path& path : extra) fs::remove_all(path, ec);
  for (const std::string& folder : folders_) fs::create_directories(FuzzHome() / folder, ec);
  if (seen == snapshot_.size()) return;
  for (const auto& [name, bytes] : snapshot_)
    if (!fs::is_regular_file(FuzzHome() / name, ec)) WriteFile(FuzzHome() / name, bytes);
}

bool TFuzzCollection::OpenMade(TDatabase& db) {
  SetAccessMode(amFull);
  CollectionOptions() = TCollectionOptions{};
  CategoryCache() = TCategoryCache{};
  std::string path = KnoPath().string();
  db.SetSilentCreate(false);
  db.OpenCollection(path, true);
  return db.CollectionOpen();
}

TDatabase& TFuzzCollection::OpenShared(int restoreEvery) {
  TDatabase& db = FuzzDatabase().db;
  if (db.CollectionOpen() && restoreEvery > 0 && ++sharedRuns_ % restoreEvery == 0) CloseShared();
  if (!db.CollectionOpen()) {
    Restore();
    if (!OpenMade(db)) {
      std::fprintf(stderr, "The fuzz collection cannot be opened\n");
      std::abort();
    }
    WatchShared();
    SharedChanged({});
  }
  return db;
}

void TFuzzCollection::CloseShared() {
  TDatabase& db = FuzzDatabase().db;
  db.FreeCurrentTasklist();
  db.CloseCollection();
}

void TFuzzCollection::WatchShared() {
  if (watch_ >= 0) ::close(watch_);
  watchedFolders_.clear();
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ < 0) return;
  std::vector<std::string> folders{""};
  folders.insert(folders.end(), folders_.begin(), folders_.end());
  for (const std::string& folder : folders) {
    const int wd = inotify_add_watch(watch_, (FuzzHome() / folder).c_str(),
                                     IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                         IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
    if (wd < 0) {
      ::close(watch_);
      watch_ = -1;
      return;
    }
    watchedFolders_[wd] = folder;
  }
}

bool TFuzzCollection::SharedChanged(const std::set<std::string>& written) {
  if (watch_ < 0) return true;
  bool changed = false;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t length = ::read(watch_, buffer, sizeof buffer);
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        changed = true;
        continue;
      }
      const auto folder = watchedFolders_.find(event->wd);
      if (folder == watchedFolders_.end()) continue;  // a watch removed with its folder
      const std::string name = event->len > 0 ? std::string(event->name) : std::string();
      const std::string relative = folder->second.empty() ? name : name.empty() ? folder->second : folder->second + "/" + name;
      if (relative == "scratch" || written.count(relative)) continue;
      changed = true;
    }
  }
  return changed;
}

bool TFuzzCollection::WholeCycle(std::string_view input) {
  // FNV-1a over the input's bytes: 32 bits choose, 64 bits tell inputs apart.
  std::uint32_t hash = 2166136261u;
  std::uint64_t name = 14695981039346656037ull;
  for (const char c : input) {
    hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    name = (name ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  }
  if (hash % kWholeCycleEvery != 0) return false;
  // The whole cycle starts from the made collection every time, so an input that went
  // through it once in this process would only do the same again. libFuzzer runs inputs of
  // its corpus again unchanged now and then (a mutation that changed nothing), and most of a
  // grown corpus are whole-cycle inputs, which add the most coverage: such repeats would
  // otherwise take a third of a run.
  static std::unordered_set<std::uint64_t> taken;
  return taken.insert(name).second;
}

void TFuzzCollection::RunReaders(const std::string& relative, std::string_view bytes,
                                 const std::function<void(TDatabase&)>& read) {
  RunReadersOver({{relative, bytes}}, bytes, read);
}

void TFuzzCollection::RunReadersOnChosenFile(const std::vector<std::string>& candidates, std::string_view input,
                                             const std::function<void(TDatabase&)>& read) {
  if (candidates.empty() || input.empty()) return;
  const std::string& file = candidates[static_cast<std::uint8_t>(input[0]) % candidates.size()];
  RunReadersOver({{file, input.substr(1)}}, input, read);
}

void TFuzzCollection::RunReadersOver(const std::vector<std::pair<std::string, std::string_view>>& files,
                                     std::string_view input, const std::function<void(TDatabase&)>& read) {
#ifdef QV_FUZZ_REPLAY
  constexpr bool kReplay = true;
#else
  constexpr bool kReplay = false;
#endif
  const bool whole = WholeCycle(input);
  if (kReplay || !whole) {
    // The shared collection is opened afresh now and then, so that what readings leave in
    // memory does not pile up over a long run.
    TDatabase& db = OpenShared(1000);
    for (const auto& [relative, bytes] : files) WriteFile(FuzzHome() / relative, bytes);
    read(db);
    // Damage met while reading turns the collection read-only for the rest of its open:
    // the next run opens it anew, so that its edits write again.
    const bool damageMet = !DamageFound(db).empty();
    for (const auto& [relative, bytes] : files) {
      const auto made = snapshot_.find(relative);
      std::error_code ec;
      if (made != snapshot_.end())
        WriteFile(FuzzHome() / relative, made->second);
      else
        fs::remove(FuzzHome() / relative, ec);
    }
    // The files the input replaced were put back; anything else that changed, appeared or
    // went makes the next run open the collection anew.
    std::set<std::string> written;
    for (const auto& [relative, bytes] : files) written.insert(relative);
    if (SharedChanged(written) || damageMet) CloseShared();
  }
  if (kReplay || whole) {
    if (FuzzDatabase().db.CollectionOpen()) CloseShared();
    RunWithFiles(files, input);
  }
}

void TFuzzCollection::CheckStores(TDatabase& db, unsigned checks) {
  FindStoreDamage(db, false, checks);
  ClearDamage(db);
}

void TFuzzCollection::ReadElements(TDatabase& db, bool held) {
  std::optional<TElementFileScope> elements;
  std::optional<TContentsFileScope> tree;
  TRegistry* texts = db.GetRegistry(rkText);
  bool textsClosed = false;
  if (held) {
    elements.emplace(db);
    tree.emplace(db);
    if (texts) texts->OpenFiles(textsClosed);
  }
  const std::int32_t count = std::min<std::int32_t>(db.GetElementCount(), 64);
  for (std::int32_t n = 1; n <= count; ++n) {
    TItemInfo record{};
    db.ReadElementData(n, record);
    // The root without a title is given the collection's name, a write: RunWork reads it.
    if (n > 1) db.GetTitleText(n);
    if (record.ComponentPosition >= 0) {
      TComponentData data(db);
      if (data.LoadElement(n)) {
        for (int i = 1; i <= data.ComponentCount(); ++i) {
          std::int32_t member = data.GetTextMember(i);
          if (member > 0) db.GetRegistry(rkText)->GetMemberText(member);
        }
      }
      data.DisposeComponents();
    }
  }
  if (held && texts) texts->CloseFiles(textsClosed);
}

void TFuzzCollection::ReadRegistries(TDatabase& db) {
  for (std::uint8_t kind = rkText; kind <= rkTasklist; ++kind) {
    TRegistry* registry = db.GetRegistry(kind);
    if (!registry) continue;
    const std::int32_t members = std::min<std::int32_t>(registry->GetMemberCount(), 16);
    for (std::int32_t m = 1; m <= members; ++m) {
      std::int32_t member = m;
      registry->GetMemberText(member);
    }
  }
}

void TFuzzCollection::RunWork(TDatabase& db) {
  db.GetTitleText(1);
  ReadElements(db);
  ReadRegistries(db);
  // The password kept in the header, as the open asks for it.
  PasswordAccepted("", CollectionPassword(db));
  if (TTasklist* list = db.CurrentTasklist()) {
    list->RecordCount();
    std::int32_t task = list->GetFirstTask();
    if (task > 0) list->GetTaskDescription(task);
  }
  // An ordinary grade, a move of a branch with its descendants, a new element and its deletion.
  const std::int32_t count = std::min<std::int32_t>(db.GetElementCount(), 64);
  std::int32_t graded = 0;
  for (std::int32_t n = 2; n <= count && graded == 0; ++n)
    if (db.IsItem(n) && db.IsMemorized(n)) graded = n;
  if (graded > 0) CommitItemGrade(db, graded, 3);
  if (count >= 3) {
    db.MoveElement(2, 3, 0);
    db.MoveElement(2, 1, 0);
  }
  const std::int32_t added = db.AddElement(-1, 1, etItem, 0);
  if (added > 0) db.DeleteElement(added);
}

void TFuzzCollection::RunWithFiles(const std::vector<std::pair<std::string, std::string_view>>& files,
                                   std::string_view input) {
  Restore();
  for (const auto& [relative, bytes] : files) WriteFile(FuzzHome() / relative, bytes);
  TDatabase& db = FuzzDatabase().db;
  if (OpenMade(db)) {
    RunWork(db);
    // The header's counters were checked at the open and kept in range by every change.
    const DataRecord& header = db.Header();
    QV_FUZZ_CHECK(header.Total >= 0 && header.Memorized >= 0 && header.Items >= 0 && header.MemorizedItems >= 0,
                  "a header counter below zero: Total " + std::to_string(header.Total) + ", Memorized " +
                      std::to_string(header.Memorized) + ", Items " + std::to_string(header.Items) +
                      ", MemorizedItems " + std::to_string(header.MemorizedItems));
    db.FreeCurrentTasklist();
    db.CloseCollection();
  }
  // What the open and the work may add: the input's own bytes, new records and texts, a
  // backup or two of damaged files. A length read from disk must not decide it.
  const std::uintmax_t grown = TreeSize(FuzzHome());
  if (grown > size_ + 2 * input.size() + (4u << 20)) {
    std::string largest;
    std::uintmax_t largestSize = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(FuzzHome(), ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec) && it->file_size(ec) > largestSize) {
        largestSize = it->file_size(ec);
        largest = fs::relative(it->path(), FuzzHome()).string();
      }
    }
    QV_FUZZ_CHECK(false, "the collection grew from " + std::to_string(size_) + " to " + std::to_string(grown) +
                             " bytes (" + largest + ": " + std::to_string(largestSize) + ")");
  }
}

}  // namespace qv::fuzz
