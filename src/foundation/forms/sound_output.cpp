// The sound device the program's players play to (see sound_output.h).
#include "foundation/forms/sound_output.h"

#include <QAudioOutput>
#include <QMediaDevices>

namespace qv {

QAudioDevice PresentSoundDevice() {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull() || !QMediaDevices::audioOutputs().contains(device)) return {};
  return device;
}

std::unique_ptr<QAudioOutput> MakeSoundOutput() {
  const QAudioDevice device = PresentSoundDevice();
  if (device.isNull()) return nullptr;
  return std::make_unique<QAudioOutput>(device);
}

}  // namespace qv
