// The options dialog TOptions ("Options"): the options of the open collection and a few
// program-wide settings on seven pages. Most values are taken over on OK; the level, the
// access mode, the element toolbar, the debugging switch, the hidden formatting, the
// status borders and the fonts take effect as soon as their control is used.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <functional>
#include <string>

#include "shell/options_values.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace qv {

class TDatabase;

class TOptions : public QDialog {
 public:
  TOptions(TDatabase* db, TOptionsWindows& windows, QWidget* parent = nullptr);

  // The values the controls hold now.
  TOptionsValues Values() const;
  // Replaceable by tests: the font dialog (false when cancelled), the folder chooser ("" when cancelled).
  std::function<bool(QFont& font)> chooseFont;
  std::function<QString(const QString& start)> chooseFolder;
  // Plays a sound registry member (installed by the program).
  std::function<void(std::int32_t member)> playSound;
  // The interface font changed: the program's windows take it.
  std::function<void(const QFont& font)> interfaceFontChanged;
  // The question and answer fonts changed: the element window reloads its components.
  std::function<void()> elementFontsChanged;
  std::function<void(const QFont& font)> contentsFontChanged;
  // The default element's pick button: the contents window is opened for picking and
  // `picked` receives the element chosen there; false when no contents window can pick
  // (the element's number is then asked).
  std::function<bool(std::function<void(std::int32_t)> picked)> pickDefaultElement;

  void accept() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  void BuildLearning();
  void BuildAccess();
  void BuildLanguage();
  void BuildQuelvaron();
  void BuildMouse();
  void BuildLeeches();
  void BuildFonts();
  void Show(const TOptionsValues& v);
  void SoundModeChosen();
  void PlaySound(QLineEdit* edit, bool success);
  void PasswordEdited();
  void DeleteTranslationClick();
  void ApplyMouse(int which);
  bool PickFont(QFont& font);
  QWidget* Page(const char* name, const QString& caption);

  TDatabase* db_;
  TOptionsWindows& windows_;
  TOptionsValues before_;
  std::string oldPassword_;
  bool passwordChecked_ = false;
  bool passwordChanged_ = false;
  bool filling_ = false;
  QTabWidget* pages_ = nullptr;
  // Learning.
  QSlider* fi_ = nullptr;
  QLabel* fiLabel_ = nullptr;
  QSlider* midnight_ = nullptr;
  QLabel* midnightLabel_ = nullptr;
  QCheckBox* randomizeDrill_ = nullptr;
  QCheckBox* skipDrill_ = nullptr;
  QRadioButton* soundNone_ = nullptr;
  QRadioButton* soundDefault_ = nullptr;
  QRadioButton* soundCustom_ = nullptr;
  QLineEdit* successSound_ = nullptr;
  QLineEdit* failureSound_ = nullptr;
  QWidget* customSounds_ = nullptr;
  // Access.
  QLineEdit* secondary_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* defaultElementBox_ = nullptr;
  std::int32_t defaultElement_ = 0;
  QRadioButton* levels_[4] = {};
  QRadioButton* modes_[3] = {};
  QCheckBox* hideNavigation_ = nullptr;
  QCheckBox* hideLevel_ = nullptr;
  QCheckBox* debug_ = nullptr;
  QCheckBox* compileLexicon_ = nullptr;
  // Language.
  QComboBox* localization_ = nullptr;
  QComboBox* translation_ = nullptr;
  QLineEdit* transFont_ = nullptr;
  int transFontCharset_ = 1;
  QCheckBox* translateSounds_ = nullptr;
  QComboBox* phonetic_ = nullptr;
  // Quelvaron.
  QSlider* childrenLimit_ = nullptr;
  QLabel* childrenLabel_ = nullptr;
  QComboBox* helpSystem_ = nullptr;
  QLineEdit* background_ = nullptr;
  QCheckBox* removeFormatting_ = nullptr;
  QCheckBox* statusBorders_ = nullptr;
  // Mouse.
  QCheckBox* translationMove_ = nullptr;
  QCheckBox* translationMiddle_ = nullptr;
  QCheckBox* transcriptionMove_ = nullptr;
  QCheckBox* transcriptionMiddle_ = nullptr;
  QCheckBox* editOnClick_ = nullptr;
  QCheckBox* activateOnMove_ = nullptr;
  // Leeches.
  QComboBox* leechChoices_ = nullptr;
  QCheckBox* semiLeeches_ = nullptr;
  // Fonts.
  QCheckBox* htmlFont_ = nullptr;
  QLabel* interfaceSample_ = nullptr;
  QLabel* questionSample_ = nullptr;
  QLabel* answerSample_ = nullptr;
};

// Tools > Options: the dialog, modal; "Error creating modal dialog box Options" on
// failure. While it is open the program does not close.
void OpenOptionsDialog(TDatabase* db, TOptionsWindows& windows, QWidget* owner,
                       const std::function<void(TOptions&)>& prepare = nullptr);
bool OptionsDialogIsOpen();
void CloseOpenOptionsDialog();

}  // namespace qv
