// Entry point of the window tests: a QApplication (offscreen in CI) around GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/stray_writes.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The HTML engine shares its drawing contexts with the widgets; it must be said before
  // the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#ifdef QV_HTML_ENGINE_TESTS
  // The engine's sandbox cannot start for root, which is who runs CI.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
  // Sounds and videos play through the media backend the program starts with (FFmpeg),
  // whichever test makes the first player.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // A test that writes a file of the open collection outside a store operation fails.
  qv::testing_support::FailOnStrayStoreWrites();
  return RUN_ALL_TESTS();
}
