// The fixture of the element text and XML element tests: collections in a temporary
// program folder, a branch with every component type, and the export and import helpers.
#pragma once

#include "foundation/store_journal.h"
#include "exchange/element_text.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <tuple>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "collection/history_text.h"
#include "collection/repetition_history.h"
#include "exchange/element_clipboard.h"
#include "exchange/element_transfer.h"
#include "exchange/script_renumbering.h"
#include "exchange/filter_files.h"
#include "exchange/xml_exchange.h"
#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/fonts.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/element_names.h"
#include "registries/font_registry.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/rich_members.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/item_texts.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

class ElementTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    InstallRandomSource(&random_);
    InstallClock(&clock_);
  }
  void TearDown() override {
    if (!open_.empty()) {
      open_.back()->CloseCollection();
      services_.back()->Restore();
    }
    InstallRandomSource(nullptr);
    InstallClock(nullptr);
  }

  // Reads one component given by its keys, as an element text's component lines, into
  // `data`; `inPlace` leaves the files it names where they lie.
  static void ReadOneComponent(TComponentData& data, const std::vector<std::string>& keys, bool inPlace) {
    std::vector<std::string> lines = {"ComponentNo=1", "Begin Component #1"};
    lines.insert(lines.end(), keys.begin(), keys.end());
    lines.push_back("End Component #1");
    std::size_t pos = 0;
    TComponentReadContext context;
    context.inPlace = inPlace;
    LoadComponentsFromList(data, lines, pos, context);
  }

  // Opens the collection, closing the one opened before: one collection is open at a time.
  TDatabase& Open(const std::string& name) {
    if (!open_.empty()) {
      open_.back()->CloseCollection();
      services_.back()->Restore();
    }
    open_.push_back(std::make_unique<TDatabase>());
    TDatabase& db = *open_.back();
    services_.push_back(std::make_unique<test::TCollectionServicesInstall>(db));
    services_.back()->Install();
    // Every collection has the same name, in a folder of its own, so that their roots
    // have the same title.
    std::string path = home_.File(name + "/study.Kno");
    fs::create_directories(home_.File(name));
    db.SetSilentCreate(true);
    clock_.now = test::kDayOne;
    db.OpenCollection(path, false);
    EXPECT_TRUE(db.CollectionOpen());
    // Made 100 days ago, so that the histories lie after the first day.
    clock_.now = test::kDayOne + 100;
    db.ClearTodayCache();
    EXPECT_EQ(db.Today(), 101);
    return db;
  }
  void Use(TDatabase&) {}

  // A file at the place of a slot in the filespace of the folder `root` (under "files").
  std::string SlotFile(const std::string& root, std::int32_t slot, const std::string& extension,
                       const std::string& bytes) {
    std::string relative = FileSpacePath(slot);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string path = home_.File("files/" + root + "/elements/" + relative + "." + extension);
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, bytes);
    return path;
  }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = home_.File("files/" + name);
    fs::create_directories(home_.File("files"));
    WriteBytes(path, bytes);
    return path;
  }

  // A topic and, under it, an item with one component of every type, texts in several
  // scripts, a font, a category, and two repetitions in its history.
  std::int32_t BuildBranch(TDatabase& db) {
    // Objects are named as given, without asking.
    const TRegistrySwitches switches = RegistrySwitches();
    RegistrySwitches().Quiet = true;
    const std::int32_t topic = db.AddElement(0, 1, etTopic, 0);
    db.SetTitleText(topic, u"Scripts \u0422\u0435\u043c\u0430 \u4e3b\u984c");
    const std::int32_t item = db.AddElement(0, topic, etItem, 0);
    db.SetTitleText(item, u"\u0393\u03b5\u03b9\u03b1 \u05e9\u05dc\u05d5\u05dd");
    TRegistry* texts = db.GetRegistry(rkText);
    TFontRegistry* fonts = dynamic_cast<TFontRegistry*>(db.GetRegistry(rkFont));
    auto* categories = dynamic_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory));
    TFontRecord font{};
    DefaultFontRecord(font);
    font.Name.Assign("Arial");
    font.Size = 14;
    font.Style = 1;
    const std::int32_t fontMember = fonts->AddFont(font, "Heading", false);
    TCategoryRecord category{};
    InitCategoryRecord(category);
    category.Root = topic;
    category.Hook = topic;
    const std::int32_t categoryMember = categories->AddCategory(category, "Languages", false);

    TComponentData& data = db.ComponentData();
    TDisposeOnExit dispose(data);
    data.DisposeComponents();
    data.SetElementNumber(item);
    int k = 0;
    auto add = [&](std::uint8_t type) {
      EXPECT_TRUE(data.NewComponent(++k, type));
      data.SetDisplayAt(k, static_cast<std::uint8_t>(0x08 + k));
      return k;
    };
    int c = add(ctText);
    data.SetTextMember(c, texts->AddText(u"Question: \u043f\u0440\u0438\u0432\u0435\u0442\r\nsecond line \u3053\u3093\u306b\u3061\u306f"), false);
    data.SetFontMember(c, fontMember);
    data.SetComponentColor(c, 0x123456);
    data.SetHyperlink(c, topic);
    c = add(ctSpell);
    data.SetTextMember(c, texts->AddText(u"answer"), false);
    data.SetCaseSensitive(c, true);
    c = add(ctImage);
    data.SetImageMember(c, ImportObject(db, *db.GetRegistry(rkImage), File("map.bmp", "BM000000"), "Map", true));
    data.SetStretch(c, kStretchProportional);
    c = add(ctSound);
    data.SetSoundMember(c, ImportObject(db, *db.GetRegistry(rkSound), File("say.wav", "RIFFWAVE"), "Say", true));
    data.SetTextMember(c, texts->AddText(u"caption"), false);
    data.SetPlayRange(c, 5, 900);
    data.SetPlayAt(c, 0x40);
    c = add(ctVideo);
    data.SetVideoMember(c, ImportObject(db, *db.GetRegistry(rkVideo), File("clip.avi", "RIFFAVI_"), "Clip", true));
    data.SetPanel(c, kPanelSlider);
    for (std::uint8_t shape : {ctEllipse, ctRect, ctRRect}) {
      c = add(shape);
      data.SetShapeStyle(c, 2);
      data.SetComponentColor(c, 255);
    }
    for (std::uint8_t line : {ctDownLine, ctUpLine}) {
      c = add(line);
      data.SetLineWidth(c, 3);
    }
    c = add(ctScript);
    data.SetScriptMember(c, ImportObject(db, *db.GetRegistry(rkScript), File("run.scr", "ELEMENT 2\r\n"), "Run", true));
    data.SetPlayButtonText(c, "Go");
    data.SetStopButtonText(c, "Halt");
    c = add(ctBinary);
    data.SetBinaryMember(c, ImportObject(db, *db.GetRegistry(rkBinary), File("tool.bin", "\x7f" "ELF"), "Tool", true));
    c = add(ctRTF);
    data.SetTextMember(c, ImportRTFFile(db, *texts, File("note.rtf", "{\\rtf1\\ansi rich note}")), false);
    c = add(ctHTML);
    data.SetTextMember(c, ImportHTMLFile(db, *texts, File("page.htm", "<html><body>page \xce\xb1</body></html>"), true),
                       false);
    c = add(ctOLE);
    data.SetOLEMember(c, ImportObject(db, *db.GetRegistry(rkOLE), File("sheet", "PK\x03\x04"), "Sheet", true));
    TElementParameters p = data.Parameters();
    p.Category = categoryMember;
    p.ReadPointStart = 7;
    p.ReadPointLength = 3;
    data.SetParameters(p);
    data.Save(item);

    // Memorized 20 days ago, repeated 8 days ago.
    TStoreOperation operation;
    TItemInfo r{};
    const std::int32_t today = db.Today();
    EXPECT_TRUE(db.CommitElement(item, 12, true));
    db.ReadElementData(item, r);
    {
      THistoryScope history(db);
      std::int32_t head = 0;
      AppendRepetitionRecord(db, item, 1, 0, head, 12, 10, 3.5, 4, 0, today - 20, 0);
      AppendRepetitionRecord(db, item, 2, 0, head, 1.5, 10, 3.5, 5, 0, today - 8, 12);
      r.HistoryHead = head;
    }
    r.Repetitions = 2;
    r.Interval = 18;
    r.LastRepetition = static_cast<std::int16_t>(today - 8);
    r.UFactor = 1500;
    db.WriteElementData(item, r);
    db.RemoveFromSchedule(item);
    db.ScheduleRepetition(item, r.LastRepetition + r.Interval);
    RegistrySwitches() = switches;
    return topic;
  }

  std::string ExportText(TDatabase& db, std::int32_t root, const std::string& name, TTextExportOptions options = {1, 1, 1, 1}) {
    Use(db);
    const std::string file = home_.File(name);
    EXPECT_TRUE(ExportBranchAsText(db, root, file, options));
    return ReadBytes(file);
  }

  // The text with the collection folders replaced by a mark, and without the places of
  // the latest history records in the history files (which the import writes anew).
  static std::string Normalized(std::string text, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
      for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<C>");
    for (std::size_t at = 0; (at = text.find("RepetitionHistory=", at)) != std::string::npos; ++at)
      text.erase(at + 18, text.find('\r', at) - at - 18);
    return text;
  }

  // The item written alone as XML ("learned.xml").
  std::string WriteItemXml(TDatabase& db, std::int32_t item) {
    TQueue list;
    list.AddElement(item, false);
    const std::string file = home_.File("learned.xml");
    EXPECT_TRUE(WriteXmlCollection(db, list, file));
    return file;
  }
  // The learning data of the file's node changed as if learned elsewhere.
  static void LearnElsewhere(TDatabase& db, const std::string& file, int repetitions, int interval, std::int32_t last) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    pugi::xml_node data = doc.select_node("//LearningData").node();
    data.child("Repetitions").text().set(repetitions);
    data.child("Interval").text().set(interval);
    data.child("LastRepetition").text().set(FormatDateTime("dd.mm.yyyy", db.DayToDate(last)).c_str());
    ASSERT_TRUE(doc.save_file(file.c_str()));
  }

  test::TTempHome home_;
  test::TRecordingBoxes boxes_;
  test::TZeroRandom random_;
  test::TTestClock clock_;
  std::vector<std::unique_ptr<TDatabase>> open_;
  std::vector<std::unique_ptr<test::TCollectionServicesInstall>> services_;
};

}  // namespace qv
