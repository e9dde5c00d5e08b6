// Text registries written directly for the benchmarks, as a collection of that size holds
// them: member records, their names in the pool, no user lists, the index empty (a
// Reindex builds it). A host over a temporary collection folder and silent boxes.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "foundation/access_mode.h"
#include "foundation/message_boxes.h"
#include "registries/registry_host.h"
#include "registries/registry_records.h"

namespace qv::bench {

// Stands in for an open collection: it reports that one exists and gives the folder it was built
// with, so registry code can run with no database behind it.
class TBenchHost : public qv::TRegistryHost {
 public:
  explicit TBenchHost(std::string folder) : folder_(std::move(folder)) {}
  bool CollectionExists() override { return true; }
  std::string CollectionFolder() override { return folder_; }

 private:
  std::string folder_;
};

// Answers every box silently: the reindex ends with a message.
class TSilentBoxes final : public qv::TMessageBoxes {
 public:
  void MsgDialogInformation(const std::string&) override {}
  void MsgDialogInformationAt(int, int, const std::string&) override {}
  void MsgDialogInformationLink(const std::string&, const std::string&) override {}
  // Questions are answered yes, unlike the choices and input lines below, which return 0 or false
  // and leave the caller's string as it was.
  int MsgDialogYesNo(const std::string&) override { return qv::idYes; }
  int MsgDialogYesNoCancel(const std::string&) override { return qv::idYes; }
  int MsgDialogYesNoCancelDefaultNo(const std::string&) override { return qv::idYes; }
  void MsgDialogError(const std::string&) override {}
  void MsgDialogErrorLink(const std::string&, const std::string&) override {}
  int MsgDialogFatalError(const std::string&) override { return qv::idYes; }
  int ConfirmYesNoCancelAll(const std::string&) override { return qv::idYes; }
  void PlainMessageBox(const std::string&) override {}
  char Choices(const std::string&, const std::vector<qv::TChoice>&) override { return 0; }
  bool InputLine(const std::string&, const std::string&, std::string&) override { return false; }
};

// Appends the low byte first whatever the machine's byte order, so 300 becomes 2C 01 00 00. The
// unsigned copy keeps the shifts well defined for negative values.
inline void PutLE32(std::string& bytes, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A text registry of `count` distinct names in random order, its index file empty.
inline void WriteRegistry(const std::filesystem::path& base, int count) {
  // The fixed seed gives the same names on every run, so timings compare like with like.
  std::mt19937 random(2006);
  std::string mem;
  std::string reg;
  mem.reserve(static_cast<std::size_t>(count) * 30);
  for (int n = 1; n <= count; ++n) {
    std::string name = "Member ";
    std::uint32_t rest = random();
    for (int i = 0; i < 6; ++i, rest /= 26) name += static_cast<char>('a' + rest % 26);
    // The number makes each name distinct even when two draws give the same six letters.
    name += " " + std::to_string(n);
    PutLE32(mem, 0);
    mem += static_cast<char>(qv::mfUtf8Text);
    mem += '\0';
    PutLE32(mem, 0);
    // Positions in the .reg bytes count from 1, so this must be taken before the name is appended.
    // With a 15-byte first name the first record holds 1 and the second 22.
    PutLE32(mem, static_cast<std::int32_t>(reg.size()) + 1);
    // The 6 covers what follows the name below: a zero byte, the four-byte member number and a
    // closing byte. Change both together.
    PutLE32(mem, static_cast<std::int32_t>(name.size()) + 6);
    PutLE32(mem, 0);
    PutLE32(mem, 0);
    PutLE32(mem, 0);
    reg += name;
    reg += '\0';
    PutLE32(reg, n);
    reg += '\1';
  }
  std::ofstream(base.string() + ".mem", std::ios::binary) << mem;
  std::ofstream(base.string() + ".reg", std::ios::binary) << reg;
  // Opening the stream is enough to create the file, or to empty one already there.
  std::ofstream(base.string() + ".lst", std::ios::binary);
  std::ofstream(base.string() + ".ptr", std::ios::binary);
}

struct TBenchRegistry {
  std::filesystem::path folder;
  std::unique_ptr<TBenchHost> host;
  qv::TRegistryHost* previousHost = nullptr;
  TSilentBoxes boxes;
  qv::TMessageBoxes* previousBoxes = nullptr;

  // The files are written before the host is installed, so nothing can look up the folder while it
  // is incomplete.
  explicit TBenchRegistry(int count) {
    folder = std::filesystem::temp_directory_path() / ("qv-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "registry");
    WriteRegistry(folder / "registry" / "text", count);
    host = std::make_unique<TBenchHost>(folder.string());
    previousHost = qv::InstallRegistryHost(host.get());
    previousBoxes = qv::InstallMessageBoxes(&boxes);
    qv::SetAccessMode(qv::amFull);
  }
  // The previous host and boxes go back first, while the members they replace are still alive;
  // otherwise the installed pointers would dangle. The error code keeps a failed removal from
  // throwing out of the destructor.
  ~TBenchRegistry() {
    qv::InstallRegistryHost(previousHost);
    qv::InstallMessageBoxes(previousBoxes);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace qv::bench
