// "Web link available": the web links of the displayed element, ticked ones opened in
// the desktop's browser.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QListWidget;

namespace qv {

class TURLOpenDlg final : public QDialog {
  Q_OBJECT
 public:
  TURLOpenDlg(const std::vector<std::string>& links, QWidget* parent = nullptr);
  // Opens every ticked address (600 ms after the first, 50 ms after each later one) and
  // closes the dialog; nothing for an empty list.
  void OpenURLsClick();

 protected:
  // The dialog comes back where it was left ("URL-List"), and keeps that place when it
  // is left or closed.
  void changeEvent(QEvent* e) override;
  void done(int result) override;

 private:
  QListWidget* list_;
};

// For the change event of the dialogs placed as "URL-List" (this one and the web page
// import): an activation restores the saved placement, a deactivation saves it.
void FollowURLListPlacement(QWidget* form, QEvent* e);

// The links of component n (0: all components) of the element, shown modally.
void ShowURLOpenDialog(class TDatabase& db, std::int32_t element, int component, QWidget* owner);

}  // namespace qv
