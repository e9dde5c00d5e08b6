// A playable sound for the tests of the players: a tone as a WAV file's bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace qv::test {

// Seconds of a 440 Hz tone (one by default): 8 kHz, mono, 16-bit PCM.
inline std::string ToneWav(std::uint32_t seconds = 1) {
  const std::uint32_t rate = 8000, samples = 8000 * seconds, bytes = samples * 2;
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string wav = "RIFF" + le32(36 + bytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
                    le32(rate * 2) + le16(2) + le16(16) + "data" + le32(bytes);
  for (std::uint32_t i = 0; i < samples; ++i)
    wav += le16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate))));
  return wav;
}

}  // namespace qv::test
