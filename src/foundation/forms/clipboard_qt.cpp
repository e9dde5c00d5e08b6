/*
 * Holds one shared copy of the clipboard's text and picture between a save and the restore that
 * puts it back, and writes wave audio from the clipboard to a file. The core reaches that object
 * once InstallQtClipboard has run.
 */
#include "foundation/forms/clipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "foundation/file_ops.h"

namespace qv {

namespace {

// The names under which desktops offer wave audio.
constexpr const char* kWaveTypes[] = {"audio/wav", "audio/x-wav", "audio/wave", "audio/vnd.wave"};

TQtClipboard gClipboard;

}  // namespace

void TQtClipboard::SaveClipboard() {
  text_.reset();
  image_.reset();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return;
  if (data->hasText()) text_ = data->text();
  if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // A deep copy, so the kept picture shares no pixels with clipboard data that may be replaced
    // meanwhile.
    if (!image.isNull()) image_ = image.copy();
  }
}

void TQtClipboard::RestoreClipboard() {
  // With nothing kept, the clipboard stays as it is instead of being emptied.
  if (text_ || image_) {
    // Both go on the clipboard at once, so the picture is not lost to the text.
    auto* data = new QMimeData;
    if (image_) data->setImageData(*image_);
    if (text_) data->setText(*text_);
    QGuiApplication::clipboard()->setMimeData(data);
  }
  text_.reset();
  image_.reset();
}

QString WaveAudioFormat(const QMimeData* data) {
  if (data != nullptr)
    for (const char* type : kWaveTypes)
      if (data->hasFormat(QLatin1String(type))) return QLatin1String(type);
  return {};
}

bool TQtClipboard::SaveClipboardWave(const std::string& path) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  const QString type = WaveAudioFormat(data);
  // Null clipboard data also gives an empty type, so data is not dereferenced below.
  if (type.isEmpty()) return false;
  const QByteArray bytes = data->data(type);
  return WriteStringToTextFile(path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void InstallQtClipboard() { InstallClipboardServices(&gClipboard); }

}  // namespace qv
