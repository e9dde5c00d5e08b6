/*
 * Asks the user which part of a branch to act on and reports the choice. ShowNodeDialogWindow is
 * the modal entry: it builds TNodeDialog with the caller's starting choices, places it, runs it
 * and reads the buttons back after OK. The buttons themselves hold the state, so the getters need
 * the dialog to be alive. CaptionFitWidth keeps the window wide enough for its title.
 */
#include "browsing/forms/node_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/forms/msg_dialog.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

int CaptionFitWidth(const QWidget* window) {
  // The caption is drawn bold in the title bar, beside the window's icon and its buttons,
  // each about as wide as the bar is high.
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  // A bar lower than 20 pixels counts as 20. A 200 pixel title with a 30 pixel bar needs 200 + 120
  // + 16 = 336.
  return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 4 * std::max(bar, 20) + 16;
}

TNodeDialog::TNodeDialog(QWidget* owner, const std::string& message, bool includeTop, bool allDescendants)
    : QDialog(owner) {
  setObjectName("NodeDialog");
  setWindowTitle("Processing branch elements");
  if (owner) setFont(owner->font());
  auto* layout = new QVBoxLayout(this);
  message_ = new QLabel(MessageText(message), this);
  message_->setObjectName("MessageLabel");
  message_->setWordWrap(true);
  layout->addWidget(message_);
  layout->addSpacing(15);
  kids_ = new QRadioButton("Consider &children only", this);
  kids_->setObjectName("Kids");
  all_ = new QRadioButton("Consider &all descendants", this);
  all_->setObjectName("All");
  (allDescendants ? all_ : kids_)->setChecked(true);
  top_ = new QCheckBox("Include the selected &top node", this);
  top_->setObjectName("Top");
  top_->setChecked(includeTop);
  layout->addWidget(kids_);
  layout->addWidget(all_);
  layout->addWidget(top_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Comes after setWindowTitle, since the width is measured from the title.
  setMinimumWidth(CaptionFitWidth(this));
}

bool TNodeDialog::IncludeTop() const { return top_->isChecked(); }
bool TNodeDialog::AllDescendants() const { return all_->isChecked(); }

bool ShowNodeDialogWindow(QWidget* owner, const std::string& message, bool& includeTop, bool& allDescendants) {
  TNodeDialog dialog(owner, message, includeTop, allDescendants);
  // It stands in the bottom right corner of the window that asked, clear of the branch.
  if (owner && owner->isVisible()) {
    // The dialog has not been laid out yet; without a settled size its bottom right corner could
    // not be aligned.
    dialog.adjustSize();
    AlignFormBottomRight(&dialog, owner->window());
  }
  // On cancel the caller's two variables keep the values they came in with.
  if (dialog.exec() != QDialog::Accepted) return false;
  includeTop = dialog.IncludeTop();
  allDescendants = dialog.AllDescendants();
  return true;
}

}  // namespace qv
