// The shared handling of the program's editable choice boxes (categories, tasklists,
// templates): each item carries a member number as its data; typing completes a name by
// its first letters, choosing an item applies it at once, Tab leaves the box with the
// item applied last, and the drop-down list takes the room left below the box.
#pragma once

#include <QComboBox>
#include <QString>
#include <functional>

namespace qv {

// The program-wide busy flag: while it is on, changes of a box's text apply nothing. An
// instance turns it on and restores the earlier value when it goes.
class TComboBusy {
 public:
  TComboBusy();
  ~TComboBusy();
  TComboBusy(const TComboBusy&) = delete;
  TComboBusy& operator=(const TComboBusy&) = delete;

 private:
  bool saved_;
};
bool ComboBusy();

// The item whose text equals the box's text (ignoring case). Without a match and without
// `completion`: false and number 0. With completion the first item whose text begins with
// the typed text (ignoring case), else the first item, becomes the box's text; true.
bool FindComboItem(QComboBox* box, bool completion, int& number);
// The drop-down list shows as many rows as fit between the box and the bottom of the
// screen, at least 5.
void FitComboDropDown(QComboBox* box);
// Sets the box's text with the busy flag on. The element's tasklist box (below) passes its
// text on to every open box of the current tasklist.
void SetComboText(QComboBox* box, const QString& text);
// The boxes that show the current tasklist (the main window's, the task manager's), and
// the element parameters' tasklist box whose choice they follow.
void MarkActiveTasklistCombo(QComboBox* box);
void MarkElementTasklistCombo(QComboBox* box);

// A new editable choice box of that name whose typing never adds an item.
QComboBox* NewChoiceCombo(QWidget* parent, const QString& name);
// Fills the box (with the busy flag on) from choices that each have a `name` (UTF-16) and
// a `member` number, which the item carries.
template <class Choices>
void FillChoiceCombo(QComboBox* box, const Choices& choices) {
  TComboBusy busy;
  for (const auto& c : choices) box->addItem(QString::fromStdU16String(c.name), static_cast<int>(c.member));
}
// The number applied last (the box's tag).
int ComboTag(const QComboBox* box);

struct TComboHandlers {
  // Applies the item of the number; `jump` when the user chose it (a click, Enter).
  std::function<void(int number, bool jump)> apply;
  // Tab: the focus moves on to the next control.
  std::function<void()> focusNext;
  // After Enter or Esc applied the completed item.
  std::function<void()> afterEnter;
};
// Installs the handling on the box: a change of its text that matches an item exactly
// applies it (no jump), choosing from the list applies it with the jump, Enter or Esc
// completes the typed text and applies it with the jump, Tab leaves (the text put back;
// without an exact match the item applied last is applied again), the list is fitted
// before it drops down, and Esc in the dropped-down list closes only the list.
void InstallComboHandling(QComboBox* box, TComboHandlers handlers);

}  // namespace qv
