// Fuzz target of the question-and-answer text reader: any bytes, in any of the encodings
// its byte-order mark names, with and without UTF-8 decoding. Reading ends, gives at most
// one item per line and texts that stay within bounds of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/qa_text.h"
#include "fuzz/fuzz_target.h"

QV_FUZZ_TARGET(qa_text) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (char c : bytes) lines += c == '\r' || c == '\n';
  // Whether the bytes are a text is answered for any bytes.
  (void)qv::IsQATextContent(bytes);
  for (bool decode : {false, true}) {
    std::vector<qv::TQAItemTexts> items = qv::ReadQAText(bytes, decode);
    QV_FUZZ_CHECK(items.size() <= lines, "more items than lines");
    std::size_t total = 0;
    for (qv::TQAItemTexts& item : items) {
      total += item.question.size();
      for (const std::string& answer : item.answers) total += answer.size();
      item.Normalize();
      QV_FUZZ_CHECK(item.count <= 7, "more than seven answers");
    }
    // A character becomes at most "&#65535;" and every line gains a line break.
    QV_FUZZ_CHECK(total <= 10 * size + 2 * lines, "texts larger than the input allows");
  }
  return 0;
}
