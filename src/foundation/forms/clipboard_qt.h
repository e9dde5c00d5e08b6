// The clipboard of the desktop, through Qt: keeping the clipboard's text and picture
// while the program puts its own data there, and saving wave audio from it.
#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "foundation/system_info.h"

class QMimeData;

namespace qv {

// The format under which the data hold wave audio: audio/wav or one of the other names
// desktops give it; empty when they hold none.
QString WaveAudioFormat(const QMimeData* data);

class TQtClipboard final : public TClipboardServices {
 public:
  // Keeps the clipboard's text and picture (each when it has one), replacing what was kept.
  void SaveClipboard() override;
  // Puts what was kept back on the clipboard, picture and text together, and forgets it.
  void RestoreClipboard() override;
  // Writes the clipboard's wave audio (audio/wav and its aliases) as the file; false and
  // no file when there is none or the file cannot be written.
  bool SaveClipboardWave(const std::string& path) override;

 private:
  std::optional<QString> text_;
  std::optional<QImage> image_;
};

// The program's clipboard, installed into the core.
void InstallQtClipboard();

}  // namespace qv
