// The text commands on the element window's menus and keys: the component menu's Text
// submenu (case, conversions, alignment, Full HTML, Paste HTML, units, spell check),
// its Copy/Cut/Paste, Links and Insert HTML link submenus, View source and Copy path of
// its File submenu, Search; the element menu's Copy submenu; the spelling dialog and the
// spell pad's answer under the pad.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QListWidget;
class QMenu;

namespace qv {

class TElWindForm;
struct TSpellQuery;

// Adds the text commands to the component menu of component n.
void AddTextCommandItems(TElWindForm& form, QMenu* menu, int n);
// Adds the Copy submenu (Component, Q&A, Texts) to the element menu.
void AddElementTextItems(TElWindForm& form, QMenu* menu);
// The keys of the text commands, the clipboard and the dialogs for the window's core, and
// the spell pads' Enter.
void InstallTextCommands(TElWindForm& form);
// A key of the window (shortcut within the window) that runs the command.
void AddWindowKey(QWidget& window, const char* sequence, std::function<void()> command);

// The text search dialog ("Find"), which stays open beside the element window: the text
// and, for texts and RTF, match case, whole word and the direction. "Find Next" searches
// again each time it is pressed; Cancel (or Esc) closes it.
class TTextSearchDlg final : public QDialog {
 public:
  explicit TTextSearchDlg(QWidget* parent);
  using TFind = std::function<void(const std::u16string& text, std::uint16_t options)>;
  // Shows the text and options (frDown, frMatchCase, frWholeWord) and brings the dialog up;
  // `find` runs on each "Find Next".
  void Open(const std::u16string& text, std::uint16_t options, bool withOptions, TFind find);
  // Hides the dialog; false when it was not shown.
  bool Close();

 private:
  void FindNext();

  QLineEdit* findEdit_;
  QCheckBox* matchCase_;
  QCheckBox* wholeWord_;
  QRadioButton* up_;
  QRadioButton* down_;
  TFind find_;
};

// The spelling dialog ("Spelling"): the word, the suggestions, the replacement.
class TSpellDlg final : public QDialog {
 public:
  explicit TSpellDlg(QWidget* parent = nullptr);
  // Shows the query; the result is Change (Accepted), Ignore (2) or Cancel (Rejected), with
  // the replacement in the query after Change.
  int Ask(TSpellQuery& query);

 private:
  QLineEdit* errorEdit_;
  QLineEdit* replaceEdit_;
  QListWidget* suggestions_;
};

}  // namespace qv
