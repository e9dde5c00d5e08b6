// "Import Text": the question-and-answer text import with its layout choices, the file to
// import and the UTF-8 decoding.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace qv {

class TDatabase;

class TImportTXTDlg final : public QDialog {
  Q_OBJECT
 public:
  // `current` is the element window's displayed element (the layout of "Use the current
  // element as template"); `chooseFile` asks for an existing text file ("" cancelled).
  TImportTXTDlg(TDatabase& db, std::int32_t current, const std::string& file,
                std::function<std::string()> chooseFile, QWidget* parent = nullptr);
  // The items added by the last OK.
  int Added() const { return added_; }
  void Accept();

 private:
  TDatabase& db_;
  std::int32_t current_;
  std::function<std::string()> chooseFile_;
  QButtonGroup* qaGroup_;
  QButtonGroup* mctGroup_;
  QLineEdit* edit_;
  QCheckBox* decode_;
  int added_ = 0;
};

}  // namespace qv
