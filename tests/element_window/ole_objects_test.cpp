// OLE components as files opened in their own programs, and files imported into the
// components that hold registry objects.
#include "element_window/ole_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "element_window/component_commands.h"
#include "element_window/component_windows.h"
#include "element_window/element_window_fixture.h"
#include "foundation/desktop.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry.h"

namespace qv::test {
namespace {

class TOpenedDocuments final : public TDesktop {
 public:
  int OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return result;
  }
  std::vector<std::string> opened;
  int result = kShellSuccess;
};

class OleObjects : public ElementWindowTest {
 public:
  void SetUp() override {
    ElementWindowTest::SetUp();
    previousDesktop_ = InstallDesktop(&desktop);
  }
  void TearDown() override {
    ComponentCommandWindows().chooseImportFile = nullptr;
    InstallDesktop(previousDesktop_);
    ElementWindowTest::TearDown();
  }
  std::int32_t ElementOf(std::uint8_t type) {
    const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, type);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  // Imports the file into component 1 through "&Import file".
  std::int32_t Import(const std::string& name, const std::string& bytes, bool link = false) {
    const std::string file = home.File(name);
    WriteBytes(file, bytes);
    ComponentCommandWindows().chooseImportFile = [file](std::uint8_t, const std::string&) { return file; };
    boxes.inputs.push_back(name);
    return ImportFileIntoComponent(*window, 1, link);
  }
  TOpenedDocuments desktop;

 private:
  TDesktop* previousDesktop_ = nullptr;
};

TEST_F(OleObjects, AnImportedObjectIsOfferedToItsProgramWhenEdited) {
  const std::int32_t n = ElementOf(ctOLE);
  window->GoToElement(n);
  ShowOleProperties(*window);  // nothing in it yet
  EXPECT_EQ(boxes.LastText(), "No object associated");
  const std::int32_t member = Import("sheet.ods", "PK\x03\x04 a spreadsheet");
  ASSERT_GT(member, 0) << boxes.LastText();
  EXPECT_EQ(window->ComponentData().GetOLEMember(1), member);
  EXPECT_NE(window->Components().Control(1)->Text().find(u"sheet"), std::u16string::npos);

  // Entering the editing state asks (later, by a message); No opens nothing. (The
  // windows install this hook.)
  window->Services().activateOle = [this](int k) { return ActivateOleObject(*window, k); };
  view.posts.clear();
  window->Components().SetComponentState(1, 0);
  ASSERT_TRUE(view.Posted(UM_ACTIVATEOLE, n));
  boxes.answers = {idNo};
  window->HandleMessage(UM_ACTIVATEOLE, 1, n);
  EXPECT_TRUE(desktop.opened.empty());
  boxes.answers = {idYes};
  window->HandleMessage(UM_ACTIVATEOLE, 1, n);
  ASSERT_EQ(desktop.opened.size(), 1u);
  std::string file, name;
  window->Components().GetComponentFile(1, false, file, name);
  EXPECT_EQ(desktop.opened[0], file);
  EXPECT_EQ(ReadBytes(file), "PK\x03\x04 a spreadsheet");
  // A program that cannot be started is a failed activation, reported once as such.
  desktop.result = kShellNoAssociation;
  boxes.shown.clear();
  boxes.answers = {idYes};
  window->HandleMessage(UM_ACTIVATEOLE, 1, n);
  EXPECT_EQ(desktop.opened.size(), 2u);
  ASSERT_EQ(boxes.Texts().size(), 2u) << boxes.LastText();  // the question, then the failure
  EXPECT_EQ(boxes.shown.back().kind, "MsgDialogError");
  EXPECT_EQ(boxes.LastText(), "Problems with activating OLE server");
  desktop.result = kShellSuccess;
  // An empty component is never offered.
  const std::int32_t empty = ElementOf(ctOLE);
  window->GoToElement(empty);
  view.posts.clear();
  window->Components().SetComponentState(1, 0);
  EXPECT_FALSE(view.Posted(UM_ACTIVATEOLE, empty));
  // Nor is one whose object file is gone: entering editing asks nothing and says nothing.
  ASSERT_TRUE(std::filesystem::remove(file));
  window->GoToElement(n);
  EXPECT_EQ(window->Components().Control(1)->Text(), u"OLE object (empty)");
  view.posts.clear();
  boxes.shown.clear();
  window->Components().SetComponentState(1, 2);
  window->Components().SetComponentState(1, 0);
  EXPECT_FALSE(view.Posted(UM_ACTIVATEOLE, n));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// "Insert OLE object" puts the component into editing before the choice opens, whether a
// file is taken or not; the object the component then holds is offered once, after the
// choice.
TEST_F(OleObjects, InsertOleObjectEditsTheComponentBeforeTheChoice) {
  struct {
    bool holds;   // the component holds an object before
    bool chosen;  // a file is taken
    int offers;   // activations asked for after the command
  } const cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 1}, {true, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.holds) + std::to_string(c.chosen));
    const std::int32_t n = ElementOf(ctOLE);
    window->GoToElement(n);
    window->StoreCurrentComponent(1);
    if (c.holds) {
      ASSERT_GT(Import("old.odt", "old object"), 0) << boxes.LastText();
    }
    ASSERT_EQ(window->Components().GetComponentState(1), 2);
    const std::string file = home.File("new.ods");
    WriteBytes(file, "new object");
    std::uint8_t stateAtChoice = 255;
    bool offeredAtChoice = true;
    ComponentCommandWindows().chooseImportFile = [&](std::uint8_t, const std::string&) {
      stateAtChoice = window->Components().GetComponentState(1);
      offeredAtChoice = view.Posted(UM_ACTIVATEOLE, n);
      return c.chosen ? file : std::string();
    };
    if (c.chosen) boxes.inputs.push_back("new.ods");
    view.posts.clear();
    InsertOleObject(*window);
    EXPECT_EQ(stateAtChoice, 0);
    EXPECT_FALSE(offeredAtChoice);
    EXPECT_EQ(window->Components().GetComponentState(1), 0);
    EXPECT_EQ(std::count(view.posts.begin(), view.posts.end(), std::make_pair(UM_ACTIVATEOLE, n)), c.offers);
  }
}

// The file choice of an import offers what the component takes: an OLE object is any
// document of another program (the insert-object choice, of any file); the other objects
// are chosen among the files of their registry's kind.
TEST(ImportFileChoice, OffersWhatTheComponentTakes) {
  struct {
    std::uint8_t type;
    TFileKind kind;
    const char* title;
    const char* filter;
  } const cases[] = {{ctOLE, fkBinary, "Insert Object", "All files (*.*)|*.*"},
                     {ctImage, fkGraphic, "", ""},
                     {ctSound, fkSound, "", ""},
                     {ctBinary, fkBinary, "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const TFileRequest request = ImportFileRequest(c.type, "/home/ann");
    EXPECT_EQ(request.startFolder, "/home/ann");
    EXPECT_TRUE(request.mustExist);
    EXPECT_EQ(request.kind, c.kind);
    EXPECT_EQ(request.title, c.title);
    EXPECT_EQ(request.filter, c.filter);
  }
}

// The object's stored file keeps the extension of the file it came from, so that the
// desktop knows its program by it (but never one that makes it a link, a companion or a
// deleted marker); the component names the object by that file. An object stored without
// an extension by an earlier version is still found.
TEST_F(OleObjects, TheStoredObjectKeepsItsExtensionAndTheComponentNamesIt) {
  struct {
    const char* name;
    const char* stored;  // the stored file's extension
  } const cases[] = {{"sheet.ods", ".ods"}, {"Report.PDF", ".PDF"}, {"notes", ""}, {"odd.lnk", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = ElementOf(ctOLE);
    window->GoToElement(n);
    const std::string bytes = std::string("object ") + c.name;
    ASSERT_GT(Import(c.name, bytes), 0) << boxes.LastText();
    std::string file, name;
    window->Components().GetComponentFile(1, false, file, name);
    ASSERT_FALSE(file.empty());
    const std::filesystem::path stored(file);
    EXPECT_EQ(stored.extension().string(), c.stored) << file;
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(window->Components().Control(1)->Text(), u"OLE object: " + Utf8ToWide(c.name));
    // The control shows the icon of the stored file's type.
    const auto* control = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectFile, file);
  }
  // An object stored by an earlier version: the slot's base path itself.
  TRegistry& objects = *db.GetRegistry(rkOLE);
  const std::int32_t slot = db.AllocateSlot(true);
  ASSERT_GT(slot, 0);
  db.MakeSlotFolder(slot);
  WriteBytes(db.GetSlotPath(slot, "", stPrimary), "old object");
  const std::int32_t old = objects.AddMemberWithSlot(home.File("old.doc"), slot);
  ASSERT_GT(old, 0);
  std::string path;
  std::int32_t m = old;
  ASSERT_EQ(GetMemberFile(db, objects, m, fmSearch, path, false), mfsFound);
  EXPECT_EQ(ReadBytes(path), "old object");
  // Overwritten by another file, the member holds the new file alone.
  const std::string newer = home.File("newer.odt");
  WriteBytes(newer, "newer object");
  ASSERT_TRUE(ReplaceMemberFile(db, objects, old, newer));
  m = old;
  ASSERT_EQ(GetMemberFile(db, objects, m, fmSearch, path, false), mfsFound);
  EXPECT_EQ(ReadBytes(path), "newer object");
  EXPECT_FALSE(std::filesystem::exists(db.GetSlotPath(slot, "", stPrimary)));
}

// An object that cannot be stored is reported as an OLE file's failure, and leaves no
// member and no file behind.
TEST_F(OleObjects, AFailedImportSaysSoAndLeavesNothing) {
  const std::int32_t n = ElementOf(ctOLE);
  window->GoToElement(n);
  // The filespace's folder cannot be made: a file stands in its place.
  const std::string elements = db.CollectionFile("elements");
  std::filesystem::remove_all(elements);
  WriteBytes(elements, "in the way");
  const std::int32_t before = db.GetRegistry(rkOLE)->GetMemberCount();
  EXPECT_EQ(Import("sheet.ods", "PK\x03\x04"), 0);
  EXPECT_EQ(boxes.LastText().rfind("Cannot import OLE file", 0), 0u) << boxes.LastText();
  EXPECT_EQ(db.GetRegistry(rkOLE)->GetMemberCount(), before);
  EXPECT_EQ(window->ComponentData().GetOLEMember(1), 0);
}

TEST_F(OleObjects, ImportFileLinksPicturesSoundsAndBinariesToTheirComponents) {
  struct {
    std::uint8_t type;
    const char* name;
    TRegistryKind kind;
  } const cases[] = {{ctImage, "dot.gif", rkImage}, {ctSound, "bell.wav", rkSound}, {ctBinary, "notes.pdf", rkBinary}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = ElementOf(c.type);
    window->GoToElement(n);
    const std::int32_t member = Import(c.name, c.type == ctImage ? std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)
                                                               : std::string("RIFF....WAVEfmt some bytes"));
    ASSERT_GT(member, 0) << boxes.LastText();
    EXPECT_EQ(window->ComponentData().GetComponentMember(1, c.kind), member);
    window->SaveElement();
    TComponentData stored(db);
    ASSERT_TRUE(stored.LoadElement(n));
    EXPECT_EQ(stored.GetComponentMember(1, c.kind), member);
    stored.DisposeComponents();
  }
}

// Inserting an object, or importing a picture or a sound, is stored when the command
// returns: the element read back from the collection's files links the new member, whose
// file is there, and the window has nothing left to save.
TEST_F(OleObjects, AnImportedFileIsStoredWhenTheCommandReturns) {
  struct {
    std::uint8_t type;
    const char* name;
    TRegistryKind kind;
  } const cases[] = {{ctOLE, "sheet.ods", rkOLE}, {ctImage, "dot.gif", rkImage}, {ctSound, "bell.wav", rkSound}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = ElementOf(c.type);
    window->GoToElement(n);
    window->StoreCurrentComponent(1);
    const std::string bytes = c.type == ctImage ? std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)
                                                : std::string("RIFF....WAVEfmt some bytes");
    const std::string file = home.File(c.name);
    WriteBytes(file, bytes);
    ComponentCommandWindows().chooseImportFile = [file](std::uint8_t, const std::string&) { return file; };
    boxes.inputs.push_back(c.name);
    if (c.type == ctOLE)
      InsertOleObject(*window);
    else
      ImportFileIntoComponent(*window, 1);
    const std::int32_t member = window->ComponentData().GetComponentMember(1, c.kind);
    ASSERT_GT(member, 0) << boxes.LastText();
    EXPECT_EQ(window->ModifiedFlags(), 0);
    TComponentData stored(db);
    ASSERT_TRUE(stored.LoadElement(n));
    EXPECT_EQ(stored.GetComponentMember(1, c.kind), member);
    stored.DisposeComponents();
    std::string path;
    std::int32_t m = member;
    ASSERT_EQ(GetMemberFile(db, *db.GetRegistry(c.kind), m, fmSearch, path, false), mfsFound);
    EXPECT_EQ(ReadBytes(path), bytes);
  }
}

// A file of another kind than the text component's is converted to the component's kind,
// never half-linked: an RTF file into an HTML component becomes an HTML text whose file the
// component shows (and finds after the element is shown again); a plain text into an HTML
// component is shown as text.
TEST_F(OleObjects, ImportFileConvertsAFileOfAnotherKindToTheHtmlComponents) {
  struct {
    const char* name;
    const char* bytes;
    const char16_t* shows;
    bool link;
  } const cases[] = {{"note.rtf", "{\\rtf1\\ansi Paris is the \\b capital\\b0 .\\par}", u"capital", false},
                     {"note.txt", "Paris is the capital.", u"capital", false},
                     {"linked.rtf", "{\\rtf1\\ansi Rome is a \\b capital\\b0 .\\par}", u"capital", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = ElementOf(ctHTML);
    window->GoToElement(n);
    boxes.shown.clear();
    const std::int32_t member = Import(c.name, c.bytes, c.link);
    ASSERT_GT(member, 0) << boxes.LastText();
    EXPECT_EQ(window->ComponentData().GetTextMember(1), member);
    window->SaveElement();
    window->GoToElement(ElementOf(ctText));
    window->GoToElement(n);
    const auto* control = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
    ASSERT_NE(control, nullptr);
    TRegistry& texts = *db.GetRegistry(rkText);
    if (texts.GetMemberFormat(member) == mfHtml) {
      ASSERT_FALSE(control->htmlFile.empty());
      EXPECT_TRUE(std::filesystem::exists(control->htmlFile)) << control->htmlFile;
      EXPECT_NE(ReadBytes(control->htmlFile).find("capital"), std::string::npos) << ReadBytes(control->htmlFile);
    } else {
      EXPECT_NE(control->text.find(c.shows), std::u16string::npos);
    }
    for (const std::string& shown : boxes.Texts()) EXPECT_EQ(shown.find("not found"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace qv::test
