// The shared part of the element-number list tests: list bytes and subset files, a scripted
// random source and the fixture with its recorded message boxes.
#pragma once

#include "foundation/queue.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/heap_sort.h"
#include "foundation/huge_array.h"
#include "foundation/list_file_slots.h"
#include "foundation/random_source.h"
#include "foundation/store_journal.h"
#include "foundation/system_info.h"
#include "foundation/shell_hooks.h"
#include "support/queue_entries.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"


namespace qv {

using TList = std::vector<std::int32_t>;
using test::Entries;

// Packs the numbers as a list file holds them: four bytes each in the machine's own byte order,
// with no header, so two numbers give eight bytes.
inline std::string Bytes(const TList& list) {
  std::string bytes(list.size() * 4, '\0');
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!list.empty()) std::memcpy(bytes.data(), list.data(), bytes.size());
  return bytes;
}

inline void WriteSub(const std::string& path, const TList& list) { test::WriteBytes(path, Bytes(list)); }

// Inverse of WriteSub. The division drops an incomplete last number: 10 bytes give 2 numbers, and
// the copy takes 8 bytes, so it cannot run past the list.
inline TList ReadSub(const std::string& path) {
  const std::string bytes = test::ReadBytes(path);
  TList list(bytes.size() / 4);
  if (!list.empty()) std::memcpy(list.data(), bytes.data(), list.size() * 4);
  return list;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Returns 0 when stat fails, so two missing paths compare equal. Check Exists first where that
// matters.
inline ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Draws what the test says: whole numbers from `draws`, reals from `reals`.
struct TScriptedRandom final : TRandomSource {
  std::deque<int> draws;
  std::deque<double> reals;
  // Ignores the limit it is given, so the script itself must stay in range. It must also hold
  // enough draws, because front() on an empty deque is undefined.
  int Random(int) override {
    const int v = draws.front();
    draws.pop_front();
    return v;
  }
  double RandomReal() override {
    const double v = reals.front();
    reals.pop_front();
    return v;
  }
};

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAccessMode(amFull); }
  // These settings outlive a test. Clearing them keeps later tests from using a queue or a random
  // source that was local to this one.
  void TearDown() override {
    SetAccessMode(amFull);
    SetPriorityQueue(nullptr);
    InstallRandomSource(nullptr);
  }
  // The kind must match exactly, the text only in part, so an empty text matches any box of that
  // kind.
  bool Shown(const std::string& kind, const std::string& text) const {
    for (const auto& box : boxes.shown)
      if (box.kind == kind && box.text.find(text) != std::string::npos) return true;
    return false;
  }
  void RunAgainstModel(bool bound, bool holes = false);
  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

}  // namespace qv
