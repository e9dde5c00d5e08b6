// The program's own message box: a modal window with a word-wrapped message, a colour
// that tells the kind of message, and a toolbar of buttons that copy the message, mail
// it, report it to the maker or open an on-line page. Each Show... routine creates the
// box for one kind, shows it modally and returns the answer (6 Yes, 7 No, 2 otherwise).
#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QFrame;
class QToolButton;
class QWidget;

namespace qv {

class TMsgDialog : public QDialog {
  Q_OBJECT

 public:
  // The buttons of the toolbar, in the bits of the button set.
  enum TButton : std::uint16_t {
    mbOk = 1u << 0,
    mbCopy = 1u << 1,
    mbEMail = 1u << 2,
    mbReport = 1u << 3,
    mbHelp = 1u << 4,
    mbInfo = 1u << 5,
    mbYes = 1u << 6,
    mbNo = 1u << 7,
    mbCancel = 1u << 8,
  };

  explicit TMsgDialog(QWidget* parent = nullptr);
  ~TMsgDialog() override;

  // Makes the buttons of the set visible (in the order Ok, Info, Yes, No, Cancel, Copy,
  // E-Mail, Report, Help) and sums their widths into the toolbar width.
  void ShowButtons(std::uint16_t buttons);
  // The button that Enter and Space press; shown marked unless it is Ok.
  void SetDefaultButton(QToolButton* button);
  void OpenLink();
  // Mails the message to the address, or to an addressee the user picks when it is empty.
  void MailMessage(const std::string& address);
  // Lays the box out for its message and places it (before it is shown).
  void Arrange();

  // Set-up of the box before it is shown. Texts are Windows-1252 bytes.
  void SetMessage(const std::string& msg);
  void SetLinkMessage(const std::string& msg, const std::string& link, const std::string& clickText);
  void SetColor(const QColor& color);
  void SetEscCloses(bool on) { escCloses_ = on; }
  void SetPosition(int left, int top);
  // The answer of OK where it differs from the box's others (OK and Cancel in one box).
  void SetOkAnswer(int answer) { okAnswer_ = answer; }

  int Answer() const { return answer_; }
  QToolButton* DefaultButton() const { return defaultButton_; }
  QToolButton* Button(const char* name) const;
  QLabel* MessageLabel() const { return label_; }
  int ToolbarWidth() const { return toolbarWidth_; }
  std::string LinkAddress() const { return link_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* AddButton(const char* name, const QString& caption, int icon, const QString& hint);
  void Close(int answer);
  void MoveDefault(bool right);
  // The box's keys; `own` is false for a key on its way to a window behind the box.
  void HandleKey(QKeyEvent* event, bool own);
  // A letter typed alone presses the visible button whose caption underlines it.
  bool PressButtonOfLetter(const QKeyEvent* event);
  // Whether a key sent to the receiver is the box's to take: the receiver is a window
  // behind the box while the box is the one open.
  bool HoldsKeyFor(const QObject* receiver) const;

  QFrame* bevel_;
  QLabel* label_;
  QWidget* toolbar_;
  QToolButton* ok_;
  QToolButton* yes_;
  QToolButton* no_;
  QToolButton* all_;
  QToolButton* copy_;
  QToolButton* email_;
  QToolButton* report_;
  QToolButton* help_;
  QToolButton* info_;
  QToolButton* cancel_;
  std::uint16_t buttons_ = 0;
  int toolbarWidth_ = 0;
  int answer_ = 2;
  int okAnswer_ = -1;  // -1: OK gives answer_
  bool escCloses_ = false;
  int left_ = -1;
  int top_ = -1;
  QToolButton* defaultButton_ = nullptr;
  std::string link_;
  TMsgDialog* previousOpen_ = nullptr;  // the box that was open when this one showed
  // When each key was last let go while the box shows (desktop time, milliseconds).
  QHash<int, quint64> releasedAt_;
};

// A core text (Windows-1252, "\r\n" line breaks) as a label shows it.
QString MessageText(const std::string& text);

// The message box being shown, or nullptr; the element and main windows bring it to
// the front instead of taking the focus.
TMsgDialog* OpenMessageBox();

// While an object of this class lives, a box shown in the middle of the screen that would
// cover `window` (one the box speaks of, such as the alarm window) stands straight below it
// instead, else straight above it, where the screen has room; other boxes keep the middle.
class TBoxesBeside {
 public:
  explicit TBoxesBeside(const QWidget* window);
  ~TBoxesBeside();
  TBoxesBeside(const TBoxesBeside&) = delete;
  TBoxesBeside& operator=(const TBoxesBeside&) = delete;

 private:
  const QWidget* previous_;
};

// The entry routines: each creates the box for its kind, shows it modally and frees it.
void MsgDialogInformation(const std::string& msg);
void MsgDialogInformationAt(int left, int top, const std::string& msg);
void MsgDialogInformationLink(const std::string& msg, const std::string& link);
int MsgDialogYesNo(const std::string& msg);
int MsgDialogYesNoCancel(const std::string& msg);
int MsgDialogYesNoCancelDefaultNo(const std::string& msg);
void MsgDialogError(const std::string& msg);
// An error with OK and Cancel (a script's error: go on or stop it); true for OK, false
// for Cancel and Esc.
bool MsgDialogErrorOkCancel(const std::string& msg);
void MsgDialogErrorLink(const std::string& msg, const std::string& link);
int MsgDialogFatalError(const std::string& msg);

}  // namespace qv
