// "HTML Export": the settings of the HTML export (title, template, author data, status,
// addresses, price); OK stores them and runs the export of the branch given.
#pragma once

#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace qv {

class TDatabase;

class THTMLForm final : public QDialog {
  Q_OBJECT
 public:
  THTMLForm(TDatabase& db, std::int32_t root, QWidget* parent = nullptr);
  // Takes the controls into the settings, saves them and runs the export.
  void OKClick();

 protected:
  // A click into the price edit, or the focus coming to it, makes the collection commercial.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TDatabase& db_;
  std::int32_t root_;
  QLineEdit* title_;
  QCheckBox* useTemplate_;
  QLineEdit* templateFile_;
  QLineEdit* author_;
  QLineEdit* email_;
  QLineEdit* website_;
  QLineEdit* address_;
  QButtonGroup* status_;
  QLineEdit* download_;
  QLineEdit* info_;
  QLineEdit* price_;
};

// Shows the dialog for the branch (1: the whole collection) modally.
void ShowHTMLExportDialog(TDatabase& db, std::int32_t root, QWidget* owner);
// "View as HTML": opens the collection's html/index.htm; when it is missing, asks and on
// Yes shows the export dialog for the whole collection first.
void ViewCollectionAsHtml(TDatabase& db, QWidget* owner);

}  // namespace qv
