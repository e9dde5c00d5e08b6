// What the fuzz targets share: message boxes that answer every question with Cancel, a
// temporary program folder, the input cut into parts, and a small collection made once
// that every run restores before one of its files is replaced by the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace qv {
class TDatabase;
}

namespace qv::fuzz {

// The input as bytes.
std::string_view Bytes(const std::uint8_t* data, std::size_t size);
// The input cut at every occurrence of the separator (the parts of a multi-file input).
std::vector<std::string_view> SplitInput(std::string_view input, std::string_view separator);

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);
// Total size of the files under the folder (or of the file).
std::uintmax_t TreeSize(const std::filesystem::path& path);

// Installs the silent message boxes, a fixed clock and random source and a program folder
// of its own (QUELVARON_HOME) once per process; gives that folder. The folder is removed
// at exit.
const std::filesystem::path& FuzzHome();
// An empty scratch folder inside the program folder, emptied on every call.
std::filesystem::path ScratchFolder();

// The collection "fuzz" in the program folder: made once (a few topics and items in a
// small tree, graded items, a tasklist, a history), kept as bytes, and restored whole by
// Restore(). A run replaces one file with the input, opens the collection, works on it
// (RunWork) and closes it.
class TFuzzCollection {
 public:
  static TFuzzCollection& Instance();

  // The header file and the collection folder.
  std::filesystem::path KnoPath() const;
  std::filesystem::path Folder() const;
  // The files of the made collection, relative to the program folder (sorted).
  std::vector<std::string> Files() const;
  // The made collection's files back as they were, nothing else beside them.
  void Restore();
  // The files of the made collection whose relative name passes the filter.
  std::vector<std::string> FilesWhere(const std::function<bool(const std::string&)>& pick) const;

  // The made collection opened once and kept open from run to run, for targets whose
  // input is a file beside it (settings, a subset, a template, a folder to import): a
  // run is then the reader alone. With `restoreEvery`, every that many calls the
  // collection is closed, restored and opened again (for runs that add to it).
  TDatabase& OpenShared(int restoreEvery = 0);

  // The input over the file, read by the readers of that file (`read`) on the collection
  // kept open from run to run: the input is written in place of the file, read, and the
  // made bytes put back. One input in kWholeCycleEvery (256), chosen by a hash of its bytes (so
  // that an input runs alike in every process), instead goes through the whole open, work
  // and close (RunWithFiles), where the open's own checks see it: the first time it comes in
  // a process. The replay test runs both for every input. A reading that changed anything
  // else of the collection closes it, and the next run opens it restored.
  void RunReaders(const std::string& relative, std::string_view bytes, const std::function<void(TDatabase&)>& read);
  // Several files at once (relative name, bytes), as RunReaders; `input` chooses the
  // whole cycle, which writes them all before the open.
  void RunReadersOver(const std::vector<std::pair<std::string, std::string_view>>& files, std::string_view input,
                      const std::function<void(TDatabase&)>& read);
  // RunReaders over the file chosen by the input's first byte among `candidates`.
  void RunReadersOnChosenFile(const std::vector<std::string>& candidates, std::string_view input,
                              const std::function<void(TDatabase&)>& read);
  static constexpr std::uint32_t kWholeCycleEvery = 256;
  // Whether the input goes through the whole cycle (always in the replay test): chosen by its
  // hash, and not taken through it before in this process. An input it says yes to is taken
  // through it then: asked again, it says no.
  static bool WholeCycle(std::string_view input);

  // Readers for RunReaders, each writing nothing:
  // the open's check of the stores' files (what it finds is forgotten again), the parts
  // of it (TStoreChecks) that read the files an input replaces: the other parts would
  // find the made files every time;
  static void CheckStores(TDatabase& db, unsigned checks);
  // every element's record, title (the root's aside, whose reading may write) and
  // components, and the texts of the components; with
  // `held`, as a run of reads does: the element and tree files and the text registry's
  // files stay open over the whole reading, instead of being opened for each read;
  static void ReadElements(TDatabase& db, bool held = false);
  // the first members of every registry.
  static void ReadRegistries(TDatabase& db);

  // What a run does on an open collection: every element read, an item graded, a
  // branch moved, an element added and deleted, the tasklist and registries consulted.
  static void RunWork(TDatabase& db);

 private:
  TFuzzCollection();
  void Make();
  // Opens the collection as it is on disc (full access, the options of a fresh start).
  bool OpenMade(TDatabase& db);

  // Watches the folders of the shared collection for changes (inotify), afresh at each
  // open of it.
  void WatchShared();
  // Whether anything in the watched folders changed since the last call, other than the
  // files named (relative to the program folder) and the scratch folder.
  bool SharedChanged(const std::set<std::string>& written);
  // Restores the collection, writes the files (relative to the program folder), opens the
  // collection, works on it and closes it. Afterwards the collection may not have grown by
  // more than twice the input and a margin: a length read from disk never makes the
  // program write without bound.
  void RunWithFiles(const std::vector<std::pair<std::string, std::string_view>>& files, std::string_view input);
  void CloseShared();

  std::map<std::string, std::string> snapshot_;
  int watch_ = -1;
  std::map<int, std::string> watchedFolders_;
  // The folders of the made collection (relative), which a restore keeps.
  std::set<std::string> folders_;
  std::uintmax_t size_ = 0;
  int sharedRuns_ = 0;
};

}  // namespace qv::fuzz
