// The folder import of a tree of 10,000 small files (100 folders of 100 text, picture and
// other files) into a collection of 10^6 elements and into a larger one, so that growth
// with the collection's size shows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "collection/database.h"
#include "collection_generator.h"
#include "exchange/folder_import.h"

namespace {

namespace fs = std::filesystem;

// 10,000 files in 100 folders; a link back to the top is never followed.
void MakeTree(const fs::path& top) {
  const char* kinds[] = {".txt", ".jpg", ".bin", ".gif"};
  for (int f = 0; f < 100; ++f) {
    const fs::path folder = top / ("folder" + std::to_string(f));
    fs::create_directories(folder);
    for (int k = 0; k < 100; ++k) {
      std::ofstream out(folder / ("file" + std::to_string(k) + kinds[k % 4]), std::ios::binary);
      out << (k % 4 == 1 ? std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) : std::string("GIF89a"))
          << std::string(200 + k, 'x');
    }
  }
  fs::create_directory_symlink(top, top / "folder0" / "loop");
}

void BM_ImportFolderTree(benchmark::State& state) {
  qv::TDatabase& db = qv::bench::OpenedGeneratedCollection(static_cast<std::int32_t>(state.range(0)), "folders");
  qv::bench::TBenchHome home;
  const fs::path top = home.path / "tree";
  MakeTree(top);
  std::int64_t imported = 0;
  for (auto _ : state) {
    qv::TFolderImportRun run{db};
    if (qv::ImportFolderTree(run, 1, top.string()) == 0) state.SkipWithError("nothing imported");
    imported = run.count;
  }
  state.counters["verified_files"] = static_cast<double>(imported);
}
BENCHMARK(BM_ImportFolderTree)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
