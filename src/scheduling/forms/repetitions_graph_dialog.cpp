#include "scheduling/forms/repetitions_graph_dialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <functional>

#include "collection/database.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// The paint box: its painting is the dialog's.
class TPaintBox final : public QWidget {
 public:
  TPaintBox(std::function<void(QPainter&, int, int)> paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paint_(painter, width(), height());
  }

 private:
  std::function<void(QPainter&, int, int)> paint_;
};

QColor CurveColour(int lapses) {
  switch (lapses) {
    case 0: return Qt::black;
    case 1: return QColor(0, 0, 255);
    case 2: return QColor(0, 128, 0);
    case 3: return QColor(255, 0, 0);
    case 4: return QColor(255, 255, 0);
    default: return Qt::white;
  }
}

}  // namespace

TRepGraphDlg::TRepGraphDlg(TDatabase& db, std::vector<std::int32_t> elements, QWidget* parent)
    : QDialog(parent), db_(db), elements_(std::move(elements)) {
  setObjectName("RepGraphDlg");
  setWindowTitle("Repetitions graph");
  if (parent) setFont(parent->font());
  historyOpened_ = db_.OpenHistoryFile();
  box_ = new TPaintBox(
      [this](QPainter& p, int w, int h) {
        PaintGraph(p, w, h);
        // The dots come one element after another once the dialog has shown itself.
        if (!running_ && !stopped_ && processed_ < static_cast<int>(elements_.size()))
          QTimer::singleShot(0, this, [this] { ProcessRemaining(); });
      },
      this);
  box_->setObjectName("PaintBox1");
  // The dialog does not resize: the dots drawn so far keep their places. The paint box has
  // its fixed place and size; Close sits below it at its right edge, in the middle of the
  // strip left under it.
  constexpr QRect kBox(10, 10, 939, 583);
  box_->setGeometry(kBox);
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("CloseBtn");
  const QSize button = close->sizeHint().expandedTo(QSize(75, 25));
  close->setGeometry(kBox.right() + 1 - button.width(), kBox.bottom() + 1 + (643 - kBox.bottom() - 1 - button.height()) / 2,
                     button.width(), button.height());
  connect(close, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
  setFixedSize(960, 643);
}

TRepGraphDlg::~TRepGraphDlg() { db_.CloseHistoryFile(historyOpened_); }

bool TRepGraphDlg::ProcessElement() {
  if (processed_ >= static_cast<int>(elements_.size())) return false;
  const int w = box_->width(), h = box_->height();
  if (dots_.size() != box_->size()) {
    QImage fresh(box_->size(), QImage::Format_ARGB32_Premultiplied);
    fresh.fill(Qt::transparent);
    if (!dots_.isNull()) {
      QPainter copy(&fresh);
      copy.drawImage(0, 0, dots_);
    }
    dots_ = fresh;
  }
  std::vector<QPoint> dots;
  {
    // A damaged history is corrected on disk as it is read: one store operation.
    TStoreOperation operation;
    TakeInElementRepetitions(db_, tables_, elements_[static_cast<std::size_t>(processed_)], [&](int n, double v) {
      const auto [x, y] = RepetitionsGraphPoint(n, v, w, h);
      dots.emplace_back(x, y);
    });
  }
  ++processed_;
  if (!dots.empty()) {
    QPainter painter(&dots_);
    painter.setPen(Qt::black);
    painter.setBrush(QColor(0, 255, 0));
    for (const QPoint& at : dots) painter.drawEllipse(QRect(at.x() - 1, at.y() - 1, 3, 3));
  }
  return true;
}

void TRepGraphDlg::ProcessRemaining() {
  if (running_) return;
  running_ = true;
  // The paint box is repainted at the pace of a screen, not after every element: a
  // repaint takes far longer than taking in an element, and a large collection would
  // otherwise take minutes to draw.
  constexpr qint64 kRepaintMs = 20;
  QElapsedTimer sinceRepaint;
  sinceRepaint.start();
  while (!stopped_ && isVisible() && ProcessElement()) {
    if (sinceRepaint.hasExpired(kRepaintMs)) {
      box_->update();
      sinceRepaint.restart();
    }
    QCoreApplication::processEvents();
  }
  box_->update();
  running_ = false;
}

void TRepGraphDlg::CloseBtnClick() {
  stopped_ = true;
  reject();
}

void TRepGraphDlg::done(int result) {
  stopped_ = true;
  QDialog::done(result);
}

void TRepGraphDlg::PaintGraph(QPainter& p, int w, int h) {
  QFont font("Arial", 8);
  p.setFont(font);
  p.setPen(Qt::black);
  p.setBrush(QColor(0, 255, 0));
  // The frame is measured on the dialog: it starts at (10, 5) of the paint box and its
  // right and bottom edges lie beyond the paint box, which clips them.
  p.drawRect(QRect(QPoint(10, 5), QPoint(width() - 6, height() - 6)));
  p.setBrush(Qt::NoBrush);
  p.setPen(QColor(255, 255, 0));
  const auto [x1, y1] = RepetitionsGraphPoint(1, 1, w, h);
  const auto [x2, y2] = RepetitionsGraphPoint(25, kGraphMaxInterval, w, h);
  p.drawRect(QRect(QPoint(x1, y2), QPoint(x2, y1)));
  p.setPen(Qt::black);
  const QFontMetrics metrics(font);
  for (int n = 1; n <= 24; ++n) {
    const int x = RepetitionsGraphPoint(n, 1, w, h).first;
    p.drawLine(x, h, x, h - 8);
    const QString text = QString::number(n);
    p.drawText(x - metrics.horizontalAdvance(text) / 2, h - 22 + metrics.ascent(), text);
  }
  p.drawText(w - metrics.horizontalAdvance("Reps") - 8, h - 48 + metrics.ascent(), "Reps");
  for (int v = 1; v <= 1500; v *= 2) {
    const int y = RepetitionsGraphPoint(1, v, w, h).second;
    p.drawLine(10, y, 15, y);
    p.drawText(20, y - metrics.height() / 2 + metrics.ascent(), QString::number(v));
  }
  p.drawText(15, 10 + metrics.ascent(), "Interval");
  if (!dots_.isNull()) p.drawImage(0, 0, dots_);
  const int threshold = RepetitionsCurveThreshold(static_cast<std::int32_t>(db_.Header().Memorized));
  for (int l = kGraphMaxLapses; l >= 0; --l) {
    const auto points = tables_.Curve(l, threshold);
    if (points.empty()) continue;
    p.setPen(CurveColour(l));
    QPolygon line;
    for (const auto& [n, v] : points) {
      const auto [x, y] = RepetitionsGraphPoint(n, v, w, h);
      line << QPoint(x, y);
    }
    p.drawPolyline(line);
    if (l < 6) p.drawText(80, (l + 1) * 18 + metrics.ascent(), l <= 4 ? "Laps=" + QString::number(l) : "Laps>5");
  }
}

}  // namespace qv
