// The script editor: the text of a script component's script in a plain memo, every
// command of the script language as a template on its right-click menu, and saving into
// the script member, for every component that shares it or, cloned, for this one only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class TDatabase;
class TElWindForm;

class TScriptEditor final : public QDialog {
  Q_OBJECT
 public:
  TScriptEditor(TDatabase& db, std::int32_t member, QWidget* parent = nullptr);

  // The member edited: another one after a clone.
  std::int32_t Member() const { return member_; }
  QPlainTextEdit* Memo() const { return memo_; }
  QMenu* CommandMenu() const { return menu_; }
  // Saves as OK and Save do; false when nothing was saved (cancelled or failed).
  bool Save();
  void CloneScript();
  // Called, inside the store operation that made it, with the new member that a save as
  // a copy (No to a global change, or Clone) gives the editor.
  void SetMemberChanged(std::function<void(std::int32_t)> changed) { memberChanged_ = std::move(changed); }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenu();
  void ReadUseCount();
  bool SaveAsNewMember();

  TDatabase& db_;
  std::int32_t member_;
  int useCount_ = 0;
  bool changed_ = false;
  QPlainTextEdit* memo_;
  QPushButton* clone_;
  QMenu* menu_ = nullptr;
  std::function<void(std::int32_t)> memberChanged_;
};

// Edits the script of component n (a member is made first for a component without one);
// each new member the editor saves to goes to the component at once, stored.
void EditScript(TElWindForm& form, int n);

}  // namespace qv
