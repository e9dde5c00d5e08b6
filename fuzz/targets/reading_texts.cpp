// Fuzz target: the readers of article texts on any bytes: the reference labels and mail
// headers, the split marks, the enumeration of a cloze and the removal of processed
// text. Each must end and never crash; what they give back stays within the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "element_window/reading.h"
#include "element_window/references.h"
#include "fuzz/fuzz_target.h"

QV_FUZZ_TARGET(reading_texts) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qv::TReference reference;
  qv::ParseReferences(reference, text, text.substr(size / 2), "title");
  (void)qv::FormatReferences(reference, 0, nullptr);
  (void)qv::FormatReferences(reference, 1, nullptr);
  (void)qv::FormatCitation(reference, true);
  (void)qv::CleanLabelValue("Author", text);
  std::size_t total = 0;
  for (const std::string& portion : qv::SplitAtMarks(text)) total += portion.size();
  QV_FUZZ_CHECK(total <= size, "the portions are longer than the article");
  for (const std::string& alternative : qv::ParseEnumeration(text))
    QV_FUZZ_CHECK(alternative.size() < size, "an alternative is not shorter than the enumeration");
  QV_FUZZ_CHECK(qv::WithoutProcessedText(text).size() <= size, "removing processed text made the text longer");
  return 0;
}
