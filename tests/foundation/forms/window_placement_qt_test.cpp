// Window placement of Qt windows: saved and restored by name through the settings files,
// clamped to the screen area, with the maximized and minimized states; the stay-on-top
// switch, aligning windows and menu items.
#include "foundation/forms/window_placement_qt.h"

#include <QTest>
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QScreen>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/current_path.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class WindowPlacementQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home.Path() / "coll");
    std::filesystem::create_directories(ProgramBinFolder());
    SetOpenCollectionPath(home.File("coll.Kno"));
    SetAccessMode(amFull);
    screen = AvailableScreenRect(nullptr);
  }
  void TearDown() override { SetOpenCollectionPath(""); }
  TIniFile CollectionIni() const { return TIniFile(home.File("coll/collection.ini")); }
  static QRect Bounds(const QWidget& w) { return {w.x(), w.y(), w.width(), w.height()}; }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TWindowRect screen;
};

TEST_F(WindowPlacementQtTest, SavedPlacementComesBackInANewWindow) {
  QWidget first;
  first.move(screen.left + 40, screen.top + 30);
  first.resize(320, 240);
  first.show();
  SaveWindowPlacement(&first, "Element");
  // The bounds of the whole window, its frame included.
  const QRect frame = first.frameGeometry();
  ASSERT_NE(frame, first.geometry()) << "the platform draws no frame";
  EXPECT_EQ(CollectionIni().ReadString("Window", "Element", ""),
            "[" + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + "," + std::to_string(frame.width()) +
                "," + std::to_string(frame.height()) + "]");
  EXPECT_EQ(CollectionIni().ReadInteger("Window", "Element state", -1), 0);

  QWidget second;
  RestoreWindow(&second, "Element");
  EXPECT_TRUE(second.isVisible());
  EXPECT_EQ(second.frameGeometry(), frame);
  EXPECT_EQ(Bounds(second), Bounds(first));
  EXPECT_EQ(WindowStateOf(&second), wsNormal);
  EXPECT_TRUE(boxes.shown.empty());
}

// A dialog whose place was saved is not shown by the restore: run, it is modal over the
// program's windows, with the size saved, and it comes back where it was left.
TEST_F(WindowPlacementQtTest, ARestoredDialogRunsModalAtItsSavedPlace) {
  CollectionIni().WriteString("Window", "Priority", "[" + std::to_string(screen.left + 30) + "," +
                                                        std::to_string(screen.top + 40) + ",300,200]");
  QWidget owner;
  owner.show();
  std::vector<QRect> shown;
  for (int run = 0; run < 2; ++run) {
    QDialog dialog(&owner);
    RestoreWindow(&dialog, "Priority");
    EXPECT_FALSE(dialog.isVisible()) << run;
    QWidget* modal = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
      modal = QApplication::activeModalWidget();
      shown.push_back(dialog.frameGeometry());
      dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(modal, &dialog) << run;
    SaveWindowPlacement(&dialog, "Priority");
  }
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], QRect(screen.left + 30, screen.top + 40, 300, 200));
  EXPECT_EQ(shown[1], shown[0]);
}

// The bounds are the frame's: clamped to the screen they give the frame's place and size,
// saved again they read the same, and a window without a saved place has its frame in the
// middle of the screen.
TEST_F(WindowPlacementQtTest, RestoredBoundsStayOnTheScreenArea) {
  const struct {
    const char* saved;
    QRect frame;
  } cases[] = {
      {"[-20,5,100000,90]", {screen.left, std::max(5, screen.top), screen.width, 150}},
      {"[-20,5,100,90]", {screen.left, std::max(5, screen.top), 230, 150}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    CollectionIni().WriteString("Window", "Element", c.saved);
    QWidget w;
    RestoreWindow(&w, "Element");
    EXPECT_EQ(w.frameGeometry(), c.frame);
    SaveWindowPlacement(&w, "Element");
    EXPECT_EQ(CollectionIni().ReadString("Window", "Element", ""),
              "[" + std::to_string(c.frame.x()) + "," + std::to_string(c.frame.y()) + "," +
                  std::to_string(c.frame.width()) + "," + std::to_string(c.frame.height()) + "]");
  }
  {
    CollectionIni().DeleteKey("Window", "Element");
    QWidget w;
    RestoreWindow(&w, "Element");
    const TWindowRect centre = DefaultWindowRect(screen);
    EXPECT_EQ(w.frameGeometry(), QRect(centre.left, centre.top, centre.width, centre.height));
  }

  // Without the width flag the window keeps its width.
  QWidget narrow;
  narrow.resize(260, 200);
  CollectionIni().WriteString("Window", "Element", "[10,10,400,300]");
  RestoreWindowPlacement(&narrow, "Element", false, true);
  EXPECT_EQ(narrow.width(), 260);
  EXPECT_EQ(narrow.frameGeometry().height(), 300);
}

// A dialog run at its saved placement shows modally on the screen: a place saved off the
// screen is centred on it, a saved minimized state is not taken.
TEST_F(WindowPlacementQtTest, ADialogRunsModallyAtItsPlaceOnTheScreenNeverMinimized) {
  const struct {
    const char* name;
    TWindowRect saved;
    TWindowState state;
    QPoint place;  // where its frame shows
  } cases[] = {
      {"on the screen", {screen.left + 30, screen.top + 20, 400, 300}, wsNormal, {screen.left + 30, screen.top + 20}},
      {"off the screen", {screen.left + screen.width + 4000, screen.top + 100, 400, 300}, wsNormal,
       {screen.left + (screen.width - 400) / 2, screen.top + (screen.height - 300) / 2}},
      {"minimized", {screen.left + 30, screen.top + 20, 400, 300}, wsMinimized, {screen.left + 30, screen.top + 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bounds are saved with the normal state; a window saved minimized keeps them.
    ASSERT_TRUE(SaveWindowPlacement("ImgDownload", c.saved, wsNormal));
    ASSERT_TRUE(SaveWindowPlacement("ImgDownload", c.saved, c.state));
    QDialog dialog;
    bool seen = false;
    QTimer::singleShot(0, &dialog, [&] {
      seen = true;
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
      EXPECT_EQ(WindowStateOf(&dialog), wsNormal);
      EXPECT_EQ(dialog.frameGeometry(), QRect(c.place, QSize(400, 300)));
      dialog.accept();
    });
    EXPECT_EQ(ExecWithPlacement(dialog, "ImgDownload"), QDialog::Accepted);
    EXPECT_TRUE(seen);
  }
}

TEST_F(WindowPlacementQtTest, MaximizedWindowKeepsItsNormalBounds) {
  QWidget w;
  w.move(screen.left + 20, screen.top + 20);
  w.resize(300, 200);
  w.show();
  SaveWindowPlacement(&w, "Element");
  const std::string normalText = CollectionIni().ReadString("Window", "Element", "");
  w.showMaximized();
  SaveWindowPlacement(&w, "Element");
  EXPECT_EQ(CollectionIni().ReadString("Window", "Element", ""), normalText);
  EXPECT_EQ(CollectionIni().ReadInteger("Window", "Element state", -1), 2);

  QWidget again;
  RestoreWindow(&again, "Element");
  EXPECT_TRUE(again.isVisible());
  EXPECT_TRUE(again.isMaximized());
  again.showNormal();
  EXPECT_EQ(again.width(), 300);
  EXPECT_EQ(again.height(), 200);
}

TEST_F(WindowPlacementQtTest, MinimizedStateAndDesignPlacements) {
  CollectionIni().WriteString("Window", "Element", "[10,10,400,300]");
  CollectionIni().WriteInteger("Window", "Element state", 1);
  QWidget minimized;
  RestoreWindow(&minimized, "Element");
  EXPECT_FALSE(minimized.isVisible());
  EXPECT_EQ(WindowStateOf(&minimized), wsMinimized);

  // A window that keeps its design placement is left alone while none is saved.
  QWidget design;
  design.setGeometry(7, 8, 345, 234);
  const QRect before = design.geometry();
  RestoreWindow(&design, "OrderEditor");
  EXPECT_EQ(design.geometry(), before);
  EXPECT_FALSE(design.isVisible());
  design.show();
  SaveWindowPlacement(&design, "OrderEditor");
  EXPECT_TRUE(TIniFile(ProgramBinFolder() + "/quelvaron.ini").ValueExists("Window", "OrderEditor"));
}

TEST_F(WindowPlacementQtTest, ReadAccessRestoresButNeverSaves) {
  CollectionIni().WriteString("Window", "Element", "[10,10,400,300]");
  SetAccessMode(amRead);
  QWidget w;
  RestoreWindow(&w, "Element");
  EXPECT_EQ(w.frameGeometry().width(), 400);
  w.resize(500, 350);
  SaveWindowPlacement(&w, "Element");
  SetAccessMode(amFull);
  EXPECT_EQ(CollectionIni().ReadString("Window", "Element", ""), "[10,10,400,300]");
}

TEST_F(WindowPlacementQtTest, StayOnTopActsOnlyWhenSwitchingIsOn) {
  QWidget w;
  w.show();
  EXPECT_FALSE(TopMostSwitching());
  SetStayOnTop(&w, true);
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  SetTopMostSwitching(true);
  SetStayOnTop(&w, true);
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(w.isVisible());
  SetStayOnTop(&w, false);
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  SetTopMostSwitching(false);

  SetWindowZOrder(&w, TWindowOrder::TopMost);
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  SetWindowZOrder(&w, TWindowOrder::NotTopMost);
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // Sibling widgets: the first goes right behind the second.
  QWidget parent;
  auto* a = new QWidget(&parent);
  auto* b = new QWidget(&parent);
  auto* c = new QWidget(&parent);
  SetWindowZOrder(c, a);
  const auto order = parent.children();
  EXPECT_EQ(order.indexOf(c) + 1, order.indexOf(a));
  EXPECT_GT(order.indexOf(b), order.indexOf(a));
}

TEST_F(WindowPlacementQtTest, AlignAndMenuItems) {
  QWidget reference, form;
  reference.setGeometry(100, 100, 400, 300);
  form.setGeometry(0, 0, 120, 80);
  AlignFormBottomRight(&form, &reference);
  EXPECT_EQ(form.frameGeometry().right(), reference.frameGeometry().right());
  EXPECT_EQ(form.frameGeometry().bottom(), reference.frameGeometry().bottom());
  AlignFormBottomRight(&form, nullptr);
  EXPECT_EQ(boxes.LastText().rfind("Error centering form", 0), 0u);

  // Over the reference's contents, below its bars and in from its left edge; a hidden
  // reference places nothing.
  reference.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
  form.setGeometry(0, 0, 900, 80);
  PlaceOverWindow(&form, &reference);
  EXPECT_EQ(form.pos(), QPoint(reference.frameGeometry().left() + 40, reference.geometry().top() + 75));
  EXPECT_EQ(form.width(), 400);
  reference.hide();
  form.move(7, 9);
  PlaceOverWindow(&form, &reference);
  EXPECT_EQ(form.pos(), QPoint(7, 9));

  QAction item("Item");
  ShowMenuItem(&item, false);
  EXPECT_FALSE(item.isEnabled());
  EXPECT_FALSE(item.isVisible());
  ShowMenuItem(&item, true);
  EXPECT_TRUE(item.isEnabled());
  EXPECT_TRUE(item.isVisible());
}

// With the keeper on, a window that shows lies on the screen area: moved when it only
// lies beyond an edge, shrunk only where it is larger than the area; a maximized window is
// left as it is, and so is a place the window is moved to once it shows.
TEST_F(WindowPlacementQtTest, WindowsThatShowAreKeptOnTheScreen) {
  const QRect area(screen.left, screen.top, screen.width, screen.height);
  // Where the window asks to be, and the edges its frame meets once it shows.
  struct Case {
    const char* name;
    QRect asked;
    Qt::Edges meets;
  };
  const Case cases[] = {
      {"beyond the right and bottom edges", {area.right() - 100, area.bottom() - 50, 300, 200},
       Qt::RightEdge | Qt::BottomEdge},
      {"above and left of the area", {area.left() - 50, area.top() - 20, 300, 200}, Qt::LeftEdge | Qt::TopEdge},
      {"wider than the area", {area.left() + 30, area.top() + 10, area.width() + 200, 200},
       Qt::LeftEdge | Qt::RightEdge},
      {"within the area", {area.left() + 30, area.top() + 30, 300, 200}, {}},
  };
  KeepWindowsOnScreen(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget w;
    w.setGeometry(c.asked);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect frame = w.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << " x " << frame.height();
    EXPECT_EQ(frame.left() == area.left(), c.meets.testFlag(Qt::LeftEdge));
    EXPECT_EQ(frame.top() == area.top(), c.meets.testFlag(Qt::TopEdge));
    EXPECT_EQ(frame.right() == area.right(), c.meets.testFlag(Qt::RightEdge));
    EXPECT_EQ(frame.bottom() == area.bottom(), c.meets.testFlag(Qt::BottomEdge));
    // Shrunk only where it is larger than the area.
    if (c.asked.width() <= area.width()) {
      EXPECT_EQ(w.size(), c.asked.size());
    }
    if (!c.meets) {
      EXPECT_EQ(w.geometry(), c.asked);
    }
  }
  {
    QWidget w;
    w.setGeometry(area.right() - 100, area.top(), 300, 200);
    w.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.isMaximized());
    // Moved once it shows: where it is put is left alone.
    QWidget moved;
    moved.setGeometry(area.left() + 10, area.top() + 10, 300, 200);
    moved.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&moved));
    moved.move(area.right() - 100, area.top() + 10);
    QApplication::processEvents();
    EXPECT_EQ(moved.pos(), QPoint(area.right() - 100, area.top() + 10));
  }
  KeepWindowsOnScreen(false);
  QWidget beyond;
  beyond.setGeometry(area.right() - 100, area.top(), 300, 200);
  beyond.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&beyond));
  EXPECT_EQ(beyond.geometry().x(), area.right() - 100);
}

}  // namespace
}  // namespace qv
