// A synthetic collection for the benchmarks: a balanced knowledge tree of topics and
// items, some of the items memorized with a consistent schedule, workload and header,
// the rest pending. The collection is created and opened once the ordinary way (so that
// every file, folder and registry a collection has is there), then its record files and
// queues are written directly, whole, with the record layouts of the collection. The
// header's counts, burden, averages and distributions describe the memorized elements
// written, so that operations that move an element between categories find it counted.
//
// Header-only, so that every benchmark program can include it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "collection/records.h"
#include "foundation/binary_records.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "platform/program_folder.h"
#include "registries/registry.h"
#include "scheduling/optimization_record.h"

namespace qv::bench {

// A program folder of its own for a benchmark, removed at the end, so that nothing of
// the user's is touched.
struct TBenchHome {
  std::filesystem::path path;
  TBenchHome() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("qv-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
    setenv("QUELVARON_HOME", path.c_str(), 1);
    ResetProgramFolder();
  }
  ~TBenchHome() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TBenchHome(const TBenchHome&) = delete;
  TBenchHome& operator=(const TBenchHome&) = delete;
};

struct TGeneratorOptions {
  std::int32_t elements = 1000000;
  // Children of every topic; the leaves of the tree are items.
  std::int32_t fanout = 10;
  // Every memorizedEvery-th item is memorized; the other items are pending.
  std::int32_t memorizedEvery = 3;
  // Days the collection has been in use: today is collection day age + 1.
  std::int32_t age = 100;
};

struct TGeneratedCollection {
  std::string knoPath;
  std::int32_t elements = 0;
  std::int32_t topics = 0;
  std::int32_t items = 0;
  std::int32_t memorized = 0;
  std::int32_t pending = 0;
};

namespace detail {

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::string failure;
  if (!ReplaceWholeFile(path, bytes, failure)) throw std::runtime_error("Cannot write " + path + ": " + failure);
}

// The interval of the k-th memorized item: the items are spread evenly over the first 12
// interval categories (1, 2, 3-4, 5-8, ... 1025-2048 days); from 2.3 million items on, a
// category of the header's interval distribution holds more than 65535 of them and stays
// full, as the program keeps it.
inline std::uint16_t SpreadInterval(std::int32_t k) {
  const int category = 1 + k % 12;
  if (category == 1) return 1;
  const std::int32_t low = (1 << (category - 2)) + 1;
  const std::int32_t high = 1 << (category - 1);
  return static_cast<std::uint16_t>(low + (k / 12) % (high - low + 1));
}

// Adds one to category `category` (1-based) of a packed header distribution, keeping the
// highest count a category can hold, as the collection's repair does.
inline void CountIn(DataRecord& header, std::size_t offset, int category) {
  auto* slot = reinterpret_cast<unsigned char*>(&header) + offset + 2 * (category - 1);
  std::uint16_t count = 0;
  std::memcpy(&count, slot, sizeof count);
  if (count < 65535) ++count;
  std::memcpy(slot, &count, sizeof count);
}

inline std::string Values(const std::vector<std::int32_t>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(std::int32_t));
}

}  // namespace detail

// Creates the collection at `knoPath` (replacing nothing: the path must be free) and fills
// it. Element 1 is the root; the children of element k are f(k-1)+2 .. f(k-1)+f+1, so the
// elements are numbered in breadth-first order.
inline TGeneratedCollection GenerateCollection(const std::string& knoPath, const TGeneratorOptions& options) {
  const std::int32_t n = options.elements;
  const std::int32_t f = options.fanout;
  TGeneratedCollection made;
  made.knoPath = knoPath;
  made.elements = n;

  // The ordinary creation and a first open make every file and registry.
  {
    TDatabase db;
    std::string path = knoPath;
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    if (!db.CollectionOpen()) throw std::runtime_error("Cannot create " + knoPath);
    db.GetRegistry(1)->AddText(u"Synthetic collection");
    db.CloseCollection();
  }
  const std::string folder = RemoveExtension(knoPath);
  const std::string info = folder + "/info/";

  // The header as the creation left it, with the first day moved back.
  DataRecord header{};
  if (!ReadRecord(ReadTextFile(knoPath), 0, header)) throw std::runtime_error("No header in " + knoPath);
  header.FirstDay = static_cast<std::uint16_t>(DateToDayNumber(Now()) - options.age);
  header.LastDayOfRepetitions = 1;

  auto parentOf = [f](std::int32_t k) { return (k - 2) / f + 1; };
  auto firstChildOf = [f](std::int32_t k) { return std::int64_t{f} * (k - 1) + 2; };

  std::vector<std::int32_t> descendants(static_cast<std::size_t>(n) + 1, 0);
  for (std::int32_t k = n; k >= 2; --k) descendants[parentOf(k)] += 1 + descendants[k];

  std::string elinfo;
  std::string contents;
  elinfo.reserve(static_cast<std::size_t>(n) * sizeof(TItemInfo));
  contents.reserve(static_cast<std::size_t>(n) * sizeof(TContentsNode));
  std::vector<std::int32_t> schedule(static_cast<std::size_t>(n), 0);
  std::vector<std::int32_t> pending;
  std::vector<std::int32_t> priority;
  std::vector<TWorkloadRecord> workload;
  double itemBurden = 0;
  double sumLast = 0, sumRepetitions = 0, sumInterval = 0, sumAFactor = 0, sumForgettingIndex = 0;

  for (std::int32_t k = 1; k <= n; ++k) {
    const std::int64_t first = firstChildOf(k);
    const std::int32_t children =
        first > n ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(f, std::int64_t{n} - first + 1));
    TContentsNode node{};
    if (k > 1) {
      const std::int32_t p = parentOf(k);
      node.Parent = p;
      const std::int64_t siblingsFirst = firstChildOf(p);
      const std::int64_t siblingsLast = std::min<std::int64_t>(siblingsFirst + f - 1, n);
      node.PreviousSibling = k > siblingsFirst ? k - 1 : 0;
      node.NextSibling = k < siblingsLast ? k + 1 : 0;
    }
    if (children > 0) {
      node.FirstChild = static_cast<std::int32_t>(first);
      node.LastChild = static_cast<std::int32_t>(first + children - 1);
    }
    node.Children = children;
    node.Descendants = descendants[k];
    AppendRecord(contents, node);

    TItemInfo record{};
    record.Type = children > 0 ? etTopic : etItem;
    record.FirstGrade = kNoGrade;
    record.Ordinal = Real48FromDouble(k).value_or(Real48{});
    record.ComponentPosition = -1;
    record.AFactor = record.Type == etTopic ? 1300 : 3000;
    record.ForgettingIndex = header.DefaultForgettingIndex;
    if (k == 1) {
      record.Status = esDismissed;
      record.Ordinal = Real48{};
    } else if (record.Type == etTopic) {
      record.Status = esDismissed;
      ++made.topics;
    } else {
      ++made.items;
      if (made.items % options.memorizedEvery == 0) {
        record.Status = esMemorized;
        record.FirstGrade = 4;
        record.Repetitions = 2;
        record.LastRepetition = static_cast<std::int16_t>(1 + k % options.age);
        record.Interval = detail::SpreadInterval(k);
        record.UFactor = 2000;
        const std::int32_t next = record.LastRepetition + record.Interval;
        schedule[static_cast<std::size_t>(k) - 1] = next;
        if (workload.size() < static_cast<std::size_t>(next)) workload.resize(static_cast<std::size_t>(next), TWorkloadRecord{});
        // A day's count is 16-bit: a full one stays full, as the program keeps it.
        std::uint16_t& dayItems = workload[static_cast<std::size_t>(next) - 1].Items;
        if (dayItems < 65535) ++dayItems;
        itemBurden += 1.0 / record.Interval;
        ++made.memorized;
        sumLast += record.LastRepetition;
        sumRepetitions += record.Repetitions;
        sumInterval += record.Interval;
        sumAFactor += record.AFactor / 1000.0;
        sumForgettingIndex += record.ForgettingIndex;
        detail::CountIn(header, offsetof(DataRecord, ItemAFactorDistribution), ItemAFactorCategory(record.AFactor / 1000.0));
        detail::CountIn(header, offsetof(DataRecord, ItemIntervalDistribution), ComputeIntervalCategory(record.Interval));
        detail::CountIn(header, offsetof(DataRecord, ItemRepetitionsDistribution), std::min<int>(record.Repetitions, 20));
        detail::CountIn(header, offsetof(DataRecord, ItemLapsesDistribution), std::min<int>(record.Lapses, 14) + 1);
      } else {
        record.Status = esPending;
        pending.push_back(k);
        ++made.pending;
      }
    }
    AppendRecord(elinfo, record);
    priority.push_back(k);
  }

  std::string workloadBytes;
  for (const TWorkloadRecord& day : workload) AppendRecord(workloadBytes, day);
  detail::WriteFile(info + "elinfo.dat", elinfo);
  detail::WriteFile(info + "contents.dat", contents);
  detail::WriteFile(info + "workload.dat", workloadBytes);
  detail::WriteFile(info + "repetitions.dat", detail::Values(schedule));
  detail::WriteFile(info + "intact.dat", detail::Values(pending));
  detail::WriteFile(info + "priority.sub", detail::Values(priority));

  header.Total = n;
  header.Items = made.items;
  header.Memorized = made.memorized;
  header.MemorizedItems = made.memorized;
  header.ItemBurden = Real48FromDouble(itemBurden).value_or(Real48{});
  if (made.memorized > 0) {
    const double m = made.memorized;
    header.AverageLastRepetition = Real48FromDouble(sumLast / m).value_or(Real48{});
    header.AverageRepetitions = Real48FromDouble(sumRepetitions / m).value_or(Real48{});
    header.AverageInterval = Real48FromDouble(sumInterval / m).value_or(Real48{});
    header.AverageAFactor = Real48FromDouble(sumAFactor / m).value_or(Real48{});
    header.AverageForgettingIndex = Real48FromDouble(sumForgettingIndex / m).value_or(Real48{});
  }
  std::string headerBytes;
  AppendRecord(headerBytes, header);
  detail::WriteFile(knoPath, headerBytes);
  return made;
}

// Size in bytes of the header file and every file of the collection folder.
inline std::uint64_t CollectionBytes(const std::string& knoPath) {
  namespace fs = std::filesystem;
  std::uint64_t total = fs::file_size(knoPath);
  for (const auto& entry : fs::recursive_directory_iterator(RemoveExtension(knoPath)))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

// Forces every file of the collection to the disk and drops it from the system's cache:
// the next open reads it from the disk, as the first open after a start of the computer does.
inline void DropFromCache(const std::string& knoPath) {
  std::vector<std::filesystem::path> files{std::filesystem::path(knoPath)};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(knoPath).replace_extension("")))
    if (entry.is_regular_file()) files.push_back(entry.path());
  for (const std::filesystem::path& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// A freshly generated collection of the size in the home (its .Kno path), for runs that
// change the collection.
//
// Collections of ten million elements take minutes to make: with QV_BENCH_KEEP naming a
// folder, the collection of each size is made there once (fresh<n>.Kno), and every run
// gets a copy of it made in the home.
inline std::string FreshCollection(const std::filesystem::path& home, const std::string& name,
                                   std::int32_t elements) {
  namespace fs = std::filesystem;
  TGeneratorOptions options;
  options.elements = elements;
  const std::string knoPath = (home / (name + std::to_string(elements) + ".Kno")).string();
  const char* keep = std::getenv("QV_BENCH_KEEP");
  if (!keep || !*keep) {
    GenerateCollection(knoPath, options);
    DropFromCache(knoPath);
    return knoPath;
  }
  const fs::path kept = fs::path(keep) / ("fresh" + std::to_string(elements) + ".Kno");
  if (!fs::exists(kept)) {
    fs::create_directories(keep);
    GenerateCollection(kept.string(), options);
  }
  std::error_code ec;
  fs::remove_all(RemoveExtension(knoPath), ec);
  fs::copy(RemoveExtension(kept.string()), RemoveExtension(knoPath), fs::copy_options::recursive);
  fs::copy_file(kept, knoPath, fs::copy_options::overwrite_existing);
  // The copy leaves its files in the system's cache as dirty pages, which a collection in
  // use, written long before, does not have: the disk's writing them back would be timed
  // with the command. They are forced and dropped, and the open reads them as it would.
  DropFromCache(knoPath);
  return knoPath;
}

// The fresh collection above, opened (closed when the database goes); nullptr when it
// does not open.
inline std::unique_ptr<TDatabase> OpenFreshCollection(const TBenchHome& home, const std::string& name,
                                                      std::int32_t elements) {
  auto db = std::make_unique<TDatabase>();
  std::string path = FreshCollection(home.path, name, elements);
  db->OpenCollection(path, true);
  if (!db->CollectionOpen()) return nullptr;
  return db;
}

// A generated collection of the size in a benchmark home of its own, opened; made on
// first use (with `prepare` run on its files before it opens) and kept open until one of
// another size is asked for, which closes it. `made` tells what the generator made.
inline TDatabase& OpenedGeneratedCollection(std::int32_t elements, const std::string& name,
                                           const std::function<void(const TGeneratedCollection&)>& prepare = {},
                                           const TGeneratedCollection** made = nullptr) {
  struct TOpened {
    TGeneratedCollection made;
    std::unique_ptr<TDatabase> db;
  };
  static TBenchHome home;
  static std::map<std::int32_t, TOpened> collections;
  auto it = collections.find(elements);
  if (it == collections.end()) {
    for (auto& [size, opened] : collections) opened.db->CloseCollection();
    collections.clear();
    TGeneratorOptions options;
    options.elements = elements;
    TOpened opened;
    opened.made = GenerateCollection((home.path / (name + std::to_string(elements) + ".Kno")).string(), options);
    if (prepare) prepare(opened.made);
    opened.db = std::make_unique<TDatabase>();
    std::string path = opened.made.knoPath;
    opened.db->OpenCollection(path, true);
    it = collections.emplace(elements, std::move(opened)).first;
  }
  if (made) *made = &it->second.made;
  return *it->second.db;
}

// A collection of the size for the learning day, made once a run: with every third item
// memorized and 133 days of use, about a tenth of the elements are due today (100,512 of a
// million), and the priorities bear no relation to the element numbers.
//
// Collections of ten million elements take minutes to make: with QV_BENCH_KEEP naming a
// folder, each collection is made there once (c<elements>.Kno) and used again by later
// runs (which then find it as the runs before left it).
inline const TGeneratedCollection& DueCollection(std::int32_t elements) {
  namespace fs = std::filesystem;
  static TBenchHome home;
  static std::map<std::int32_t, TGeneratedCollection> made;
  if (const auto found = made.find(elements); found != made.end()) return found->second;
  TGeneratorOptions options;
  options.elements = elements;
  options.age = 133;
  const char* keep = std::getenv("QV_BENCH_KEEP");
  const fs::path folder = keep && *keep ? fs::path(keep) : home.path;
  const std::string knoPath = (folder / ("c" + std::to_string(elements) + ".Kno")).string();
  if (keep && *keep && fs::exists(knoPath)) {
    TGeneratedCollection kept;
    kept.knoPath = knoPath;
    kept.elements = elements;
    return made.emplace(elements, kept).first->second;
  }
  const auto generated = GenerateCollection(knoPath, options);
  // The header's counts and distributions are the generator's, as the program keeps them
  // (a category past a 16-bit count stays full), so that the commits meet the collection
  // as the program would have left it.
  TDatabase db;
  std::string path = generated.knoPath;
  db.OpenCollection(path, true);
  // Priorities in no relation to element numbers, as in a collection in use: learning in
  // priority order then takes the due items from all over the outstanding items queue.
  db.PriorityQueue()->Shuffle();
  db.PriorityQueue()->Save();
  db.CloseCollection();
  // The generator has just written every file in one go, which leaves them in the system's
  // cache as large dirty pages that a user's collection, written long before it is opened,
  // never has (small writes into such pages cost ten times more). The files are flushed
  // and dropped from the cache, so that the open reads them as the program does.
  DropFromCache(generated.knoPath);
  return made.emplace(elements, generated).first->second;
}

}  // namespace qv::bench
