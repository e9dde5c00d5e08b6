// Registry speed: adding a million distinct text members in random name order (each
// insertion into the sorted main index), then finding each of them by name. Both loops
// bracket their work with one open/close of the registry files, as bulk operations do;
// the index is written when the outermost close runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/strings.h"
#include "registries/registry_host.h"
#include "registries/registry_kinds.h"
#include "registry_generator.h"

namespace {

constexpr int kMembers = 1000000;

using qv::bench::TBenchHost;

// Distinct names of mixed case in random order.
std::vector<std::u16string> MakeNames() {
  std::vector<int> order(kMembers);
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 random(2006);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<std::u16string> names;
  names.reserve(kMembers);
  for (const int k : order) {
    std::u16string name = u"Member ";
    int rest = k;
    // Writes k as five base-52 digits, lowest first, with a-z for 0-25 and A-Z for 26-51: 53 gives
    // 1, 1, 0, 0, 0, hence "Member bbaaa". Five digits cover 52^5, about 380 million values, so a
    // million numbers never repeat a name; some differ only in case, as 0 ("aaaaa") and 26
    // ("Aaaaa") do.
    for (int i = 0; i < 5; ++i) {
      const int letter = rest % 52;
      rest /= 52;
      name += static_cast<char16_t>(letter < 26 ? u'a' + letter : u'A' + letter - 26);
    }
    names.push_back(name);
  }
  return names;
}

// A registry host on a temporary folder of its own, installed for the object's lifetime. Declare
// it before any registry that uses it, so that the registry is destroyed first.
struct TBenchCollection {
  std::filesystem::path folder;
  std::unique_ptr<TBenchHost> host;
  qv::TRegistryHost* previous = nullptr;

  TBenchCollection() {
    folder = std::filesystem::temp_directory_path() / ("qv-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "registry");
    host = std::make_unique<TBenchHost>(folder.string());
    previous = qv::InstallRegistryHost(host.get());
    qv::SetAccessMode(qv::amFull);
  }
  ~TBenchCollection() {
    // The earlier host goes back first, while this one still exists: the host member is destroyed
    // only after this body. The error code keeps a failed removal from throwing out of the
    // destructor.
    qv::InstallRegistryHost(previous);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

const std::vector<std::u16string>& Names() {
  static const std::vector<std::u16string> names = MakeNames();
  return names;
}

void AddAll(qv::TRegistry& texts) {
  bool wasClosed = false;
  texts.OpenFiles(wasClosed);
  for (const auto& name : Names()) benchmark::DoNotOptimize(texts.AddText(name));
  texts.CloseFiles(wasClosed);
}

void BM_AddMillionTexts(benchmark::State& state) {
  // Builds the shared names now; otherwise the first AddAll would make them inside the timed part.
  Names();
  for (auto _ : state) {
    state.PauseTiming();
    TBenchCollection collection;
    auto texts = std::make_unique<qv::TTextRegistry>(qv::rkText, nullptr, "text");
    state.ResumeTiming();
    AddAll(*texts);
    state.PauseTiming();
    // A name lost or merged with another would leave the count below kMembers.
    if (texts->SubsetSize(0) != kMembers) state.SkipWithError("wrong index size");
    texts.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

void BM_FindMillionTexts(benchmark::State& state) {
  TBenchCollection collection;
  qv::TTextRegistry texts(qv::rkText, nullptr, "text");
  AddAll(texts);
  std::vector<std::string> keys;
  keys.reserve(kMembers);
  // FindMember is given UTF-8 keys, converted here so that the loop times the lookups alone.
  for (const auto& name : Names()) keys.push_back(qv::WideToUtf8(name));
  for (auto _ : state) {
    bool wasClosed = false;
    texts.OpenFiles(wasClosed);
    int found = 0;
    for (const auto& key : keys) {
      std::int32_t member = 0;
      found += texts.FindMember(key, member);
    }
    texts.CloseFiles(wasClosed);
    if (found != kMembers) state.SkipWithError("a member was not found");
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

// Wall-clock time also counts waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_AddMillionTexts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindMillionTexts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
