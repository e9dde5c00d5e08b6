// The display's side of the system services: metrics, the wait cursor, waiting with the
// windows alive, the quick look for Esc, and the clipboard kept around the program's use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <filesystem>

#include "foundation/forms/clipboard_qt.h"
#include "foundation/forms/system_metrics_qt.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Posted rather than sent, so the press and the release wait in the queue until something drains
// it; the queue owns both events and deletes them.
void PostKey(QWidget* to, int key, const QString& text) {
  QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

TEST(SystemServicesQtTest, MetricsComeFromTheScreenAndTheFont) {
  ReadSystemMetrics();
  const QSize size = QGuiApplication::primaryScreen()->size();
  EXPECT_EQ(ScreenWidth(), size.width());
  EXPECT_EQ(ScreenHeight(), size.height());
  EXPECT_GT(SystemMetrics().scrollBarWidth, 0);

  // A 30 point font is 30 pixels high even at 72 dots per inch, so a line height above 16 shows
  // that the font was measured.
  QFont font = QApplication::font();
  font.setPointSize(30);
  SetMainFontMetrics(font);
  EXPECT_GT(SystemMetrics().lineHeight, 16);
  EXPECT_GT(SystemMetrics().averageCharWidth, 0);
  // The metrics are shared by the whole program: put back to their defaults, they don't carry the
  // 30 point font into later tests.
  SystemMetrics() = TSystemMetrics{};
}

TEST(SystemServicesQtTest, EscapePressedTakesKeysUpToEscAndLeavesTheRest) {
  TQtSystemServices services;
  QLineEdit edit;
  edit.show();

  PostKey(&edit, Qt::Key_A, "a");
  PostKey(&edit, Qt::Key_Escape, "");
  PostKey(&edit, Qt::Key_B, "b");
  // The queue holds a, Esc, b. The look takes the a and the Esc off without delivering them, so
  // the edit is still empty, and it stops there.
  EXPECT_TRUE(services.EscapePressed());
  EXPECT_EQ(edit.text(), "");
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.text(), "b");  // the key behind the Esc was still queued

  PostKey(&edit, Qt::Key_C, "c");
  // With no Esc to stop at, the look goes through the queued keys and drops them: the c never
  // reaches the edit.
  EXPECT_FALSE(services.EscapePressed());
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.text(), "b");  // taken off the queue
}

TEST(SystemServicesQtTest, WaitCursorLastsUntilTheProgramIsIdle) {
  TQtSystemServices services;
  services.SetHourglassCursor();
  // Qt stacks override cursors. Set twice, the hourglass must still be gone after the single
  // SetArrowCursor below, so repeated calls may not pile up.
  services.SetHourglassCursor();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  services.SetArrowCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // This time nothing asks for the arrow: running the event loop for 20 ms is enough to drop the
  // hourglass.
  services.SetHourglassCursor();
  QEventLoop idle;
  QTimer::singleShot(20, &idle, &QEventLoop::quit);
  idle.exec();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(SystemServicesQtTest, WaitingKeepsTheEventsFlowing) {
  TQtSystemServices services;
  bool fired = false;
  // No other loop runs here, so the 5 ms timer can fire only if the 50 ms wait itself handles
  // events; a plain sleep would leave the flag false.
  QTimer::singleShot(5, [&] { fired = true; });
  services.WaitMilliseconds(50);
  EXPECT_TRUE(fired);
}

TEST(ClipboardQtTest, KeptTextAndPictureComeBackTogether) {
  TQtClipboard clipboard;
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::red);
  auto* data = new QMimeData;
  data->setText("the user's text");
  data->setImageData(picture);
  // The clipboard takes ownership of the data, so the test doesn't delete it.
  QGuiApplication::clipboard()->setMimeData(data);

  clipboard.SaveClipboard();
  // Setting a text replaces the whole content, the picture too, so both formats found below must
  // come from what was saved.
  QGuiApplication::clipboard()->setText("the program's own");
  clipboard.RestoreClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's text");
  const QImage back = QGuiApplication::clipboard()->image();
  EXPECT_EQ(back.size(), picture.size());
  EXPECT_EQ(back.pixelColor(1, 1), QColor(Qt::red));

  // Restoring again puts nothing: the holders were cleared.
  QGuiApplication::clipboard()->setText("later");
  clipboard.RestoreClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "later");
}

TEST(ClipboardQtTest, WaveAudioIsSavedByteForByte) {
  test::TTempHome home;
  TQtClipboard clipboard;
  const std::string path = home.File("pasted.wav");

  QGuiApplication::clipboard()->setText("no sound here");
  EXPECT_FALSE(clipboard.SaveClipboardWave(path));
  EXPECT_FALSE(std::filesystem::exists(path));

  // The length is given because the bytes hold zeros: read as a C string, the array would end
  // after 5 of its 18 bytes.
  const QByteArray wave("RIFF\x24\x00\x00\x00WAVEfmt \0\x01", 18);
  auto* data = new QMimeData;
  data->setData("audio/x-wav", wave);
  QGuiApplication::clipboard()->setMimeData(data);
  EXPECT_TRUE(clipboard.SaveClipboardWave(path));
  EXPECT_EQ(test::ReadBytes(path), std::string(wave.constData(), static_cast<std::size_t>(wave.size())));
}

}  // namespace
}  // namespace qv
