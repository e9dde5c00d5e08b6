// The translated interface on the program's windows: the localized captions put on the
// main menu, the element window's learning buttons and the contents window's buttons,
// and the localization table window that edits a language's captions.
#pragma once

#include <QDialog>
#include <functional>

#include "shell/interface_translation.h"

class QLabel;
class QTableWidget;

namespace qv {

class TProgramMainForm;

class TProgramTranslationWindows final : public TInterfaceTranslationWindows {
 public:
  explicit TProgramTranslationWindows(TProgramMainForm& main);
  ~TProgramTranslationWindows() override;
  TFont MainFont() override;
  void ApplyInterfaceTranslation() override;
  void HintsOff() override;

 private:
  TProgramMainForm& main_;
  TInterfaceTranslationWindows* previous_ = nullptr;
};

// "Localization table": the English captions beside their translations.
class TTranslationTable final : public QDialog {
  Q_OBJECT
 public:
  TTranslationTable(TInterfaceTranslationWindows& windows, QWidget* owner);
  // After Delete: the options dialog refreshes its language list.
  std::function<void()> languagesChanged;
  // The buttons.
  void OKClick();
  void ExportClick();
  void ImportClick();
  void DeleteClick();
  void FontClick();

 private:
  void Fill();
  // The grid's translations into the table (each cut to 42 characters).
  void TakeGrid();
  TInterfaceTranslationWindows& windows_;
  QTableWidget* original_ = nullptr;
  QTableWidget* translation_ = nullptr;
  QLabel* fontName_ = nullptr;
  bool syncing_ = false;
};

// The options dialog's "Localization table" button: a new language asked for when none
// is chosen (the name, or "" when cancelled, comes back), the table shown at Beginner
// level, the language reloaded afterwards.
std::string OpenLocalizationTable(const std::string& comboLanguage, QWidget* owner,
                                  const std::function<void()>& languagesChanged);

}  // namespace qv
