// Titles with letters beyond Windows-1252 in a collection named "Kurs Łódź", with the
// program's own services: every place that names such an element shows it whole. The
// delete question and the task dialog's title (the element's description).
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

}  // namespace
}  // namespace qv
