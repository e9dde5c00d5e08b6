// The heap sort through its three program-wide callbacks.
#include "foundation/heap_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <utility>
#include <vector>

#include "foundation/system_info.h"
#include "support/recording_boxes.h"

namespace qv {
namespace {

// Two parallel arrays, 1-based through the callbacks; counts the stores.
struct TPairs {
  std::vector<std::int32_t> values, keys;
  int puts = 0;
  void Install() {
    HeapSortValue = [this](int p) { return values.at(p - 1); };
    HeapSortKey = [this](int p) { return keys.at(p - 1); };
    HeapSortPut = [this](std::int32_t v, std::int32_t k, int p) {
      values.at(p - 1) = v;
      keys.at(p - 1) = k;
      ++puts;
    };
  }
  ~TPairs() {
    HeapSortValue = nullptr;
    HeapSortKey = nullptr;
    HeapSortPut = nullptr;
  }
};

TEST(HeapSortTest, LargestKeyFirst) {
  TPairs pairs{{1, 2, 3, 4, 5}, {3, 1, 4, 1, 5}};
  pairs.Install();
  HeapSortItems(5);
  EXPECT_EQ(pairs.keys, (std::vector<std::int32_t>{5, 4, 3, 1, 1}));
  EXPECT_EQ(std::vector<std::int32_t>(pairs.values.begin(), pairs.values.begin() + 3), (std::vector<std::int32_t>{5, 3, 1}));
  std::vector<std::int32_t> rest(pairs.values.begin() + 3, pairs.values.end());
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::int32_t>{2, 4}));
}

// Counts the hourglass requests.
class THourglassCount final : public TSystemServices {
 public:
  THourglassCount() { previous_ = InstallSystemServices(this); }
  ~THourglassCount() override { InstallSystemServices(previous_); }
  void SetHourglassCursor() override { ++shown; }
  int shown = 0;

 private:
  TSystemServices* previous_;
};

TEST(HeapSortTest, OneItemIsLeftAloneAndNoneWarns) {
  test::TRecordingBoxes boxes;
  THourglassCount hourglass;
  TPairs pairs{{7}, {3}};
  pairs.Install();
  HeapSortItems(1);
  EXPECT_EQ(pairs.puts, 0);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(hourglass.shown, 1);  // every sort shows the hourglass
  HeapSortItems(0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogInformation");
  EXPECT_EQ(boxes.shown[0].text, "Nothing to sort");
  EXPECT_EQ(pairs.puts, 0);
}

// Every size around the powers of two, with repeated keys and the extreme keys (the
// greatest one also marks a missing child): the pairs stay together, keys descend.
TEST(HeapSortTest, SortsEverySizeAndKeyRangeKeepingPairsTogether) {
  std::mt19937 rng(7);
  const std::vector<std::int32_t> specials = {INT_MIN, INT_MAX, 0, -1, 1};
  for (int n : {2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 1000, 4097}) {
    for (int variant = 0; variant < 3; ++variant) {
      TPairs pairs;
      std::vector<std::pair<std::int32_t, std::int32_t>> before;
      for (int i = 0; i < n; ++i) {
        std::int32_t key;
        if (variant == 0) key = static_cast<std::int32_t>(rng() % 5);
        else if (variant == 1) key = specials[rng() % specials.size()];
        else key = static_cast<std::int32_t>(rng());
        pairs.values.push_back(i + 1);
        pairs.keys.push_back(key);
        before.emplace_back(key, i + 1);
      }
      pairs.Install();
      HeapSortItems(n);
      std::vector<std::pair<std::int32_t, std::int32_t>> after;
      for (int i = 0; i < n; ++i) after.emplace_back(pairs.keys[i], pairs.values[i]);
      EXPECT_TRUE(std::is_sorted(pairs.keys.rbegin(), pairs.keys.rend())) << "n=" << n << " variant " << variant;
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, before) << "n=" << n << " variant " << variant;
    }
  }
}

// The sort of two arrays in memory is the callbacks' sort step for step: equal keys (of
// which a Mercy run over millions of elements has many) end in the same order.
TEST(HeapSortTest, ArraysEndInTheCallbacksOrderAlsoWithEqualKeys) {
  std::mt19937 rng(13);
  const std::vector<std::int32_t> specials = {INT_MIN, INT_MAX, 0, -1, 1};
  for (int n : {1, 2, 3, 8, 9, 63, 64, 65, 1000, 4097}) {
    // Keys drawn from few values, from the extreme ones, from a range, falling from one to
    // the next, and falling but for one pair of equal keys.
    for (int variant = 0; variant < 5; ++variant) {
      TPairs pairs;
      for (int i = 0; i < n; ++i) {
        pairs.values.push_back(i + 1);
        if (variant == 0) pairs.keys.push_back(static_cast<std::int32_t>(rng() % 4));
        else if (variant == 1) pairs.keys.push_back(specials[rng() % specials.size()]);
        else if (variant == 2) pairs.keys.push_back(static_cast<std::int32_t>(rng() % 50) - 25);
        else pairs.keys.push_back(n - 2 * i);
      }
      if (variant == 4 && n > 2) pairs.keys[static_cast<std::size_t>(n / 2)] = pairs.keys[static_cast<std::size_t>(n / 2) - 1];
      std::vector<std::int32_t> values = pairs.values, keys = pairs.keys;
      pairs.Install();
      HeapSortItems(n);
      HeapSortArrays(values.data(), keys.data(), n);
      EXPECT_EQ(values, pairs.values) << "n=" << n << " variant " << variant;
      EXPECT_EQ(keys, pairs.keys) << "n=" << n << " variant " << variant;
    }
  }
}

}  // namespace
}  // namespace qv
