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

#include "browsing/forms/task_manager.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/tasklist.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "statistics/forms/element_parameters_dlg.h"
#include "support/forms/whole_program.h"
#include "support/recording_boxes.h"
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

}  // namespace
}  // namespace qv
