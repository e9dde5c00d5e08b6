// The pictures of an HTML text as "Download images" handles them without a window: the
// list (captions, repeated addresses, refused files), the names of localized pictures,
// local files, and the insertion of fetched pictures as image components.
#include "element_window/image_download.h"
#include "element_window/media_paste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "collection/collection_days.h"
#include "element_window/component_windows.h"
#include "element_window/element_window_fixture.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "collection/titles.h"
#include "registries/rich_members.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class ImageDownload : public ElementWindowTest {
 public:
  // A picture file in the temp folder as the download leaves it.
  std::string Fetched(int i) {
    const std::string file = DownloadFileBase(*window, 1, i) + ".gif";
    WriteBytes(file, "GIF89a picture");
    return file;
  }
  int ImageComponents() {
    int count = 0;
    for (int k = 1; k <= window->ComponentData().ComponentCount(); ++k)
      count += window->ComponentData().GetComponentType(k) == ctImage;
    return count;
  }
};

TEST(ImageDownloadList, PicturesAreListedOnceWithTheirCaptions) {
  TRecordingBoxes boxes;
  boxes.answers = {idNo, idYes};  // page.php is refused, show.php?id=5 accepted
  const std::vector<TDocumentImage> images = {
      {"http://a.org/x.jpg", "Two\r\nlines", ""},
      {"HTTP://A.ORG/X.JPG", "Again", ""},  // the same address
      {"http://a.org/page.php", "Script", ""},
      {"http://a.org/show.php?id=5", "", "named"},
      {"http://a.org/photo.jpg?size=2", "Title", ""},
      {"http://a.org/plain.png", "", ""},
      {"data:image/png;base64,iVBORw0KGgoAAAANSUhEUg", "Dot", ""},
  };
  const std::vector<TDownloadEntry> entries = ListDocumentImages(images, "http://a.org/doc.html", "Title");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Two-lines(document=http://a.org/doc.html) (source=http://a.org/x.jpg) (Title)", "http://a.org/x.jpg"},
      {"named(document=http://a.org/doc.html) (source=http://a.org/show.php?id=5) (Title)",
       "http://a.org/show.php?id=5"},
      {"Title(document=http://a.org/doc.html) (source=http://a.org/photo.jpg?size=2) (Title)",
       "http://a.org/photo.jpg?size=2"},
      // Without alternative text or name the page's address names it (and is not repeated).
      {"http://a.org/doc.html (source=http://a.org/plain.png) (Title)", "http://a.org/plain.png"},
      // A picture held in its address is named by its media type, not by its bytes.
      {"Dot(document=http://a.org/doc.html) (source=data:image/png;base64,...) (Title)",
       "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg"},
  };
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].caption, expected[i].first);
    EXPECT_EQ(entries[i].address, expected[i].second);
  }
  EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), 2);
  // A caption that is the title gets no suffix; a local page adds no document part.
  const auto local = ListDocumentImages({{"file:///p/a.gif", "Pic", ""}}, "file:///p/doc.htm", "Pic (source=file:///p/a.gif)");
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].caption, "Pic (source=file:///p/a.gif)");
}

TEST(ImageDownloadList, LocalizedPicturesGetPlainFileNames) {
  struct {
    const char* address;
    const char* name;
  } const cases[] = {
      {"http://a.org/img/photo.jpg?size=2", "photo.jpg"},
      {"http://a.org/img/two%20words.png", "two words.png"},
      {"http://a.org/img/", "image3.gif"},
      {"http://a.org/img/..%2F..%2Fsecret.gif", "image3.gif"},
      {"http://a.org/img/a%5Cb.gif", "image3.gif"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalImageName(c.address, 3, "GIF"), c.name) << c.address;
}

TEST(ImageDownloadList, ALocalizedPictureNeverReplacesAnotherOfTheSameName) {
  TTempHome home;
  const std::string folder = home.File("page_files");
  fs::create_directories(folder);
  WriteBytes(JoinPath(folder, "a.png"), "red");
  WriteBytes(JoinPath(folder, "a-2.png"), "green");
  WriteBytes(JoinPath(folder, "notes"), "text");
  struct {
    const char* name;
    const char* content;
    const char* expected;
  } const cases[] = {
      {"b.png", "blue", "b.png"},        // a free name
      {"a.png", "red", "a.png"},         // the same picture keeps its copy
      {"a.png", "blue", "a-3.png"},      // another picture skips every taken name
      {"a.png", "green", "a-2.png"},     // the same as a numbered copy
      {"notes", "other", "notes-2"},     // a name without extension
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + c.content);
    const std::string source = home.File("source");
    WriteBytes(source, c.content);
    EXPECT_EQ(FreeLocalImageName(folder, c.name, source), c.expected);
  }
}

TEST_F(ImageDownload, ALocalPictureIsCopiedAndStaysWhereItIsEvenAmongTheElementFiles) {
  const std::int32_t n = AddItem(u"question");
  window->GoToElement(n);
  const std::string outside = home.File("outside.gif");
  WriteBytes(outside, "GIF89a outside");
  const std::string base = DownloadFileBase(*window, 1, 1);
  ASSERT_FALSE(base.empty());
  EXPECT_FALSE(FetchLocalImage("http://a.org/x.gif", base + ".gif"));
  EXPECT_TRUE(DownloadedFile(base).empty());
  ASSERT_TRUE(FetchLocalImage("file://" + outside, base + ".gif"));
  EXPECT_EQ(DownloadedFile(base), base + ".gif");
  EXPECT_TRUE(fs::exists(outside));
  // A picture among the collection's element files (a member's own file, or one a
  // browser left there) is copied too and never taken away: the text and the registry
  // that show it keep it.
  const std::string elements = RemoveExtension(db.KnoPath()) + "/elements";
  ASSERT_TRUE(CreateDirectoryPath(elements));
  const std::string intruder = elements + "/loose%20one.gif";
  WriteBytes(elements + "/loose one.gif", "GIF89a loose");
  ASSERT_TRUE(FetchLocalImage("file://" + intruder, DownloadFileBase(*window, 1, 2) + ".gif"));
  EXPECT_TRUE(fs::exists(elements + "/loose one.gif"));
  EXPECT_EQ(ReadTextFile(DownloadFileBase(*window, 1, 2) + ".gif"), "GIF89a loose");
  EXPECT_FALSE(FetchLocalImage("file:///no/such/file.gif", DownloadFileBase(*window, 1, 3) + ".gif"));
  // Files other than pictures stay where they are, whatever the text names.
  const std::string notes = home.File("notes.txt");
  WriteBytes(notes, "private");
  EXPECT_FALSE(FetchLocalImage("file://" + notes, DownloadFileBase(*window, 1, 3) + ".txt"));
  // Leaving the element deletes what was fetched for it.
  window->GoToElement(1);
  EXPECT_TRUE(DownloadedFile(base).empty());
}

TEST_F(ImageDownload, FetchedPicturesStayWhileTheElementIsShownAndGoWhenItIsLeft) {
  const std::int32_t n = AddItem(u"question");
  const std::int32_t other = AddItem(u"other question");
  struct {
    const char* step;
    std::function<void()> run;
    bool kept;
  } const cases[] = {
      {"the window loses the activation", [&] { window->StoreElement(); }, true},
      {"the element is shown anew", [&] { window->RefreshElement(); }, true},
      {"the element is entered again", [&] { window->GoToElement(n); }, true},
      {"another element is entered", [&] { window->GoToElement(other); }, false},
      {"the collection closes", [&] { window->StoreAndReleaseElement(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    window->GoToElement(n);
    const std::string fetched = Fetched(1);
    // What was fetched for another element is its own.
    std::string others = fetched;
    ReplaceFirst(others, "ImageDownload-" + std::to_string(n) + "-", "ImageDownload-" + std::to_string(other) + "-");
    ASSERT_NE(others, fetched);
    WriteBytes(others, "GIF89a other");
    c.run();
    EXPECT_EQ(FileFound(fetched), c.kept);
    EXPECT_TRUE(FileFound(others));
    RemoveFile(others);
  }
}

TEST_F(ImageDownload, InsertedPicturesFillTheRightHalfOrJoinTheElementsPictures) {
  // Without pictures: the texts shrink to half their width, the pictures tile the right half.
  const std::int32_t n = AddItem(u"question", u"answer");
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(n));
    SetComponentRect(data, 1, 10, 10, 400, 100);
    SetComponentRect(data, 2, 10, 120, 400, 100);
    data.NewComponent(3, ctImage);  // an empty picture gives way
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  window->GoToElement(n);
  boxes.answers = {idNo, idNo};
  ASSERT_TRUE(InsertDownloadedImages(*window, {{Fetched(1), "First"}, {Fetched(2), "Second"}}));
  TComponentData& data = window->ComponentData();
  ASSERT_EQ(data.ComponentCount(), 4);
  EXPECT_EQ(window->Components().GetComponentWidth(1), 200);
  EXPECT_EQ(window->Components().GetComponentWidth(2), 200);
  const char* const names[] = {"First", "Second"};
  for (int k = 3; k <= 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(data.GetComponentType(k), ctImage);
    std::int32_t member = data.GetImageMember(k);
    ASSERT_GT(member, 0) << boxes.LastText();
    EXPECT_EQ(db.GetRegistry(rkImage)->GetMemberText(member), Utf8ToWide(names[k - 3]));
    EXPECT_GE(window->Components().GetComponentLeft(k), window->ClientWidth() / 2 + 10);
    EXPECT_EQ(data.GetStretch(k), 2);
  }
  EXPECT_TRUE(DownloadedFile(DownloadFileBase(*window, 1, 1)).empty()) << "the imported file stays";
  // With pictures: the new one joins them and all are tiled over their area.
  ASSERT_TRUE(InsertDownloadedImages(*window, {{Fetched(3), "Third"}}));
  EXPECT_EQ(ImageComponents(), 3);
  EXPECT_EQ(window->Components().GetComponentWidth(1), 200) << "the texts keep their place";
  // Nothing to insert, or a full element, inserts nothing.
  EXPECT_FALSE(InsertDownloadedImages(*window, {}));
}

// Inserting is one store operation: every new picture, with its member and stretch, is
// stored when it returns.
TEST_F(ImageDownload, InsertingIsOneStoreOperationStoredWhenItReturns) {
  const std::int32_t n = AddItem(u"question", u"answer");
  window->GoToElement(n);
  boxes.answers = {idNo, idNo};
  std::set<std::uint64_t> operations;
  InstallStoreWriteProbe([&](std::int64_t) {
    if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
  });
  const bool inserted = InsertDownloadedImages(*window, {{Fetched(1), "First"}, {Fetched(2), "Second"}});
  InstallStoreWriteProbe(nullptr);
  ASSERT_TRUE(inserted);
  EXPECT_EQ(operations.size(), 1u);
  EXPECT_EQ(window->ModifiedFlags(), 0);
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  ASSERT_TRUE(stored.LoadElement(n));
  ASSERT_EQ(stored.ComponentCount(), 4);
  for (int k = 3; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(stored.GetComponentType(k), ctImage);
    EXPECT_GT(stored.GetImageMember(k), 0);
    EXPECT_EQ(stored.GetImageMember(k), window->ComponentData().GetImageMember(k));
    EXPECT_EQ(stored.GetStretch(k), 2);
  }
}

TEST_F(ImageDownload, APictureTemplateIsOfferedForItsBaseTemplate) {
  const std::int32_t n = AddItem(u"question");
  window->GoToElement(n);
  TRegistry* templates = db.GetRegistry(rkTemplate);
  ASSERT_NE(templates, nullptr);
  std::int32_t article = 0, picture = 0;
  {
    TRegistryFilesScope scope(templates);
    ASSERT_TRUE(templates->FindMember("Article", article));
    ASSERT_TRUE(templates->FindMember("Article Picture", picture));
  }
  struct {
    std::int32_t given;
    int answer;        // the user's, 0 when not asked
    int result;
    std::int32_t taken;
  } const cases[] = {
      {article, idYes, idYes, picture},  // "Article" offers "Article Picture"
      {0, idNo, idNo, 0},                // no template: "Article" is the base
      {0, idCancel, idCancel, 0},
      {picture, 0, idNo, picture},       // a picture template offers nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.given << " " << c.answer);
    boxes.shown.clear();
    if (c.answer) boxes.answers = {c.answer};
    std::int32_t templ = c.given;
    EXPECT_EQ(AskPictureTemplate(*window, n, templ, false), c.result);
    EXPECT_EQ(templ, c.taken);
    if (c.answer)
      EXPECT_EQ(boxes.LastText(), "Do you want to use a picture template?\r\nTemplate: Article Picture");
    else
      EXPECT_TRUE(boxes.shown.empty());
  }
  // Only for the element shown, and, when asked for, one with a picture.
  std::int32_t templ = article;
  EXPECT_EQ(AskPictureTemplate(*window, n + 1, templ, false), idNo);
  EXPECT_EQ(AskPictureTemplate(*window, n, templ, true), idNo);
  EXPECT_EQ(templ, article);
}

}  // namespace
}  // namespace qv::test
