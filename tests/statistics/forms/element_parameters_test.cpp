// The element parameters dialog: what it shows, Cancel writing nothing, OK writing only
// the changed fields, the next repetition picked through the date picker, and the
// category and template boxes.
#include <QAction>
#include <QAbstractItemView>
#include <QTabWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "foundation/access_mode.h"

#include <cstring>

#include "browsing/branch_fixture.h"
#include "collection/category_moves.h"
#include "collection/collection_options.h"
#include "collection/task_priority.h"
#include "collection/tasklist.h"
#include "foundation/clock.h"
#include "foundation/forms/qt_text.h"
#include "platform/ini_file.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/template_registry.h"
#include "foundation/pickers.h"
#include "scheduling/priority_queue.h"
#include "statistics/forms/element_parameters_dlg.h"

namespace qv {
namespace {

using test::BranchCollectionTest;

class ElementParametersTest : public BranchCollectionTest {
 public:
  void SetUp() override {
    BranchCollectionTest::SetUp();
    n = AddMemorized(etItem);
    InstallPickerToday([this]() -> std::optional<TDateTime> { return db.DayToDate(db.Today()); });
    window.setTitle = [this](std::int32_t, const std::u16string& title) { titles.push_back(title); };
    window.setNextRepetition = [this](std::int32_t d) { nextDays.push_back(d); };
    window.elementChanged = [this](std::int32_t e) { changed.push_back(e); };
    // The date picker answers with the date `days` after its today (cancels below 0).
    boxes.pickInterval = [this](TIntervalPicker& picker) {
      if (days < 0) return false;
      picker.TakeDate(picker.Today() + days);
      return true;
    };
  }
  void TearDown() override {
    InstallPickerToday(nullptr);
    BranchCollectionTest::TearDown();
  }
  std::string Bytes() {
    TItemInfo r = Record(n);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
  }
  std::int32_t n = 0;
  TElementParametersWindow window;
  std::vector<std::u16string> titles;
  std::vector<std::int32_t> nextDays;
  std::vector<std::int32_t> changed;
  int days = -1;
};

TEST_F(ElementParametersTest, CancelWritesNothing) {
  const std::string before = Bytes();
  const double priority = GetPriority(n);
  TElementPars dialog(db, n, window);
  dialog.show();
  EXPECT_EQ(dialog.IntervalEdit()->text(), "1");
  EXPECT_TRUE(dialog.AFactorEdit()->isReadOnly());
  EXPECT_TRUE(dialog.TypeGroup()->button(1)->isChecked());
  dialog.OrdinalEdit()->setText("77");
  dialog.OrdinalEdit()->setModified(true);
  dialog.PriorityEdit()->setText("90");
  dialog.PriorityEdit()->setModified(true);
  days = 20;
  dialog.IntervalButton()->click();
  EXPECT_EQ(dialog.IntervalEdit()->text(), "20");
  dialog.reject();
  EXPECT_EQ(Bytes(), before);
  EXPECT_DOUBLE_EQ(GetPriority(n), priority);
  EXPECT_TRUE(nextDays.empty());
  EXPECT_TRUE(changed.empty());
}

// Tabbing into the interval box, which cannot be typed in, opens the date picker and then
// goes on to the priority; the picker's answer shows in the box.
TEST_F(ElementParametersTest, EnteringTheIntervalBoxPicksTheNextRepetition) {
  TElementPars dialog(db, n, window);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  days = 12;
  dialog.IntervalEdit()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(dialog.IntervalEdit()->text(), "12");
  EXPECT_EQ(dialog.focusWidget(), dialog.PriorityEdit());
  // The focus set by the program (as when the window comes back) opens nothing.
  days = 30;
  dialog.IntervalEdit()->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(dialog.IntervalEdit()->text(), "12");
  dialog.reject();
}

TEST_F(ElementParametersTest, OkWritesOnlyTheChangedFields) {
  const std::uint8_t fi = Record(n).ForgettingIndex;
  TElementPars dialog(db, n, window);
  dialog.show();
  dialog.OrdinalEdit()->setText("77");
  dialog.OrdinalEdit()->setModified(true);
  dialog.ForgettingIndexEdit()->setText("15");  // shown changed but not typed: kept
  QTest::keyClicks(dialog.CommentMemo(), "  a note ");
  days = 20;
  dialog.IntervalButton()->click();
  dialog.findChild<QAction*>("OKBtn")->trigger();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(Ordinal(n), 77);
  EXPECT_EQ(Record(n).ForgettingIndex, fi);
  EXPECT_EQ(db.GetCommentText(n), u"a note");
  EXPECT_EQ(nextDays, std::vector<std::int32_t>{20});
  EXPECT_TRUE(titles.empty());
  EXPECT_EQ(changed, std::vector<std::int32_t>{n});
}

// With the collection read-only OK writes nothing and the dialog stays open.
TEST_F(ElementParametersTest, OkInAReadOnlyCollectionDoesNothing) {
  TElementPars dialog(db, n, window);
  dialog.show();
  dialog.OrdinalEdit()->setText("77");
  dialog.OrdinalEdit()->setModified(true);
  const double ordinal = Ordinal(n);
  SetAccessMode(amRead);
  dialog.findChild<QAction*>("OKBtn")->trigger();
  SetAccessMode(amFull);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_DOUBLE_EQ(Ordinal(n), ordinal);
  EXPECT_TRUE(changed.empty());
  dialog.reject();
}

TEST_F(ElementParametersTest, TypeChangeConvertsTheAFactorAndBadTextsAreCorrected) {
  TElementPars dialog(db, n, window);
  dialog.show();
  // An item's A-Factor box is read-only, on the button-face colour; the task page is there,
  // disabled.
  const auto base = [&] { return dialog.AFactorEdit()->palette().color(QPalette::Active, QPalette::Base); };
  EXPECT_TRUE(dialog.AFactorEdit()->isReadOnly());
  EXPECT_EQ(base(), QApplication::palette().color(QPalette::Active, QPalette::Button));
  auto* pages = dialog.findChild<QTabWidget*>();
  ASSERT_EQ(pages->count(), 2);
  EXPECT_TRUE(pages->isTabVisible(1));
  EXPECT_FALSE(dialog.TaskPageEnabled());
  boxes.answers = {idYes, idYes};  // the type change's questions
  dialog.AFactorEdit()->setText("6.5");
  static_cast<QRadioButton*>(dialog.TypeGroup()->button(0))->click();
  EXPECT_EQ(dialog.AFactorEdit()->text(), "2.000");
  EXPECT_FALSE(dialog.AFactorEdit()->isReadOnly());
  EXPECT_EQ(base(), QApplication::palette().color(QPalette::Active, QPalette::Base));
  EXPECT_FALSE(dialog.TaskPageEnabled());
  dialog.OrdinalEdit()->setText("lots");
  dialog.OrdinalEdit()->setModified(true);
  dialog.findChild<QAction*>("OKBtn")->trigger();
  EXPECT_EQ(Record(n).Type, etTopic);
  EXPECT_NE(boxes.LastText().find("Wrong Ordinal"), std::string::npos) << boxes.LastText();
}

// The template box previews at once and Cancel gives the element its own template back;
// the category box moves the element on OK with the category's template for its type.
class ElementParametersCategoryTest : public ElementParametersTest {
 public:
  void SetUp() override {
    ElementParametersTest::SetUp();
    alpha = MakeTemplate("Alpha");
    beta = MakeTemplate("Beta");
    db.SetTemplate(n, alpha);
    folder = Add(etTopic, esPending);
    TCategoryRecord record{};
    InitCategoryRecord(record);
    record.Root = record.Hook = folder;
    record.TopicTemplate = record.TaskTemplate = 0;
    record.ItemTemplate = beta;
    record.AutoApply = 2;
    work = static_cast<TCategoryRegistry&>(*db.GetRegistry(rkCategory)).AddCategory(record, "Work", false);
    ASSERT_GT(work, 0);
    window.loadTemplate = [this](std::int32_t e, std::int32_t member) {
      loaded.push_back(member);
      db.SetTemplate(e, member);
    };
    window.moveToCategory = [this](std::int32_t e, std::int32_t category, std::int32_t member) {
      MoveElementToCategory(db, e, category, member, true);
    };
  }
  std::int32_t MakeTemplate(const std::string& name) {
    TComponentData data(db);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, db.GetRegistry(rkText)->AddText(u"layout"), false);
    const std::int32_t member = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate)).AddTemplate(name, 0, true, data);
    data.DisposeComponents();
    return member;
  }
  // Types the text into the box's edit and presses Enter there.
  static void Type(QComboBox* box, const char* text) {
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  }
  std::int32_t alpha = 0, beta = 0, folder = 0, work = 0;
  std::vector<std::int32_t> loaded;
};

TEST_F(ElementParametersCategoryTest, CancelPutsTheOwnTemplateBackAfterAPreview) {
  const std::int32_t parent = db.GetParent(n);
  TElementPars dialog(db, n, window);
  dialog.show();
  EXPECT_EQ(dialog.TemplateCombo()->currentText(), "Alpha");
  EXPECT_EQ(dialog.CategoryCombo()->currentText(), "");
  emit dialog.TemplateCombo()->activated(dialog.TemplateCombo()->findText("Beta"));
  EXPECT_EQ(loaded, std::vector<std::int32_t>{beta});
  Type(dialog.CategoryCombo(), "wo");  // shows the category's item template, moves nothing yet
  EXPECT_EQ(dialog.CategoryCombo()->currentText(), "Work");
  EXPECT_EQ(dialog.TemplateCombo()->currentText(), "Beta");
  dialog.reject();
  EXPECT_EQ(loaded, (std::vector<std::int32_t>{beta, alpha}));
  EXPECT_EQ(db.GetTemplate(n), alpha);
  EXPECT_EQ(db.GetParent(n), parent);
  EXPECT_EQ(db.GetCategory(n), 0);
}

TEST_F(ElementParametersCategoryTest, EnteringABoxDropsItsListAndTypingCompletesAnItem) {
  TElementPars dialog(db, n, window);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QApplication::setActiveWindow(&dialog);
  QComboBox* category = dialog.CategoryCombo();
  QComboBox* templates = dialog.TemplateCombo();
  // A click enters the box: its list drops down.
  QTest::mouseClick(category->lineEdit(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return category->view()->isVisible(); }, 2000));
  // Tab in the list closes it and enters the template box, whose list drops down.
  QTest::keyClick(category->view(), Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return templates->view()->isVisible(); }, 2000));
  EXPECT_FALSE(category->view()->isVisible());
  // Typing closes the list and goes to the box; Enter applies the completed item.
  QTest::keyClicks(templates->view(), "b");
  EXPECT_FALSE(templates->view()->isVisible());
  QTest::keyClicks(QApplication::focusWidget(), "e");
  EXPECT_TRUE(templates->currentText().startsWith("be", Qt::CaseInsensitive)) << templates->currentText().toStdString();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(templates->currentText(), "Beta");
  ASSERT_FALSE(loaded.empty());
  EXPECT_EQ(loaded.back(), beta);
  // The local menu's Close (Esc) closes the dialog as Cancel does.
  QAction* close = dialog.findChild<QAction*>("Close1");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(dialog.actions().contains(close));
  EXPECT_EQ(close->text(), "Close");
  EXPECT_EQ(close->shortcut(), QKeySequence(Qt::Key_Escape));
  close->trigger();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(db.GetTemplate(n), alpha);
}

TEST_F(ElementParametersCategoryTest, OkMovesTheElementToTheChosenCategory) {
  {
    TElementPars dialog(db, n, window);
    dialog.show();
    dialog.CategoryCombo()->setEditText("nowhere");
    dialog.findChild<QAction*>("OKBtn")->trigger();
    EXPECT_EQ(boxes.LastText(), "Cannot find target category");
    EXPECT_EQ(db.GetCategory(n), 0);
    EXPECT_EQ(db.GetTemplate(n), alpha);
  }
  TElementPars dialog(db, n, window);
  dialog.show();
  Type(dialog.CategoryCombo(), "WORK");
  dialog.findChild<QAction*>("OKBtn")->trigger();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(db.GetParent(n), folder);
  EXPECT_EQ(db.GetCategory(n), work);
  EXPECT_EQ(db.GetTemplate(n), beta);
  EXPECT_TRUE(loaded.empty());  // the move itself gave the template
}

// The task page: the record's values shown, the priority recomputed as values and the
// deadline change, OK writing the record (and the ordinal) and Cancel nothing; a changed
// tasklist moves the task and remembers the transfer default.
class ElementParametersTaskTest : public ElementParametersTest {
 public:
  void SetUp() override {
    ElementParametersTest::SetUp();
    tasks = CollectionOptions().currentTasklist;
    ASSERT_GT(tasks, 0);
    t = Add(etTask, esPending);
    db.SetTitleText(t, u"Call home");
    task = db.AddElementToTasklist(t, tasks);
    ASSERT_GT(task, 0);
  }
  TTaskRecord Task() {
    std::int32_t number = 0, list = 0;
    db.GetTaskData(t, number, list);
    TTaskRecord record{};
    db.ReadTask(list, number, record);
    return record;
  }
  std::int32_t NewTasklist(const std::string& name) {
    return static_cast<TTasklistRegistry&>(*db.GetRegistry(rkTasklist)).AddTasklist(TTasklistRecord{}, name, false);
  }
  // Opens the dialog on the task, picks the tasklist by its typed start and accepts.
  void MoveTo(const char* typed) {
    TElementPars dialog(db, t, window);
    dialog.show();
    dialog.TaskCombo()->lineEdit()->clear();
    QTest::keyClicks(dialog.TaskCombo()->lineEdit(), typed);
    QTest::keyClick(dialog.TaskCombo()->lineEdit(), Qt::Key_Return);
    dialog.findChild<QAction*>("OKBtn")->trigger();
  }
  std::int32_t tasks = 0, t = 0, task = 0;
};

TEST_F(ElementParametersTaskTest, OkWritesTheTaskAndCancelNothing) {
  const TTaskRecord before = Task();
  const TDateTime today = std::floor(Now());
  for (const bool ok : {false, true}) {
    TElementPars dialog(db, t, window);
    dialog.show();
    ASSERT_TRUE(dialog.TaskPageEnabled());
    EXPECT_EQ(dialog.DescriptionMemo()->toPlainText(), "Call home");
    EXPECT_EQ(dialog.DeadlineEdit()->text(), "None");
    dialog.ValueEdit()->clear();
    QTest::keyClicks(dialog.ValueEdit(), "20");
    dialog.TimeEdit()->clear();
    QTest::keyClicks(dialog.TimeEdit(), "2");
    QTest::keyClick(dialog.TimeEdit(), Qt::Key_Return);  // shows the priority, does not accept
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.TaskPriorityEdit()->text(), "10");
    days = 10;
    dialog.DeadlineButton()->click();
    EXPECT_TRUE(dialog.FunctionGroup()->button(kDeadlineStandard)->isChecked());
    EXPECT_EQ(FromQString(dialog.DeadlineEdit()->text()), FormatDateTime("ddddd", today + 10));
    EXPECT_EQ(FromQString(dialog.HalfTimeEdit()->text()), FormatDateTime("ddddd", today + 5));
    EXPECT_LT(dialog.TaskPriorityEdit()->text().toDouble(), 10);
    EXPECT_EQ(dialog.MaxEdit()->text(), "10");
    dialog.DescriptionMemo()->selectAll();
    QTest::keyClicks(dialog.DescriptionMemo(), "Call mum ");
    if (!ok) {
      dialog.reject();
      const TTaskRecord after = Task();
      EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
      EXPECT_EQ(db.GetTaskDescription(tasks, task), u"Call home");
      continue;
    }
    dialog.findChild<QAction*>("OKBtn")->trigger();
    const TTaskRecord after = Task();
    EXPECT_DOUBLE_EQ(after.Value, 20);
    EXPECT_DOUBLE_EQ(after.Time, 2);
    EXPECT_EQ(after.DeadlineType, kDeadlineStandard);
    EXPECT_DOUBLE_EQ(after.Deadline, today + 10);
    EXPECT_DOUBLE_EQ(after.HalfTime, today + 5);
    double value = 20, time = 2;
    EXPECT_NEAR(Ordinal(t), TaskPriority(value, time, kDeadlineStandard, today + 10, today + 5), 1e-6);
    EXPECT_EQ(db.GetTaskDescription(tasks, task), u"Call mum");
  }
}

// A description typed before the value and the time (each entered, which shows the
// priority again) is stored with them, also after the collection is opened again.
TEST_F(ElementParametersTaskTest, ADescriptionTypedBeforeTheValuesIsStoredWithThem) {
  {
    TElementPars dialog(db, t, window);
    dialog.show();
    dialog.DescriptionMemo()->selectAll();
    QTest::keyClicks(dialog.DescriptionMemo(), "Buy stamps");
    dialog.ValueEdit()->clear();
    QTest::keyClicks(dialog.ValueEdit(), "5");
    QTest::keyClick(dialog.ValueEdit(), Qt::Key_Return);
    dialog.TimeEdit()->clear();
    QTest::keyClicks(dialog.TimeEdit(), "30");
    QTest::keyClick(dialog.TimeEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.DescriptionMemo()->toPlainText(), "Buy stamps");
    dialog.findChild<QAction*>("OKBtn")->trigger();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_DOUBLE_EQ(Task().Value, 5);
  EXPECT_DOUBLE_EQ(Task().Time, 30);
  EXPECT_EQ(db.GetTaskDescription(tasks, task), u"Buy stamps");
  db.CloseCollection();
  std::string path = home.File("study.Kno");
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_EQ(db.GetTaskDescription(tasks, task), u"Buy stamps");
}

TEST_F(ElementParametersTaskTest, RevalueHelpAndADescriptionChangeReachTheElementWindow) {
  {
    // Without the element window's estimate and the help pages neither button is offered.
    TElementPars bare(db, t, window);
    EXPECT_EQ(bare.findChild<QToolButton*>("Revalue"), nullptr);
    EXPECT_EQ(bare.findChild<QAction*>("HelpButton"), nullptr);
  }
  std::vector<std::string> help;
  std::vector<std::u16string> described;
  window.readingTime = [] { return 2.3456; };
  window.openHelp = [&](const std::string& page) { help.push_back(page); };
  window.descriptionChanged = [&](std::int32_t e, const std::u16string& before, const std::u16string& after) {
    EXPECT_EQ(e, t);
    described = {before, after};
  };
  TElementPars dialog(db, t, window);
  dialog.show();
  dialog.findChild<QAction*>("HelpButton")->trigger();
  EXPECT_EQ(help, std::vector<std::string>{"elparam"});
  dialog.resize(dialog.width(), 900);
  QTest::mouseClick(dialog.findChild<QLabel*>("TitleLabel"), Qt::LeftButton);
  EXPECT_EQ(dialog.height(), std::max(500, dialog.minimumHeight()));
  EXPECT_LT(dialog.height(), 900);
  const QString priority = dialog.TaskPriorityEdit()->text();
  dialog.findChild<QToolButton*>("Revalue")->click();
  EXPECT_EQ(dialog.TimeEdit()->text(), "2.346");
  // The priority of the new time is shown at once (no deadline: Max is the same).
  EXPECT_NE(dialog.TaskPriorityEdit()->text(), priority);
  EXPECT_EQ(dialog.MaxEdit()->text(), dialog.TaskPriorityEdit()->text());
  dialog.DescriptionMemo()->selectAll();
  QTest::keyClicks(dialog.DescriptionMemo(), "Call mum");
  dialog.findChild<QAction*>("OKBtn")->trigger();
  EXPECT_DOUBLE_EQ(Task().Time, 2.346);
  EXPECT_EQ(described, (std::vector<std::u16string>{u"Call home", u"Call mum"}));
}

TEST_F(ElementParametersTaskTest, AnItemMadeATaskTakesThePageValues) {
  TElementPars dialog(db, n, window);
  dialog.show();
  EXPECT_FALSE(dialog.TaskPageEnabled());
  boxes.answers = {idYes, idYes};
  static_cast<QRadioButton*>(dialog.TypeGroup()->button(2))->click();
  ASSERT_TRUE(dialog.TaskPageEnabled());
  EXPECT_EQ(dialog.ValueEdit()->text(), "10");
  EXPECT_EQ(dialog.TimeEdit()->text(), "0.1");
  dialog.ValueEdit()->clear();
  QTest::keyClicks(dialog.ValueEdit(), "30");
  dialog.findChild<QAction*>("OKBtn")->trigger();
  EXPECT_EQ(Record(n).Type, etTask);
  std::int32_t number = 0, list = 0;
  db.GetTaskData(n, number, list);
  ASSERT_GT(number, 0);
  TTaskRecord record{};
  db.ReadTask(list, number, record);
  EXPECT_DOUBLE_EQ(record.Value, 30);
  EXPECT_DOUBLE_EQ(record.Time, 0.1);
  EXPECT_NEAR(Ordinal(n), 300, 1e-6);
}

TEST_F(ElementParametersTaskTest, ChangedTasklistMovesTheTaskAndAsksOnceAboutANewDefault) {
  const std::string home = db.GetTasklistName(tasks);
  const std::int32_t errands = NewTasklist("Errands");
  const std::int32_t chores = NewTasklist("Chores");
  MoveTo("err");
  std::int32_t number = 0, list = 0;
  db.GetTaskData(t, number, list);
  EXPECT_EQ(list, errands);
  EXPECT_EQ(db.GetTaskDescription(errands, number), u"Call home");
  MoveTo(home.substr(0, 2).c_str());
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
  boxes.answers = {idYes};
  MoveTo("CH");
  db.GetTaskData(t, number, list);
  EXPECT_EQ(list, chores);
  ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(boxes.LastText(),
            "Do you want to use the target tasklist as the transfer default?\r\n\r\nSource tasklist: " + home +
                "\r\nTarget tasklist: Chores");
  EXPECT_EQ(db.CollectionIni()->ReadString("Tasklist Transfers", home, ""), "Chores");
  EXPECT_EQ(db.CollectionIni()->ReadString("Tasklist Transfers", "Errands", ""), home);
}

// Tasklist names are kept in Windows-1252: each shows with its letters on the page (the
// bytes of "Ã©" would read as "é" in UTF-8), and an OK that leaves the box alone keeps the
// task where it is.
TEST_F(ElementParametersTaskTest, ATasklistNameWithLettersBeyondAsciiShowsWhole) {
  const std::pair<const char*, const char*> names[] = {{"Caf\xE9", "Café"}, {"Mus\xC3\xA9", "MusÃ©"}};
  for (const auto& [stored, shown] : names) {
    SCOPED_TRACE(shown);
    const std::int32_t target = NewTasklist(stored);
    ASSERT_GT(target, 0);
    std::int32_t number = 0, list = 0;
    db.GetTaskData(t, number, list);
    ASSERT_TRUE(db.ChangeTasklistAffiliation(t, list, number, target));
    db.GetTaskData(t, number, list);
    ASSERT_EQ(list, target);
    TElementPars dialog(db, t, window);
    dialog.show();
    EXPECT_EQ(dialog.TaskCombo()->currentText(), QString::fromUtf8(shown));
    dialog.findChild<QAction*>("OKBtn")->trigger();
    db.GetTaskData(t, number, list);
    EXPECT_EQ(list, target);
  }
}

}  // namespace
}  // namespace qv
