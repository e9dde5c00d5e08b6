// A button of a window's button panel: 80 x 27 pixels, or as large as its caption needs
// in the window's font, so that a large font never cuts the caption off.
#pragma once

#include <QPushButton>

#include <algorithm>

namespace qv {

class TPanelButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;
  QSize sizeHint() const override {
    const QSize hint = QPushButton::sizeHint();
    return {std::max(80, hint.width()), std::max(27, fontMetrics().height() + 10)};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace qv
