/*
 * Draws come from the installed source if there is one, else from a Mersenne Twister built and
 * randomly seeded on first use.
 */
#include "foundation/random_source.h"

#include <random>

namespace qv {

namespace {

class TDefaultRandom final : public TRandomSource {
 public:
  TDefaultRandom() : engine_(std::random_device{}()) {}
  int Random(int range) override {
    // The distribution's bounds are inclusive and must not cross: range 6 draws 0..5, but range 0
    // would ask for 0..-1, which is undefined.
    if (range <= 0) return 0;
    return std::uniform_int_distribution<int>(0, range - 1)(engine_);
  }
  double RandomReal() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
  void Seed(std::uint64_t seed) { engine_.seed(seed); }

 private:
  std::mt19937_64 engine_;
};

TDefaultRandom& DefaultRandom() {
  static TDefaultRandom generator;
  return generator;
}

TRandomSource* gInstalled = nullptr;

}  // namespace

TRandomSource& RandomSource() { return gInstalled ? *gInstalled : DefaultRandom(); }

TRandomSource* InstallRandomSource(TRandomSource* source) {
  TRandomSource* previous = gInstalled;
  gInstalled = source;
  return previous;
}

// Reseeds the default generator even while an installed source serves the draws, which it leaves
// unaffected.
void Randomize(std::uint64_t seed) { DefaultRandom().Seed(seed); }

}  // namespace qv
