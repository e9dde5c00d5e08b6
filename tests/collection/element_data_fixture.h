// A fresh collection "study" opened in a temporary program folder, with the collection's
// answers to the registries installed (category services, task hooks, template services)
// and a recording stand-in for the windows. Shared by the tests of titles, templates,
// categories and tasklists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "collection/tasklist.h"
#include "foundation/access_mode.h"
#include "collection/categories.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/template_registry.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

// The windows as the collection sees them, recording what it asks; the tree's questions
// are answered by the collection's own operations (the services' defaults).
class TElementDataServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  std::int32_t* ChangeCounter() override { return &counter; }
  void ElementChanged(TDatabase&, std::int32_t n) override { Note("changed " + std::to_string(n)); }

  TComponentData* DisplayedComponentData(TDatabase&, std::int32_t n) override {
    return n == shownElement ? shown : nullptr;
  }
  void SetDisplayedTemplate(TDatabase&, std::int32_t n, std::int32_t member) override {
    if (n == shownElement) shownTemplate = member;
  }
  void CollapseContentsNode(TDatabase&, std::int32_t n) override { Note("collapse " + std::to_string(n)); }
  void RebuildContentsChildren(TDatabase&, std::int32_t n) override { Note("rebuild " + std::to_string(n)); }
  void MoveElementToCategory(TDatabase& db, std::int32_t n, std::int32_t category) override {
    Note("move " + std::to_string(n) + " to category " + std::to_string(category));
    TDatabaseServices::MoveElementToCategory(db, n, category);
  }
  void FillTasklistCombo(TDatabase&) override { Note("tasklist box"); }

  void Note(const std::string& call) { calls.push_back(call); }

  std::vector<std::string> calls;
  std::int32_t counter = 0;
  std::int32_t shownElement = 0;
  TComponentData* shown = nullptr;
  std::int32_t shownTemplate = -7;
};

class ElementDataTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    db.InstallServices(&services);
    collectionServices_.Install();
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen());
    boxes.shown.clear();
  }
  void TearDown() override {
    db.FreeCurrentTasklist();
    db.CloseCollection();
    collectionServices_.Restore();
    InstallClock(previousClock_);
    SetAccessMode(amFull);
  }

  TRegistry& Registry(TRegistryKind kind) { return *db.GetRegistry(kind); }
  std::int32_t Uses(TRegistryKind kind, std::int32_t member) { return Registry(kind).GetReferenceCount(member); }
  std::u16string Text(TRegistryKind kind, std::int32_t member) { return Registry(kind).GetMemberText(member); }
  TItemInfo Record(std::int32_t n) {
    TItemInfo record{};
    db.ReadElementData(n, record);
    return record;
  }
  // A new element of the type as the last child of the parent, with the parent's category.
  std::int32_t Add(std::int32_t parent = 1, TElementType type = etTopic) { return db.AddElement(-1, parent, type, 0); }

  TTempHome home;
  TRecordingBoxes boxes;
  TTestClock clock_;
  TElementDataServices services;
  TDatabase db;

 private:
  TClock* previousClock_ = nullptr;
  TCollectionServicesInstall collectionServices_{db};
};

}  // namespace qv::test
