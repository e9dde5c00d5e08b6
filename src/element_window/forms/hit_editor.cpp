// The hit-area editor (see hit_editor.h).
#include "element_window/forms/hit_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "element_window/forms/element_window_form.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/qt_text.h"

namespace qv {

namespace {

// The most points clicking builds up in HitTest mode; ClickAt() drops the oldest to make room for
// a sixth.
constexpr int kHitTestPoints = 5;

// The convex hull of the points, in order round it (the outline the hit test uses).
std::vector<TPoint> ConvexHull(std::vector<TPoint> points) {
  // Both passes below rely on this order, by x and then by y. Fewer than three points come back
  // merely sorted.
  std::sort(points.begin(), points.end(), [](const TPoint& a, const TPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (points.size() < 3) return points;
  // Positive when o, a, b turn the way the hull runs, zero when they lie on one line. The products
  // are formed in 64 bits so that large coordinates do not overflow them.
  const auto cross = [](const TPoint& o, const TPoint& a, const TPoint& b) {
    return static_cast<long long>(a.x - o.x) * (b.y - o.y) - static_cast<long long>(a.y - o.y) * (b.x - o.x);
  };
  // Room for both passes: the first writes at most n points, the second at most n - 1.
  std::vector<TPoint> hull(2 * points.size());
  std::size_t k = 0;
  // First chain, from the leftmost point to the rightmost. A point that makes no proper turn is
  // popped. With (0,0), (0,2), (1,1), (2,0), (2,2), the points (0,2) and (1,1) are popped in turn,
  // leaving (0,0), (2,0), (2,2).
  for (const TPoint& p : points) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // Second chain, back to the leftmost point. It begins at the last but one, since the last
  // already ends the first chain, and t keeps that chain from being popped. In the example it adds
  // (0,2) and then (0,0) again.
  for (std::size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The second chain ends on the starting point, so the repeated last entry is cut off. Points all
  // on one line shrink to their two ends.
  hull.resize(k - 1);
  return hull;
}

}  // namespace

THitEditor::THitEditor(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("HitEditor"));
  setWindowTitle(QStringLiteral("Hit-Area Editor"));
  // Its texts, buttons and box are in the main window's font.
  setFont(MainWindowQFont());
  resize(917, 461);
  auto* layout = new QVBoxLayout(this);
  memo_ = new QLineEdit(this);
  memo_->setObjectName(QStringLiteral("Memo1"));
  layout->addWidget(memo_);
  auto* label = new QLabel(QStringLiteral(
      "Instructions: (1) Choose the editing mode: DragMatch or HitTest, (2) define an area by clicking points, (3) "
      "click Copy to copy the coordinates to the clipboard, (4) Close the dialog and (5) paste the coordinates in "
      "ScriptEditor."), this);
  label->setObjectName(QStringLiteral("Label1"));
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* scroll = new QScrollArea(this);
  image_ = new QLabel;
  image_->setObjectName(QStringLiteral("Image1"));
  image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The label has no click signal of its own; eventFilter() passes its mouse presses to ClickAt().
  image_->installEventFilter(this);
  scroll->setWidget(image_);
  layout->addWidget(scroll, 1);
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // Push buttons in a dialog are auto-default, so Enter in the coordinate line would otherwise
    // press one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  connect(button("Paste", QStringLiteral("&Paste"),
                 QStringLiteral("Paste the coordinates from the clipboard (e.g. as taken from an edited script command)")),
          &QPushButton::clicked, this, [this] {
            // Pasting fills only the line; the points and the outline change when Clone reads it.
            const QString text = QApplication::clipboard()->text();
            if (!text.isEmpty()) memo_->setText(text);
          });
  connect(button("Clone", QStringLiteral("C&lone"), QStringLiteral("Convert coordinates into a hit area")),
          &QPushButton::clicked, this, [this] { ClonePoints(); });
  // Alt+P stays with Paste: Copy takes Y, the letter no other button of the editor has.
  connect(button("Copy", QStringLiteral("Cop&y"), QStringLiteral("Copy the hit area coordinates to the clipboard")),
          &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(memo_->text()); });
  connect(button("Clear", QStringLiteral("Clea&r"), QStringLiteral("Clear the hit area")), &QPushButton::clicked, this,
          [this] { Clear(); });
  QPushButton* close = button("Close_", QStringLiteral("&Close"), QStringLiteral("Close the hit area editor"));
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  mode_ = new QComboBox(this);
  mode_->setObjectName(QStringLiteral("ComboBox1"));
  // The order is fixed: index 0 means HitTest here and in SetHitTestMode(). The items are added
  // before the signal is connected, so filling the box does not trigger a mode change.
  mode_->addItems({QStringLiteral("HitTest"), QStringLiteral("DragMatch")});
  mode_->setToolTip(QStringLiteral("Choose the script command for which hit area is being defined"));
  buttons->addWidget(mode_);
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int index) { SetHitTestMode(index == 0); });
  colorPanel_ = new QLabel(this);
  colorPanel_->setObjectName(QStringLiteral("ColorPanel"));
  colorPanel_->setToolTip(QStringLiteral("Color of the hit area border xored with the image"));
  colorPanel_->setFixedSize(24, 24);
  colorPanel_->setAutoFillBackground(true);
  colorPanel_->setStyleSheet(QStringLiteral("background-color: %1").arg(color_.name()));
  buttons->addWidget(colorPanel_);
  connect(button("Color", QStringLiteral("C&olor"), QStringLiteral("Change the color of the hit area polygon")),
          &QPushButton::clicked, this, [this] {
            const QColor chosen = QColorDialog::getColor(color_, this);
            // A cancelled colour dialog returns an invalid colour.
            if (!chosen.isValid()) return;
            color_ = chosen;
            colorPanel_->setStyleSheet(QStringLiteral("background-color: %1").arg(color_.name()));
            Redraw();
          });
  // A Help button of the form that is never shown.
  button("Help", QStringLiteral("&Help"), QString())->setVisible(false);
  buttons->addStretch(1);
  layout->addLayout(buttons);
}

void THitEditor::LoadPicture(const QString& path) {
  // A file that fails to load leaves a null pixmap, for which Redraw() shows a white 400 by 300
  // area. Points already set are kept.
  picture_.load(path);
  Redraw();
}

QString THitEditor::CoordinatesText() const {
  return ToQString(hitTest_ ? PointArrayToText(points_) : RectArrayToText(points_));
}

// A click on a point already in the list is ignored, in both modes.
void THitEditor::ClickAt(QPoint at) {
  for (const TPoint& p : points_)
    if (p.x == at.x() && p.y == at.y()) return;
  if (hitTest_ && points_.size() >= kHitTestPoints) points_.erase(points_.begin());
  // Twenty corners make ten rectangles. The oldest two go together, because corners are paired by
  // position and removing one would shift every later pair.
  if (!hitTest_ && points_.size() >= 20) points_.erase(points_.begin(), points_.begin() + 2);
  points_.push_back({at.x(), at.y()});
  memo_->setText(CoordinatesText());
  Redraw();
}

void THitEditor::SetHitTestMode(bool hitTest) {
  // Points of one mode have no meaning as the other's, so a switch discards them along with the
  // text.
  Clear();
  hitTest_ = hitTest;
  // Setting the index emits the change signal and enters this method once more; hitTest_ and the
  // index agree by then, so it stops there.
  if (mode_->currentIndex() != (hitTest ? 0 : 1)) mode_->setCurrentIndex(hitTest ? 0 : 1);
}

void THitEditor::Clear() {
  points_.clear();
  memo_->clear();
  Redraw();
}

void THitEditor::ClonePoints() {
  // The readers get room for 20 points, and the vector is then cut to the count they return.
  // Writing the line anew from the points puts typed text into the editor's own form.
  std::vector<TPoint> read(20);
  const std::string text = FromQString(memo_->text());
  const int count = hitTest_ ? TextToPointArray(text, read) : TextToRectArray(text, read);
  read.resize(static_cast<std::size_t>(count));
  points_ = read;
  memo_->setText(CoordinatesText());
  Redraw();
}

void THitEditor::Redraw() {
  // The outline is drawn on the picture as it is without one (which is what erasing it
  // by drawing it once more gives back).
  QImage shown = picture_.isNull() ? QImage(400, 300, QImage::Format_RGB32) : picture_.toImage();
  if (picture_.isNull()) shown.fill(Qt::white);
  // RGB32 has no alpha channel, which leaves only colours for the bitwise drawing below.
  shown = shown.convertToFormat(QImage::Format_RGB32);
  // A single point draws nothing, so the first click shows only in the coordinate line.
  if (points_.size() >= 2) {
    QPainter painter(&shown);
    // Not-XOR with the picture: the outline shows on any picture, in a colour that
    // depends on what lies under it.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setPen(QPen(color_, 4));
    if (hitTest_) {
      // The hull is built from a copy: a point inside the outline is not drawn as a corner but
      // stays in points_, in click order.
      const std::vector<TPoint> hull = ConvexHull(points_);
      QPolygon outline;
      for (const TPoint& p : hull) outline << QPoint(p.x, p.y);
      painter.drawPolygon(outline);
    } else {
      // A corner still waiting for its partner is left out: with five corners, i takes 0 and 2,
      // and 4 fails the test. Normalizing lets the two corners be clicked in any order.
      for (std::size_t i = 0; i + 1 < points_.size(); i += 2)
        painter.drawRect(QRect(QPoint(points_[i].x, points_[i].y), QPoint(points_[i + 1].x, points_[i + 1].y)).normalized());
    }
  }
  image_->setPixmap(QPixmap::fromImage(shown));
  // The scroll area leaves its widget's size alone, so the label is sized to the picture here. One
  // label pixel is then one picture pixel, and click positions serve as picture coordinates even
  // when scrolled.
  image_->resize(shown.size());
}

QImage THitEditor::Shown() const { return image_->pixmap().toImage(); }

bool THitEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == image_ && event->type() == QEvent::MouseButtonPress) {
    ClickAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The press is used up here and does not reach the label.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void EditHitArea(TElWindForm& form, int n) {
  TComponentWindows& components = form.Components();
  // Components count from 1. The range is tested first, so GetType() is asked only about an
  // existing component.
  if (n < 1 || n > components.GetComponentNo() || components.GetType(n) != ctImage) return;
  std::string path, name;
  components.GetComponentFile(n, false, path, name);
  THitEditor editor(&form);
  if (!path.empty()) editor.LoadPicture(PathToQString(path));
  editor.exec();
}

}  // namespace qv
