// A one-line label for a text that may be longer than the room it gets, such as a file's
// path with its size and date: it asks its window for the width of a few letters only, so
// that a long text never widens the window, and a text wider than the label shows with
// its middle left out ("..."). Its tooltip then shows the whole text under the hint.
#pragma once

#include <QLabel>

namespace qv {

class TElidingLabel : public QLabel {
 public:
  explicit TElidingLabel(QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  // The text as it shows at the label's width.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};

}  // namespace qv
