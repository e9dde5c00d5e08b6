// The stylesheet editor: the rules of the classes the program writes into HTML texts
// (extracts, clozes, highlights, references, headers, table labels, and the body text),
// one at a time, shown on a sample and saved into the stylesheet file.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "foundation/stylesheets.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace qv {

class TStylesheetEditor final : public QDialog {
 public:
  TStylesheetEditor(const std::string& memberName, const std::string& file, QWidget* parent = nullptr);

  // The selector of the chosen item ("BODY", ".Extract" ...).
  std::string Selector() const;
  const TStyleSample& Sample() const { return sample_; }
  QComboBox* SelectorCombo() const { return combo_; }
  QPlainTextEdit* SampleMemo() const { return memo_; }

  // Reads the chosen selector's rule from the file and shows it.
  void LoadRule();
  // Writes the sample as the chosen selector's rule.
  void SaveRule();
  void DeleteRule();
  // The sample takes these (as the font and colour dialogs give them) and is saved.
  void SetSampleFont(const std::string& name, int size, bool bold, bool italic);
  void SetSampleBackground(std::int32_t color);
  void SetSampleColor(std::int32_t color);
  // Runs after every write of the file (the element window shows the element again, so
  // that its HTML texts take the changed rules at once).
  void SetOnWritten(std::function<void()> written) { written_ = std::move(written); }

 private:
  void ShowSample();

  std::string file_;
  std::function<void()> written_;
  TStyleSample sample_;
  QComboBox* combo_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
};

}  // namespace qv
