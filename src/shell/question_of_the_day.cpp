// The tips file's questions and answers.
#include "shell/question_of_the_day.h"

#include <fstream>

#include "foundation/file_ops.h"
#include "foundation/strings.h"

namespace qv {

namespace {

bool StartsWith3(const std::string& line, const char* prefix) {
  return line.size() >= 3 && UpperCase(line.substr(0, 3)) == prefix;
}

}  // namespace

TTipsList TTipsList::ReadFile(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return TTipsList(std::move(lines));
}

bool TTipsList::WriteFile(const std::string& path) const {
  if (FileIsReadOnly(path)) return true;
  if (lines_.empty()) return !FileFound(path) || RemoveFile(path);
  std::string text;
  for (const std::string& line : lines_) text += line + "\r\n";
  std::string failure;
  return ReplaceWholeFile(path, text, failure);
}

TTip TTipsList::Take(bool remove) {
  TTip tip;
  std::size_t i = 0;
  while (i < lines_.size() && !StartsWith3(lines_[i], "Q: ")) ++i;
  if (i < lines_.size()) {
    tip.question = lines_[i].substr(3);
    ++i;
    while (i < lines_.size() && !StartsWith3(lines_[i], "A: ")) ++i;
    if (i < lines_.size()) {
      tip.answer = lines_[i].substr(3);
      ++i;
    }
  }
  if (remove) lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(i));
  return tip;
}

void TTipsList::Append(const TTip& tip) {
  lines_.push_back("q: " + tip.question);
  lines_.push_back("a: " + tip.answer);
  lines_.push_back(" ");
}

}  // namespace qv
