#include "element_window/forms/background_painter.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QMimeData>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>

#include "element_window/element_background.h"
#include "element_window/element_scripts.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_canvas.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/media_menu.h"
#include "element_window/image_zoom.h"
#include "element_window/media_paste.h"
#include "foundation/file_ops.h"
#include "element_window/ole_objects.h"
#include "foundation/forms/clipboard_qt.h"
#include "foundation/forms/image_files_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"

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
  // The canvas: the number tags alone while they are on; otherwise the background
  // picture, then the frame markers over it.
  void Paint() {
    TElWind& w = form_.Core();
    if (w.Components().NumberTagsOn()) {
      QPainter painter(paintBox_);
      PaintElementCanvas(form_, painter);
      return;
    }
    const std::string file = BackgroundFile(w);
    // The picture is read again only when the file changes; one that cannot be read is
    // reported once, after the painting (no message box inside a paint event).
    if (file != file_) {
      file_ = file;
      picture_ = QImage();
      QString failure;
      if (!file.empty() && !ReadPicture(PathToQString(file), picture_, failure)) {
        picture_ = QImage();
        QTimer::singleShot(0, this, [text = ScreenTextFromQString(failure)] {
          ReportException("Cannot load background image", text);
        });
      }
    }
    QPainter painter(paintBox_);
    PaintBackground(painter);
    // A script's animation frame stands on top, until another element is shown.
    if (frameElement_ != 0 && frameElement_ == w.DisplayedElement() && !frame_.isNull()) {
      const TPicturePlace at = FramePlace(frame_.width(), frame_.height(), paintBox_->width(), paintBox_->height());
      painter.drawImage(QPoint(at.left, at.top), frame_);
    }
    // A template's components are mostly empty: an empty text or picture on the window's
    // colour would not show at all, so the template window outlines where each one lies.
    if (form_.IsTemplateWindow()) PaintComponentOutlines(painter);
    PaintFrameMarkers(form_, painter);
  }

  void PaintComponentOutlines(QPainter& painter) {
    const TComponentData& data = form_.Core().ComponentData();
    painter.save();
    painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    for (int n = 1; n <= data.ComponentCount(); ++n) {
      if (data.GetComponentRecord(n) == nullptr) continue;
      const TComponentRect r = GetComponentRect(data, n);
      if (r.Width <= 0 || r.Height <= 0) continue;
      painter.drawRect(QRect(r.Left - 1, r.Top - 1, r.Width + 1, r.Height + 1));
    }
    painter.restore();
  }

 public:
  // FRAME BACKGROUND: the frame is drawn at once and stays for the displayed element.
  void DrawFrame(const std::string& path) {
    QImage frame;
    if (!ShowWholeImageFile(frame, path)) return;
    frame_ = frame;
    frameElement_ = form_.Core().DisplayedElement();
    paintBox_->update();
  }

 private:
  void PaintBackground(QPainter& painter) {
    TElWind& w = form_.Core();
    if (picture_.isNull()) return;
    std::uint8_t style = w.ComponentData().Parameters().BackgroundStyle;
    const std::uint8_t stored = style;
    const auto places = BackgroundPlaces(style, picture_.width(), picture_.height(), paintBox_->width(),
                                         paintBox_->height());
    if (style != stored) {
      // A picture without size is shown stretched, and the element's style follows.
      TElementParameters parameters = w.ComponentData().Parameters();
      parameters.BackgroundStyle = style;
      w.ComponentData().SetParameters(parameters);
      w.SetModified(kModifiedParameters);
    }
    for (const TPicturePlace& p : places) painter.drawImage(QRect(p.left, p.top, p.width, p.height), picture_);
  }

  TElWindForm& form_;
  QWidget* paintBox_;
  std::string file_;
  QImage picture_;
  QImage frame_;
  std::int32_t frameElement_ = 0;
};

}  // namespace

void InstallMediaWindows(TElWindForm& form) {
  TElWind* core = &form.Core();
  core->ImageZoom().permanentCut = [core](int n) { PermanentCut(*core, n); };
  core->Services().activateOle = [core](int n) { return ActivateOleObject(*core, n); };
  // Ctrl+V and Shift+Ins: wave audio goes into a sound component, a picture without text
  // into an image component; anything else to the paste installed before.
  core->Services().pasteFromClipboard = [core, previous = core->Services().pasteFromClipboard] {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const QString wave = WaveAudioFormat(data);
    if (!wave.isEmpty()) {
      const std::string file = PastedFileName(*core, ".wav");
      const QByteArray bytes = data->data(wave);
      if (!file.empty() && !bytes.isEmpty() && WriteStringToTextFile(file, bytes.toStdString()))
        PasteSoundFile(*core, core->CurrentComponent(), file);
      return;
    }
    if (data != nullptr && data->hasImage() && !data->hasText()) {
      const QImage picture = qvariant_cast<QImage>(data->imageData());
      const std::string file = PastedFileName(*core, ".jpg");
      if (!picture.isNull() && !file.empty() && SaveGraphicAsJPEG(picture, file, 80))
        PasteImageFile(*core, core->CurrentComponent(), file, picture.width());
      return;
    }
    if (previous) previous();
  };
  QWidget* paintBox = form.PaintBox();
  if (paintBox == nullptr) return;
  auto* painter = new TBackgroundPainter(form, paintBox);
  paintBox->installEventFilter(painter);
  core->Scripts().drawBackgroundFrame = [painter = QPointer<TBackgroundPainter>(painter)](const std::string& path) {
    if (painter) painter->DrawFrame(path);
  };
}

}  // namespace qv
