// The hit-area editor: the author clicks the points of a hit area, or the corners of the
// rectangles of a drag-and-match exercise, on the image of an image component and copies
// their coordinates for the script.
#pragma once

#include <QDialog>
#include <QColor>
#include <QImage>
#include <vector>

#include "foundation/string_lists.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace qv {

class TElWindForm;

class THitEditor final : public QDialog {
  Q_OBJECT
 public:
  explicit THitEditor(QWidget* parent = nullptr);

  // Shows the picture file (at its own size, from the top-left corner).
  void LoadPicture(const QString& path);
  // A click on the image at its point.
  void ClickAt(QPoint at);
  // HitTest (true) or DragMatch.
  void SetHitTestMode(bool hitTest);
  void Clear();
  // Reads the text into points (HitTest: a point list; DragMatch: a rectangle list).
  void ClonePoints();
  const std::vector<TPoint>& Points() const { return points_; }
  QString CoordinatesText() const;
  QLineEdit* Memo() const { return memo_; }
  // The picture as the editor shows it, with the outline.
  QImage Shown() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Redraw();

  std::vector<TPoint> points_;
  bool hitTest_ = true;
  QColor color_{0, 128, 128};
  QPixmap picture_;
  QLineEdit* memo_;
  QLabel* image_;
  QComboBox* mode_;
  QLabel* colorPanel_;
};

// Opens the editor on the picture of image component n.
void EditHitArea(TElWindForm& form, int n);

}  // namespace qv
