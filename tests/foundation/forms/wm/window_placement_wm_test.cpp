// Window placement on a display with a window manager, which frames the windows with a
// title bar and edges: a window made anew at every opening comes back where it was
// however often it is opened, and the first arrangement of the two main windows keeps
// their frames on the screen.
#include "foundation/forms/window_placement_qt.h"
#include "foundation/forms/first_window_places.h"
#include "foundation/forms/msg_dialog.h"
#include "foundation/forms/picker_dialogs.h"
#include "foundation/forms/progress_window.h"
#include "foundation/forms/window_boxes.h"
#include "foundation/pickers.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/access_mode.h"
#include "foundation/current_path.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Generous: the display and its window manager share a busy machine.
constexpr int kWait = 30000;

class WindowPlacementWmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home.Path() / "coll");
    std::filesystem::create_directories(ProgramBinFolder());
    SetOpenCollectionPath(home.File("coll.Kno"));
    SetAccessMode(amFull);
  }
  void TearDown() override { SetOpenCollectionPath(""); }
  std::string Saved(const std::string& name) const {
    return TIniFile(home.File("coll/collection.ini")).ReadString("Window", name, "");
  }
  // Shown, and framed by the window manager: its frame is known.
  static bool Framed(QWidget& window) {
    return QTest::qWaitForWindowExposed(&window, kWait) &&
           QTest::qWaitFor([&] { return !WindowFrameMargins(&window).isNull(); }, kWait);
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

// A dialog that restores its place as it shows and saves it as it hides, as the Find
// Unicode window does.
class TPlacedDialog final : public QDialog {
 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    RestoreWindowPlacement(this, "SearchUnicode", true, true);
  }
  void hideEvent(QHideEvent* event) override {
    SaveWindowPlacement(this, "SearchUnicode");
    QDialog::hideEvent(event);
  }
};

// Such a dialog made anew at each opening opens where it was left, not a title bar higher
// (or lower) each time.
TEST_F(WindowPlacementWmTest, AWindowMadeAnewAtEachOpeningComesBackWhereItWasLeft) {
  // As in the program, which keeps its windows on the screen from its start.
  KeepWindowsOnScreen(true);
  QRect left;
  {
    QDialog first;
    first.setGeometry(300, 240, 420, 260);
    first.show();
    ASSERT_TRUE(Framed(first));
    ASSERT_GT(WindowFrameMargins(&first).top(), 0) << "the window manager drew no title bar";
    left = first.frameGeometry();
    SaveWindowPlacement(&first, "SearchUnicode");
  }
  const std::string saved = Saved("SearchUnicode");
  ASSERT_FALSE(saved.empty());
  for (int opening = 1; opening <= 4; ++opening) {
    TPlacedDialog dialog;
    dialog.show();
    ASSERT_TRUE(Framed(dialog));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.frameGeometry() == left; }, kWait))
        << "opening " << opening << ": the frame at " << dialog.frameGeometry().x() << ","
        << dialog.frameGeometry().y() << ", left at " << left.x() << "," << left.y();
    left = dialog.frameGeometry();
    dialog.hide();
    EXPECT_EQ(Saved("SearchUnicode"), saved) << "opening " << opening;
  }
  KeepWindowsOnScreen(false);
}

// Saved bounds are those of the whole window, frame included: clamped to the screen they
// give the frame's place and size, and saved again they read the same; a text input box
// without a saved place has its frame in the middle of the screen's free area.
TEST_F(WindowPlacementWmTest, SavedBoundsAreThoseOfTheFrame) {
  KeepWindowsOnScreen(true);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TIniFile(home.File("coll/collection.ini")).WriteString("Window", "SearchUnicode", "[-20,5,100,90]");
  {
    TPlacedDialog dialog;
    dialog.show();
    ASSERT_TRUE(Framed(dialog));
    const QRect expected(area.left(), std::max(area.top(), 5), 230, 150);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.frameGeometry() == expected; }, kWait))
        << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y() << " "
        << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height();
    dialog.hide();
  }
  EXPECT_EQ(Saved("SearchUnicode"), "[" + std::to_string(area.left()) + "," +
                                        std::to_string(std::max(area.top(), 5)) + ",230,150]");
  const TWindowRect centre = DefaultWindowRect({area.x(), area.y(), area.width(), area.height()});
  TInputDlg input("Caption", "Request", "text");
  input.show();
  ASSERT_TRUE(Framed(input));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return input.frameGeometry() == QRect(centre.left, centre.top, centre.width, centre.height);
  }, kWait)) << input.frameGeometry().x() << "," << input.frameGeometry().y();
  input.hide();
  KeepWindowsOnScreen(false);
}

// A window that keeps its design size until it has bounds saved (the component order
// editor) and is left maximized the first time it is used comes back maximized, with its
// design size as the size to return to.
TEST_F(WindowPlacementWmTest, AWindowLeftMaximizedAtItsFirstUseOpensMaximizedAgain) {
  KeepWindowsOnScreen(true);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize design(437, 300);
  auto make = [&](QDialog& dialog) {
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowMaximizeButtonHint);
    dialog.resize(design);
    dialog.move(area.center() - QPoint(design.width() / 2, design.height() / 2));
  };
  auto maximized = [&](QDialog& dialog) {
    return dialog.isVisible() && dialog.isMaximized() && dialog.width() > design.width() * 2 &&
           dialog.height() > design.height() * 2;
  };
  {
    QDialog first;
    make(first);
    RestoreWindowPlacement(&first, "OrderEditor", true, true);
    EXPECT_FALSE(first.isVisible()) << "nothing saved yet: the window is left as designed";
    first.show();
    ASSERT_TRUE(Framed(first));
    first.setWindowState(first.windowState() | Qt::WindowMaximized);
    ASSERT_TRUE(QTest::qWaitFor([&] { return maximized(first); }, kWait));
    SaveWindowPlacement(&first, "OrderEditor");
  }
  TIniFile settings(ProgramBinFolder() + "/quelvaron.ini");
  ASSERT_EQ(settings.ReadString("Window", "OrderEditor", ""), "");
  ASSERT_EQ(settings.ReadString("Window", "OrderEditor state", ""), "2");

  QDialog again;
  make(again);
  RestoreWindowPlacement(&again, "OrderEditor", true, true);
  // A dialog is shown by whoever runs it (a modal one takes its modality as it shows).
  EXPECT_FALSE(again.isVisible());
  again.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return maximized(again); }, kWait))
      << again.isVisible() << " " << again.width() << "x" << again.height();
  // The bounds it returns to when the user restores it are its design bounds.
  EXPECT_EQ(again.normalGeometry().size(), design);
  KeepWindowsOnScreen(false);
}

// The first places of the contents and element windows: side by side, every part of both
// frames (title bars and bottom edges included) within the screen's free area, whether
// the windows were framed before they were placed or only after.
TEST_F(WindowPlacementWmTest, TheFirstArrangementKeepsBothFramesOnTheScreen) {
  KeepWindowsOnScreen(true);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const bool shownFirst : {false, true}) {
    QWidget element, contents;
    element.setMinimumSize(300, 200);
    if (shownFirst) {
      element.show();
      contents.show();
      ASSERT_TRUE(Framed(element));
      ASSERT_TRUE(Framed(contents));
    }
    PlaceFirstWindows(&element, &contents);
    element.show();
    contents.show();
    ASSERT_TRUE(Framed(element));
    ASSERT_TRUE(Framed(contents));
    for (QWidget* window : {&element, &contents}) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(window->frameGeometry()); }, kWait))
          << (shownFirst ? "framed first: " : "placed first: ") << window->frameGeometry().top() << ".."
          << window->frameGeometry().bottom() << " on " << area.top() << ".." << area.bottom();
    }
    EXPECT_LE(contents.frameGeometry().right(), element.frameGeometry().left());
    // The area is used: nothing left below the windows but the frames' own edges.
    EXPECT_GE(element.frameGeometry().bottom(), area.bottom() - 8);
  }
  KeepWindowsOnScreen(false);
}

// A box centred on the screen has its frame in the middle, title bar included, not its
// own area with the frame hanging below: the message box on the screen, the progress box
// and the choices dialog on the screen's free area, framed before or after another window.
TEST_F(WindowPlacementWmTest, CentredBoxesHaveTheirFramesInTheMiddle) {
  KeepWindowsOnScreen(true);
  TMessageBoxes* recording = InstallWindowMessageBoxes();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // How far the frame's middle lies from the area's, once the desktop has framed it.
  const auto offCentre = [](QWidget& window, const QRect& on) {
    const QRect frame = window.frameGeometry();
    const QPoint off = (frame.topLeft() + frame.bottomRight()) / 2 - (on.topLeft() + on.bottomRight()) / 2;
    return std::max(std::abs(off.x()), std::abs(off.y()));
  };
  const auto centred = [&](QWidget& window, const QRect& on) {
    return Framed(window) && QTest::qWaitFor([&] { return offCentre(window, on) <= 1; }, kWait);
  };
  for (const bool anotherFramed : {false, true}) {
    SCOPED_TRACE(anotherFramed ? "another window framed" : "no window framed");
    QWidget other;
    if (anotherFramed) {
      other.setGeometry(40, 60, 200, 100);
      other.show();
      ASSERT_TRUE(Framed(other));
    }
    int off = -1;
    QTimer::singleShot(0, [&] {
      TMsgDialog* box = OpenMessageBox();
      ASSERT_NE(box, nullptr);
      if (!centred(*box, screen)) off = offCentre(*box, screen);
      else off = 0;
      box->close();
    });
    MsgDialogInformation("In the middle");
    EXPECT_EQ(off, 0) << "message box";

    TProgressWindow progress;
    progress.Show(1);
    EXPECT_TRUE(centred(progress, screen)) << "progress box off by " << offCentre(progress, screen);
    progress.Close();

    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<TChoicesDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(centred(*dialog, area)) << "choices off by " << offCentre(*dialog, area);
      dialog->reject();
    });
    ChoicesCentered("Which?", {{'A', "&Apple"}, {'B', "&Banana"}});
  }
  InstallMessageBoxes(recording);
  KeepWindowsOnScreen(false);
}

}  // namespace
}  // namespace qv
