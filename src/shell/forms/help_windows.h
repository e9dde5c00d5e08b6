// The Help menu and its small dialogs: the help pages the program ships (installed into
// the program folder at start-up), the about box and its credits, the question of the
// day, the questionnaire, the contact dialog, the report mail, the web searches and the
// desktop shortcuts of File : Installation.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

#include "shell/question_of_the_day.h"

class QLabel;
class QPlainTextEdit;
class QCheckBox;

namespace qv {

class TDatabase;

class TProgramMainForm;

// Copies the shipped help pages into the local HTML help folder, each when missing or
// different; false when one could not be written.
bool InstallHelpPages();

// Lets the user choose the program's about or background picture (kAboutPicture,
// kBackgroundPicture), which is installed in the bin folder's "images" folder. The choice
// starts in the open collection's folder of pictures (`db`, nullptr when none is open) and
// remembers the folder of the picture chosen. Cancelled: false. An empty choice confirmed
// with "Clear the picture?" removes the installed picture: true with `path` empty.
bool ChooseProgramPicture(int number, std::string& path, TDatabase* db);

class TAboutBox final : public QDialog {
  Q_OBJECT
 public:
  // With an owner the about dialog (credits, "Choose picture"), without one the splash.
  explicit TAboutBox(QWidget* owner);
  ~TAboutBox() override;
  // The splash window shown while the program starts, nullptr when none.
  static TAboutBox* Splash();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void LoadPicture();
  void FitSize();
  // The box's size beyond its picture (the bottom row, margins, the desktop's frame); the
  // largest picture that leaves the box on the screen.
  QSize Chrome() const;
  QSize PictureRoom() const;
  void ChoosePicture();
  QLabel* picture_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QWidget* bottom_ = nullptr;
};

// The question of the day over the tips file.
class TQODDlg final : public QDialog {
  Q_OBJECT
 public:
  TQODDlg(TProgramMainForm& main, QWidget* owner);
  ~TQODDlg() override;
  // The buttons.
  void NextQuestionClick();
  void DeleteClick();
  void RememberClick();
  void CloseClick();
  // Esc and the window's close button act as "Cl&ose", the dialog's cancel button.
  void reject() override;
  // The tips ran out ("No more questions" was reported): the dialog is closed for good.
  bool RanOut() const { return ranOut_; }

 private:
  void ShowNext();
  bool ranOut_ = false;
  TProgramMainForm& main_;
  TTipsList tips_;
  TTip shown_;
  QPlainTextEdit* question_ = nullptr;
  QPlainTextEdit* answer_ = nullptr;
  QCheckBox* showTips_ = nullptr;
};

// Help : Question of the Day and the start-up tip: nothing without the tips file.
void ShowQuestionOfTheDay(TProgramMainForm& main);
void ShowQuestionnaire(QWidget* owner);
void ShowContactDialog(QWidget* owner);
// Composes a report mail to `address` (the message quoted when there is one).
void MailBugReport(const std::string& message, const std::string& address);

// The help context of a control: the first non-zero context from the control through its
// parents up to its window; 0 when none has one (a dialog does not take its owner's).
int HelpContextOf(const QWidget* control);
// Opens the help page of the context of `control` (the focused control, else the active
// window when nullptr); a context without a page opens "index".
void OpenContextHelp(const QWidget* control);
// Makes F1 in any window of the program open the page of that window's help context.
void InstallContextHelp();

// Installs the Help menu's commands, its opening handler, the about picture and the
// shortcuts command on the main window.
void InstallHelpWindows(TProgramMainForm& main);

}  // namespace qv
