#include "element_window/forms/background_painter.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <string>

#include "element_window/element_background.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/media_menu.h"
#include "element_window/image_zoom.h"
#include "foundation/forms/image_files_qt.h"
#include "registries/component_data.h"

namespace qv {

namespace {

class TBackgroundPainter final : public QObject {
 public:
  TBackgroundPainter(TElWindForm& form, QWidget* paintBox) : QObject(paintBox), form_(form), paintBox_(paintBox) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == paintBox_ && event->type() == QEvent::Paint) Paint();
    return false;
  }

 private:
  void Paint() {
    TElWind& w = form_.Core();
    const std::string file = BackgroundFile(w);
    // The picture is read again only when the file changes.
    if (file != file_) {
      file_ = file;
      picture_ = QImage();
      if (!file.empty() && !ShowWholeImageFile(picture_, file)) picture_ = QImage();
    }
    if (picture_.isNull()) return;
    std::uint8_t style = w.ComponentData().Parameters().BackgroundStyle;
    const std::uint8_t stored = style;
    const auto places = BackgroundPlaces(style, picture_.width(), picture_.height(), paintBox_->width(),
                                         paintBox_->height());
    if (style != stored) SetBackgroundStyle(w, style);
    QPainter painter(paintBox_);
    for (const TPicturePlace& p : places) painter.drawImage(QRect(p.left, p.top, p.width, p.height), picture_);
  }

  TElWindForm& form_;
  QWidget* paintBox_;
  std::string file_;
  QImage picture_;
};

}  // namespace

void InstallMediaWindows(TElWindForm& form) {
  TElWind* core = &form.Core();
  core->ImageZoom().permanentCut = [core](int n) { PermanentCut(*core, n); };
  QWidget* paintBox = form.PaintBox();
  if (paintBox == nullptr) return;
  paintBox->installEventFilter(new TBackgroundPainter(form, paintBox));
}

}  // namespace qv
