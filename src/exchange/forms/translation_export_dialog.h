// "Translation export options": how the texts and their translations are sorted, which
// elements and which texts go out; OK chooses the file in the collection's "translat"
// folder and writes it.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class TDatabase;
struct TTranslationExportOptions;

class TTranslationExportDlg final : public QDialog {
  Q_OBJECT
 public:
  TTranslationExportDlg(TDatabase& db, QWidget* parent = nullptr);
  // Enables and checks the controls as the sorting and the texts chosen allow.
  void UpdateSortingOptions();
  TTranslationExportOptions Options() const;
  void OKClick();
  // Chooses the output file (replaceable by tests); "" cancels.
  std::function<std::string(const std::string& folder, const std::string& proposed)> chooseFile;

 private:
  void UpdateOK();

  TDatabase& db_;
  QRadioButton *byOriginal_, *byTranslation_, *byOccurrence_;
  QRadioButton *wholeSystem_, *subset_, *range_;
  QRadioButton *translated_, *untranslated_, *all_;
  QLineEdit *subsetFile_, *rangeEdit_;
  QPushButton *browse_, *ok_;
  QCheckBox *notDuplicated_, *context_;
};

void ShowTranslationExportDialog(TDatabase& db, QWidget* owner);

}  // namespace qv
