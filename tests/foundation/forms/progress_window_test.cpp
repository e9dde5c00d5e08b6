// The progress window: what it shows, where it stands, and the input it drains while a
// loop on the GUI thread polls the box (Esc and a click on Cancel cancel, the rest goes).
#include "foundation/forms/progress_window.h"
#include "foundation/forms/window_placement_qt.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "foundation/forms/msg_dialog.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"

namespace qv {
namespace {

class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = InstallProgressViewFactory({}); }
  void TearDown() override {
    SetCurrentProgressBox(nullptr);
    InstallProgressViewFactory(previous_);
  }
  static TProgressWindow& WindowOf(TProgressBox& box) { return dynamic_cast<TProgressWindow&>(box.View()); }
  static QString Text(QWidget& window, const char* name) {
    auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
  }
  static void PostKey(QWidget* target, int key, const QString& text = QString()) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
  }
  static void PostClick(QWidget* target) {
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    const QPointF global = target->mapToGlobal(local);
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
  }
  // Polls the box as a long loop does, item after item for a second: the number of the item
  // at which it was cancelled, or -1. `during` runs before the poll of item `at`. The box
  // looks at the input at most every few milliseconds, so a cancel is met some items later.
  static int RunLoop(TProgressBox& box, int at, const std::function<void()>& during) {
    QElapsedTimer running;
    running.start();
    for (int i = 0; !running.hasExpired(1000); ++i) {
      box.ShowDone(std::min(i, 50));
      if (i == at) during();
      if (box.Break()) return i;
    }
    return -1;
  }

 private:
  TProgressViewFactory previous_;
};

TEST_F(ProgressWindowTest, ShowsTheOperationsProgress) {
  InstallProgressWindows();
  TProgressBox box;
  TProgressWindow& window = WindowOf(box);
  SetCurrentProgressBox(&box);
  box.Start("Repairing", 200);
  EXPECT_TRUE(window.isVisible());
  // A dialog border: the user cannot size the box.
  EXPECT_EQ(window.minimumSize(), window.size());
  EXPECT_EQ(window.maximumSize(), window.size());
  EXPECT_EQ(window.windowTitle(), "Repairing");
  EXPECT_EQ(Text(window, "Message"), "Repairing");
  EXPECT_EQ(Text(window, "TotalValue"), "200");
  EXPECT_EQ(Text(window, "TimeExpectedValue"), "00:00:00");
  EXPECT_FALSE(window.findChild<QPushButton*>("Cancel")->isEnabled());

  box.ShowDone(50);
  EXPECT_EQ(Text(window, "PassedValue"), "50");
  EXPECT_EQ(Text(window, "ToDoValue"), "      150");
  EXPECT_DOUBLE_EQ(window.findChild<TProgressBar*>("Bar")->Fraction(), 0.25);
  EXPECT_FALSE(Text(window, "MemoryValue").isEmpty());

  ReportError("Bad record\r\nat 7");
  EXPECT_EQ(Text(window, "Message"), " Bad record|at 7");
  EXPECT_EQ(Text(window, "CountValue"), "1");
  EXPECT_EQ(OpenMessageBox(), nullptr);

  EXPECT_FALSE(box.Break());
  EXPECT_TRUE(window.findChild<QPushButton*>("Cancel")->isEnabled());

  box.Finish();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(CurrentProgressBox(), nullptr);
}

// A caption or message longer than the message line widens the box (never past the
// screen), so that the whole line is read; the box stays one the user does not size.
TEST_F(ProgressWindowTest, ALongMessageWidensTheBoxToShowItWhole) {
  InstallProgressWindows();
  TProgressBox box;
  TProgressWindow& window = WindowOf(box);
  const auto shownWhole = [&] {
    auto* line = window.findChild<QLabel*>("Message");
    return line->contentsRect().width() >= line->fontMetrics().horizontalAdvance(line->text());
  };
  box.Start("spread ordinals within a specified range for elements in the selected node", 10);
  EXPECT_TRUE(shownWhole());
  ReportWarning("a warning met on the way through the elements of the node, which names a long path: "
                "/home/user/collections/a long collection name/elements/12/34");
  EXPECT_TRUE(shownWhole());
  EXPECT_EQ(window.minimumSize(), window.size());
  EXPECT_EQ(window.maximumSize(), window.size());
  EXPECT_LE(window.width(), window.screen()->availableGeometry().width());
  box.Finish();
}

// The title bar shows the caption whole: the box is as wide as the caption's text in a
// bold face, with room beside it for the window's icon and three title bar buttons, each
// about a line high.
TEST_F(ProgressWindowTest, TheBoxIsWideEnoughForItsCaption) {
  InstallProgressWindows();
  for (const char* caption : {"execute Done on elements in the selected node",
                              "reset repetition history among elements in the selected node"}) {
    SCOPED_TRACE(caption);
    TProgressBox box;
    TProgressWindow& window = WindowOf(box);
    box.Start(caption, 10);
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    EXPECT_GE(window.width(), metrics.horizontalAdvance(QString::fromLatin1(caption)) + 4 * metrics.height());
    EXPECT_EQ(window.minimumSize(), window.size());
    EXPECT_EQ(window.maximumSize(), window.size());
    box.Finish();
  }
}

// Captions and messages carry names and paths in UTF-8 among texts of the code page: each
// shows with its letters, in the title, on the message line and cut short there.
TEST_F(ProgressWindowTest, NamesAndPathsShowWithTheirLetters) {
  InstallProgressWindows();
  TProgressBox box;
  TProgressWindow& window = WindowOf(box);
  SetCurrentProgressBox(&box);
  const std::string moscow = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";  // Москва
  box.Start("Importing /home/" + moscow + "/notes.txt", 10);
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Importing /home/Москва/notes.txt"));
  EXPECT_EQ(Text(window, "Message"), QString::fromUtf8("Importing /home/Москва/notes.txt"));
  box.ShowText("Caf\xE9");  // Windows-1252
  EXPECT_EQ(Text(window, "Message"), QString::fromUtf8(" Café"));
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += moscow + " ";
  box.ShowText(longText);
  const QString shown = Text(window, "Message");
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8(" Москва Москва"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QString::fromUtf8("Москва ..."))) << shown.toStdString();
  box.Finish();
}

TEST_F(ProgressWindowTest, SecondBoxStandsBesideTheFirst) {
  // The frames are centred: once each window has its frame, as the program keeps them.
  KeepWindowsOnScreen(true);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const auto placedAt = [&](const QWidget& w, QPoint offset) {
    return QTest::qWaitFor([&] {
      const QRect f = w.frameGeometry();
      return f.topLeft() == QPoint((screen.width() - f.width()) / 2, (screen.height() - f.height()) / 2) + offset;
    });
  };
  TProgressBox first(std::make_unique<TProgressWindow>());
  first.Start("Working", 10);
  EXPECT_TRUE(placedAt(WindowOf(first), QPoint(0, 0))) << WindowOf(first).frameGeometry().x();
  {
    TProgressBox second(std::make_unique<TProgressWindow>());
    second.Start("Working", 10);
    EXPECT_TRUE(placedAt(WindowOf(second), QPoint(15, 83))) << WindowOf(second).frameGeometry().x();
  }
  TProgressBox third(std::make_unique<TProgressWindow>());
  third.Start("Working", 10);
  EXPECT_TRUE(placedAt(WindowOf(third), QPoint(15, 83))) << WindowOf(third).frameGeometry().x();
  KeepWindowsOnScreen(false);
}

TEST_F(ProgressWindowTest, EscDuringTheLoopCancelsAndTheWindowStays) {
  TProgressBox box(std::make_unique<TProgressWindow>());
  box.Start("Sorting", 50);
  TProgressWindow& window = WindowOf(box);
  EXPECT_GE(RunLoop(box, 10, [&] { PostKey(&window, Qt::Key_Escape); }), 10);
  EXPECT_TRUE(box.Cancelled());
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(box.Break());
}

// A loop polls the box every few items: the events run at most every few milliseconds, not
// at every poll, which would cost more than the loop's own work.
TEST_F(ProgressWindowTest, AQuickLoopRunsTheEventsOnlyNowAndThen) {
  TProgressBox box(std::make_unique<TProgressWindow>());
  box.Start("Sorting", 100000);
  int runs = 0;
  QTimer ticks;
  ticks.setInterval(0);
  QObject::connect(&ticks, &QTimer::timeout, [&runs] { ++runs; });
  ticks.start();
  QElapsedTimer running;
  running.start();
  for (int i = 1; i <= 100000; ++i) {
    box.ShowDone(i);
    ASSERT_FALSE(box.Break());
  }
  const qint64 elapsed = running.elapsed();
  // Two drains each time the events run (the paints, then the input), each running the
  // timer at most once.
  EXPECT_LE(runs, 2 * (elapsed / 15 + 2)) << elapsed << " ms";
  EXPECT_GE(runs, 1);
}

TEST_F(ProgressWindowTest, ClickOnCancelDuringTheLoopCancels) {
  TProgressBox box(std::make_unique<TProgressWindow>());
  box.Start("Sorting", 50);
  QPushButton* cancel = WindowOf(box).findChild<QPushButton*>("Cancel");
  EXPECT_GE(RunLoop(box, 3, [&] { PostClick(cancel); }), 3);
}

// A box started while a modal dialog is open (a download from its dialog) comes over the
// dialog and takes the input: its Cancel is the one that can be pressed.
TEST_F(ProgressWindowTest, ABoxOverAModalDialogTakesTheInput) {
  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  TProgressBox box(std::make_unique<TProgressWindow>());
  box.Start("Downloading http://example.org/a.png", 0);
  TProgressWindow& window = WindowOf(box);
  EXPECT_EQ(QApplication::activeModalWidget(), &window);
  QPushButton* cancel = window.findChild<QPushButton*>("Cancel");
  EXPECT_GE(RunLoop(box, 2, [&] { PostClick(cancel); }), 2);
  box.Finish();
  EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
  // Without a modal dialog the box holds nothing.
  dialog.hide();
  TProgressBox plain(std::make_unique<TProgressWindow>());
  plain.Start("Sorting", 5);
  EXPECT_FALSE(WindowOf(plain).isModal());
}

// Work that a drain runs may open a window with a loop of its own (a message box): that
// window takes its keys (Esc answers it as its Cancel does), and they are no cancel request.
TEST_F(ProgressWindowTest, AWindowOpenedByTheWorkOfADrainTakesItsOwnKeys) {
  TProgressBox box(std::make_unique<TProgressWindow>());
  box.Start("Postponing repetitions", 50);
  int answer = -1;
  QTimer::singleShot(0, [&answer] {
    QDialog question;
    question.setModal(true);
    QTimer::singleShot(0, &question, [&question] { PostKey(&question, Qt::Key_Escape); });
    // Where the key never reaches it, the test closes it.
    QTimer::singleShot(2000, &question, [&question] { question.done(99); });
    answer = question.exec();
  });
  EXPECT_EQ(RunLoop(box, -1, [] {}), -1);
  EXPECT_EQ(answer, QDialog::Rejected);
  EXPECT_FALSE(box.Cancelled());
}

TEST_F(ProgressWindowTest, OtherInputDuringTheLoopIsDiscarded) {
  QWidget other;
  auto* edit = new QLineEdit(&other);
  auto* button = new QPushButton(QStringLiteral("Other"), &other);
  button->move(0, 40);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
  other.show();

  TProgressBox box(std::make_unique<TProgressWindow>());
  box.Start("Sorting", 50);
  TProgressWindow& window = WindowOf(box);
  EXPECT_EQ(RunLoop(box, 5,
                    [&] {
                      PostKey(edit, Qt::Key_A, QStringLiteral("a"));
                      PostKey(&window, Qt::Key_Return);
                      PostClick(button);
                      PostClick(window.findChild<QLabel*>("Message"));
                    }),
            -1);
  EXPECT_FALSE(box.Cancelled());
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(window.isVisible());

  // Once the loop is over, input reaches the windows again.
  box.Finish();
  PostKey(edit, Qt::Key_B, QStringLiteral("b"));
  QCoreApplication::processEvents();
  EXPECT_EQ(edit->text(), "b");
}

}  // namespace
}  // namespace qv
