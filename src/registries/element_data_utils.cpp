/*
 * These helpers keep no state of their own. The path check and the task clean-up catch standard
 * exceptions and report them, while the item text routines change the caller's record in place and
 * catch nothing.
 */
#include "registries/element_data_utils.h"

#include <stdexcept>

#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"

namespace qv {

bool IsIntrusiveFile(const std::string& collectionFile, const std::string& path) {
  try {
    std::string file = UpperCase(path);
    for (char& c : file)
      if (c == '/') c = '\\';
    std::string filespace = UpperCase(RemoveExtension(collectionFile)) + "\\ELEMENTS";
    for (char& c : filespace)
      if (c == '/') c = '\\';
    if (file.find(filespace) == std::string::npos) return false;
    const std::size_t last = file.rfind('\\');
    // The test on last keeps last - 6 from wrapping below zero. A path ending in PAGE_FILES\A.GIF
    // gives false here.
    return !(last != std::string::npos && last >= 6 && file.compare(last - 6, 6, "_FILES") == 0);
  } catch (const std::exception&) {
    ReportError("Cannot check for file intrusive status");
    return false;
  }
}

void VerifyTaskStatus(TComponentData& data, std::uint8_t elementType) {
  try {
    if (elementType == 2 || data.Parameters().Task == 0) return;
    // The change is made in a copy that is handed back whole, and SetModified is reached only when
    // there was a task to remove.
    TElementParameters parameters = data.Parameters();
    parameters.Task = 0;
    data.SetParameters(parameters);
    data.SetModified();
  } catch (const std::exception&) {
    ReportError("Cannot verify element's task status");
  }
}

namespace {

std::u16string TrimLineBreaks(const std::u16string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == u'\r' || text[begin] == u'\n')) ++begin;
  while (end > begin && (text[end - 1] == u'\r' || text[end - 1] == u'\n')) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

void NormalizeItemTexts(TItemTexts& texts) {
  texts.question = TrimLineBreaks(texts.question);
  std::uint8_t count = 0;
  for (std::size_t i = 0; i < texts.answers.size(); ++i) {
    const std::u16string answer = TrimLineBreaks(texts.answers[i]);
    texts.answers[i] = answer;
    if (answer.empty()) continue;
    // count never exceeds i, so no unread answer is overwritten. From "", "A", "", "B" the front
    // becomes "A", "B" with count 2, but slot 3 still holds "B", so readers must stop at count.
    texts.answers[count++] = answer;
  }
  texts.count = count;
}

void ClearItemTexts(TItemTexts& texts) { texts = TItemTexts{}; }

void SetItemTexts(TItemTexts& texts, const std::u16string& question, const std::u16string& answer) {
  texts.question = question;
  texts.answers[0] = answer;
  // The later slots keep what they held; the count hides them.
  texts.count = 1;
}

}  // namespace qv
