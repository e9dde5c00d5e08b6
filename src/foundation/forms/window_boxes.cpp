/*
 * Answers the core's questions and reports with Qt dialogs. The MsgDialog calls pass straight on
 * to the program's own message dialogs, while the other methods build a dialog on the stack over
 * the active window, run it modally and turn its outcome into a plain value. Text and lists passed
 * by reference carry the starting value in and the answer out. The core reaches these methods once
 * InstallWindowMessageBoxes has run, which also sets the box used as the last resort.
 */
#include "foundation/forms/window_boxes.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <QVBoxLayout>

#include "foundation/forms/msg_dialog.h"
#include "foundation/forms/picker_dialogs.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/last_resort_box.h"
#include "foundation/version.h"

namespace qv {

namespace {

// Asked anew for each box, since the active window changes between calls; a window kept from
// earlier could be hidden or gone.
QWidget* Owner() { return DialogOwner(); }

}  // namespace

// The qv:: prefix is needed here and in the forwards below: without it the name finds the member
// itself, which would call itself without end.
void TWindowMessageBoxes::MsgDialogInformation(const std::string& msg) { qv::MsgDialogInformation(msg); }

void TWindowMessageBoxes::MsgDialogInformationAt(int left, int top, const std::string& msg) {
  qv::MsgDialogInformationAt(left, top, msg);
}

void TWindowMessageBoxes::MsgDialogInformationLink(const std::string& msg, const std::string& link) {
  qv::MsgDialogInformationLink(msg, link);
}

int TWindowMessageBoxes::MsgDialogYesNo(const std::string& msg) { return qv::MsgDialogYesNo(msg); }

int TWindowMessageBoxes::MsgDialogYesNoCancel(const std::string& msg) { return qv::MsgDialogYesNoCancel(msg); }

int TWindowMessageBoxes::MsgDialogYesNoCancelDefaultNo(const std::string& msg) {
  return qv::MsgDialogYesNoCancelDefaultNo(msg);
}

void TWindowMessageBoxes::MsgDialogError(const std::string& msg) { qv::MsgDialogError(msg); }

void TWindowMessageBoxes::MsgDialogErrorLink(const std::string& msg, const std::string& link) {
  qv::MsgDialogErrorLink(msg, link);
}

int TWindowMessageBoxes::MsgDialogFatalError(const std::string& msg) { return qv::MsgDialogFatalError(msg); }

// The answer is found by comparing the clicked button's pointer, as All shares its role with Yes
// and the role could not tell them apart. Anything else, no button included, counts as Cancel.
int TWindowMessageBoxes::ConfirmYesNoCancelAll(const std::string& msg) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), MessageText(msg), QMessageBox::NoButton, Owner());
  QPushButton* yes = box.addButton(QMessageBox::Yes);
  QPushButton* no = box.addButton(QMessageBox::No);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  QPushButton* all = box.addButton(QStringLiteral("&All"), QMessageBox::YesRole);
  yes->setObjectName(QStringLiteral("Yes"));
  no->setObjectName(QStringLiteral("No"));
  cancel->setObjectName(QStringLiteral("Cancel"));
  all->setObjectName(QStringLiteral("All"));
  box.setDefaultButton(yes);
  // Esc and closing the box count as a click on Cancel.
  box.setEscapeButton(cancel);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == yes) return idYes;
  if (clicked == no) return idNo;
  if (clicked == all) return idAll;
  return idCancel;
}

void TWindowMessageBoxes::PlainMessageBox(const std::string& msg) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProductName), MessageText(msg), QMessageBox::Ok, Owner());
  box.exec();
}

// The dialog's result code is not looked at: the key it reports has to stand for a dismissal too.
char TWindowMessageBoxes::Choices(const std::string& title, const std::vector<TChoice>& choices) {
  TChoicesDlg dialog(title, choices, Owner());
  ExecActivated(dialog);
  return dialog.ChosenKey();
}

// The marks in checked are shown at first and replaced only on acceptance, so a cancelled dialog
// leaves the caller's list as it was.
bool TWindowMessageBoxes::Checklist(const std::string& message, const std::vector<std::string>& captions,
                                   std::vector<bool>& checked) {
  TChecksDlg dialog(message, captions, checked, Owner());
  if (ExecActivated(dialog) != QDialog::Accepted) return false;
  checked = dialog.Checked();
  return true;
}

bool TWindowMessageBoxes::PickInterval(TIntervalPicker& picker) {
  // Taken before the dialog opens, because the same window is activated again afterwards.
  QWidget* owner = Owner();
  TGetIntervalDlg dialog(picker, owner);
  const bool ok = ExecActivated(dialog) == QDialog::Accepted;
  // The focus goes back where it was (the element window's default control).
  if (owner) owner->activateWindow();
  return ok;
}

bool TWindowMessageBoxes::InputText(const std::string& caption, const std::string& request, std::string& utf8) {
  TInputDlg dialog(caption, request, utf8, Owner());
  if (ExecActivated(dialog) != QDialog::Accepted) return false;
  utf8 = dialog.Text();
  return true;
}

bool TWindowMessageBoxes::InputLine(const std::string& caption, const std::string& prompt, std::string& utf8) {
  QInputDialog dialog(Owner());
  dialog.setWindowTitle(ScreenTextToQString(caption));
  dialog.setLabelText(MessageText(prompt));
  dialog.setTextValue(Utf8ToQString(utf8));
  // Wide enough for its whole title (a desktop's title bar also holds its buttons).
  // (The dialog's layout sets its size from its controls: the text field is widened.)
  QFont bold = dialog.font();
  bold.setBold(true);
  // The title must be set by now, as its width is read back from the dialog. A title 300 pixels
  // wide makes the field at least 460.
  const int titleWidth = QFontMetrics(bold).horizontalAdvance(dialog.windowTitle());
  if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMinimumWidth(titleWidth + 160);
  // In the middle of the screen, wherever the command came from (a pop-up menu gone by now
  // gives no place to open over).
  dialog.adjustSize();
  // Centring works from the dialog's size, so it follows adjustSize.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) CentreFrameOn(&dialog, screen->availableGeometry());
  const bool ok = ExecActivated(dialog) == QDialog::Accepted;
  // An empty text that is accepted still returns true; only the return value tells it from a
  // cancel.
  if (ok) utf8 = Utf8FromQString(dialog.textValue());
  return ok;
}

TMessageBoxes* InstallWindowMessageBoxes() {
  // Static, so that the pointer handed to the core stays valid after this function returns.
  static TWindowMessageBoxes boxes;
  // The last resort of the reports: the platform's box with its caption and the error icon.
  InstallLastResortBox([](const std::string& msg, const std::string& caption) {
    // Owner is asked when the box opens, not at installation.
    QMessageBox box(QMessageBox::Critical, MessageText(caption), MessageText(msg), QMessageBox::Ok, Owner());
    box.exec();
  });
  return InstallMessageBoxes(&boxes);
}

}  // namespace qv
