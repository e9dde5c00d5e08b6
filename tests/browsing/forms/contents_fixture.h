// A fresh collection "study" in a temporary program folder for the tests of the contents
// tree and its window: elements are added under a parent with a title, message boxes are
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/store_journal.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/cp1252.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

class TContentsTestServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Topic #" + std::to_string(n); }
};

class ContentsCollectionTest : public ::testing::Test {
 public:
  void SetUp() override {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    db.InstallServices(&services);
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    boxes.shown.clear();
  }
  void TearDown() override {
    db.CloseCollection();
    SetAccessMode(amFull);
  }

  // A new last child of the parent with the title.
  std::int32_t Add(std::int32_t parent, const std::string& title, TElementType type = etTopic) {
    const std::int32_t n = db.AddElement(0, parent, type, 0);
    EXPECT_GT(n, 0);
    db.SetTitleText(n, Cp1252ToWide(title));
    return n;
  }
  void SetStatus(std::int32_t n, TElementStatus status, std::int16_t lastRepetition = 0) {
    TStoreOperation operation;
    TItemInfo record{};
    db.ReadElementData(n, record);
    record.Status = status;
    record.LastRepetition = lastRepetition;
    ASSERT_TRUE(db.WriteElementData(n, record));
  }
  // The tree both tests walk: Alpha (Alpha one (Deep), Alpha two) and Beta under the root;
  // Deep, Alpha two and Beta are items.
  void AddSampleTree() {
    alpha = Add(1, "Alpha");
    alphaOne = Add(alpha, "Alpha one");
    deep = Add(alphaOne, "Deep", etItem);
    alphaTwo = Add(alpha, "Alpha two", etItem);
    beta = Add(1, "Beta", etItem);
  }

  std::int32_t alpha = 0, alphaOne = 0, deep = 0, alphaTwo = 0, beta = 0;
  TTempHome home;
  TRecordingBoxes boxes;
  TContentsTestServices services;
  TDatabase db;
};

}  // namespace qv::test
