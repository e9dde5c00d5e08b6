#include "shell/forms/password_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/cp1252.h"
#include "foundation/forms/qt_text.h"
#include "foundation/message_boxes.h"
#include "shell/collection_password.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

TPasswordDlg::TPasswordDlg(const std::string& message, const std::string& expected, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      expected_(expected) {
  setObjectName(QStringLiteral("PasswordDlg"));
  setWindowTitle(QStringLiteral("Password"));
  QFont bold = font();
  bold.setBold(true);
  bold.setPixelSize(13);
  setFont(bold);
  auto* layout = new QVBoxLayout(this);
  command_ = new QLabel(ScreenTextToQString(message.empty() ? "Enter password:" : message), this);
  command_->setObjectName(QStringLiteral("PasswordCommand"));
  command_->setTextFormat(Qt::PlainText);
  layout->addWidget(command_);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("PasswordEdit"));
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"
  layout->addWidget(edit_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("OKBtn"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("CancelBtn"));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(ok_);
  row->addWidget(cancel_);
  layout->addLayout(row);
  // A dialog's border: the size follows the message, the user does not drag it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  edit_->setFocus();
}

void TPasswordDlg::done(int result) {
  if (result != QDialog::Accepted) {
    // Cancel, Esc and the title bar's close: the field takes the password, so that what
    // it held is never checked, and the dialog closes with the Cancel result.
    edit_->setText(ToQString(expected_));
    QDialog::done(QDialog::Rejected);
    return;
  }
  // The header keeps the password in the Windows code page; a letter it lacks is said.
  const std::string typed = Utf8FromQString(edit_->text());
  if (CodePageKeeps(typed)) {
    if (PasswordAccepted(Utf8ToCp1252(typed), expected_)) {
      QDialog::done(QDialog::Accepted);
      return;
    }
    ReportWrongPassword();
  }
  // A wrong entry never closes the dialog: it stays, selected, to be typed over.
  edit_->selectAll();
  edit_->setFocus();
}

void TPasswordDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());
}

int ShowPasswordDlg(const std::string& message, const std::string& expected, QWidget* parent) {
  TPasswordDlg dialog(message, expected, parent);
  return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

}  // namespace qv
