// A log of what the program asks of the file system under one folder, taken by a shim over
// the C library's calls (open with creation or truncation, write, pwrite, writev, ftruncate,
// rename, unlink, remove, mkdir, fsync, fdatasync), and the states that a power loss at
// any point of the log can leave on the disk.
//
// A power loss keeps every change that a later sync forced (a file's writes and cuts by a
// sync of that file; a name made, renamed or removed by a sync of its folder) and any subset
// of the rest, applied in their order. While the log is taken, syncs are recorded and not
// passed on, so that the run does not wait for the disk.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qv::test {

struct TFileSystemStep {
  enum TKind { kCreate, kTruncate, kWrite, kRename, kRemove, kMakeFolder, kSyncFile, kSyncFolder };
  TKind kind = kCreate;
  std::string path;    // kCreate, kRename (from), kRemove, kMakeFolder, kSyncFolder
  std::string target;  // kRename (to)
  std::uint64_t file = 0;  // kCreate, kTruncate, kWrite, kSyncFile
  std::int64_t offset = 0;  // kTruncate (the size), kWrite
  std::string bytes;        // kWrite
};

// What lies on the disk: the names under the folder and their files' bytes.
struct TDiskState {
  std::map<std::string, std::string> files;  // path -> bytes
  std::set<std::string> folders;
};

class TFileSystemLog {
 public:
  // Starts the log of changes under `root` (a path prefix: "/x/study" covers "/x/study.Kno"
  // and "/x/study/..."), taking what lies there now as on the disk.
  void Start(const std::string& root);
  void Stop();
  const std::vector<TFileSystemStep>& Steps() const { return steps_; }
  // Changes seen on files the log did not know (made by a call it does not see): each is a
  // gap in the log.
  int UnknownFiles() const { return unknown_; }
  // A state a power loss after the first `cut` steps can leave: changes not yet forced are
  // kept each with the probability `keep`. A write not forced to a file named with the
  // ending `torn` ("" for none) and not kept whole may be kept in part: a prefix of it.
  TDiskState CrashState(std::size_t cut, double keep, std::mt19937& rng, const std::string& torn = "") const;
  // Writes the state to the disk, the root moved to `root`.
  static void Materialize(const TDiskState& state, const std::string& from, const std::string& root);

  // Called by the shim.
  bool Covers(const std::string& path) const;
  // The folders whose syncs count: those under the root, the root's and the one holding it.
  bool CoversFolder(const std::string& path) const;
  std::uint64_t FileOf(int fd, const std::string& path);
  void Created(int fd, const std::string& path);
  void Add(TFileSystemStep step) { steps_.push_back(std::move(step)); }

 private:
  bool active_ = false;
  std::string root_;
  TDiskState start_;
  std::map<std::string, std::uint64_t> startFiles_;  // path -> file
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> files_;  // (device, inode) -> file
  std::uint64_t nextFile_ = 1;
  int unknown_ = 0;
  std::vector<TFileSystemStep> steps_;
};

// The log the shim fills; none while nothing is logged.
TFileSystemLog*& ActiveFileSystemLog();

}  // namespace qv::test
