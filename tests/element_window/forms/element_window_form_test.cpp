// The element window driven through its buttons: the learning cycle from Learn to
// "Nothing more to learn" with what reached the disk, the final drill, committing a grade
// by leaving the element, saving an element only when it changed, and the mouse over
// components in dragging mode.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <map>

#include "element_window/html_view.h"
#include "element_window/forms/element_window_form_fixture.h"
#include "element_window/forms/title_editor.h"
#include "element_window/component_controls.h"
#include "element_window/component_windows.h"
#include "element_window/element_scripts.h"
#include "element_window/reading.h"
#include "foundation/forms/qt_text.h"
#include "foundation/system_info.h"
#include "registries/component_data.h"

namespace qv {
namespace {

using test::ElementWindowFormTest;
using Visible = std::vector<std::pair<int, std::string>>;

class ElementWindowForm : public ElementWindowFormTest {
 protected:
  using TFiles = std::map<std::string, std::string>;
  // Every file of the collection folder with its bytes.
  TFiles CollectionFiles() const {
    TFiles files;
    const std::filesystem::path root = home.File("study");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (entry.is_regular_file())
        files[entry.path().lexically_relative(root).string()] = test::ReadBytes(entry.path().string());
    return files;
  }
  // The files that differ between two looks at the folder, but for the history of
  // visited elements, which every move writes, and the store journal that logs it.
  static std::vector<std::string> Changed(const TFiles& before, const TFiles& after) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : after)
      if (auto it = before.find(name); it == before.end() || it->second != bytes) names.push_back(name);
    for (const auto& [name, bytes] : before)
      if (!after.count(name)) names.push_back(name);
    std::erase(names, std::filesystem::path("info/history.sub").string());
    std::erase(names, std::filesystem::path("info/undo.jnl").string());
    return names;
  }
};

TEST_F(ElementWindowForm, ShowsTheLearningBarWithItsPagesAndButtons) {
  ASSERT_NE(form->LearningBar(), nullptr);
  EXPECT_EQ(form->LearningBar()->objectName(), "BottomNotebook");
  const char* pages[] = {"Display", "Show Answer", "Grade", "Next Repetition"};
  ASSERT_EQ(form->LearningBar()->count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form->LearningBar()->widget(i)->objectName().toStdString(), pages[i]);
  EXPECT_EQ(Page(), "Display");
  struct {
    const char* name;
    const char* caption;
    const char* page;
  } const buttons[] = {
      {"Learn", "Learn", "Display"},          {"AddNew", "Add new", "Display"},
      {"Commit", "Re&member", "Display"},     {"ResetButton", "Fo&rget", "Display"},
      {"Dismiss", "&Dismiss", "Display"},     {"ShowAnswer", "Show Answer", "Show Answer"},
      {"ShowAnswerCancel", "Cancel", "Show Answer"}, {"Bright", "Bright", "Grade"},
      {"Good", "Good", "Grade"},              {"Pass", "Pass", "Grade"},
      {"Fail", "Fail", "Grade"},              {"Bad", "Bad", "Grade"},
      {"Null", "Null", "Grade"},              {"CancelAtGrade", "Cancel", "Grade"},
      {"NextRepetition", "Next Repetition", "Next Repetition"},
      {"StopButton", "Stop", "Next Repetition"}, {"RepetitionCancel", "Cancel", "Next Repetition"},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    QPushButton* button = Find(b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), b.caption);
    EXPECT_EQ(button->parentWidget()->objectName().toStdString(), b.page);
  }
  QComboBox* combo = form->GradeCombo();
  ASSERT_EQ(combo->count(), 6);
  EXPECT_EQ(combo->itemText(0), "Bright");
  EXPECT_EQ(combo->itemText(5), "Null");
  for (const char* name : {"NavigationBar", "ScrollBox1", "PaintBox1", "TopicStatus", "SpellResult"})
    EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
}

// A collection that turns read-only (damage met while it is open, or declined) says so in
// the title of the window that shows its elements, also while that window shows none.
TEST_F(ElementWindowForm, TheTitleSaysReadOnlyOnceTheAccessChanges) {
  const std::int32_t n = AddPlacedItem(u"capital of France?", u"Paris");
  Core().GoToElement(n);
  const QString title = QString::fromStdU16String(db.GetTitleText(n));
  ASSERT_EQ(form->windowTitle(), title);
  SetAccessMode(amRead);
  Core().ApplyAccessMode();
  EXPECT_EQ(form->windowTitle(), title + " (read-only)");
  Core().SetCaption(u"");
  EXPECT_EQ(form->windowTitle(), "(read-only)");
  SetAccessMode(amFull);
  Core().ApplyAccessMode();
  // Without an element the title bar is empty (a blank, so that the desktop shows no name).
  EXPECT_EQ(form->windowTitle(), " ");
}

// Leaving full access stores what the editors hold and takes every component out of
// editing, whatever the element mode: learn and read access store nothing typed later.
TEST_F(ElementWindowForm, LeavingFullAccessStoresTheEditorsAndEndsEditing) {
  for (const TAccessMode access : {amLearn, amRead}) {
    SCOPED_TRACE(static_cast<int>(access));
    SetAccessMode(amFull);
    Core().ApplyAccessMode();
    const std::int32_t n = AddPlacedItem(u"question", u"answer");
    Core().GoToElement(n);
    Settle();
    Core().SetComponentState(1, emEditing);
    Core().SetComponentState(2, emEditing);
    Settle();
    auto* memo = qobject_cast<QPlainTextEdit*>(AsQtControl(form->Components().Editor(1)->Memo())->Widget());
    ASSERT_NE(memo, nullptr);
    memo->selectAll();
    QTest::keyClicks(memo, "typed before");
    SetAccessMode(access);
    Core().ApplyAccessMode();
    Settle();
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(Core().ComponentData().GetDisplayState(k), emPresentation) << k;
    TComponentData stored(db);
    ASSERT_TRUE(stored.LoadElement(n));
    std::int32_t member = stored.GetTextMember(1);
    EXPECT_EQ(Texts().GetMemberText(member), u"typed before");
    stored.DisposeComponents();
  }
  SetAccessMode(amFull);
}

// Going up from Beginner shows the navigation bar's translation and source buttons; a
// collection without translation or phonetic registries and an element naming no source
// keeps them disabled when they appear.
TEST_F(ElementWindowForm, ButtonsShownByALevelChangeKeepTheirDisabledState) {
  Core().GoToElement(AddPlacedItem(u"capital of France?", u"Paris"));
  Settle();
  for (const std::uint8_t level : {1, 3}) {
    Settings().level = 0;
    Core().ApplyAccessMode();
    Settings().level = level;
    Core().ApplyAccessMode();
    for (const char* name : {"InstantTranslation", "InstantTranscription", "HyperlinkBtn"}) {
      auto* button = form->findChild<QToolButton*>(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_TRUE(button->isVisibleTo(form.get())) << name << " at level " << int(level);
      EXPECT_FALSE(button->isEnabled()) << name << " at level " << int(level);
    }
  }
  // The source-link button's hint shows every letter of the source's title, "<Big>" as
  // letters (not as markup).
  const char* const title = "Caf\xC3\xA9 <Big> \xC5\x81\xC3\xB3" "d\xC5\xBA";
  Core().SetSourceLinkButton(title, true);
  const QString tip = form->findChild<QToolButton*>("HyperlinkBtn")->toolTip();
  EXPECT_EQ(ToolTipLetters(tip), QString::fromUtf8(title));
  EXPECT_TRUE(tip.contains(QStringLiteral("&lt;Big&gt;"))) << tip.toStdString();
}

// The history buttons step back and forward once their click has ended, as Alt+Left and
// Alt+Right do; the button that has nothing left to step to is turned off.
TEST_F(ElementWindowForm, TheHistoryButtonsStepOnceTheClickHasEnded) {
  const std::int32_t a = AddPlacedItem(u"first?", u"one");
  const std::int32_t b = AddPlacedItem(u"second?", u"two");
  Core().GoToElement(a);
  Core().GoToElement(b);
  Settle();
  auto* back = form->findChild<QToolButton*>("BackButton");
  auto* forward = form->findChild<QToolButton*>("ForwardButton");
  ASSERT_NE(back, nullptr);
  ASSERT_NE(forward, nullptr);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(Core().DisplayedElement(), b) << "not while the click is handled";
  Settle();
  EXPECT_EQ(Core().DisplayedElement(), a);
  EXPECT_TRUE(forward->isEnabled());
  QTest::mouseClick(forward, Qt::LeftButton);
  Settle();
  EXPECT_EQ(Core().DisplayedElement(), b);
}

TEST_F(ElementWindowForm, LearnOneOutstandingItemToNothingMoreToLearn) {
  const std::int32_t n = AddPlacedItem(u"capital of France?", u"Paris");
  Memorize(n);
  GoToDay(2);
  const TItemInfo before = Record(n);
  const std::size_t historyBefore = HistoryRecords();
  ASSERT_EQ(OnDisk("Outstanding.sub").count(n), 1u);

  Click("Learn");
  ASSERT_EQ(Core().DisplayedElement(), n);
  EXPECT_EQ(Page(), "Show Answer");
  EXPECT_EQ(Shown(), (Visible{{1, "capital of France?"}}));
  EXPECT_EQ(form->windowTitle(), QString::fromStdU16String(db.GetTitleText(n)));

  Click("ShowAnswer");
  EXPECT_EQ(Page(), "Grade");
  EXPECT_EQ(Shown(), (Visible{{1, "capital of France?"}, {2, "Paris"}}));

  // A grade is a preview: the combo shows it, the disk does not have it yet.
  Click("Good");
  EXPECT_EQ(Page(), "Next Repetition");
  EXPECT_TRUE(form->GradeCombo()->isVisible());
  EXPECT_EQ(form->GradeCombo()->currentText(), "Good");
  EXPECT_EQ(Find("RepetitionCancel")->text(), "Cancel grade");
  // Without grade sounds the window neither flashes nor writes feedback while learning.
  EXPECT_EQ(form->Flashes(), 0);
  EXPECT_EQ(form->TopicStatus()->text(), "");
  EXPECT_EQ(Record(n).Repetitions, before.Repetitions);
  EXPECT_EQ(HistoryRecords(), historyBefore);

  // Next Repetition commits it; nothing else is due, there is no drill: learning ends.
  Click("NextRepetition");
  const TItemInfo after = Record(n);
  EXPECT_EQ(after.Repetitions, before.Repetitions + 1);
  EXPECT_EQ(after.LastRepetition, 2);
  EXPECT_GT(after.Interval, 0);
  EXPECT_EQ(HistoryRecords(), historyBefore + 1);
  EXPECT_EQ(Held(db.OutstandingQueue()).count(n), 0u);
  EXPECT_EQ(OnDisk("drill.dat").count(n), 0u);
  EXPECT_EQ(boxes.LastText(), "Nothing more to learn");
  EXPECT_EQ(Core().LearningMode(), 0);
  EXPECT_EQ(Page(), "Display");
  EXPECT_EQ(form->HourglassDepth(), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The graded window is the active one, where the desktop shows no alert: a flash lights the
// learning bar up on every other flash and gives it its own colours back at the end.
TEST_F(ElementWindowForm, AFlashLightsTheLearningBarUpAndGivesItsColoursBack) {
  QStackedWidget* bar = form->LearningBar();
  ASSERT_NE(bar, nullptr);
  const QColor before = bar->palette().color(QPalette::Window);
  const QColor light = bar->palette().color(QPalette::Highlight);
  ASSERT_NE(before, light);
  std::vector<bool> lit;
  const auto look = [&] { lit.push_back(bar->autoFillBackground() && bar->palette().color(QPalette::Window) == light); };
  // Three flashes of 0.2 s: looked at in the middle of each.
  for (int ms : {100, 300, 500}) QTimer::singleShot(ms, form.get(), look);
  form->Flash(3, 0.2);
  EXPECT_EQ(lit, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(bar->palette().color(QPalette::Window), before);
  EXPECT_FALSE(bar->autoFillBackground());
  EXPECT_FALSE(bar->testAttribute(Qt::WA_SetPalette));
}

TEST_F(ElementWindowForm, ChoosingAnotherGradeInTheComboPreviewsIt) {
  const std::int32_t n = AddItem(u"2 + 2?", u"4");
  Memorize(n);
  GoToDay(2);
  Click("Learn");
  Click("ShowAnswer");
  Click("Bright");
  const std::int32_t brightInterval = Core().RepetitionOutcome().NewInterval;
  // The combo's items run from Bright (index 0) to Null (index 5): choosing Fail (2)
  // previews a lapse, which is due again sooner.
  form->GradeCombo()->setCurrentIndex(3);
  emit form->GradeCombo()->activated(3);
  EXPECT_EQ(Core().Grade(), 2);
  EXPECT_EQ(Page(), "Next Repetition");
  EXPECT_LT(Core().RepetitionOutcome().NewInterval, brightInterval);
  Click("StopButton");
  EXPECT_EQ(Record(n).Lapses, 1);
  EXPECT_EQ(OnDisk("drill.dat").count(n), 1u);
  EXPECT_EQ(Page(), "Display");
}

TEST_F(ElementWindowForm, FinalDrillTakesTheFailedItemAgainWithoutRescheduling) {
  const std::int32_t a = AddItem(u"first?", u"one");
  const std::int32_t b = AddItem(u"second?", u"two");
  Memorize(a);
  Memorize(b);
  GoToDay(2);
  std::map<std::int32_t, int> grades{{a, 3}, {b, 5}};  // a is passed, b is known
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    if (i == 0) Click("Learn");
    const std::int32_t shown = Core().DisplayedElement();
    ASSERT_TRUE(shown == a || shown == b);
    Click("ShowAnswer");
    Click(grades[shown] == 3 ? "Pass" : "Bright");
    Click("NextRepetition");
  }
  // Passed with 3, the item entered the drill; with fewer than 100 memorized the drill
  // starts without a question and shows it again.
  EXPECT_EQ(OnDisk("drill.dat"), std::set<std::int32_t>{a});
  ASSERT_EQ(Core().DisplayedElement(), a);
  EXPECT_EQ(Core().LearningStage(), 3);
  EXPECT_EQ(Page(), "Show Answer");
  const TItemInfo drilled = Record(a);
  const std::size_t history = HistoryRecords();

  Click("ShowAnswer");
  Click("Good");
  Click("NextRepetition");
  // A drill repetition changes no interval and writes no history; the item leaves the
  // drill.
  EXPECT_EQ(Record(a).Interval, drilled.Interval);
  EXPECT_EQ(Record(a).Repetitions, drilled.Repetitions);
  EXPECT_EQ(HistoryRecords(), history);
  EXPECT_TRUE(OnDisk("drill.dat").empty());
  EXPECT_EQ(boxes.LastText(), "Nothing more to learn");
  EXPECT_EQ(Core().LearningMode(), 0);
}

TEST_F(ElementWindowForm, LeavingAGradedItemCommitsItsGradeButDropsATopicReview) {
  struct {
    const char* name;
    bool topic;
    bool byButton;  // the navigation bar's Next, else a message from another window
  } const cases[] = {
      {"item left by Next", false, true},
      {"item left by a message", false, false},
      {"topic left by Next", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GoToDay(1);
    const std::int32_t n = c.topic ? AddTopic() : AddPlacedItem(u"left?", u"yes");
    const std::int32_t after = AddTopic();  // the next element in tree order
    Memorize(n);
    GoToDay(2);
    const TItemInfo before = Record(n);
    const std::size_t history = HistoryRecords();
    Click("Learn");
    ASSERT_EQ(Core().DisplayedElement(), n);
    if (!c.topic) {
      Click("ShowAnswer");
      Click("Fail");
    }
    ASSERT_EQ(Page(), "Next Repetition");  // a topic opens reviewed, ready to go on
    if (c.byButton) {
      auto* next = form->findChild<QToolButton*>("NElementB");
      ASSERT_NE(next, nullptr);
      QTest::mouseClick(next, Qt::LeftButton);
      Settle();
    } else {
      form->Post(UM_GOTOELEMENT, after);
      Settle();
    }
    EXPECT_EQ(Core().DisplayedElement(), after);
    EXPECT_EQ(Page(), "Display");
    if (c.topic) {
      EXPECT_EQ(Record(n).Repetitions, before.Repetitions);
      EXPECT_EQ(HistoryRecords(), history);
    } else {
      EXPECT_EQ(Record(n).Lapses, before.Lapses + 1);
      EXPECT_EQ(Record(n).LastRepetition, 2);
      EXPECT_EQ(HistoryRecords(), history + 1);
      EXPECT_EQ(OnDisk("drill.dat").count(n), 1u);
    }
    Core().StopLearning(false);
    db.CutDrills();
  }
}

TEST_F(ElementWindowForm, AnElementIsSavedWhenLeftOnlyWhenItChanged) {
  const std::int32_t n = AddItem(u"old question", u"");
  const std::int32_t other = AddTopic();
  Core().GoToElement(n);
  Settle();
  ASSERT_EQ(Shown(), (Visible{{1, "old question"}}));

  // Looking at it changes nothing on disk.
  const auto untouched = CollectionFiles();
  Core().GoToElement(other);
  Settle();
  EXPECT_EQ(Changed(untouched, CollectionFiles()), std::vector<std::string>{});

  // Alt+click on the canvas puts the element into editing; what is typed is saved when
  // the element is left.
  Core().GoToElement(n);
  Settle();
  SendMouse(form->PaintBox(), QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  ASSERT_EQ(Core().ElementMode(), emEditing);
  TComponentEditor* editor = form->Components().Editor(1);
  ASSERT_NE(editor, nullptr);
  auto* memo = qobject_cast<QPlainTextEdit*>(AsQtControl(editor->Memo())->Widget());
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->toPlainText(), "old question");
  memo->selectAll();
  QTest::keyClicks(memo, "new question");
  Core().GoToElement(other);
  Settle();
  EXPECT_FALSE(Changed(untouched, CollectionFiles()).empty());
  TComponentData stored(db);
  ASSERT_TRUE(stored.LoadElement(n));
  std::int32_t member = stored.GetTextMember(1);
  EXPECT_EQ(Texts().GetMemberText(member), u"new question");
  stored.DisposeComponents();

  Core().GoToElement(n);
  Settle();
  EXPECT_EQ(Shown(), (Visible{{1, "new question"}}));
}

// A fresh display places the components as they stand after an editing round trip: a
// component reaching below the window brings the vertical scroll bar, scaled rectangles
// are taken of the client width beside that bar, and a component that ends just before
// the bar brings no horizontal scroll bar.
TEST_F(ElementWindowForm, FirstDisplayPlacesComponentsBesideTheScrollBarTheyBring) {
  QScrollArea* box = form->ScrollBox();
  const int bar = box->verticalScrollBar()->sizeHint().width();
  const std::int32_t empty = AddTopic();
  for (const bool scaled : {true, false}) {
    SCOPED_TRACE(scaled ? "scaled" : "pixels");
    // Nothing shown: no scroll bar, as on a fresh display.
    Core().GoToElement(empty);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->verticalScrollBar()->isVisible(); }));
    const int full = box->viewport()->width();
    const std::int32_t n = AddTopic();
    TComponentData data(db);
    data.SetElementNumber(n);
    data.ResetParameters(true);
    TElementParameters parameters = data.Parameters();
    parameters.Scaled = scaled ? 1 : 0;
    data.SetParameters(parameters);
    ASSERT_TRUE(data.NewComponent(1, ctRect));
    ASSERT_TRUE(data.NewComponent(2, ctRect));
    if (scaled) {
      PlaceComponentPercent(data, 1, 50, 50, 23, 90);  // down to 140% of the height
      PlaceComponentPercent(data, 2, 90, 10, 9, 10);   // up to 99% of the width
    } else {
      SetComponentRect(data, 1, 20, 20, 100, 3000);
      SetComponentRect(data, 2, full - bar - 100, 20, 95, 50);
    }
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();

    form->Button(TElWindButton::EndB)->click();  // the newest element
    ASSERT_EQ(Core().DisplayedElement(), n);
    // Only the scroll box's own deferred work runs: its scroll bars come or go as the
    // paint box asks, and what that sets off.
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(box, QEvent::MetaCall);
    ASSERT_TRUE(box->verticalScrollBar()->isVisible());
    EXPECT_EQ(box->viewport()->width(), full - bar);
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    for (int c = 1; c <= 2; ++c) {
      const TComponentRect r = GetComponentRect(Core().ComponentData(), c);
      EXPECT_EQ(form->ComponentWidget(c)->geometry(), QRect(r.Left, r.Top, r.Width, r.Height)) << "component " << c;
    }
  }
}

// In an editor's memo Tab goes on to the next component, Enter over a selection goes to
// the window instead of replacing the text, and Alt+Backspace undoes.
TEST_F(ElementWindowForm, TabAndEnterInAComponentsMemoReachTheWindow) {
  LearnTomorrow(AddPlacedItem(u"memo keys?", u"yes"));
  ASSERT_EQ(Page(), "Show Answer");
  Core().SetComponentState(1, emEditing);
  Settle();
  TComponentEditor* editor = form->Components().Editor(1);
  ASSERT_NE(editor, nullptr);
  auto* memo = qobject_cast<QPlainTextEdit*>(AsQtControl(editor->Memo())->Widget());
  ASSERT_NE(memo, nullptr);
  memo->setFocus();

  memo->selectAll();
  QTest::keyClick(memo, Qt::Key_Return);
  Settle();
  EXPECT_EQ(memo->toPlainText(), "memo keys?") << "the selection stays";
  EXPECT_EQ(Page(), "Grade") << "Enter showed the answer";

  // Edited again, as a click into it does.
  Core().SetComponentState(1, emEditing);
  Core().Components().SetCurrentComponent(1);
  Settle();
  memo = qobject_cast<QPlainTextEdit*>(AsQtControl(form->Components().Editor(1)->Memo())->Widget());
  ASSERT_NE(memo, nullptr);
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "x");
  EXPECT_EQ(memo->toPlainText(), "memo keys?\nx") << "without a selection: a line break";
  QTest::keyClick(memo, Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_EQ(memo->toPlainText().left(10), "memo keys?") << "undone";
  EXPECT_FALSE(memo->toPlainText().endsWith("x"));

  ASSERT_EQ(Core().CurrentComponent(), 1);
  QTest::keyClick(memo, Qt::Key_Tab);
  Settle();
  EXPECT_FALSE(memo->toPlainText().contains('\t'));
  EXPECT_EQ(Core().CurrentComponent(), 2);
}

TEST_F(ElementWindowForm, MouseOverAComponentInDraggingModeChangesNothing) {
  const std::int32_t n = AddItem(u"drag me", u"");
  Core().GoToElement(n);
  Settle();
  Core().MIDraggingmodeClick();
  Settle();
  ASSERT_EQ(Core().ElementMode(), emDragging);
  TComponentEditor* editor = form->Components().Editor(1);
  ASSERT_NE(editor, nullptr);
  auto* frame = static_cast<TQtComponentEditor*>(editor)->Frame();
  ASSERT_TRUE(frame->isVisible());
  QWidget* inner = AsQtControl(editor->Memo())->Widget();
  const TComponentRect before = GetComponentRect(Core().ComponentData(), 1);

  // The mouse passes over the frame and over the text inside, without a button.
  for (QWidget* widget : {static_cast<QWidget*>(frame), inner})
    for (QPoint at : {QPoint(1, 1), QPoint(10, 10), QPoint(20, 15)})
      SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  // A press and release on the spot moves nothing either.
  SendMouse(inner, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(inner, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Core().ModifiedFlags(), 0);
  EXPECT_FALSE(Core().ComponentData().IsModified());
  EXPECT_EQ(GetComponentRect(Core().ComponentData(), 1), before);

  // A real drag moves the component; the move is stored when the mouse is released, not
  // while it moves.
  SendMouse(inner, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(inner, QEvent::MouseMove, {40, 30}, Qt::NoButton, Qt::LeftButton);
  {
    TComponentData stored(db);
    ASSERT_TRUE(stored.LoadElement(n));
    EXPECT_EQ(GetComponentRect(stored, 1), before);
    stored.DisposeComponents();
  }
  SendMouse(inner, QEvent::MouseButtonRelease, {40, 30}, Qt::LeftButton, Qt::NoButton);
  const TComponentRect after = GetComponentRect(Core().ComponentData(), 1);
  EXPECT_EQ(after.Left, before.Left + 30);
  EXPECT_EQ(after.Top, before.Top + 20);
  EXPECT_EQ(after.Width, before.Width);
  EXPECT_EQ(Core().ModifiedFlags(), 0);
  TComponentData stored(db);
  ASSERT_TRUE(stored.LoadElement(n));
  EXPECT_EQ(GetComponentRect(stored, 1), after);
  stored.DisposeComponents();
}

TEST_F(ElementWindowForm, ClickOnTheCanvasShowsTheAnswerUnlessCtrlOrTheRightButton) {
  const std::int32_t n = AddItem(u"click?", u"answer");
  Memorize(n);
  GoToDay(2);
  Click("Learn");
  ASSERT_EQ(Page(), "Show Answer");
  QWidget* canvas = form->PaintBox();
  const QPoint free(canvas->width() - 3, canvas->height() - 3);
  ASSERT_EQ(canvas->childAt(free), nullptr) << "no component at the point clicked";
  SendMouse(canvas, QEvent::MouseButtonPress, free, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(Page(), "Show Answer");
  SendMouse(canvas, QEvent::MouseButtonPress, free, Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(Page(), "Show Answer");
  SendMouse(canvas, QEvent::MouseButtonPress, free, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(Page(), "Grade");
  EXPECT_EQ(Shown().size(), 2u);
}

TEST_F(ElementWindowForm, CancelButtonsGoBackWithoutWritingAnything) {
  const std::int32_t n = AddItem(u"cancel?", u"answer");
  Memorize(n);
  GoToDay(2);
  const TItemInfo before = Record(n);
  Click("Learn");
  Click("ShowAnswer");
  Click("CancelAtGrade");  // back to the question
  EXPECT_EQ(Page(), "Show Answer");
  EXPECT_EQ(Core().ElementMode(), emQuestionAgain);
  EXPECT_EQ(Shown(), (Visible{{1, "cancel?"}}));
  Click("ShowAnswer");
  EXPECT_EQ(Core().ElementMode(), emAnswerAgain);
  Click("Bad");
  Click("RepetitionCancel");  // the grade is taken back
  EXPECT_EQ(Page(), "Grade");
  Click("CancelAtGrade");
  Click("ShowAnswerCancel");  // the repetition is dropped
  EXPECT_EQ(Page(), "Display");
  EXPECT_EQ(Record(n).Repetitions, before.Repetitions);
  EXPECT_EQ(Record(n).Lapses, before.Lapses);
  EXPECT_TRUE(OnDisk("drill.dat").empty());
}

TEST_F(ElementWindowForm, KeysDriveTheLearningBar) {
  const std::int32_t n = AddPlacedItem(u"keys?", u"yes");
  Memorize(n);
  GoToDay(2);
  Click("Learn");
  struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* page;
  } const steps[] = {
      {"Enter shows the answer", Qt::Key_Return, Qt::NoModifier, "Grade"},
      {"Esc goes back to the question", Qt::Key_Escape, Qt::NoModifier, "Show Answer"},
      {"Enter again", Qt::Key_Enter, Qt::KeypadModifier, "Grade"},
      {"a digit grades", Qt::Key_4, Qt::NoModifier, "Next Repetition"},
      {"Alt+G takes the grade back", Qt::Key_G, Qt::AltModifier, "Grade"},
      {"a number-pad digit grades", Qt::Key_2, Qt::KeypadModifier, "Next Repetition"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && form->isAncestorOf(focus) ? focus : form.get(), step.key, step.modifiers);
    Settle();
    EXPECT_EQ(Page(), step.page);
  }
  EXPECT_EQ(Core().Grade(), 2);
  // Enter commits the grade; the failed item comes back in the final drill.
  QTest::keyClick(form.get(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(Record(n).Lapses, 1);
  EXPECT_EQ(Core().LearningStage(), 3);
  EXPECT_EQ(Core().DisplayedElement(), n);
  EXPECT_EQ(Page(), "Show Answer");
}

// Ctrl+Enter is Browse branch, not a press of the focused Learn button; the Go to keys
// held with Alt reach the window from the learning bar too.
TEST_F(ElementWindowForm, MenuKeysOnTheLearningBarAreTheWindows) {
  const std::int32_t n = AddPlacedItem(u"keys?", u"yes");
  Core().GoToElement(n);
  Settle();
  int browsed = 0;
  Core().Services().browseBranch = [&] { ++browsed; };
  QPushButton* learn = Find("Learn");
  ASSERT_NE(learn, nullptr);
  learn->setFocus();
  QTest::keyClick(learn, Qt::Key_Return, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(browsed, 1);
  EXPECT_EQ(Page(), "Display");
  EXPECT_EQ(Core().LearningMode(), 0);
  QTest::keyClick(learn, Qt::Key_Home, Qt::AltModifier);
  Settle();
  EXPECT_EQ(Core().DisplayedElement(), 1);
}

// Keys on the window itself (no text being edited): Ctrl+Ins copies every text, Ctrl+V
// and Shift+Ins paste a plain text into the current component or offer a new one; the
// element menu's Copy > Element puts the element text on the clipboard.
TEST_F(ElementWindowForm, ClipboardKeysCopyTheTextsAndPastePlainText) {
  const std::int32_t n = AddPlacedItem(u"alpha question", u"beta answer");
  Core().GoToElement(n);
  Settle();
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  form->setFocus();
  QTest::keyClick(form.get(), Qt::Key_Insert, Qt::ControlModifier);
  Settle();
  EXPECT_TRUE(clipboard->text().contains("alpha question")) << clipboard->text().toStdString();
  EXPECT_TRUE(clipboard->text().contains("beta answer")) << clipboard->text().toStdString();

  {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    auto* element = menu->findChild<QAction*>("MICopyElementText");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(), QString("&Element"));
    ASSERT_TRUE(element->isEnabled());
    element->trigger();
    EXPECT_TRUE(clipboard->text().startsWith("Begin Element #")) << clipboard->text().left(40).toStdString();
  }

  // Plain text into the current text component, by either key.
  Core().StoreCurrentComponent(1);
  clipboard->setText("pasted words");
  form->setFocus();
  QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
  Settle();
  Core().SaveEditors();
  EXPECT_NE(Core().GetComponentText(1).find(u"pasted words"), std::u16string::npos);
  clipboard->setText("second paste");
  Core().StoreCurrentComponent(2);
  form->setFocus();
  QTest::keyClick(form.get(), Qt::Key_Insert, Qt::ShiftModifier);
  Settle();
  Core().SaveEditors();
  EXPECT_NE(Core().GetComponentText(2).find(u"second paste"), std::u16string::npos);
  EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), 0);

  // Without a text component to take it, a new one is offered; No and Cancel add nothing.
  const std::int32_t shape = AddTopic();
  {
    TComponentData data(db);
    data.SetElementNumber(shape);
    data.NewComponent(1, ctRect);
    SetComponentRect(data, 1, 20, 20, 100, 60);
    data.SetModified();
    data.Save(shape);
    data.DisposeComponents();
  }
  Core().GoToElement(shape);
  Settle();
  Core().StoreCurrentComponent(1);
  for (int answer : {idNo, idCancel}) {
    boxes.answers = {answer};
    form->setFocus();
    QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
    Settle();
  }
  EXPECT_EQ(boxes.Texts("MsgDialogYesNoCancel"),
            (std::vector<std::string>{"Create new text component?", "Create new text component?"}));
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 1);
}

// Edit > Title (Alt+T): when the title may come from another text, the user chooses.
TEST_F(ElementWindowForm, TitleCommandOffersTheTextsToChooseFrom) {
  const std::int32_t n = AddPlacedItem(u"alpha question", u"beta \u0141\u00f3d\u017a \u0105\u0119");
  db.SetTitleText(n, u"old title");
  Core().GoToElement(n);
  Settle();
  Core().StoreCurrentComponent(2);
  auto title = [&] {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    auto* item = menu->findChild<QAction*>("MITitle");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->text().startsWith("&Title\t"));
    item->trigger();
    Settle();
  };
  // Cancel changes nothing.
  title();
  ASSERT_EQ(boxes.Texts("Choices"), std::vector<std::string>{"Which title should be used?"});
  ASSERT_EQ(boxes.lastChoices.size(), 3u);
  EXPECT_EQ(boxes.lastChoices[0].caption, "&Edit current title: old title");
  EXPECT_EQ(boxes.lastChoices[1].caption, "Use &first text: alpha question");
  EXPECT_EQ(boxes.lastChoices[2].caption, "Use &current text: beta \xC5\x81\xC3\xB3" "d\xC5\xBA \xC4\x85\xC4\x99")
      << "the text whole, in UTF-8";
  EXPECT_EQ(db.GetTitleText(n), u"old title");
  boxes.choices = {'C'};
  title();
  EXPECT_EQ(db.GetTitleText(n), u"beta \u0141\u00f3d\u017a \u0105\u0119");
  // Edit current title opens the title editor on the title shown; the title takes the
  // first text (now the title component's, the answer) meanwhile.
  db.SetTitleText(n, u"old title");
  boxes.choices = {'E'};
  title();
  ASSERT_NE(TitleEditor(), nullptr);
  EXPECT_EQ(TitleEditor()->Memo()->toPlainText(), QString("old title"));
  EXPECT_EQ(db.GetTitleText(n), u"beta \u0141\u00f3d\u017a \u0105\u0119");
  // The editor takes the keyboard: what is typed goes into the title, not into the
  // element window's component.
  ASSERT_TRUE(QTest::qWaitForWindowActive(TitleEditor()));
  QTest::keyClicks(QApplication::focusWidget(), "new");
  EXPECT_EQ(TitleEditor()->Memo()->toPlainText(), QString("new"));
  CloseTitleEditor();
}

// A title typed into the title editor (Alt+T) and stored with Enter keeps every letter,
// in the collection and in the window's caption.
TEST_F(ElementWindowForm, TitlesTypedInTheTitleEditorKeepEveryLetter) {
  const std::int32_t n = AddPlacedItem(u"alpha question", u"beta answer");
  db.SetTitleText(n, u"old title");
  Core().GoToElement(n);
  Settle();
  for (const char16_t* title :
       {u"\u0158eck\u00e1 abeceda \u2013 \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03cc",
        u"\u041a\u0438\u0457\u0432 \u0490", u"Ti\u1ebfng Vi\u1ec7t", u"\U0001F600 smile \U0001F389"}) {
    SCOPED_TRACE(WideToUtf8(title));
    OpenTitleEditor(*form, n, db.GetTitleText(n));
    ASSERT_NE(TitleEditor(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(TitleEditor()));
    QWidget* memo = TitleEditor()->Memo();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    // The letters come as one typed text, as an input method gives them (an emoji is two
    // UTF-16 halves that no single key gives).
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromStdU16String(title));
    QApplication::sendEvent(memo, &typed);
    QTest::keyClick(memo, Qt::Key_Return);
    Settle();
    EXPECT_EQ(TitleEditor(), nullptr);
    EXPECT_EQ(db.GetTitleText(n), title);
    EXPECT_EQ(Core().Caption(), title);
  }
}

// The title editor bears the interface's caption for a title, translated when the
// interface is. Esc in the element window quits an open title editor first, as its own
// Esc does: the typed title is not saved and the caption shows the stored one again; the
// next Esc is the window's own.
TEST_F(ElementWindowForm, EscInTheElementWindowQuitsTheTitleEditorFirst) {
  const std::int32_t n = AddPlacedItem(u"alpha question", u"beta answer");
  db.SetTitleText(n, u"old title");
  Core().GoToElement(n);
  Settle();
  struct {
    const char* translated;
    const char* caption;
  } const captions[] = {{"", "Title"}, {"&Titel", "Titel"}};
  for (const auto& c : captions) {
    Core().Services().localizedCaption = [&c](int number) { return number == 18 ? std::string(c.translated) : ""; };
    OpenTitleEditor(*form, n, u"old title");
    ASSERT_NE(TitleEditor(), nullptr);
    EXPECT_EQ(TitleEditor()->windowTitle().toStdString(), c.caption);
    ASSERT_TRUE(CloseTitleEditor());
    Settle();
  }

  Core().MIEditingmodeClick();
  ASSERT_EQ(Core().ElementMode(), emEditing);
  OpenTitleEditor(*form, n, u"old title");
  ASSERT_NE(TitleEditor(), nullptr);
  TitleEditor()->Memo()->setPlainText("unsaved");
  EXPECT_EQ(Core().Caption(), u"unsaved");
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const auto esc = [&] {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && form->isAncestorOf(focus) ? focus : form.get(), Qt::Key_Escape);
    Settle();
  };
  esc();
  EXPECT_EQ(TitleEditor(), nullptr);
  EXPECT_EQ(Core().Caption(), u"old title");
  EXPECT_EQ(db.GetTitleText(n), u"old title");
  EXPECT_EQ(Core().ElementMode(), emEditing);
  esc();
  EXPECT_EQ(Core().ElementMode(), emPresentation);
}

// Esc on a window with nothing else to end removes a text selection first.
TEST_F(ElementWindowForm, EscRemovesTextSelectionsBeforeLeavingTheElement) {
  const std::int32_t n = AddArticle(u"some rich text here", ctRTF);
  Core().GoToElement(n);
  Settle();
  TComponentControl* control = Core().Components().Control(1);
  ASSERT_NE(control, nullptr);
  control->SetTextSelection(5, 4);
  int start = 0, length = 0;
  control->TextSelection(start, length);
  ASSERT_EQ(length, 4);
  Core().ExecuteEscProcedure();
  control->TextSelection(start, length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(Core().DisplayedElement(), n);
}

// Go to read-point in a long rich text: the read-point is selected and, when that
// scrolled the text, shown 3 lines in from the edge it came in at; one already in view
// leaves the text where it is.
TEST_F(ElementWindowForm, GoingToTheReadPointOfARichTextKeepsItOffTheWindowsEdge) {
  std::u16string text;
  for (int i = 0; i < 80; ++i) text += u"line " + Utf8ToWide(std::to_string(100 + i)) + u"\r\n";
  const std::int32_t n = AddArticle(text, ctRTF);
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(n));
    SetComponentRect(data, 1, 20, 20, 300, 160);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  Core().GoToElement(n);
  Settle();
  Core().SetComponentState(1, emEditing);
  TComponentControl* control = Core().Components().Control(1);
  ASSERT_NE(control, nullptr);
  auto* edit = form->findChild<QTextEdit*>();
  ASSERT_NE(edit, nullptr);
  QScrollBar* bar = edit->verticalScrollBar();
  ASSERT_EQ(edit->document()->findBlockByNumber(60).text(), QStringLiteral("line 160"));
  const auto lineStart = [&](int line) { return edit->document()->findBlockByNumber(line).position(); };
  const struct {
    int readLine;
    bool fromTop;  // the text shown from its top, else from its end
    int shift;     // lines beyond what the selection alone scrolled
  } cases[] = {{60, true, 3}, {10, false, -3}, {4, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readLine);
    const int start = lineStart(c.readLine);
    const auto showFrom = [&] { bar->setValue(c.fromTop ? 0 : bar->maximum()); };
    // Where the selection alone leaves the text.
    showFrom();
    const int shownBefore = control->FirstVisibleLine();
    control->SetTextSelection(start, 3);
    const int selected = control->FirstVisibleLine();
    ASSERT_EQ(selected != shownBefore, c.shift != 0);
    control->SetTextSelection(0, 0);
    showFrom();
    TElementParameters p = Core().ComponentData().Parameters();
    p.ReadPointComponent = 1;
    p.ReadPointStart = start;
    p.ReadPointLength = 3;
    Core().ComponentData().SetParameters(p);
    GoToReadPoint(Core());
    Settle();
    int from = 0, length = 0;
    control->TextSelection(from, length);
    EXPECT_EQ(std::pair(from, length), std::pair(start, 3));
    EXPECT_EQ(control->FirstVisibleLine(), selected + c.shift);
    // The read-point stays in view, away from the edge.
    const QRect caret = edit->cursorRect();
    EXPECT_GE(caret.top(), c.shift < 0 ? 2 * caret.height() : 0);
    EXPECT_LE(caret.bottom(), edit->viewport()->height() - (c.shift > 0 ? 2 * caret.height() : 0));
  }
}

// Labels of a drag-and-match exercise stay where they were dropped when the drops grade
// the item, Good or Fail, also when the window lays its scaled components out again;
// nothing is stored, and the element shown again has them in their places.
TEST_F(ElementWindowForm, DroppedLabelsStayWhereTheyWereDroppedUntilTheElementIsShownAgain) {
  const std::int32_t other = AddArticle(u"other");
  const std::int32_t n = db.AddElement(0, 1, etItem, 0);
  {
    TComponentData data(db);
    data.SetElementNumber(n);
    TElementParameters p = data.Parameters();
    p.Scaled = 1;
    data.SetParameters(p);
    // In ten-thousandths of the window: the picture above, the two labels below it.
    const TComponentRect places[] = {{1000, 1000, 5000, 4000}, {500, 8000, 1500, 600}, {2500, 8000, 1500, 600}};
    for (int k = 1; k <= 3; ++k) {
      data.NewComponent(k, k == 1 ? ctImage : ctText);
      SetComponentRect(data, k, places[k - 1]);
      if (k > 1) data.SetTextMember(k, Texts().AddText(k == 2 ? u"first" : u"second"), false);
    }
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right);
    Core().GoToElement(n);
    Settle();
    QWidget* label2 = form->ComponentWidget(2);
    QWidget* label3 = form->ComponentWidget(3);
    ASSERT_TRUE(label2 && label3 && form->ComponentWidget(1));
    const QPoint home2 = label2->pos(), home3 = label3->pos();
    const QPoint picture = form->ComponentWidget(1)->pos();
    Core().Scripts().Interpreter().ExecuteCommand("DRAGMATCH 1 [2,3] [(0,0,50,20)(100,100,150,150)]");
    // Each drop as the drag leaves it: the label moved under the mouse, then matched.
    const auto drop = [&](int label, QPoint at) {
      form->ComponentWidget(label)->move(at - QPoint(5, 5));
      Core().DropLabel(label, at.x(), at.y());
      Settle();
    };
    const QPoint drop2 = picture + QPoint(20, 10);
    const QPoint drop3 = right ? picture + QPoint(120, 120) : home3 + QPoint(30, 5);
    drop(2, drop2);
    ASSERT_EQ(Core().Grade(), kNoGradeGiven);
    drop(3, drop3);
    ASSERT_EQ(Core().Grade(), right ? 4 : 2);
    form->resize(form->width() + 40, form->height() + 30);
    Settle();
    ASSERT_NE(form->ComponentWidget(1)->pos(), picture) << "the scaled picture follows the window";
    EXPECT_EQ(label2->pos(), drop2 - QPoint(5, 5));
    EXPECT_EQ(label3->pos(), drop3 - QPoint(5, 5));
    form->resize(form->width() - 40, form->height() - 30);
    // Nothing stored moved; shown again, the labels are in their places.
    Core().GoToElement(other);
    Core().GoToElement(n);
    Settle();
    EXPECT_EQ(form->ComponentWidget(2)->pos(), home2);
    EXPECT_EQ(form->ComponentWidget(3)->pos(), home3);
  }
}

TEST_F(ElementWindowForm, PostedMessagesWaitInOrderAndCanBeTakenBack) {
  const std::int32_t a = AddTopic();
  const std::int32_t b = AddTopic();
  form->ProcessPendingMessages();
  ASSERT_EQ(form->PendingMessages(), 0);
  form->Post(UM_GOTOELEMENT, a);
  form->Post(UM_CONTINUEREPETITIONS, 0);
  form->Post(UM_GOTOELEMENT, b);
  // Nothing happens until the window's turn comes.
  EXPECT_EQ(Core().DisplayedElement(), 0);
  EXPECT_EQ(form->RemovePendingMessages(UM_CONTINUEREPETITIONS), 1);
  EXPECT_EQ(form->RemovePendingMessages(UM_CONTINUEREPETITIONS), 0);
  // Handled now, oldest first: the window ends on the last element asked for. Entering
  // an element posts messages of its own; they wait for their turn.
  form->ProcessPendingMessages();
  EXPECT_EQ(Core().DisplayedElement(), b);
  EXPECT_GT(form->PendingMessages(), 0);
  Settle();
  EXPECT_EQ(form->PendingMessages(), 0);
  EXPECT_EQ(Core().DisplayedElement(), b);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}
// While an HTML view waits for its document, the window's posted messages wait for it,
// in their place, and come after it.
TEST_F(ElementWindowForm, PostedMessagesWaitForAnHtmlViewsDocument) {
  const std::int32_t a = AddTopic();
  const std::int32_t b = AddTopic();
  form->ProcessPendingMessages();
  ASSERT_EQ(form->PendingMessages(), 0);
  {
    THtmlLoadWait wait;
    form->Post(UM_GOTOELEMENT, a);
    form->Post(UM_GOTOELEMENT, b);
    QCoreApplication::sendPostedEvents(form.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(Core().DisplayedElement(), 0);
    EXPECT_EQ(form->PendingMessages(), 2);
  }
  Settle();
  EXPECT_EQ(form->PendingMessages(), 0);
  EXPECT_EQ(Core().DisplayedElement(), b);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// While the number tags are on, the canvas is white and every component carries its
// tags: its name in a blue frame, its type in a maroon one and its number in a navy one,
// from a third of the component's width and height on; off, the canvas is as before.
TEST_F(ElementWindowForm, NumberTagsAreDrawnOnAWhiteCanvas) {
  const std::int32_t n = AddPlacedItem(u"Question", u"Answer");
  Core().GoToElement(n);
  Settle();
  const auto count = [this](QColor colour) {
    const QImage shot = form->PaintBox()->grab().toImage();
    int found = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) found += shot.pixelColor(x, y) == colour;
    return found;
  };
  const QColor blue(0, 0, 255), maroon(128, 0, 0), navy(0, 0, 128);
  Core().Components().SetNumberTags(true);
  const QImage shot = form->PaintBox()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::white));
  // Component 1 stands at (20, 20), 560 x 60: its number tag's frame from (206 - W - 2, 38).
  const int w = SystemMetrics().averageCharWidth;
  EXPECT_EQ(shot.pixelColor(206 - w - 2, 38), navy);
  EXPECT_EQ(shot.pixelColor(206 - w - 2 + 51, 38 + 20), navy) << "52 x 21";
  // Each kind's frames in its colour (the later kinds partly over the earlier ones).
  EXPECT_GT(count(blue), 2 * 182);
  EXPECT_GT(count(maroon), 2 * 82);
  EXPECT_GT(count(navy), 2 * 52);
  Core().Components().SetNumberTags(false);
  EXPECT_EQ(count(maroon), 0);
  EXPECT_NE(form->PaintBox()->grab().toImage().pixelColor(1, 1), QColor(Qt::white));
}

// A frame marker's corners are rounded by an ellipse 7 pixels across: the rectangle's own
// corner, 7 pixels outside the component, stays clear, while 2 pixels further in the 4-pixel
// pen is already solid (a radius of 7 would still be cutting it there).
TEST_F(ElementWindowForm, FrameMarkerCornersAreRoundedBySeven) {
  const std::int32_t n = AddPlacedItem(u"Question", u"Answer");
  Core().GoToElement(n);
  Settle();
  const QColor background = form->PaintBox()->grab().toImage().pixelColor(11, 11);
  Core().Components().SetFrameMarker(1, kFrameMarkerBlue);
  const QImage shot = form->PaintBox()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(11, 11), background) << "the square corner is cut away";
  EXPECT_EQ(shot.pixelColor(13, 13), QColor(Qt::blue)) << "the rounding is 7 pixels across";
  EXPECT_EQ(shot.pixelColor(30, 13), QColor(Qt::blue)) << "the straight edge is solid";
}

// A cropped picture's status border: a red frame around a silver cross-hatched ring 7
// pixels outside the component, painted only while "Mark status borders" is on.
TEST_F(ElementWindowForm, StatusBorderIsACrossHatchedRingWhileMarkStatusBordersIsOn) {
  const std::int32_t n = AddPlacedItem(u"Question", u"Answer");
  Core().GoToElement(n);
  Settle();
  Core().Components().SetFrameMarker(1, kFrameMarkerStatus);
  // The ring left of component 1 (placed at 20, 20, 560 x 60): x 13 to 19.
  const auto colours = [this] {
    const QImage shot = form->PaintBox()->grab().toImage();
    int red = 0, silver = 0;
    for (int x = 11; x <= 19; ++x)
      for (int y = 30; y <= 70; ++y) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
        if (c == QColor(192, 192, 192)) ++silver;
      }
    return std::pair{red, silver};
  };
  CollectionOptions().markStatusBorders = false;
  EXPECT_EQ(colours(), (std::pair{0, 0}));
  CollectionOptions().markStatusBorders = true;
  const auto [red, silver] = colours();
  EXPECT_GT(red, 20);
  EXPECT_GT(silver, 3);
  EXPECT_LT(silver, 9 * 41) << "a hatch, not a filled ring";
}

}  // namespace
}  // namespace qv
