// The pickers on the screen: the interval dialog's edits and calendar, the checklist's
// keys and the text input's keys.
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "foundation/dates.h"
#include "foundation/forms/picker_dialogs.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class PickerDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPickerToday([] { return std::optional<TDateTime>(EncodeDate(2024, 3, 15)); });
  }
  void TearDown() override { InstallPickerToday(nullptr); }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

TEST_F(PickerDialogsTest, IntervalEditTakesNumbersAndIgnoresText) {
  TIntervalPicker picker(50, 0, 30);
  TGetIntervalDlg dialog(picker);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Interval [0..30]");
  EXPECT_EQ(dialog.IntervalEdit()->text(), "30");
  EXPECT_EQ(dialog.DateEdit()->text(), "Apr 14, 2024");
  struct Case {
    const char* typed;
    const char* shown;
  };
  // Enter after a change that the interval does not take as typed shows the interval
  // taken (rounded, clamped; a text that is no number is ignored): the dialog stays for
  // another Enter.
  for (const Case& c : {Case{"2.5", "2"}, Case{"3.5", "4"}, Case{"many", "4"}, Case{"-3", "0"}, Case{"12", "12"}}) {
    if (std::string(c.typed) == c.shown) {
      // A number taken as typed is shown by the date while it is typed; here it is
      // brought in by the date edit, so that the dialog stays.
      dialog.DateEdit()->selectAll();
      QTest::keyClicks(dialog.DateEdit(), "27.3.2024");
      QTest::keyClick(dialog.DateEdit(), Qt::Key_Return);
      EXPECT_TRUE(dialog.isVisible()) << c.typed;
      EXPECT_EQ(dialog.IntervalEdit()->text(), c.shown) << c.typed;
      continue;
    }
    dialog.IntervalEdit()->selectAll();
    QTest::keyClicks(dialog.IntervalEdit(), c.typed);
    QTest::keyClick(dialog.IntervalEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << c.typed;
    EXPECT_EQ(dialog.IntervalEdit()->text(), c.shown) << c.typed;
  }
  // A date beyond the calendar's range is brought into it; the interval and the calendar
  // follow.
  dialog.DateEdit()->selectAll();
  QTest::keyClicks(dialog.DateEdit(), "25.3.2099");
  QTest::keyClick(dialog.DateEdit(), Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.IntervalEdit()->text(), "30");
  EXPECT_EQ(dialog.Calendar()->selectedDate(), QDate(2024, 4, 14));
  // Enter on an unchanged edit accepts.
  QTest::keyClick(dialog.IntervalEdit(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(picker.Interval(), 30);
}

// A number typed into the interval shows its date and its day in the calendar as it is
// typed, so that the first Return takes it.
TEST_F(PickerDialogsTest, ATypedIntervalShowsItsDateAsTypedAndOneReturnTakesIt) {
  const struct {
    const char* typed;
    const char* date;
    QDate day;
  } cases[] = {{"5", "Mar 20, 2024", QDate(2024, 3, 20)}, {"40", "Apr 24, 2024", QDate(2024, 4, 24)},
               {"0", "Mar 15, 2024", QDate(2024, 3, 15)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TIntervalPicker picker(1, 0, 500);
    TGetIntervalDlg dialog(picker);
    dialog.show();
    dialog.IntervalEdit()->selectAll();
    QTest::keyClicks(dialog.IntervalEdit(), c.typed);
    EXPECT_EQ(dialog.DateEdit()->text(), c.date);
    EXPECT_EQ(dialog.Calendar()->selectedDate(), c.day);
    EXPECT_EQ(dialog.IntervalEdit()->text(), c.typed);
    QTest::keyClick(dialog.IntervalEdit(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(picker.Interval(), std::stoi(c.typed));
  }
}

// Every picker confirms on Return and cancels on Esc: the interval typed is taken at the
// first Return (its date showed as it was typed), the date typed is taken and shown at the
// first Return and confirmed at the next, the pick-one and the
// check-list take their choice, the text input (whose Return is a new line) takes
// Ctrl+Return.
TEST_F(PickerDialogsTest, EveryPickerConfirmsOnReturnAndCancelsOnEsc) {
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "Return" : "Esc");
    const Qt::Key key = confirm ? Qt::Key_Return : Qt::Key_Escape;
    const int expected = confirm ? QDialog::Accepted : QDialog::Rejected;
    {
      TIntervalPicker picker(1, 1, 500);  // the folder import's "Interval [1..500]"
      TGetIntervalDlg dialog(picker);
      dialog.show();
      dialog.IntervalEdit()->selectAll();
      QTest::keyClicks(dialog.IntervalEdit(), "5");
      QTest::keyClick(dialog.IntervalEdit(), key);
      EXPECT_EQ(dialog.result(), expected) << "interval";
      EXPECT_FALSE(dialog.isVisible()) << "interval";
      if (confirm) {
        EXPECT_EQ(picker.Interval(), 5);
      }
    }
    {
      TIntervalPicker picker(0, -10000, 10000);  // GetDate
      picker.SetDateActive(true);
      TGetIntervalDlg dialog(picker);
      dialog.show();
      dialog.DateEdit()->selectAll();
      QTest::keyClicks(dialog.DateEdit(), "25.3.2024");
      if (confirm) {
        QTest::keyClick(dialog.DateEdit(), key);
        EXPECT_TRUE(dialog.isVisible()) << "date";
        EXPECT_EQ(dialog.DateEdit()->text(), "Mar 25, 2024");
      }
      QTest::keyClick(dialog.DateEdit(), key);
      EXPECT_EQ(dialog.result(), expected) << "date";
      EXPECT_FALSE(dialog.isVisible()) << "date";
      if (confirm) {
        EXPECT_EQ(picker.Interval(), 10);
      }
    }
    {
      TChoicesDlg dialog("Pick", {{'A', "&Alpha"}, {'B', "&Beta"}});
      dialog.show();
      dialog.Option(1)->setChecked(true);
      QTest::keyClick(dialog.Option(0), key);
      EXPECT_EQ(dialog.result(), expected) << "pick-one";
      EXPECT_EQ(dialog.ChosenKey(), confirm ? 'B' : 0);
    }
    {
      TChecksDlg dialog("Options", {"Apple", "Banana"}, {false, false});
      dialog.show();
      QTest::keyClick(dialog.List(), Qt::Key_B);
      QTest::keyClick(dialog.List(), key);
      EXPECT_EQ(dialog.result(), expected) << "check-list";
      if (confirm) {
        EXPECT_EQ(dialog.Checked(), (std::vector<bool>{false, true}));
      }
    }
    {
      TInputDlg dialog("Caption", "Request", "text");
      dialog.show();
      QTest::keyClick(dialog.Memo(), key, confirm ? Qt::ControlModifier : Qt::NoModifier);
      EXPECT_EQ(dialog.result(), expected) << "text";
      EXPECT_TRUE(boxes.Texts().empty());  // an unchanged text is left without a question
    }
  }
}

// A choice's underlined letter, typed alone, picks it as Alt+letter does (the title
// choice's E, F and C; the reference choice's digits); Return then takes the choice and
// Esc still cancels. A letter no option underlines leaves the pick as it was; where two
// options share a letter, each press picks the next. The box starts on the preselected
// option (the first when none is), which Return takes and Esc does not.
TEST_F(PickerDialogsTest, AChoicesLetterTypedAlonePicksItsOption) {
  const std::vector<TChoice> title{{'E', "&Edit current title: Old"}, {'F', "Use &first text: First"},
                                   {'C', "Use &current text: Current"}};
  const std::vector<TChoice> references{{'J', "&1 \"a : b\""}, {'N', "&2 \"b\""}, {'O', "&3 \"a\""}};
  const std::vector<TChoice> shared{{'A', "&Apple"}, {'B', "&Banana"}, {'V', "A&vocado"}, {'P', "&Apricot"}};
  const std::vector<TChoice> data{{'N', "Create a &new component"}, {'O', "&Overwrite component", true}, {'C', "&Cancel"}};
  struct Case {
    const std::vector<TChoice>* choices;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    Qt::Key close;
    char chosen;
  };
  const Case cases[] = {
      {&title, {{Qt::Key_C, Qt::NoModifier}}, Qt::Key_Return, 'C'},
      {&title, {{Qt::Key_F, Qt::ShiftModifier}}, Qt::Key_Return, 'F'},
      {&title, {{Qt::Key_C, Qt::NoModifier}, {Qt::Key_E, Qt::NoModifier}}, Qt::Key_Return, 'E'},
      {&title, {{Qt::Key_C, Qt::NoModifier}, {Qt::Key_X, Qt::NoModifier}}, Qt::Key_Return, 'C'},
      {&title, {{Qt::Key_C, Qt::NoModifier}}, Qt::Key_Escape, 0},
      {&title, {}, Qt::Key_Return, 'E'},
      {&references, {{Qt::Key_3, Qt::NoModifier}}, Qt::Key_Return, 'O'},
      {&references, {{Qt::Key_2, Qt::KeypadModifier}}, Qt::Key_Return, 'N'},
      {&shared, {{Qt::Key_A, Qt::NoModifier}}, Qt::Key_Return, 'P'},
      {&shared, {{Qt::Key_A, Qt::NoModifier}, {Qt::Key_A, Qt::NoModifier}}, Qt::Key_Return, 'A'},
      {&shared, {{Qt::Key_V, Qt::NoModifier}}, Qt::Key_Return, 'V'},
      {&data, {}, Qt::Key_Return, 'O'},
      {&data, {}, Qt::Key_Escape, 0},
      {&data, {{Qt::Key_N, Qt::NoModifier}}, Qt::Key_Return, 'N'},
  };
  for (const Case& c : cases) {
    std::string trace = c.choices->front().caption + ":";
    for (const auto& [key, modifiers] : c.keys) trace += " " + QKeySequence(key | modifiers).toString().toStdString();
    SCOPED_TRACE(trace);
    TChoicesDlg dialog("Which title should be used?", *c.choices);
    dialog.show();
    for (const auto& [key, modifiers] : c.keys) {
      QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, key, modifiers);
      EXPECT_TRUE(dialog.isVisible());
    }
    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, c.close);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.ChosenKey(), c.chosen);
  }
}

// The captions of the pick-one and check-list boxes show their letters whole: names and
// texts in UTF-8, code-page texts as before.
TEST_F(PickerDialogsTest, CaptionsShowTheirLettersWhole) {
  const std::pair<std::string, QString> captions[] = {
      {"Use &current text: Paris \xC5\x81\xC3\xB3" "d\xC5\xBA \xC4\x85\xC4\x99",
       QString::fromUtf8("Use &current text: Paris \xC5\x81\xC3\xB3" "d\xC5\xBA \xC4\x85\xC4\x99")},
      {"Component #1 (HTML): \"a\xC4\x85\xC4\x85\" ", QString::fromUtf8("Component #1 (HTML): \"a\xC4\x85\xC4\x85\" ")},
      {"Caf\xE9 cr\xE8me", QString::fromUtf8("Caf\xC3\xA9 cr\xC3\xA8me")},
  };
  for (const auto& [caption, shown] : captions) {
    SCOPED_TRACE(shown.toStdString());
    TChoicesDlg choices("Which title should be used?", {{'C', caption}});
    EXPECT_EQ(choices.Option(0)->text(), shown);
    TChecksDlg checks("Choose components to delete", {caption}, {true});
    EXPECT_EQ(checks.List()->item(0)->text(), shown);
  }
}

TEST_F(PickerDialogsTest, ChecklistKeyTogglesTheOptionOfItsLetter) {
  TChecksDlg dialog("Options", {"Apple", "Banana"}, {false, true});
  dialog.show();
  QTest::keyClick(dialog.List(), Qt::Key_A);
  QTest::keyClick(dialog.List(), Qt::Key_B);
  EXPECT_EQ(dialog.Checked(), (std::vector<bool>{true, false}));
}

// Long captions (the folder import's options) show whole: no row runs under a scroll bar.
TEST_F(PickerDialogsTest, ChecklistShowsItsLongestCaptionWhole) {
  TChecksDlg dialog("Select import options:",
                    {"Choose the first interval for imported files", "Delete files after importing"}, {false, false});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QListWidget* list = dialog.List();
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(list->verticalScrollBar()->isVisible());
  for (int i = 0; i < list->count(); ++i) {
    const QRect row = list->visualItemRect(list->item(i));
    const int text = list->fontMetrics().horizontalAdvance(list->item(i)->text());
    EXPECT_GE(list->viewport()->width(), text) << i;
    EXPECT_TRUE(list->viewport()->rect().contains(row.topLeft()) && row.bottom() < list->viewport()->height()) << i;
  }
}

// The pick lists are as tall as their entries: the check list an item height each and 5
// more, the radio group 19 pixels each and 50 more, every entry still in sight.
TEST_F(PickerDialogsTest, PickListsAreAsTallAsTheirEntries) {
  const std::vector<std::string> captions{"Questions", "Answers", "Titles", "References"};
  TChecksDlg checks("Export options:", captions, {true, false, true, false});
  checks.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&checks));
  EXPECT_EQ(checks.List()->height(), 4 * checks.List()->sizeHintForRow(0) + 5);
  EXPECT_FALSE(checks.List()->verticalScrollBar()->isVisible());
  TChoicesDlg choices("Pick", {{'A', "&Alpha"}, {'B', "&Beta"}, {'C', "&Gamma"}});
  choices.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&choices));
  const QWidget* group = choices.Option(0)->parentWidget();
  EXPECT_EQ(group->height(), 3 * 19 + 50);
  for (int i = 0; i < 3; ++i) EXPECT_LE(choices.Option(i)->geometry().bottom(), group->height()) << i;
}

// The text input's buttons answer their underlined letters while the memo has the keys.
TEST_F(PickerDialogsTest, InputTextButtonsAnswerTheirLetters) {
  for (const auto& [key, expected] : {std::pair{Qt::Key_O, QDialog::Accepted}, std::pair{Qt::Key_C, QDialog::Rejected}}) {
    TInputDlg dialog("Caption", "Request", "text");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(dialog.Memo(), key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 2000));  // a pressed button's click
    EXPECT_EQ(dialog.result(), expected);
    EXPECT_EQ(dialog.Text(), "text");  // no letter typed into the text
  }
}

TEST_F(PickerDialogsTest, InputTextAcceptsWithCtrlEnterAndAsksBeforeDroppingChanges) {
  TInputDlg dialog("Caption", "Request", "old");
  dialog.show();
  QTest::keyClicks(dialog.Memo(), "new ");
  boxes.answers = {idCancel};
  static_cast<QDialog&>(dialog).reject();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(boxes.LastText(), "Save changes?");
  QTest::keyClick(dialog.Memo(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Text(), "new old");
}

}  // namespace
}  // namespace qv
