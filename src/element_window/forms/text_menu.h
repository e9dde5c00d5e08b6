// The text commands on the element window's menus and keys: the component menu's Text
// submenu (case, conversions, alignment, Full HTML, Paste HTML, units, spell check),
// its Copy/Cut/Paste, Links and Insert HTML link submenus, View source and Copy path of
// its File submenu, Search; the element menu's Copy submenu; the spelling dialog and the
// spell pad's answer under the window.
#pragma once

#include <QDialog>

class QLineEdit;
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
