// The one program-wide pseudo-random generator (shuffles, random positions, dispersal of
// intervals, reuse of deleted records). Tests install a source that draws what they say.
#pragma once

#include <cstdint>

namespace qv {

class TRandomSource {
 public:
  virtual ~TRandomSource() = default;
  // A whole number uniformly drawn from 0..range-1; 0 when range is 0 or below.
  virtual int Random(int range) = 0;
  // A real number uniformly drawn from [0, 1).
  virtual double RandomReal() = 0;
};

TRandomSource& RandomSource();
// Installs `source` (not owned; nullptr restores the default generator); returns the previous.
TRandomSource* InstallRandomSource(TRandomSource* source);
// Seeds the default generator (a fixed seed gives a repeatable sequence).
void Randomize(std::uint64_t seed);

}  // namespace qv
