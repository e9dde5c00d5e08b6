// Titles with letters beyond Windows-1252 in a collection named "Kurs Łódź", with the
// program's own services: every place that names such an element shows it whole. The
// delete question and the task dialog's title (the element's description), a saved web
// page's title as the new element's title, and the HTML export, whose index.htm is UTF-8,
// says so, and comes back whole through the web page import.
#include <QString>
#include <gtest/gtest.h>

#include "browsing/forms/contents_window.h"
#include "collection/database.h"
#include "element_window/forms/element_window_form.h"
#include "exchange/html_export.h"
#include "exchange/web_import.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/forms/qt_text.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "shell/forms/main_form.h"
#include "shell/forms/program_services.h"
#include "statistics/element_parameters.h"
#include "statistics/forms/element_parameters_dlg.h"
#include "statistics/forms/stats_form.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

const std::string kCollection = "Kurs \xC5\x81\xC3\xB3\x64\xC5\xBA";  // Kurs Łódź

struct WholeLettersTest : ::testing::Test {
  WholeLettersTest() : savedAccess(AccessMode()) {
    SetAccessMode(amFull);
    TDatabase& db = Db();
    db.SetSilentCreate(true);
    std::string path = home.File(kCollection + ".Kno");
    db.OpenCollection(path, true);
    services = std::make_unique<TProgramServices>(form);
  }
  ~WholeLettersTest() override {
    services.reset();
    Db().CloseCollection();
    SetAccessMode(savedAccess);
  }
  TDatabase& Db() { return form.Shell().Database(); }

  // An element of the type under the parent, titled, with one text component.
  std::int32_t Add(std::int32_t parent, TElementType type, const std::u16string& title) {
    TDatabase& db = Db();
    const std::int32_t n = db.AddElement(0, parent, type, 0);
    db.SetTitleText(n, title);
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(n);
    data.NewComponent(1, ctText);
    SetComponentText(data, 1, title + u" text");
    data.Save(n);
    return n;
  }

  TAccessMode savedAccess;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  TProgramMainForm form;
  std::unique_ptr<TProgramServices> services;
};

const std::u16string kTitles[] = {u"Kurs Łódź", u"Größe", u"źdźbło", u"日本語の単語",
                                  u"Łódź Größe übung źdźbło"};

TEST_F(WholeLettersTest, DeleteQuestionAndTaskDialogNameTheElementWhole) {
  TDatabase& db = Db();
  ASSERT_TRUE(db.CollectionOpen()) << boxes.LastText();
  // No element window here: the contents window asks about the element it is given.
  TContentsWindowServices contentsServices = TProgramServices::ContentsServices(form);
  contentsServices.displayedElement = nullptr;
  TContents contents(db, contentsServices);
  for (const std::u16string& title : kTitles) {
    SCOPED_TRACE(WideToUtf8(title));
    const std::int32_t item = Add(1, etItem, title);
    boxes.answers = {idNo};
    EXPECT_FALSE(contents.ConfirmDelete(item, true));
    // The message box shows its text through the screen-text conversion.
    EXPECT_EQ(ScreenTextToQString(boxes.LastText()),
              QString::fromStdU16String(u"Delete element?\r\nItem #" + Utf8ToWide(std::to_string(item)) + u": " + title));

    const std::int32_t task = Add(1, etTask, u"Child: " + title);
    TElementPars dialog(db, task, TElementParametersWindow{});
    EXPECT_EQ(dialog.windowTitle(),
              QString::fromStdU16String(u"Task #" + Utf8ToWide(std::to_string(task)) + u": Child: " + title));
  }
}

TEST_F(WholeLettersTest, WebPageTitleAndHtmlExportKeepEveryLetter) {
  TDatabase& db = Db();
  ASSERT_TRUE(db.CollectionOpen()) << boxes.LastText();
  // A saved page: the title gives the element's title whole, as the body always did.
  const std::string page =
      "<html><head><title>Polnische St\xC3\xA4" "dte \xE2\x80\x93 \xC5\x81\xC3\xB3" "d\xC5\xBA und Gda\xC5\x84sk"
      "</title></head><body><p>\xC5\x81\xC3\xB3" "d\xC5\xBA</p></body></html>";
  TWebImportRun pages{db, wmPages};
  const std::vector<std::int32_t> made = RunWebImport(pages, {ReadWebDocument(page, "file:///tmp/pl.html")});
  ASSERT_EQ(made.size(), 1u) << boxes.LastText();
  EXPECT_EQ(db.GetTitleText(made[0]), u"Polnische Städte – Łódź und Gdańsk");

  // The export of a branch "Kurs Łódź" whose items carry the titles.
  const std::int32_t root = Add(1, etTopic, u"Kurs Łódź");
  for (const std::u16string& title : kTitles) Add(root, etItem, title);
  LoadHtmlExportSettings(db);
  SetHtmlOutputFolder(HtmlExportFolder(db));
  ASSERT_TRUE(RunHTMLExport(db, root));
  const std::string index = ReadTextFile(HtmlOutputFolder() + "/index.htm");
  std::u16string wide;
  ASSERT_TRUE(DecodeUtf8(index, wide)) << "index.htm is not UTF-8 throughout";
  EXPECT_NE(index.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"), std::string::npos);
  EXPECT_NE(wide.find(u"<title>Kurs Łódź: Kurs Łódź (Quelvaron collection)</title>"), std::u16string::npos);
  for (const std::u16string& title : kTitles) {
    EXPECT_NE(wide.find(title + u" text"), std::u16string::npos) << WideToUtf8(title);
    EXPECT_NE(wide.find(u": " + title), std::u16string::npos) << WideToUtf8(title);
  }

  // The page comes back through the web page import with its title whole.
  const std::vector<std::int32_t> back = RunWebImport(pages, {ReadWebDocument(index, "file:///tmp/index.htm")});
  ASSERT_EQ(back.size(), 1u) << boxes.LastText();
  EXPECT_EQ(db.GetTitleText(back[0]), u"Kurs Łódź: Kurs Łódź (Quelvaron collection)");
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
}

// The one-line description of an element that messages, captions and lists use: its
// type's name, its number and its title, nothing after it; numbers outside the collection
// are described by number alone.
TEST_F(WholeLettersTest, ElementDescriptionNamesTheTypeNumberAndTitle) {
  TDatabase& db = Db();
  ASSERT_TRUE(db.CollectionOpen()) << boxes.LastText();
  struct TCase {
    TElementType type;
    std::u16string title;
    std::u16string described;  // after "<type> #<n>: "
    const char* word;
  } cases[] = {
      {etItem, u"Łódź", u"Łódź", "Item"},
      {etTopic, u"Ends with a break\r\n", u"Ends with a break", "Topic"},
      {etTask, u"Blanks after it   ", u"Blanks after it", "Task"},
      {etNeutral, u"Größe", u"Größe", "Neutral"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.word);
    const std::int32_t n = Add(1, c.type, c.title);
    ASSERT_GT(n, 0);
    EXPECT_EQ(TProgramServices::DescribeElement(db, n),
              std::string(c.word) + " #" + std::to_string(n) + ": " + WideToUtf8(c.described));
  }
  const std::int32_t beyond = db.GetElementCount() + 1;
  EXPECT_EQ(TProgramServices::DescribeElement(db, 0), "Element #0");
  EXPECT_EQ(TProgramServices::DescribeElement(db, beyond), "Element #" + std::to_string(beyond));
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
}

}  // namespace
}  // namespace qv
