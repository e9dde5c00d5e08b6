// The sound device the program's players play to. An audio output with no device under
// it brings the program down when its player plays, so a player is given an output only
// while the machine has a sound device; without one it plays silently (a video still
// shows).
#pragma once

#include <QAudioDevice>
#include <memory>

class QAudioOutput;

namespace qv {

// The default sound output while it is one of the machine's present devices; a null
// device when there is none.
QAudioDevice PresentSoundDevice();
// An audio output on the present sound device; nullptr when there is none.
std::unique_ptr<QAudioOutput> MakeSoundOutput();

}  // namespace qv
