// The title editor: a one-line editor of the displayed element's title that stays on top
// just above the element window, or sits docked on a page of the main window's dock.
// While the user types a one-line text, the element window's caption previews it; Enter
// saves it as the element's title, Esc leaves the title as it was. At most one title
// editor is open.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <string>

namespace qv {

class TElWindForm;

class TTitleEdit final : public QWidget {
 public:
  TTitleEdit(TElWindForm& form, std::int32_t element, const std::u16string& title);

  QPlainTextEdit* Memo() const { return memo_; }
  std::int32_t Element() const { return element_; }
  // Save (Enter), Restore (the stored title), Quit (Esc, the close button).
  void SaveClick();
  void RestoreTitleClick();
  void CloseButtonClick();
  // Just above the element window; a corner above or left of the screen becomes 0, and an
  // editor that would pass the screen's right edge ends there.
  void PlaceAboveWindow();
  // Docked: it sits on a page of the main window's dock, not in a window of its own.
  bool Docked() const { return !isWindow(); }
  // Out of the dock: a window of its own again, on top just above the element window,
  // what is typed kept and the typing going on there.
  void Float();
  // True while a key typed in the memo runs a command of its window (a shortcut).
  bool KeyInMemo() const { return keyInMemo_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void TitleMemoChange();
  void Finish();

  TElWindForm& form_;
  std::int32_t element_;
  QPointer<QPlainTextEdit> memo_;
  int panelWidth_ = 0;
  bool keyInMemo_ = false;
};

// Opens the title editor on the element's title; an open editor is only brought to front
// (a docked one with its page).
void OpenTitleEditor(TElWindForm& form, std::int32_t element, const std::u16string& title);
// Closes the open editor without saving; false when none was open.
bool CloseTitleEditor();
// The open title editor, nullptr when none.
TTitleEdit* TitleEditor();
// The Title command (Alt+T) typed in the open title editor asks for that very editor,
// docked or floating: it is only brought to front, and the element's Title command (its
// title choice, a Title label over a selected passage) does not run. True when the
// keyboard was in the editor and the command is done.
bool TitleKeyTypedInTitleEditor();

}  // namespace qv
