// TNodeDialog: asks which elements of a branch an operation acts on, the children only or
// all descendants, and whether the selected top node is included.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qv {

class TNodeDialog final : public QDialog {
  Q_OBJECT

 public:
  // The message over the choices, which start as given.
  TNodeDialog(QWidget* owner, const std::string& message, bool includeTop, bool allDescendants);

  bool IncludeTop() const;
  bool AllDescendants() const;

 private:
  QLabel* message_;
  QRadioButton* kids_;
  QRadioButton* all_;
  QCheckBox* top_;
};

// The width a window needs for its caption to show whole in its title bar.
int CaptionFitWidth(const QWidget* window);

// Shows the dialog modally, its bottom right corner on the owner's (the window that
// asked, when it shows); on OK the choices go out as chosen and the result is true.
bool ShowNodeDialogWindow(QWidget* owner, const std::string& message, bool& includeTop, bool& allDescendants);

}  // namespace qv
