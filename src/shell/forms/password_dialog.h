// The password dialog: the message, a field that shows "*" for each letter typed, OK and
// Cancel. A wrong entry keeps it open with what was typed; Cancel, Esc and the title bar's
// close leave it with the Cancel result.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

namespace qv {

class TPasswordDlg final : public QDialog {
 public:
  // `expected` is the password in the Windows code page, as the header keeps it.
  TPasswordDlg(const std::string& message, const std::string& expected, QWidget* parent = nullptr);
  QLabel* PasswordCommand() const { return command_; }
  QLineEdit* PasswordEdit() const { return edit_; }
  QPushButton* OKBtn() const { return ok_; }
  QPushButton* CancelBtn() const { return cancel_; }

 protected:
  void done(int result) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::string expected_;
  QLabel* command_;
  QLineEdit* edit_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

// Shows the dialog modally: 1 once the right password was typed, 2 when cancelled.
int ShowPasswordDlg(const std::string& message, const std::string& expected, QWidget* parent);

}  // namespace qv
