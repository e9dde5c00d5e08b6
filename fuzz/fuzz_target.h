// One fuzz target per reader of a stored file. A target is written once:
//
//   QV_FUZZ_TARGET(queue) { ... return 0; }
//
// Built by scripts/fuzz.sh with clang and libFuzzer, each source is its own program whose
// LLVMFuzzerTestOneInput runs the body. Built by the ordinary build, every source goes
// into the replay test (tests/fuzz_replay), where the body is registered under its name
// and run on every file of fuzz/corpus/<name>/.
//
// QV_FUZZ_CHECK states what must hold after a damaged file was read (a file that did not
// grow without bound, keys that can be found again): under libFuzzer a failure aborts, so
// the input is kept as a crash; in the replay test it fails the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::fuzz {

using TFuzzBody = int (*)(const std::uint8_t* data, std::size_t size);

// Reports a broken expectation of a target (aborts under libFuzzer).
void CheckFailed(const char* target, const std::string& what, const char* file, int line);
// The target whose body runs now (for the messages of QV_FUZZ_CHECK).
const char* CurrentTarget();
void SetCurrentTarget(const char* name);
// Around every run of a body: while it runs, any attempt to end the process (exit,
// _Exit, the program's quit without saving) aborts with a message naming the target, so
// that a reader that ends the program is a finding and never a quiet end of the run.
void BeginRun(const char* name);
void EndRun();

#ifdef QV_FUZZ_REPLAY
// The replay test's table of targets.
bool RegisterTarget(const char* name, TFuzzBody body);
#define QV_FUZZ_ENTRY(name) \
  static const bool qvFuzzRegistered_##name = ::qv::fuzz::RegisterTarget(#name, &QvFuzzBody_##name);
#else
#define QV_FUZZ_ENTRY(name)                                                              \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {   \
    ::qv::fuzz::BeginRun(#name);                                                         \
    const int result = QvFuzzBody_##name(data, size);                                    \
    ::qv::fuzz::EndRun();                                                                \
    return result;                                                                       \
  }
#endif

#define QV_FUZZ_TARGET(name)                                                  \
  static int QvFuzzBody_##name(const std::uint8_t* data, std::size_t size);   \
  QV_FUZZ_ENTRY(name)                                                         \
  static int QvFuzzBody_##name(const std::uint8_t* data, std::size_t size)

#define QV_FUZZ_CHECK(condition, what) \
  do {                                 \
    if (!(condition)) ::qv::fuzz::CheckFailed(::qv::fuzz::CurrentTarget(), (what), __FILE__, __LINE__); \
  } while (false)

}  // namespace qv::fuzz
