// Small routines on element data that several windows share: whether a file already
// lies in the collection's filespace, the clean-up of a stray task reference, and the
// question-and-answers record of items imported from text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

class TComponentData;
struct TItemInfo;

// True when the path (either slash) lies in the collection's elements folder, unless its
// folder is a saved web page's "_files" folder. `collectionFile` is the collection's
// header path.
bool IsIntrusiveFile(const std::string& collectionFile, const std::string& path);

// An element that is not a task (type 2) loses the task of its parameters.
void VerifyTaskStatus(TComponentData& data, std::uint8_t elementType);

// A question with up to seven answers; the first `count` answers are the valid ones.
struct TItemTexts {
  std::uint8_t count = 0;
  std::u16string question;
  std::array<std::u16string, 7> answers;
};
// Line breaks trimmed at both ends of every text; the non-empty answers moved to the
// front in their order, the count their number.
void NormalizeItemTexts(TItemTexts& texts);
void ClearItemTexts(TItemTexts& texts);
void SetItemTexts(TItemTexts& texts, const std::u16string& question, const std::u16string& answer);

}  // namespace qv
