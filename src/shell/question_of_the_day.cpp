// The tips file's questions and answers.
#include "shell/question_of_the_day.h"

#include <fstream>

#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// Keeps questions and answers as the plain lines of a text file, marked "Q: " and "A: ".
// CreateFirstStartTips provides a first file, ReadFile loads the lines, Take hands out the first
// tip and can drop it, Append adds one at the end, and WriteFile saves what is left. Changes stay
// in memory until WriteFile is called.
bool StartsWith3(const std::string& line, const char* prefix) {
  // Only the line is upper-cased, so the prefix must be given in capitals. This is how the "q: "
  // and "a: " lines written by Append are found again.
  return line.size() >= 3 && UpperCase(line.substr(0, 3)) == prefix;
}

// One question and its answer a line each; the answers name the buttons and menus as a
// new user sees them (File and Help only until the level is raised).
constexpr const char* kFirstStartTips[][2] = {
    {"How do I add my first item to the collection?",
     "Click \"Add new\" at the bottom of the element window (or press Alt+A). Type the question in the upper "
     "field, click the lower field and type the answer. The item is kept as soon as you go on."},
    {"How do I learn the items I have added?",
     "Click \"Learn\". Recall the answer, click \"Show answer\" and grade yourself, from \"Bright\" (perfect "
     "recall) to \"Null\" (no idea at all). The program then works out when you will see the item again."},
    {"How often should I come back?",
     "Every day: start the program and click \"Learn\". It shows the items due today, and the better you "
     "remember an item, the longer it waits before it comes back."},
    {"Where are the other menus and the toolbars?",
     "A new user sees the File and Help menus only. Choose File > Level > Middle (or Professional) to see "
     "the Edit, Search, Learn, View, Tools and Window menus, the toolbars and File > Exit."},
    {"How do I start a collection of my own?",
     "Choose File > New and give the collection a name (letters of any language will do). File > Open "
     "brings back the collection you worked on before."},
    {"What do the buttons of this window do?",
     "\"Remember\" adds the question shown to your collection as an item; \"Next question\" shows another; "
     "\"Delete\" drops this one. Clear the box below to stop this window from showing at start-up; Help > "
     "Question of the Day brings it back."},
};

}  // namespace

std::string FirstStartTipsText() {
  std::string text;
  for (const auto& tip : kFirstStartTips) text += std::string("Q: ") + tip[0] + "\r\nA: " + tip[1] + "\r\n \r\n";
  return text;
}

bool CreateFirstStartTips(const std::string& path) {
  // An existing file is left as it is, so questions already deleted or added there survive.
  if (FileFound(path)) return true;
  return WriteStringToTextFile(path, FirstStartTipsText());
}

TTipsList TTipsList::ReadFile(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    // The file is read in binary mode, so the carriage return of each line ending is removed here;
    // WriteFile puts it back.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return TTipsList(std::move(lines));
}

bool TTipsList::WriteFile(const std::string& path) const {
  // A read-only file counts as success although nothing is written.
  if (FileIsReadOnly(path)) return true;
  // An empty list is saved as no file at all; a file that is already gone is success too.
  if (lines_.empty()) return !FileFound(path) || RemoveFile(path);
  std::string text;
  for (const std::string& line : lines_) text += line + "\r\n";
  std::string failure;
  return ReplaceWholeFile(path, text, failure);
}

TTip TTipsList::Take(bool remove) {
  try {
    return TakeTip(remove);
  } catch (const std::exception& e) {
    // The memos stay empty, which the dialog reads as no more questions.
    ReportException("Cannot read the next tip", &e);
    return TTip();
  }
}

TTip TTipsList::TakeTip(bool remove) {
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
  // Drops everything up to and including the answer; the blank line after it stays and is skipped
  // by the next search. When no question is found, i is at the end and the whole list is emptied.
  if (remove) lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(i));
  return tip;
}

void TTipsList::Append(const TTip& tip) {
  // Appending a tip that was taken with remove set moves it to the end of the list.
  lines_.push_back("q: " + tip.question);
  lines_.push_back("a: " + tip.answer);
  lines_.push_back(" ");
}

}  // namespace qv
