// The program's entry point. The main window and the start-up sequence are not built
// yet: the program makes its folders, installs the windows that the core reports
// through, and says which version this is.
#include <QApplication>

#include "foundation/folders.h"
#include "foundation/forms/clipboard_qt.h"
#include "foundation/forms/progress_window.h"
#include "foundation/forms/system_metrics_qt.h"
#include "foundation/forms/window_boxes.h"
#include "foundation/reporting.h"
#include "shell/version.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qv::InitProgramFolders();
  qv::ReadSystemMetrics();
  qv::InstallQtSystemServices();
  qv::InstallQtClipboard();
  qv::InstallWindowMessageBoxes();
  qv::InstallProgressWindows();
  qv::ReportWarning(qv::GetVersionText() + "\r\n\r\nThe main window is not available in this build yet.");
  return 0;
}
