// "Web articles available": the pages opened for import (fetched by address or read from
// saved HTML files) listed for ticking, the import mode, and the import itself.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/web_import.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;

namespace qv {

class TDatabase;
class TWebPageLoader;

// The pages opened for import while the program runs (the stand-in for open browser
// windows): kept until imported with "Close web browser ..." or closed in the dialog.
std::vector<TWebDocument>& OpenWebDocuments();

class TURLsDlg final : public QDialog {
  Q_OBJECT
 public:
  TURLsDlg(TDatabase& db, std::int32_t displayed, TWebPageLoader& loader, QWidget* parent = nullptr);
  // Fetches the address (or reads the file) and lists it; false (reported) on failure.
  bool OpenPage(const std::string& address);
  void ListBrowserDocuments();
  void ImportURLsClick();
  void CloseSelectedClick();
  // The elements made by the last import.
  const std::vector<std::int32_t>& Created() const { return created_; }

 protected:
  // The dialog comes back where it was left ("URL-List"), and keeps that place when it
  // is left or closed.
  void changeEvent(QEvent* e) override;
  void done(int result) override;

 private:
  void ImportModeClick(int mode);

  TDatabase& db_;
  std::int32_t displayed_;
  TWebPageLoader& loader_;
  QListWidget* list_;
  QButtonGroup* modes_;
  QGroupBox* modeBox_;
  QCheckBox* closeBox_;
  QPushButton* import_;
  std::vector<std::int32_t> created_;
};

// Shows the dialog modally; the elements the import made, in order.
std::vector<std::int32_t> ShowWebImportDialog(TDatabase& db, std::int32_t displayed, QWidget* owner);

}  // namespace qv
