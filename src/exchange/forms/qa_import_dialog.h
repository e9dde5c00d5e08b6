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
  // With `xml` the file is XML learning material: its elements are read as the XML
  // import's plain mode reads them, new items laid out as chosen here.
  TImportTXTDlg(TDatabase& db, std::int32_t current, const std::string& file,
                std::function<std::string()> chooseFile, QWidget* parent = nullptr, bool xml = false);
  // "Choose from template registry": asks for a template of the kind (1 Q&A, 2 multiple
  // choice); the program opens the template registry window for it, which answers with
  // SetImportTemplate when the user accepts a template there. Until a template is
  // accepted, the choice lays the items out by default.
  std::function<void(int kind)> requestTemplate;
  // The template chosen for the kind, and its name (UTF-8) shown as the second item of
  // the kind's group (the registry window's answer); the dialog comes to the front.
  void SetImportTemplate(std::int32_t member, int kind, const std::string& name);
  // The items added by the last OK.
  int Added() const { return added_; }
  void Accept();

 private:
  TDatabase& db_;
  std::int32_t current_;
  std::function<std::string()> chooseFile_;
  bool xml_;
  QButtonGroup* qaGroup_;
  QButtonGroup* mctGroup_;
  std::int32_t qaTemplate_ = 0;
  std::int32_t mctTemplate_ = 0;
  QLineEdit* edit_;
  QCheckBox* decode_;
  int added_ = 0;
};

}  // namespace qv
