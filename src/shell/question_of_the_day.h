// The question of the day: questions and answers from the tips file "tips.txt" in the
// program's bin folder. A question is a line beginning with "Q: " and its answer the next
// line after it beginning with "A: " (either case); other lines are skipped. Questions
// the dialog moves to the end are written as "q: ", "a: " and a line of one blank.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct TTip {
  std::string question;
  std::string answer;
  bool Empty() const { return question.empty() && answer.empty(); }
};

class TTipsList {
 public:
  TTipsList() = default;
  explicit TTipsList(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // Reads the file's lines; an unreadable file gives an empty list.
  static TTipsList ReadFile(const std::string& path);
  // Writes the lines back, or deletes the file when none are left; a read-only file is
  // never changed. False when the write failed.
  bool WriteFile(const std::string& path) const;

  // The first question from the top and the first answer after it; with `remove`, every
  // line scanned (the question and answer lines included) leaves the list.
  TTip Take(bool remove);
  // Appends the tip's three lines.
  void Append(const TTip& tip);
  void Clear() { lines_.clear(); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  TTip TakeTip(bool remove);
  std::vector<std::string> lines_;
};

// The tips a new user finds at the first start: how to add, learn and grade items, and
// where the rest of the program is. Written to the tips file when it does not exist
// (never over the user's own); the question of the day then shows them one at a time.
// False when the file could not be written.
bool CreateFirstStartTips(const std::string& path);
// The text of those tips, as the file holds it.
std::string FirstStartTipsText();

}  // namespace qv
