// Tasks inside the whole program: a task added in the task manager, described anew in
// its parameters dialog and deleted again leaves the registries' use counts as the
// repair's rebuild counts them, with no member deleted while an element still used it.
#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browsing/contents_tree.h"
#include "browsing/forms/contents_window.h"
#include "browsing/forms/task_manager.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/tasklist.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "registries/category_registry.h"
#include "registries/forms/registry_form.h"
#include "shell/forms/registry_windows.h"
#include "statistics/forms/element_parameters_dlg.h"
#include "support/forms/whole_program.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/registry_rebuild.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct TasksInProgramTest : ::testing::Test {
  TasksInProgramTest() : savedLevel(Settings().level), savedAccess(AccessMode()) {}
  ~TasksInProgramTest() override {
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

// F4 opens the task manager; Alt+A adds a task and opens its parameters, where the
// description is typed anew and OK pressed; "Delete task" deletes it (Yes). The element
// used the first description twice, on its task's account and its data's: both uses
// move to the new description, so the deletion finds every member it leaves alive and
// the rebuild of the registries finds nothing to mend.
TEST_F(TasksInProgramTest, ADescriptionTypedInTheParametersMovesEveryUseOfTheTask) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  Settings().level = 3;
  SetAccessMode(amFull);
  program.element->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element));
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.element->Core().DisplayedElement() != 0; }));
  Settle();

  int step = 0;
  std::int32_t added = 0;
  std::vector<std::string> faults;
  boxes.answers = {idYes};  // "Delete task?"
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    // The keys go to the window the user looks at.
    if (!modal->isActiveWindow()) {
      modal->activateWindow();
      return;
    }
    if (step == 0 && dynamic_cast<TTaskManager*>(modal)) {
      step = 1;
      QTest::keyClick(modal, Qt::Key_A, Qt::AltModifier);
    } else if (step == 1 && dynamic_cast<TElementPars*>(modal)) {
      step = 2;
      added = program.element->Core().DisplayedElement();
      auto* description = modal->findChild<QPlainTextEdit*>("Description");
      if (description == nullptr) {
        faults.push_back("no Description box");
        return;
      }
      description->setFocus();
      QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(description, "Buy milk");
      modal->findChild<QAction*>("OKBtn")->trigger();
    } else if (step == 2 && dynamic_cast<TTaskManager*>(modal)) {
      step = 3;
      if (db.GetTitleText(added) != u"Buy milk") faults.push_back("the title is not the new description");
      auto* remove = modal->findChild<QPushButton*>("Delete");
      if (remove == nullptr) {
        faults.push_back("no Delete task button");
        return;
      }
      QTest::mouseClick(remove, Qt::LeftButton);
      QTest::keyClick(modal, Qt::Key_Escape);
      user.stop();
    }
  });
  user.start(50);
  QTest::keyClick(program.element, Qt::Key_F4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return step == 3 && QApplication::activeModalWidget() == nullptr; }, 20000))
      << "step " << step << ": " << boxes.LastText();
  Settle();
  EXPECT_TRUE(faults.empty()) << faults.front();
  ASSERT_GT(added, 1);
  EXPECT_TRUE(db.IsDeleted(added)) << ::testing::PrintToString(boxes.Texts());
  for (const std::string& text : boxes.Texts())
    EXPECT_EQ(text.find("deleted registry member"), std::string::npos) << text;
  EXPECT_EQ(test::RegistryRebuildFindings(db), "");
}

// Transfer tasklist in the task manager opens the tasklist registry window above it, on
// the current tasklist; the tasklist accepted there takes every task after Yes and becomes
// current, and stays current when the window closes, and the emptied tasklist leaves the
// registry. A task going to a tasklist of another category moves into that category's
// branch, and the contents window shows it there at once (and once only).
TEST_F(TasksInProgramTest, TransferTasklistPicksTheTargetInTheTasklistRegistryWindow) {
  test::TWholeProgram program;
  test::TRecordingDesktop desktop;
  TDatabase& db = program.main.Shell().Database();
  Settings().level = 3;
  SetAccessMode(amFull);
  const std::int32_t source = CollectionOptions().currentTasklist;
  const std::int32_t hook = db.AddElement(-1, 1, etTopic, 0);
  ASSERT_GT(hook, 1);
  TCategoryRecord category{};
  InitCategoryRecord(category);
  category.Root = hook;
  category.Hook = hook;
  const std::int32_t jobs =
      dynamic_cast<TCategoryRegistry&>(*db.GetRegistry(rkCategory)).AddCategory(category, "Jobs", false);
  ASSERT_GT(jobs, 0);
  TTasklistRecord record{};
  InitTasklistRecord(record);
  record.Category = jobs;
  record.ArchiveCategory = jobs;
  const std::int32_t work =
      dynamic_cast<TTasklistRegistry&>(*db.GetRegistry(rkTasklist)).AddTasklist(record, "Work", false);
  ASSERT_GT(work, 0);
  const std::int32_t element = db.AddElement(-1, 1, etTask, 0);
  ASSERT_GT(db.AddElementToTasklist(element, source), 0);
  ASSERT_EQ(db.GetParent(element), 1);
  TContentsTree& tree = program.contents->Tree();
  ASSERT_NE(tree.RevealElement(element), nullptr);
  ASSERT_NE(tree.RevealElement(hook), nullptr);
  program.element->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(program.element));
  Settle();

  int step = 0;
  std::vector<std::string> faults;
  boxes.answers = {idYes};  // "Transfer tasklist?"
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    if (!modal->isActiveWindow()) {
      modal->activateWindow();
      return;
    }
    if (step == 0 && dynamic_cast<TTaskManager*>(modal)) {
      step = 1;
      modal->findChild<QAction*>("MITransferTasklist")->trigger();
    } else if (step == 1 && dynamic_cast<TRegistryForm*>(modal)) {
      step = 2;
      auto* window = dynamic_cast<TRegistryForm*>(modal);
      if (window != RegistryWindow(rkTasklist)) faults.push_back("not the tasklist registry window");
      if (window->CurrentMember() != source) faults.push_back("the window does not start at the current tasklist");
      window->GoToMember(work);
      QTest::mouseClick(window->findChild<QPushButton*>("Accept"), Qt::LeftButton);
    } else if (step == 2 && dynamic_cast<TTaskManager*>(modal) && CollectionOptions().currentTasklist == work) {
      step = 3;
      auto* manager = dynamic_cast<TTaskManager*>(modal);
      if (manager->Grid()->rowCount() != 2) faults.push_back("the grid does not show the moved task");
      QTest::keyClick(modal, Qt::Key_Escape);
      user.stop();
    }
  });
  user.start(50);
  QTest::keyClick(program.element, Qt::Key_F4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return step == 3 && QApplication::activeModalWidget() == nullptr; }, 20000))
      << "step " << step << ": " << ::testing::PrintToString(boxes.Texts());
  Settle();
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  EXPECT_EQ(boxes.Texts().front(), "Transfer tasklist?\r\nFrom: Tasks\r\nTo: Work");
  std::int32_t task = 0, list = 0;
  db.GetTaskData(element, task, list);
  EXPECT_EQ(list, work);
  EXPECT_TRUE(db.GetRegistry(rkTasklist)->IsDeleted(source)) << "the emptied tasklist leaves the registry";
  EXPECT_EQ(CollectionOptions().currentTasklist, work) << "the target stays current";
  for (const std::string& text : boxes.Texts())
    EXPECT_EQ(text.find("Current tasklist is marked as deleted"), std::string::npos) << text;

  EXPECT_EQ(db.GetParent(element), hook);
  EXPECT_EQ(db.GetCategory(element), jobs);
  const auto shownUnder = [&](std::int32_t parent) {
    const TContentsTreeNode* node = tree.FindNode(parent);
    int shown = 0;
    if (node != nullptr)
      for (const TContentsTreeNode& child : node->children) shown += child.data.element == element ? 1 : 0;
    return shown;
  };
  EXPECT_EQ(shownUnder(1), 0) << "the tree no longer shows the task under its old parent";
  ASSERT_NE(tree.RevealElement(element), nullptr);
  EXPECT_EQ(shownUnder(hook), 1) << "but in its new branch";
  EXPECT_EQ(shownUnder(1), 0);
  program.contents->RebuildChildren(1);
  program.contents->RebuildChildren(hook);
  ASSERT_NE(tree.RevealElement(element), nullptr);
  EXPECT_EQ(shownUnder(hook), 1) << "a refresh shows it once";
  EXPECT_EQ(shownUnder(1), 0);
}

}  // namespace
}  // namespace qv
