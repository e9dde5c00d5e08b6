// The system facts and services that need the display, read and installed at start-up:
// the screen and style metrics into SystemMetrics(), the main font's character metrics,
// and the desktop services of the core (wait cursor, waiting with the windows alive,
// the quick look for Esc, bringing the main window forward).
#pragma once

#include <QFont>

#include "foundation/system_info.h"

class QObject;

namespace qv {

// Reads the primary screen's size and the style's caption, menu, border, frame and
// scroll-bar sizes into SystemMetrics().
void ReadSystemMetrics();
// Makes the user's short date format, month and weekday names and number separators (the
// desktop locale's) the program's.
void ReadLocaleDateFormat();
// Takes the average character width and the line height (height plus leading) of the
// main window's font into SystemMetrics().
void SetMainFontMetrics(const QFont& font);

class TQtSystemServices final : public TSystemServices {
 public:
  ~TQtSystemServices() override;
  // The wait cursor until the event loop is idle again (or SetArrowCursor).
  void SetHourglassCursor() override;
  void SetArrowCursor() override;
  // Runs the event loop for the given time.
  void WaitMilliseconds(std::int64_t ms) override;
  // Delivers the waiting events, taking the key presses off the queue up to an Esc; the
  // keyboard input behind the Esc is put back for later.
  bool EscapePressed() override;
  // Raises and activates the main window (the first top-level QMainWindow).
  void ActivateMainWindow() override;
  // ConvertImageFile of the picture files.
  bool ConvertPicture(const std::string& source, const std::string& target) override;

 private:
  bool waitCursor_ = false;
  QObject* idleWatch_ = nullptr;
};

// The program's services, installed into the core.
void InstallQtSystemServices();

}  // namespace qv
