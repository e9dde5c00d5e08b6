// The find dialogs. TFindDlg ("Find elements") takes a find text and the AND, OR and
// NOT phrase lists of an element search, keeps named search definitions in the
// collection's search.ini and hands the terms to a web search. TSimpleFindDialog
// ("Find") serves the browser's title search: a text, match case, whole word and a
// direction. Both put their values into the search state (browsing/element_search.h)
// and then call `repeatSearch`, which the main window sets to run the search of the
// state's search kind.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QFrame;
class QMenu;

namespace qv {

class TDatabase;

class TFindDlg final : public QDialog {
  Q_OBJECT

 public:
  TFindDlg(TDatabase& db, QWidget* parent = nullptr);

  // Shows the dialog filled from the search state, in its short form.
  void Open();
  // The long form shows the phrase lists; the short form drops them.
  void SetLongForm(bool on);
  bool LongForm() const { return longForm_; }
  // Takes the dialog's values into the search state (the lists, then the options).
  void TakeDialog();
  void FindNextClick();
  void SaveClick();
  void DeleteClick();
  void LastUsedClick();
  void ChooseDefinition(const QString& name);
  void GoogleClick();

  QLineEdit* FindText() const { return findText_; }
  QPlainTextEdit* MustFindList() const { return must_; }
  QPlainTextEdit* MayFindList() const { return may_; }
  QPlainTextEdit* MustNotFindList() const { return mustNot_; }
  QCheckBox* MatchCase() const { return matchCase_; }
  QCheckBox* MatchWords() const { return matchWords_; }
  QComboBox* Definitions() const { return definitions_; }
  QMenu* ContextMenu() const { return menu_; }

  // Runs the search of the state (set by the main window).
  std::function<void()> repeatSearch;
  // Opens the address in the desktop's browser (set by the main window).
  std::function<void(const std::string&)> openAddress;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildContextMenu();
  void ChooseDefinitionClick();
  // The text box or list takes the keyboard, the long form shown for a list.
  void EditText(QWidget* edit);
  void ClearLists();
  void ShowState();
  void LoadDefinitionList();

  TDatabase& db_;
  QLineEdit* findText_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QCheckBox* matchWords_ = nullptr;
  QPushButton* details_ = nullptr;
  QFrame* lists_ = nullptr;
  QPlainTextEdit* must_ = nullptr;
  QPlainTextEdit* may_ = nullptr;
  QPlainTextEdit* mustNot_ = nullptr;
  QComboBox* definitions_ = nullptr;
  QPushButton* erase_ = nullptr;
  QPushButton* lastUsed_ = nullptr;
  QMenu* menu_ = nullptr;
  // The keys of the long form's controls while the short form hides them.
  std::vector<QAction*> shortFormKeys_;
  bool longForm_ = false;
};

class TSimpleFindDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TSimpleFindDialog(QWidget* parent = nullptr);
  // Filled from the search state; the direction is offered only where it means something.
  void Open(bool withDirection);
  void FindClick();

  QLineEdit* FindText() const { return findText_; }

  std::function<void()> repeatSearch;

 private:
  QLineEdit* findText_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QCheckBox* matchWords_ = nullptr;
  QRadioButton* up_ = nullptr;
  QRadioButton* down_ = nullptr;
};

}  // namespace qv
