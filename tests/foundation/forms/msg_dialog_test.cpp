// The message box: its kinds (captions, colours, buttons, default), the keys, the
// layout, the buttons' actions, and the reports and questions that end in it.
#include "foundation/forms/msg_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "foundation/desktop.h"
#include "foundation/forms/window_boxes.h"
#include "foundation/pickers.h"
#include "foundation/reporting.h"

namespace qv {
namespace {

// Acts on the modal window once it shows; a window the action leaves open is closed
// and counts as a failure, so no test waits for ever.
void WhenModalShows(std::function<void(QWidget*)> action) {
  // The timer is set before the test calls the function that opens a box, and that call blocks in
  // the box's own event loop, so the action runs there, with the box on the screen. The action is
  // copied into the lambda because the parameter is gone by the time the timer fires.
  QTimer::singleShot(0, [action] {
    // The action usually ends the box. The QPointer turns null if the window is destroyed
    // meanwhile, so the check afterwards does not touch a dead window.
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    action(modal);
    // An ASSERT that fails inside the action returns from the action only. Control still comes
    // here, the box is closed, and the blocked call in the test can return.
    if (modal && modal->isVisible()) {
      ADD_FAILURE() << "the box is still open";
      modal->close();
    }
  });
}

// Narrows WhenModalShows to the program's own message box: the modal window must be the one
// OpenMessageBox() knows. Boxes built on other Qt dialogs go through WhenModalShows directly.
void WhenBoxShows(std::function<void(TMsgDialog*)> action) {
  WhenModalShows([action](QWidget* modal) {
    TMsgDialog* box = OpenMessageBox();
    ASSERT_EQ(box, modal);
    action(box);
  });
}

// Names come in the order of this list, whatever the layout of the box, so expected lists must
// keep the same order. isVisibleTo(box) asks whether a button would show when the box does, so the
// result does not depend on the box being on the screen.
QStringList VisibleButtons(TMsgDialog* box) {
  QStringList names;
  for (const char* name : {"Ok", "Yes", "No", "All", "Copy", "EMailBtn", "Report", "Help", "Info", "Cancel"}) {
    if (box->Button(name)->isVisibleTo(box)) names << QString::fromLatin1(name);
  }
  return names;
}

// Stands in for the desktop as long as the object lives: it records each address instead of
// opening it and reports success. The destructor puts the earlier desktop back, so such objects
// must end in the reverse order of their making.
class TFakeDesktop final : public TDesktop {
 public:
  // Members are initialised in the order they are declared, so the address list already exists
  // when this object is handed out as the desktop.
  TFakeDesktop() : previous_(InstallDesktop(this)) {}
  ~TFakeDesktop() override { InstallDesktop(previous_); }
  std::vector<std::string> addresses;
  int OpenAddress(const std::string& url) override {
    addresses.push_back(url);
    return kShellSuccess;
  }

 private:
  TDesktop* previous_;
};

// Each case opens a box, sends its keys in turn and compares the returned answer. In the case
// "fatal Esc ignored, Left, Enter" the default starts on No, Esc leaves the box open, Left moves
// the default to Yes, and Enter gives idYes.
TEST(MsgDialogTest, KeysMoveTheDefaultAndAnswer) {
  using TAsk = int (*)(const std::string&);
  struct TCase {
    const char* name;
    TAsk ask;
    std::vector<int> keys;  // all but the last must leave the box open
    int answer;
  };
  const TCase cases[] = {
      {"yes/no Enter", &MsgDialogYesNo, {Qt::Key_Return}, idYes},
      {"yes/no Right, Enter", &MsgDialogYesNo, {Qt::Key_Right, Qt::Key_Return}, idNo},
      // Esc answers a question as its No does when it has no Cancel.
      {"yes/no Esc", &MsgDialogYesNo, {Qt::Key_Escape}, idNo},
      {"yes/no Right, Left, Space", &MsgDialogYesNo, {Qt::Key_Right, Qt::Key_Left, Qt::Key_Space}, idYes},
      {"fatal Enter aborts", &MsgDialogFatalError, {Qt::Key_Return}, idNo},
      {"fatal Esc ignored, Left, Enter", &MsgDialogFatalError, {Qt::Key_Escape, Qt::Key_Left, Qt::Key_Enter}, idYes},
      {"yes/no/cancel Right twice to Cancel", &MsgDialogYesNoCancel, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Return},
       idCancel},
      {"yes/no/cancel Esc", &MsgDialogYesNoCancel, {Qt::Key_Escape}, idCancel},
      {"default No", &MsgDialogYesNoCancelDefaultNo, {Qt::Key_Return}, idNo},
      {"default No, Left", &MsgDialogYesNoCancelDefaultNo, {Qt::Key_Left, Qt::Key_Return}, idYes},
      // A button's underlined letter typed alone presses it; a letter no button has does nothing.
      {"yes/no N", &MsgDialogYesNo, {Qt::Key_N}, idNo},
      {"yes/no Right, X, Y", &MsgDialogYesNo, {Qt::Key_Right, Qt::Key_X, Qt::Key_Y}, idYes},
      {"yes/no/cancel C", &MsgDialogYesNoCancel, {Qt::Key_C}, idCancel},
      {"default No, Y", &MsgDialogYesNoCancelDefaultNo, {Qt::Key_Y}, idYes},
      {"fatal Left, A aborts", &MsgDialogFatalError, {Qt::Key_Left, Qt::Key_A}, idNo},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Capturing the case by reference is sound because c.ask below does not return until the box
    // has been answered, while the case is still in scope.
    WhenBoxShows([&c](TMsgDialog* box) {
      for (size_t i = 0; i < c.keys.size(); ++i) {
        // Checked before each key, so a key that answers too early fails at the next one. A last
        // key that does not answer is caught by WhenModalShows, which finds the box still open.
        ASSERT_TRUE(box->isVisible()) << "closed before key " << i;
        QTest::keyClick(box, static_cast<Qt::Key>(c.keys[i]));
      }
    });
    EXPECT_EQ(c.ask("Go on?"), c.answer);
    // After the answer no box may be left registered as open, or the next case could pick up the
    // wrong one.
    EXPECT_EQ(OpenMessageBox(), nullptr);
  }
}

// A box takes the keyboard until it is answered: letters typed at the window behind it
// while it is open (the answer being typed in the element window) reach neither that
// window nor its text; Enter there answers the box, and the window gets its keys again.
TEST(MsgDialogTest, KeysMeantForTheWindowBehindAnOpenBoxGoToTheBox) {
  QWidget behind;
  auto* answer = new QLineEdit(&behind);
  answer->setText("A three");
  behind.show();
  answer->setFocus();
  // The window has to be on the screen before the box opens, so that it really is a window behind
  // the box with a field that had the focus.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
  WhenBoxShows([answer](TMsgDialog* box) {
    // The keys are sent straight to the field behind, not to the box, so it is the box's hold on
    // the keyboard that must keep them out of the text.
    QTest::keyClicks(answer, "Paris");
    EXPECT_TRUE(box->isVisible()) << "a letter answered the box";
    QTest::keyClick(answer, Qt::Key_Return);
  });
  MsgDialogError("Script error!");
  EXPECT_EQ(answer->text(), "A three");
  EXPECT_EQ(OpenMessageBox(), nullptr);
  // With the box gone the same field takes keys again. setText left the cursor at the end, so the
  // mark is appended.
  QTest::keyClicks(answer, "!");
  EXPECT_EQ(answer->text(), "A three!");
}

// An Enter held down from the window that asked (a path typed and entered) repeats into the
// box: the repeats answer nothing; an Enter pressed anew does.
TEST(MsgDialogTest, AHeldKeyDoesNotAnswer) {
  WhenBoxShows([](TMsgDialog* box) {
    for (int key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Y}) {
      // The last argument marks the press as an automatic repeat. sendEvent delivers at once, so
      // the visibility check on the next lines already sees the effect.
      QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Y ? "y" : "", true);
      QApplication::sendEvent(box, &repeat);
      ASSERT_TRUE(box->isVisible()) << "a repeated key answered";
    }
    // Return, Space and Y would each have answered Yes here. Moving the default to No first means
    // that idNo can come only from the fresh Enter.
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(MsgDialogYesNo("Path does not exist\r\n/tmp/tpyo\r\n\r\nCreate?"), idNo);
}

// The Enter that asked may still be down when the box shows. Its repeats come as presses
// marked as repeats, or as a release and a press at one moment that the desktop need not
// mark: neither answers. A press after the key was let go does, and so does a new press
// whose release went to the window that closed (no release reached the box).
TEST(MsgDialogTest, AKeyDownWhenTheBoxShowsAnswersOnlyWhenPressedAnew) {
  // Sends one Enter event with a chosen time, so the test can play a held key exactly, without
  // waiting. The times are in milliseconds and only their distances matter to the story told
  // below.
  const auto send = [](QWidget* to, QEvent::Type type, quint64 time, bool marked = false) {
    QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, "\r", marked);
    key.setTimestamp(time);
    QApplication::sendEvent(to, &key);
  };
  WhenBoxShows([&send](TMsgDialog* box) {
    send(box, QEvent::KeyPress, 1660, true);
    ASSERT_TRUE(box->isVisible()) << "a marked repeat of the held Enter answered";
    // Three repeats, 40 ms apart, each a release and a press with the same time. The first and
    // last carry no repeat mark, so only the equal times give them away.
    for (const auto& [time, marked] : {std::pair{1700, false}, {1740, true}, {1780, false}}) {
      send(box, QEvent::KeyRelease, time, marked);
      send(box, QEvent::KeyPress, time, marked);
      ASSERT_TRUE(box->isVisible()) << "the repeat at " << time << " answered";
    }
    // This release has no press at its moment: the key was really let go. The press at 2100 comes
    // 300 ms later and counts as new. Right moves the default to No in between, so idNo shows that
    // this press answered and no earlier one, which would have given idYes.
    send(box, QEvent::KeyRelease, 1800);
    QTest::keyClick(box, Qt::Key_Right);
    send(box, QEvent::KeyPress, 2100);
  });
  EXPECT_EQ(MsgDialogYesNo("Path does not exist\r\n/tmp/tpyo\r\n\r\nCreate?"), idNo);
  // Here the first event the box sees is an unmarked press with no release before it. It must
  // answer at once, or WhenModalShows reports the box as still open.
  WhenBoxShows([&send](TMsgDialog* box) { send(box, QEvent::KeyPress, 3000); });
  MsgDialogInformation("Alarm set");
}

// A script's error box: OK goes on, Cancel and Esc stop the script.
TEST(MsgDialogTest, ErrorWithOkAndCancelGoesOnOnlyWithOk) {
  // Each pair is a way to answer the box and whether the script goes on after it. The function
  // returns a bool, not one of the id answers.
  const std::pair<std::function<void(TMsgDialog*)>, bool> cases[] = {
      {[](TMsgDialog* box) { QTest::keyClick(box, Qt::Key_Return); }, true},
      {[](TMsgDialog* box) { box->Button("Ok")->click(); }, true},
      {[](TMsgDialog* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
      {[](TMsgDialog* box) { box->Button("Cancel")->click(); }, false},
  };
  for (const auto& [answer, goesOn] : cases) {
    WhenBoxShows([&answer](TMsgDialog* box) {
      EXPECT_EQ(box->windowTitle(), "Error!");
      EXPECT_EQ(VisibleButtons(box), QStringList({"Ok", "Copy", "EMailBtn", "Report", "Cancel"}));
      answer(box);
    });
    EXPECT_EQ(MsgDialogErrorOkCancel("Script error!"), goesOn);
  }
}

// Opens each kind once and checks it while it is up. The answers are dropped, since the key tests
// cover them; the button lists must follow the order of VisibleButtons.
TEST(MsgDialogTest, EachKindHasItsCaptionColourButtonsAndDefault) {
  struct TCase {
    std::function<void()> open;
    const char* caption;
    QColor colour;  // invalid: the window's own colour
    QStringList buttons;
    const char* defaultButton;
  };
  const TCase cases[] = {
      {[] { MsgDialogInformation("m"); }, "Information", QColor(), {"Ok", "Copy"}, "Ok"},
      {[] { MsgDialogInformationAt(5, 5, "m"); }, "Information", QColor(), {"Ok"}, "Ok"},
      {[] { MsgDialogInformationLink("m", "https://example.org"); }, "Information", QColor(), {"Ok", "Info"}, "Info"},
      {[] { MsgDialogYesNo("m"); }, "Question", QColor(215, 255, 255), {"Yes", "No"}, "Yes"},
      {[] { MsgDialogYesNoCancel("m"); }, "Question", QColor(215, 255, 255), {"Yes", "No", "Copy", "Cancel"}, "Yes"},
      {[] { MsgDialogYesNoCancelDefaultNo("m"); }, "Question", QColor(215, 255, 255), {"Yes", "No", "Cancel"}, "No"},
      {[] { MsgDialogError("m"); }, "Error!", QColor(255, 255, 0), {"Ok", "Copy", "EMailBtn", "Report"}, "Ok"},
      {[] { MsgDialogErrorLink("m", "https://example.org"); }, "Error!", QColor(255, 255, 0),
       {"Ok", "Copy", "EMailBtn", "Report", "Help"}, "Ok"},
      {[] { MsgDialogFatalError("m"); }, "Fatal Error!!!", QColor(255, 0, 0),
       {"Yes", "No", "Copy", "EMailBtn", "Report"}, "No"},
  };
  // Taken from a box that was never given a kind, so it holds the colour that the information
  // boxes must keep.
  const QColor plain = TMsgDialog().palette().color(QPalette::Window);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.caption);
    WhenBoxShows([&c, plain](TMsgDialog* box) {
      EXPECT_EQ(box->windowTitle(), QString::fromLatin1(c.caption));
      EXPECT_EQ(box->palette().color(QPalette::Window), c.colour.isValid() ? c.colour : plain);
      EXPECT_EQ(VisibleButtons(box), c.buttons);
      EXPECT_EQ(box->DefaultButton(), box->Button(c.defaultButton));
      // Closing the window ends every kind in the table, whereas Esc would leave the fatal box
      // open.
      box->close();  // the window's close button
    });
    c.open();
  }
}

// The fatal box keeps the button names Yes and No but shows other words on them, so Continue
// answers idYes. The link box adds a line to the message and draws it as a link.
TEST(MsgDialogTest, FatalBoxAndLinkBoxesShowTheirOwnTexts) {
  WhenBoxShows([](TMsgDialog* box) {
    EXPECT_EQ(box->Button("Yes")->text(), "Continue");
    EXPECT_EQ(box->Button("No")->text(), "&Abort");
    EXPECT_EQ(box->Button("Report")->text(), "&Report this error!!!   ");
    EXPECT_TRUE(box->MessageLabel()->font().bold());
    EXPECT_EQ(box->MessageLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The message comes with CR LF line ends, and the label shows plain line feeds.
    EXPECT_EQ(box->MessageLabel()->text(), "Fatal error!\n\nbroken");
    box->Button("Yes")->click();
  });
  EXPECT_EQ(MsgDialogFatalError("Fatal error!\r\n\r\nbroken"), idYes);

  WhenBoxShows([](TMsgDialog* box) {
    EXPECT_EQ(box->MessageLabel()->text(), "Lost\n\nClick this message for more information on-line");
    EXPECT_TRUE(box->MessageLabel()->font().underline());
    EXPECT_EQ(box->MessageLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QTest::keyClick(box, Qt::Key_Escape);
  });
  MsgDialogErrorLink("Lost", "https://example.org/help");
}

TEST(MsgDialogTest, BoxIsAsWideAsItsMessageOrButtonsAndAtLeast400) {
  // The only place to break this text is the space near its end, so the label cannot become
  // narrower than the 300 letters, and the message decides the width.
  std::string oneLongWord(300, 'w');
  oneLongWord += " x";
  const std::function<void()> opens[] = {
      [] { MsgDialogInformation("Done"); },
      [] { MsgDialogFatalError("Done"); },  // a wide toolbar
      [&oneLongWord] { MsgDialogError(oneLongWord); },
  };
  for (const auto& open : opens) {
    WhenBoxShows([](TMsgDialog* box) {
      const QLabel* label = box->MessageLabel();
      // The widest of three wins. With a toolbar narrower than 400, a label of 300 pixels gives
      // 360 and so a box of 400, while a label of 500 gives a box of 560.
      const int expected = std::max({label->width() + 60, box->ToolbarWidth(), 400});
      EXPECT_EQ(box->width(), expected);
      EXPECT_EQ(label->x(), (box->width() - label->width()) / 2);
      EXPECT_EQ(label->y(), 15);
      box->close();
    });
    open();
  }
}

TEST(MsgDialogTest, TheButtonsStandTogetherInTheMiddle) {
  WhenBoxShows([](TMsgDialog* box) {
    const QToolButton* yes = box->Button("Yes");
    const QToolButton* no = box->Button("No");
    // QRect::right() is the last pixel inside the button, so one more is the first pixel after it.
    // Equality means that the buttons touch without gap or overlap.
    EXPECT_EQ(yes->geometry().right() + 1, no->x());
    const int left = yes->x();
    const int right = box->width() - (no->geometry().right() + 1);
    EXPECT_GT(left, 0);
    // An odd number of spare pixels cannot be split evenly, so the two sides may differ by one.
    EXPECT_LE(std::abs(left - right), 1) << left << " " << right;
    box->Button("No")->click();
  });
  EXPECT_EQ(MsgDialogYesNo("Go on?"), 7);
}

TEST(MsgDialogTest, LongMessageWrapsWithinTheScreenLess100) {
  std::string text;
  // 6000 words of five characters make 30000 characters, meant to be far more than one screen
  // holds, so that both limits are reached.
  for (int i = 0; i < 6000; ++i) text += "word ";
  WhenBoxShows([](TMsgDialog* box) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QLabel* label = box->MessageLabel();
    EXPECT_LE(label->width(), screen.width() - 100);
    // Lines break between words, so the label may end a little short of the limit. On a screen
    // 1920 wide its width must lie from 1721 to 1820; on one 1080 high its height must be exactly
    // 980.
    EXPECT_GT(label->width(), screen.width() - 200);
    EXPECT_EQ(label->height(), screen.height() - 100);
    box->close();
  });
  MsgDialogInformation(text);
}

TEST(MsgDialogTest, InformationAtPlacesTheBoxOrCentresIt) {
  WhenBoxShows([](TMsgDialog* box) {
    EXPECT_EQ(box->pos(), QPoint(10, 20));
    box->close();
  });
  MsgDialogInformationAt(10, 20, "here");

  WhenBoxShows([](TMsgDialog* box) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The frame in the middle, as far as the window knows it.
    const QRect frame = box->frameGeometry();
    // Two pixels of play allow for rounding and the frame. On a screen 1920 wide a frame of 400
    // belongs at x = 760, and 758 to 762 pass.
    EXPECT_LE(std::abs(frame.x() - (screen.width() - frame.width()) / 2), 2);
    EXPECT_LE(std::abs(frame.y() - (screen.height() - frame.height()) / 2), 2);
    box->close();
  });
  // The pair -1, -1 is not a position but asks for the middle of the screen.
  MsgDialogInformationAt(-1, -1, "centre");
}

TEST(MsgDialogTest, CopyPutsTheMessageOnTheClipboard) {
  // Emptied first, so that text left by an earlier copy cannot make the test pass.
  QGuiApplication::clipboard()->clear();
  WhenBoxShows([](TMsgDialog* box) {
    QTest::mouseClick(box->Button("Copy"), Qt::LeftButton);
    EXPECT_TRUE(box->isVisible());
    box->Button("Ok")->click();
  });
  // The message holds é as the single byte E9. On the clipboard it must be the real character,
  // written as C3 A9 in UTF-8 below, and the CR LF becomes one line feed.
  MsgDialogInformation("Line one\r\nLine \xE9");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Line one\nLine \xC3\xA9"));
}

TEST(MsgDialogTest, MailAndLinkButtonsGoThroughTheDesktop) {
  TFakeDesktop desktop;
  WhenBoxShows([](TMsgDialog* box) {
    // The order of the clicks fixes the order of the recorded addresses checked below. Only the
    // last click, on Ok, closes the box; the message itself opens the same link as Help.
    box->Button("Report")->click();
    box->Button("EMailBtn")->click();
    box->Button("Help")->click();
    QTest::mouseClick(box->MessageLabel(), Qt::LeftButton);
    box->Button("Ok")->click();
  });
  MsgDialogErrorLink("Disk A: full", "https://example.org/recovery");
  // Keys send no mail: only a click does.
  const std::size_t clicked = desktop.addresses.size();
  WhenBoxShows([](TMsgDialog* box) {
    QTest::keyClick(box, Qt::Key_E, Qt::AltModifier);
    QTest::keyClick(box, Qt::Key_R, Qt::AltModifier);
    QTest::keyClick(box, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(box->isVisible());
    box->Button("Ok")->click();
  });
  MsgDialogError("Cannot save HTML file");
  EXPECT_EQ(desktop.addresses.size(), clicked);
  // The quoted message in percent form: %20 is a space, %3A a colon and %0D%0A a line end. It
  // includes the line that the link box adds to the text.
  const std::string body = "Disk%20A%3A%20full%0D%0A%0D%0AClick%20this%20message%20for%20more%20information%20on-line";
  // An ASSERT, because the lines below index the list and must not run if it is shorter.
  ASSERT_EQ(desktop.addresses.size(), 4u);
  EXPECT_EQ(desktop.addresses[0], "mailto:" + BugReportAddress() + "?body=" + body);
  // EMailBtn leaves the recipient empty for the user to fill in, while Report names the bug report
  // address.
  EXPECT_EQ(desktop.addresses[1], "mailto:?body=" + body);
  EXPECT_EQ(desktop.addresses[2], "https://example.org/recovery");
  EXPECT_EQ(desktop.addresses[3], "https://example.org/recovery");

  // The program's details report follows the quoted message.
  InstallMailDetails([](std::string& text) { text += "\r\nDETAILS"; });
  WhenBoxShows([](TMsgDialog* box) {
    box->Button("Report")->click();
    box->Button("Ok")->click();
  });
  MsgDialogError("Disk A: full");
  // The hook outlives the test unless it is removed, and would add its text to the mails of later
  // tests.
  InstallMailDetails(nullptr);
  ASSERT_EQ(desktop.addresses.size(), 5u);
  EXPECT_EQ(desktop.addresses[4], "mailto:" + BugReportAddress() + "?body=Disk%20A%3A%20full%0D%0ADETAILS");
}

// Routes the program's reports and questions to real windows for one test. TearDown runs even
// after a failed ASSERT in the test body, so the earlier boxes come back in any case.
class WindowBoxesTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = InstallWindowMessageBoxes(); }
  void TearDown() override { InstallMessageBoxes(previous_); }

 private:
  TMessageBoxes* previous_ = nullptr;
};

TEST_F(WindowBoxesTest, ReportsAndQuestionsEndInTheMessageBox) {
  // Filled while the box is open and compared after it has closed, when its widgets can no longer
  // be asked.
  QString caption, text;
  WhenBoxShows([&](TMsgDialog* box) {
    caption = box->windowTitle();
    text = box->MessageLabel()->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  ReportError("Cannot open file");
  EXPECT_EQ(caption, "Error!");
  EXPECT_EQ(text, "Cannot open file");

  WhenBoxShows([](TMsgDialog* box) { QTest::mouseClick(box->Button("No"), Qt::LeftButton); });
  EXPECT_EQ(AskYesNo("Delete?"), idNo);
  // Closing the window answers idCancel although the question offers no Cancel button; a caller
  // must not take each answer other than idNo for a yes.
  WhenBoxShows([](TMsgDialog* box) { box->close(); });
  EXPECT_EQ(AskYesNo("Delete?"), idCancel);
}

TEST_F(WindowBoxesTest, StandardBoxesAnswerTheirButtons) {
  struct TCase {
    const char* button;  // objectName of the button to click; nullptr presses Esc
    int answer;
  };
  const TCase cases[] = {{"Yes", idYes}, {"No", idNo}, {"All", idAll}, {"Cancel", idCancel}, {nullptr, idCancel}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.answer);
    WhenModalShows([&c](QWidget* modal) {
      // This question is shown in a Qt message box and not in a TMsgDialog, so the test finds it
      // through WhenModalShows and its buttons by object name.
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), "Replace\nall?");
      if (!c.button) {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      QAbstractButton* button = box->findChild<QAbstractButton*>(QString::fromLatin1(c.button));
      ASSERT_NE(button, nullptr);
      button->click();
    });
    EXPECT_EQ(AskYesNoCancelAll("Replace\r\nall?"), c.answer);
  }
}

TEST_F(WindowBoxesTest, ChoicesReturnTheChosenKeyOrNothing) {
  // The choice dialog: a radio button per option (the first selected), OK takes it.
  WhenModalShows([](QWidget* modal) {
    // The radio buttons are found by the key letter of their option, and that letter is also what
    // the call returns.
    EXPECT_TRUE(modal->findChild<QRadioButton*>("I")->isChecked());
    modal->findChild<QRadioButton*>("D")->setChecked(true);
    modal->findChild<QPushButton*>("OK")->click();
  });
  EXPECT_EQ(ChooseTemplateElimination(), 'D');
  WhenModalShows([](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), "Choices");
    modal->findChild<QPushButton*>("Cancel")->click();
  });
  // Cancel gives 0, so 0 cannot serve as the key of an option.
  EXPECT_EQ(MessageBoxes().Choices("Pick", {{'A', "&Apple"}}), 0);
  // A caller's own caption takes the title's place, for that box only.
  WhenModalShows([](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), "Export options");
    modal->findChild<QPushButton*>("OK")->click();
  });
  EXPECT_EQ(ChoicesCentered("Export options", "", {{'D', "&Descriptions only"}}), 'D');
  // The caption is shared state, so it must be back at its usual value once the box with its own
  // title has closed.
  EXPECT_EQ(ChoicesCaption(), "Choices");
}

TEST_F(WindowBoxesTest, InputQueryReturnsTheTypedText) {
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    QLineEdit* edit = dialog->findChild<QLineEdit*>();
    EXPECT_EQ(edit->text(), "1.0");
    // A decimal comma is accepted as well as the point shown in the proposal: "2,5" is read as
    // 2.5.
    edit->setText("2,5");
    dialog->accept();
  });
  double value = 1;
  EXPECT_TRUE(GetValue("Size", value, 1, 0, 10));
  EXPECT_DOUBLE_EQ(value, 2.5);

  // Rejecting the dialog returns false and leaves the caller's text untouched.
  WhenModalShows([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  std::string text = "kept";
  EXPECT_FALSE(MessageBoxes().InputQuery("Caption", "Prompt", text, TTextForm::Utf8));
  EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace qv
