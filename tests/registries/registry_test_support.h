// Shared helpers of the registry tests: a collection folder in a temporary program
// folder, a host whose collection services the tests set, scripted random numbers, and
// hand-built registry file bytes (little-endian, written byte by byte).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

// Gives registry tests a controlled environment and a way to make registry files without the
// registry code. The fixture resets the global switches, makes the registry folder and installs
// this host, whose public fields a test fills in or reads afterwards; TearDown undoes the global
// part. The byte builders all rest on PutLE32, and TRegistryImage joins them into a set of files,
// to be written before a registry opens them.
class TTestRegistryHost : public TRegistryHost {
 public:
  std::string folder;
  std::string translation = "NONE";
  // Not owned: a registry entered here must outlive its use through the host. A kind without an
  // entry yields nullptr.
  std::map<TRegistryKind, TRegistry*> registries;
  std::set<std::int32_t> deletedElements;
  // Bits gather by OR, so calls with 1 and 4 leave 5; their order and number are lost.
  int modifiedBits = 0;
  int droppedFiles = 0;

  bool CollectionExists() override { return true; }
  std::string CollectionFolder() override { return folder; }
  std::string TranslationSetting() override { return translation; }
  TRegistry* GetRegistry(TRegistryKind kind) override {
    const auto it = registries.find(kind);
    return it == registries.end() ? nullptr : it->second;
  }
  bool IsElementDeleted(std::int32_t element) override { return deletedElements.count(element) > 0; }
  std::u16string ElementTitle(std::int32_t element) override {
    const std::string title = "Title " + std::to_string(element);
    return std::u16string(title.begin(), title.end());
  }
  void SetElementModified(std::uint8_t bits) override { modifiedBits |= bits; }
  // Only counts the call and clears the slot in the record; no file is touched, and the other
  // fields keep their values.
  bool DropMemberFile(TRegistry&, std::int32_t, TRegistryMember& record) override {
    ++droppedFiles;
    record.Slot = 0;
    return true;
  }
};

// Random reals from a script (0 when it runs out).
class TScriptedRandom : public TRandomSource {
 public:
  std::deque<double> reals;
  // Ignores its argument and uses up nothing from the script.
  int Random(int) override { return 0; }
  double RandomReal() override {
    if (reals.empty()) return 0.0;
    const double value = reals.front();
    reals.pop_front();
    return value;
  }
};

class RegistryTest : public ::testing::Test {
 protected:
  // A derived fixture calls this before it uses RegFile, since host.folder is empty until then.
  void SetUp() override {
    SetAccessMode(amFull);
    RegistrySwitches() = TRegistrySwitches{};
    SetDebuggingOption(false);
    host.folder = home.File("coll");
    std::filesystem::create_directories(host.folder + "/registry");
    previousHost_ = InstallRegistryHost(&host);
  }
  // The installed pointer refers to a member of this fixture, so it must be replaced before the
  // fixture is destroyed. Registries local to a test body are gone by now, having had the host to
  // the end.
  void TearDown() override {
    InstallRegistryHost(previousHost_);
    SetAccessMode(amFull);
    RegistrySwitches() = TRegistrySwitches{};
    SetDebuggingOption(false);
  }

  // Takes a bare base name for TRegistryImage::Write ("text") or a full file name ("text.ptr").
  std::string RegFile(const std::string& name) const { return host.folder + "/registry/" + name; }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
  bool AnyShownContains(const std::string& part) const {
    for (const auto& box : boxes.shown)
      if (box.text.find(part) != std::string::npos) return true;
    return false;
  }

  TTempHome home;
  TRecordingBoxes boxes;
  TTestRegistryHost host;

 private:
  TRegistryHost* previousHost_ = nullptr;
};

// ---- Hand-built file bytes ---------------------------------------------------------------

inline void PutLE32(std::string& bytes, std::int32_t value) {
  // Shifting the unsigned form gives the same bytes on any machine: -1 becomes FF FF FF FF,
  // 0x01020304 becomes 04 03 02 01.
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct TMemberBytes {
  std::int32_t useCount = 0;
  std::uint8_t format = 0;
  std::uint8_t redirected = 0;
  std::int32_t target = 0;
  std::int32_t textPos = 0;
  std::int32_t textLen = 0;
  std::int32_t firstUser = 0;
  std::int32_t slot = 0;
  std::int32_t slotData = 0;

  // The order of these calls is the file layout; fields are appended singly, so no struct padding
  // can get in.
  std::string Bytes() const {
    std::string b;
    PutLE32(b, useCount);
    b += static_cast<char>(format);
    b += static_cast<char>(redirected);
    PutLE32(b, target);
    PutLE32(b, textPos);
    PutLE32(b, textLen);
    PutLE32(b, firstUser);
    PutLE32(b, slot);
    PutLE32(b, slotData);
    return b;
  }
};

// Adds 6 bytes to the text: the zero, four for the number and the closing 1.
inline std::string RegEntryBytes(const std::string& text, std::int32_t member) {
  std::string b = text;
  b += '\0';
  PutLE32(b, member);
  b += '\1';
  return b;
}

inline std::string Int32sBytes(const std::vector<std::int32_t>& values) {
  std::string b;
  for (const auto v : values) PutLE32(b, v);
  return b;
}

// Registry files of named members written as another program would: texts are 8-bit
// bytes (UTF-8 for format 3), the index lists the members in the order given.
struct TRegistryImage {
  struct TMember {
    std::string text;  // bytes as stored
    std::uint8_t format = 3;
    std::int32_t useCount = 0;
  };
  std::vector<TMember> members;
  // Holds member numbers counted from 1, so 4 means members[3]. Write does not sort or check them.
  std::vector<std::int32_t> index;

  void Write(const std::string& base) const {
    std::string mem, reg;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const auto n = static_cast<std::int32_t>(i + 1);
      TMemberBytes record;
      record.useCount = members[i].useCount;
      record.format = members[i].format;
      // Positions count from 1 and are taken before the entry is appended. With "cherry" and
      // "Apple" the first has position 1 and length 12, the second position 13 and length 11.
      record.textPos = static_cast<std::int32_t>(reg.size()) + 1;
      record.textLen = static_cast<std::int32_t>(members[i].text.size()) + 6;
      reg += RegEntryBytes(members[i].text, n);
      mem += record.Bytes();
    }
    WriteBytes(base + ".mem", mem);
    WriteBytes(base + ".reg", reg);
    WriteBytes(base + ".lst", "");
    WriteBytes(base + ".ptr", Int32sBytes(index));
  }
};

// The recorded users of a member, oldest first.
inline std::vector<std::int32_t> Users(TRegistry& registry, std::int32_t member) {
  TQueue queue;
  registry.GetNoOfUser(member, queue, false);
  std::vector<std::int32_t> users;
  // Queue elements are numbered from 1 up to and including Count.
  for (int i = 1; i <= queue.Count(); ++i) users.push_back(queue.GetElement(i));
  return users;
}

// Widens byte by byte, which is right for ASCII only: the two UTF-8 bytes of an accented letter
// would become two units.
inline std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace qv::test
