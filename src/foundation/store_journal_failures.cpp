// Writes that fail: the first failure of a write (or sync) to the bound collection's files,
// the refusal of every write after it, and the messages that tell of it once (see the
// section "Writes that fail" of store_journal.h).
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "foundation/store_journal.h"
#include "foundation/store_journal_failures.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

using namespace journal;

// The user's command under way (BeginStoreCommand): what it reports after its operations
// ended belongs to it too.
std::uint64_t gCommandSerial = 1;
// The first write to the collection's files that failed (see NoteStoreWriteFailure).
TStoreWriteFailure gFailure;
// A later command (one begun after the failing one) whose write was refused: it is told
// the failure once, at its first report or at the end of an operation, whichever comes
// first, and its other reports show nothing.
std::uint64_t gRefusedIn = 0;
std::uint64_t gToldIn = 0;
bool gTellingRefusal = false;
std::function<void()> gRefusalHook;
bool gFailureTold = false;
std::function<void()> gFailureHook;
// The test's switch (FailStoreWritesFrom).
std::int64_t gWritesCounted = 0;
std::int64_t gFailFrom = 0;
int gFailError = ENOSPC;
std::string gFailAt;  // (FailStoreWritesAt)

// Counts a write to the file for the test's switches: true when it is to fail.
bool SwitchFails(const std::string& path) {
  ++gWritesCounted;
  if (gFailFrom == 0 && !gFailAt.empty() && path == gFailAt) gFailFrom = gWritesCounted;
  return gFailFrom > 0 && gWritesCounted >= gFailFrom;
}

}  // namespace

namespace journal {

TStoreWriteFailure& Failure() { return gFailure; }

namespace {

// Whether the path names a file of the collection under `base` that holds a store (the
// disposable folders hold none).
bool FileOfCollection(const std::string& base, const std::string& path) {
  if (base.empty() || path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return false;
  const std::string relative = path.substr(base.size());
  for (const char* folder : {"/temp/", "/html/", "/reports/", "/subsets/"})
    if (relative.compare(0, std::strlen(folder), folder) == 0) return false;
  return NamesCollectionFile(relative);
}

}  // namespace

bool FileOfFailingCollection(const std::string& path) {
  return FileOfCollection(BoundBase(), path) || FileOfCollection(gFailure.base, path);
}

// The hook hears of the failure, once.
void TellWriteFailure() {
  if (gFailure.error == 0 || gFailureTold) return;
  gFailureTold = true;
  if (gFailureHook) gFailureHook();
}

// Tells the command under way, a later one whose write was refused, of the failure: once.
void TellRefusal() {
  if (gFailure.error == 0 || gRefusedIn != gCommandSerial || gToldIn == gCommandSerial) return;
  gToldIn = gCommandSerial;
  gFailure.told = true;
  if (!gRefusalHook) return;
  gTellingRefusal = true;
  try {
    gRefusalHook();
  } catch (...) {
  }
  gTellingRefusal = false;
}

// A write to the collection's files is refused (errno set) once one failed, or when the
// test's switch fails it; `path` is the file's ("" for the journal's own).
bool WriteRefused(const std::string& path) {
  if (Replaying()) return false;
  if (gFailure.error != 0) {
    if (gCommandSerial != gFailure.command) {
      gRefusedIn = gCommandSerial;
      if (OperationDepth() == 0) TellRefusal();
    }
    errno = gFailure.error;
    return true;
  }
  if (SwitchFails(path.empty() ? BoundStoreJournal() : path)) {
    NoteStoreWriteFailure(path.empty() ? BoundStoreJournal() : path, gFailError);
    errno = gFailError;
    return true;
  }
  return false;
}

}  // namespace journal

namespace {

using namespace journal;

// Notes the failure of a write (or sync) of a file of the bound collection.
void NoteFailure(const std::string& path, int error) {
  if (gFailure.error != 0 || Replaying() || !JournalBound()) return;
  gFailure = TStoreWriteFailure{};
  gFailure.base = BoundBase();
  gFailure.path = path;
  gFailure.error = error;
  gFailure.commandUndone = OperationDepth() > 0 || Committing();
  gFailure.command = gCommandSerial;
  gFailureTold = false;
  // What the command wrote so far goes again at the next open: the rest of it is not made.
  AbandonStoreOperation();
  if (OperationDepth() == 0) TellWriteFailure();
}

// Whether the path names a file that a command of the bound collection writes: one of the
// collection's (its disposable folders included), or, during an operation, one of the
// program's own.
bool WrittenByCommand(const std::string& path) {
  const std::string& base = BoundBase();
  if (path == BoundStoreJournal()) return true;
  if (!base.empty() && path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
      NamesCollectionFile(path.substr(base.size())))
    return true;
  if (OperationDepth() == 0 && !Committing()) return false;
  const std::string program = ProgramFolder();
  return !program.empty() && path.size() > program.size() + 1 && path.compare(0, program.size(), program) == 0 &&
         path[program.size()] == '/';
}

}  // namespace

namespace journal {
void NoteSyncFailure(const std::string& path, int error) { NoteFailure(path, error); }
}  // namespace journal

const TStoreWriteFailure& StoreWriteFailure() { return gFailure; }

void NoteStoreWriteFailure(const std::string& path, int error) {
  // The failures of a write itself: not those of a path that cannot be reached (damage,
  // said by the collection's own checks).
  if (error != ENOSPC && error != EDQUOT && error != EIO && error != EROFS && error != EACCES && error != EPERM &&
      error != EFBIG)
    return;
  if (WrittenByCommand(path)) NoteFailure(path, error);
}

bool StoreWriteAllowed(const std::string& path) {
  if (FileOfFailingCollection(path)) return !WriteRefused(path);
  // A file of the collection's disposable folders is not refused after a failure (it holds
  // no store), but the test's switch counts it and fails it as it fails the others.
  if (Replaying() || !JournalBound() || path == BoundStoreJournal() || !WrittenByCommand(path)) return true;
  // (After the failure such writes are no longer counted; the switch still fails them.)
  const bool fails = gFailure.error == 0 ? SwitchFails(path) : gFailFrom > 0 && gWritesCounted >= gFailFrom;
  if (!fails) return true;
  NoteStoreWriteFailure(path, gFailError);
  errno = gFailError;
  return false;
}

void InstallStoreWriteFailureHook(std::function<void()> hook) { gFailureHook = std::move(hook); }

void StoreWriteFailureSaid() { gFailure.said = true; }

void InstallStoreWriteRefusalHook(std::function<void()> hook) { gRefusalHook = std::move(hook); }

bool StoreWriteFailureSilencesReports() {
  if (gFailure.error == 0 || gTellingRefusal) return false;
  // A later command whose write was refused: the failure is its one message.
  if (gCommandSerial != gFailure.command && gRefusedIn == gCommandSerial) {
    TellRefusal();
    return true;
  }
  return !gFailure.said;
}

void BeginStoreCommand() {
  if (OperationDepth() == 0) ++gCommandSerial;
}

void ClearStoreWriteFailure() {
  gFailure = TStoreWriteFailure{};
  gFailureTold = false;
  gRefusedIn = gToldIn = 0;
}

void FailStoreWritesFrom(std::int64_t from, int error) {
  gFailFrom = from;
  gFailError = error;
  gWritesCounted = 0;
  gFailAt.clear();
}

void FailStoreWritesAt(const std::string& path, int error) {
  FailStoreWritesFrom(0, error);
  gFailAt = path;
}

std::int64_t StoreWritesCounted() { return gWritesCounted; }


}  // namespace qv
