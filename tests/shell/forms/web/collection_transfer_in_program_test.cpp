// File > Merge collection inside the whole program: a collection that the transfer
// creates opens with the windows as the source's default layout places them, and keeps
// that layout as its own default.
#include <QAction>
#include <QCoreApplication>
#include <QRect>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <string>

#include "collection/database.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "shell/forms/main_frame.h"
#include "shell/forms/status_bar.h"
#include "shell/main_menu.h"
#include "shell/window_layouts.h"
#include "support/forms/whole_program.h"
#include "support/recording_boxes.h"
#include "support/saved_level.h"
#include "support/recording_desktop.h"
#include "support/scripted_chooser.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct CollectionTransferInProgramTest : ::testing::Test {
  test::TSavedLevelAndAccess saved;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

TEST_F(CollectionTransferInProgramTest, ACollectionMadeByATransferOpensWithTheSourcesDefaultLayout) {
  test::TWholeProgram program;
  Settings().level = 3;
  SetAccessMode(amFull);
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.element->Core().DisplayedElement() != 0; }));
  TDatabase& db = program.main.Shell().Database();
  const std::string source = db.KnoPath();
  TWindowLayouts& layouts = program.main.Frame()->Layouts();

  // The source's default layout puts the element window in one place; the windows stand
  // elsewhere when the source closes, which "Last used" keeps.
  program.element->setGeometry(160, 140, 640, 420);
  QCoreApplication::processEvents();
  layouts.SaveLayout("Writing", true);
  // Where the layout puts the window (the platform may shift it by its frame).
  ASSERT_TRUE(layouts.RestoreLayout("Writing"));
  QCoreApplication::processEvents();
  const QRect writing = program.element->geometry();
  ASSERT_EQ(layouts.GetDefaultLayoutName(), "Writing");
  program.element->setGeometry(40, 60, 520, 360);
  QCoreApplication::processEvents();
  ASSERT_NE(program.element->geometry(), writing);

  // The program's own file choice is answered by a script from here on; the import's
  // report, shown at its end, goes to a desktop that records it.
  test::TScriptedChooser chooser;
  test::TRecordingDesktop desktop;
  chooser.files = {home.File("Merged.Kno")};
  boxes.answers = {idYes, idYes, idYes};  // create it; transfer; integrate the files
  program.main.ActionOf(TMenuCommand::MergeCollection)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return db.CollectionOpen() && db.CollectionPath() == home.File("Merged"); }))
      << boxes.LastText();
  // The transferred elements come in once the destination is open.
  ASSERT_TRUE(QTest::qWaitFor([&] { return db.GetElementCount() > 1; })) << boxes.LastText();
  QCoreApplication::processEvents();

  EXPECT_EQ(layouts.GetDefaultLayoutName(), "Writing");
  EXPECT_EQ(program.element->geometry(), writing);
  EXPECT_NE(db.KnoPath(), source);
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
  // The choice is the new collection's own: it is in its options file after the close.
  const int number = layouts.LayoutNumber("Writing");
  program.main.Shell().CloseCurrentCollection();
  EXPECT_EQ(TIniFile(home.File("Merged/collection.ini")).ReadInteger("Layouts", "Default", 0), number);
}

TEST_F(CollectionTransferInProgramTest, AnElementTransferredIntoItsOwnCollectionGoesUnderTheCategoryHook) {
  test::TWholeProgram program;
  Settings().level = 3;
  SetAccessMode(amFull);
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.element->Core().DisplayedElement() != 0; }));
  TElWind& w = program.element->Core();
  TDatabase& db = program.main.Shell().Database();
  const std::int32_t hook = db.AddElement(0, 1, etTopic, 0);
  const std::int32_t source = db.AddElement(0, 1, etItem, 0);
  db.SetTitleText(source, u"Capital of Italy");
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(source);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, db.GetRegistry(rkText)->AddText(u"Rome?"), true);
    data.Save(source);
  }
  CategoryCache().currentCategory.Hook = hook;
  w.GoToElement(source);
  ASSERT_EQ(w.DisplayedElement(), source);
  const std::int32_t count = db.GetElementCount();

  // The open collection chosen again: the copy comes in, and the way back is offered.
  test::TScriptedChooser chooser;
  chooser.files = {db.KnoPath()};
  boxes.answers = {idNo};
  program.main.ActionOf(TMenuCommand::TransferElement)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return db.GetElementCount() == count + 1; })) << boxes.LastText();
  const std::int32_t copy = w.DisplayedElement();
  EXPECT_GT(copy, source);
  EXPECT_EQ(db.GetParent(copy), hook);
  EXPECT_EQ(db.GetTitleText(copy), u"Capital of Italy");
  EXPECT_EQ(w.GetComponentText(1), u"Rome?");
  EXPECT_EQ(w.ElementMode(), emPresentation);
  EXPECT_EQ(boxes.LastText(), "Return to the source collection\r\n" + db.CollectionPath());
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
}

}  // namespace
}  // namespace qv
