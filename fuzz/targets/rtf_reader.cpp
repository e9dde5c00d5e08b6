// Fuzz target: our RTF reader on any bytes, and the writer on what it read: reading
// ends, stays inside the input and never crashes; what the writer writes reads back the
// same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_target.h"
#include "foundation/rtf.h"

QV_FUZZ_TARGET(rtf_reader) {
  const std::string rtf(reinterpret_cast<const char*>(data), size);
  const qv::TRtfDocument document = qv::ReadRtf(rtf);
  (void)qv::RtfToHtml(rtf);
  QV_FUZZ_CHECK(qv::ReadRtf(qv::WriteRtf(document)) == document, "the written document reads back otherwise");
  return 0;
}
