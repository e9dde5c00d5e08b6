// The file behind a component saved elsewhere: Save file starts where the last file of
// its kind went, with the file browser's filter of that kind, and keeps its own extension.
#include <gtest/gtest.h>

#include "platform/ini_file.h"

#include <filesystem>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/filespace.h"
#include "element_window/component_commands.h"
#include "element_window/element_window_fixture.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/strings.h"
#include "registries/member_files.h"
#include "registries/rich_members.h"

namespace qv::test {
namespace {

class ComponentFiles : public ElementWindowTest {
 public:
  void TearDown() override {
    ComponentCommandWindows().chooseSaveFile = nullptr;
    ElementWindowTest::TearDown();
  }
  // A file of the name holding the bytes, imported into the registry of the kind.
  std::int32_t Import(TRegistryKind kind, const std::string& name, const std::string& bytes) {
    const std::string file = home.File(name);
    WriteBytes(file, bytes);
    boxes.inputs.push_back(name);
    return ImportRegistryFile(db, *db.GetRegistry(kind), file, "", false, true, 0);
  }
  // A new topic of one component of the type holding the member, shown with that component
  // current.
  std::int32_t ShowTopicOf(std::uint8_t type, std::int32_t member) {
    const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
    {
      TComponentData data(db);
      data.SetElementNumber(n);
      data.NewComponent(1, type);
      data.SetComponentMember(1, member, ComponentRegistryKind(type));
      data.SetModified();
      data.Save(n);
      data.DisposeComponents();
    }
    window->GoToElement(n);
    window->StoreCurrentComponent(1);
    return n;
  }
};

TEST_F(ComponentFiles, SaveFileStartsInTheLastFolderOfItsKindWithItsFilter) {
  TCollectionOptions& options = CollectionOptions();
  const std::int32_t page = Texts().AddText(u"page");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>page</p>", page));
  const struct {
    std::uint8_t type;
    std::int32_t member;
    std::string TCollectionOptions::*folder;
    TFileKind kind;
    std::string saved;  // the file written for the answer "saved.xyz"
    const char* key;    // the folder's key in the collection's options file
  } rows[] = {
      {ctText, Texts().AddText(u"plain"), &TCollectionOptions::pathText, fkBinary, "saved.txt", "Text"},
      {ctHTML, page, &TCollectionOptions::pathHTML, fkText, "saved.htm", "HTML"},
      {ctImage, Import(rkImage, "dot.gif", std::string("GIF89a\x01\x00\x01\x00", 10)), &TCollectionOptions::pathImage,
       fkGraphic, "saved.gif", "Image"},
      {ctBinary, Import(rkBinary, "notes.pdf", "%PDF-1.4"), &TCollectionOptions::pathBinary, fkBinary, "saved.xyz",
       "Binary"},
  };
  int k = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.type));
    ASSERT_GT(row.member, 0);
    ShowTopicOf(row.type, row.member);
    const std::string last = home.File("last" + std::to_string(k));
    const std::string chosen = home.File("chosen" + std::to_string(k++));
    std::filesystem::create_directories(chosen);
    options.*row.folder = last;
    std::string startFolder, proposed;
    TFileKind kind = 255;
    ComponentCommandWindows().chooseSaveFile = [&](const std::string& folder, const std::string& name, TFileKind k) {
      startFolder = folder;
      proposed = name;
      kind = k;
      return chosen + "/saved.xyz";
    };
    MISaveFileClick(*window);
    EXPECT_EQ(startFolder, last);
    EXPECT_EQ(kind, row.kind);
    // A text's copy for the save does not stay behind, saved or cancelled: a reload would
    // take it back over later edits as an outside edit.
    if (row.type == ctText) {
      const std::string copy = window->Components().TempTextFile(1, ".txt");
      EXPECT_FALSE(std::filesystem::exists(copy));
      ComponentCommandWindows().chooseSaveFile = [](const std::string&, const std::string&, TFileKind) {
        return std::string();
      };
      MISaveFileClick(*window);
      EXPECT_FALSE(std::filesystem::exists(copy));
    }
    const std::string file = window->Components().GetComponentFileName(1);
    // A file of any other kind is proposed with its extension.
    EXPECT_EQ(proposed, row.type == ctBinary ? std::filesystem::path(file).filename().string()
                                             : std::filesystem::path(file).stem().string());
    EXPECT_EQ(ReadBytes(chosen + "/" + row.saved), ReadBytes(file));
    EXPECT_EQ(options.*row.folder, chosen);
    // The chosen folder is on disk when the command returns.
    EXPECT_EQ(TIniFile(db.CollectionFile("collection.ini")).ReadString("Path", row.key, ""), chosen);
  }
}

// Delete file asks "Delete " + the file's path with Yes and No; only Yes deletes it.
TEST_F(ComponentFiles, DeleteFileAsksYesOrNo) {
  std::int32_t page = Texts().AddText(u"page");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>page</p>", page));
  ShowTopicOf(ctHTML, page);
  std::string path;
  ASSERT_EQ(MemberFile(db, Texts(), page, stPrimary, path), 0);
  const struct {
    int answer;
    bool kept;
  } rows[] = {{idNo, true}, {idYes, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer);
    boxes.shown.clear();
    boxes.answers = {row.answer};
    window->Components().MIDeleteFileClick();
    EXPECT_EQ(boxes.Texts("MsgDialogYesNo"), std::vector<std::string>{"Delete " + path});
    EXPECT_EQ(std::filesystem::exists(path), row.kept);
  }
}

// Delete registry link names the member's file while it is there, and leaves the File line
// out once the file is gone (no name of a file that is not found).
TEST_F(ComponentFiles, DeleteRegistryLinkNamesTheMembersFileOnlyWhileItIsThere) {
  std::int32_t page = Texts().AddText(u"page");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>page</p>", page));
  ShowTopicOf(ctHTML, page);
  std::string path;
  ASSERT_EQ(MemberFile(db, Texts(), page, stPrimary, path), 0);
  const std::string question = "Delete registry link?\r\nMember: \"page\"";
  for (const bool there : {true, false}) {
    SCOPED_TRACE(there);
    if (!there) {
      ASSERT_TRUE(std::filesystem::remove(path));
    }
    boxes.shown.clear();
    boxes.answers = {idNo};
    window->Components().MIDeleteLinkClick();
    EXPECT_EQ(boxes.Texts("MsgDialogYesNo"), std::vector<std::string>{there ? question + "\r\nFile: " + path : question});
    EXPECT_EQ(window->ComponentData().GetTextMember(1), page);
  }
}

// A copy of a text written for an outside program brings back only what was edited
// outside: a copy left as it was written, or left by an earlier run, never takes the text
// back over what was typed in the program since.
TEST_F(ComponentFiles, OnlyACopyEditedOutsideComesBackOverTheText) {
  ShowTopicOf(ctText, Texts().AddText(u"original"));
  TComponentWindows& components = window->Components();
  const std::string copy = components.TempTextFile(1, ".txt");
  const struct {
    const char* name;
    bool written;        // written by the program now (else left by an earlier run)
    const char* outside; // what an outside program saved into the copy (nullptr: nothing)
    bool typed;          // typed in the program and stored before the reload
    std::u16string shown;
  } rows[] = {
      {"written, typed in the program", true, nullptr, true, u"typed 0"},
      {"left by an earlier run, typed in the program", false, nullptr, true, u"typed 1"},
      {"written, not edited anywhere", true, nullptr, false, u"typed 1"},
      {"written, edited outside", true, "edited outside", false, u"edited outside"},
  };
  int k = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.written) {
      std::string path, name;
      components.GetComponentFile(1, false, path, name);
      ASSERT_EQ(path, copy);
    } else {
      WriteBytes(copy, "original");
    }
    if (row.outside) WriteBytes(copy, row.outside);
    if (row.typed) {
      window->SetComponentState(1, emEditing);
      auto* editor = dynamic_cast<TMemoryEditor*>(components.Editor(1));
      ASSERT_TRUE(editor && editor->memo);
      editor->memo->SetText(u"typed " + Utf8ToWide(std::to_string(k)));
      editor->memo->SetModified(true);
      window->SaveEditors();
      window->SetComponentState(1, emPresentation);
    }
    ++k;
    components.ReloadComponents(true);
    EXPECT_EQ(window->GetComponentText(1), row.shown);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  }
}

}  // namespace
}  // namespace qv::test
