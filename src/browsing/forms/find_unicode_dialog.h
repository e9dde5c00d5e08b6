// "Find Unicode": the elements whose texts hold a text typed or pasted as Unicode (the
// "HTML/Unicode" box, which takes rich text) or given as bytes of the program's code page
// (the "UTF8/OEM" box, for UTF-8 bytes shown as single characters). The search is case
// sensitive and runs over the text registry like Find elements.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QTextEdit;

namespace qv {

class TFindUnicodeDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit TFindUnicodeDlg(QWidget* parent = nullptr);

  // Empties the Unicode box to three spaces and puts the selected text there.
  void Open(const std::u16string& selected);
  // Find: the values into the search state, the dialog closed, then `search` when there
  // is something to search for.
  void GoFindClick();

  QTextEdit* UnicodeText() const { return unicode_; }

  // Runs the element search of the state and shows its result (set by the main window).
  std::function<void()> search;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTextEdit* unicode_ = nullptr;
  QTextEdit* codePage_ = nullptr;
};

}  // namespace qv
