// The tasklist's priorities and sorting, the edits typed into the task manager, and the
// text import, export and verification of a tasklist.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "collection/collection_options.h"
#include "collection/task_priority.h"
#include "collection/tasklist.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/version.h"

namespace qv {

namespace {

// Formats one number with a format that takes a single double. A result longer than 63 characters
// is cut, not written past the buffer.
std::string Printf(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

bool ReadNumber(const std::string& text, double& value) { return TextToFloat(Trim(text), value); }

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The page's own text: the markup characters of a description are shown as brackets.
std::string HtmlSafe(std::string text) {
  std::replace(text.begin(), text.end(), '<', '[');
  std::replace(text.begin(), text.end(), '>', ']');
  return text;
}

}  // namespace

// Splits off up to three blank-separated columns and takes the rest as the description, which is
// the layout ExportTasklist writes as text. "3.250 1000.0 2.50 Read book" gives value 1000, time
// 2.5 and "Read book". The first column is the computed priority and is not used as a number.
void ReadTaskLine(std::string_view line, double& value, double& time, std::string& description) {
  value = time = 0;
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    // The last column may run to the end of the line, where find_first_of returns npos; the
    // minimum turns that into the line's length.
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    tokens.push_back(line.substr(at, end - at));
    at = end;
  }
  description = at < line.size() ? Trim(line.substr(at)) : std::string();
  // With nothing after the third column, the longest column serves as the description, and the
  // first of equally long ones wins. A line holding only "Read" thus becomes a task named "Read"
  // with value and time 0.
  if (description.empty()) {
    for (const std::string_view token : tokens) {
      if (token.size() > description.size()) description = std::string(token);
    }
  }
  if (tokens.size() > 1) TextToFloat(tokens[1], value);
  if (tokens.size() > 2) TextToFloat(tokens[2], time);
}

// Reads the record as ReadTask does and then passes its deadline fields through AdjustDeadline.
// Use it for computing or showing a priority; the setters below use plain ReadTask, so that they
// write back what is stored.
bool TTasklist::ReadTaskFields(std::int32_t task, TTaskRecord& record) {
  if (!ReadTask(task, record)) return false;
  AdjustDeadline(record.Deadline, record.HalfTime, record.DeadlineType);
  return true;
}

// Gives kMaxTaskPriority both for a task that cannot be read and for a computed priority of 0.
double TTasklist::TaskPriorityAt(std::int32_t task) {
  TTaskRecord record{};
  if (!ReadTaskFields(task, record)) return kMaxTaskPriority;
  const double priority =
      TaskPriority(record.Value, record.Time, record.DeadlineType, record.Deadline, record.HalfTime);
  return priority == 0 ? kMaxTaskPriority : priority;
}

// Computes one integer key per task, in the present order, and lets the order sort itself by them.
// The new order is saved at once.
void TTasklist::SortByPriority() {
  const bool opened = OpenFile();
  TQueue keys;
  for (int i = 1; i <= order_->Count(); ++i) {
    TTaskRecord record{};
    // An unreadable task still gets a key, 0, because key number i has to belong to task number i
    // of the order.
    double priority = 0;
    if (ReadTaskFields(order_->GetElement(i), record)) {
      priority = TaskPriority(record.Value, record.Time, record.DeadlineType, record.Deadline, record.HalfTime);
    }
    // The queue holds 32-bit integers, so the priority is kept to three decimals: 3.2504 becomes
    // 3250, and closer priorities can share a key. The clamp at two thousand million stays inside
    // the int32 limit of 2147483647, so the cast cannot overflow.
    const double key = std::clamp(std::round(priority * 1000), -2e9, 2e9);
    keys.AddElement(static_cast<std::int32_t>(key), true);
  }
  order_->SortQueue(keys);
  order_->Save();
  CloseFile(opened);
}

// Asking for the top element also sorts the list and saves its order. An empty list gives 0 and is
// left alone.
std::int32_t TTasklist::TopTaskElement() {
  if (order_->Count() == 0) return 0;
  SortByPriority();
  return GetFirstTask();
}

// Returns true only when something was written. Text that is no number, an invalid position, an
// unreadable record and an unchanged value all give false.
bool TTasklist::SetTaskValue(std::int32_t task, const std::string& text) {
  double value = 0;
  TTaskRecord record{};
  if (!ReadNumber(text, value) || IsInvalidPosition(task) || !ReadTask(task, record)) return false;
  if (value == record.Value) return false;
  // With kDeadlineKeep the deadline and half-time arguments are passed as -1 placeholders; only
  // the value differs from the record.
  WriteTaskFields(*this, task, kDeadlineKeep, value, record.Time, -1, -1);
  return true;
}

// Follows the same rules as SetTaskValue for what counts as a change.
bool TTasklist::SetTaskTime(std::int32_t task, const std::string& text) {
  double time = 0;
  TTaskRecord record{};
  if (!ReadNumber(text, time) || IsInvalidPosition(task) || !ReadTask(task, record)) return false;
  if (time == record.Time) return false;
  // The deadline fields go back exactly as ReadTask gave them. Reading with ReadTaskFields here
  // would store the adjusted deadline in place of the original.
  WriteTaskFields(*this, task, record.DeadlineType, record.Value, time, record.Deadline, record.HalfTime);
  return true;
}

// A priority is not stored but computed, so the typed one is reached by scaling the task's value.
// With value 1000 and priority 4, typing 2 stores 2 * 1000 / 4 = 500. The time and the deadline
// stay as they are.
bool TTasklist::SetTaskPriority(std::int32_t task, const std::string& text) {
  double wanted = 0;
  TTaskRecord record{};
  if (!ReadNumber(text, wanted) || IsInvalidPosition(task) || !ReadTask(task, record)) return false;
  const double current = TaskPriorityAt(task);
  // The current priority is the divisor below, so 0 has to be turned away here.
  if (wanted == current || current == 0) return false;
  WriteTaskFields(*this, task, kDeadlineKeep, wanted * record.Value / current, record.Time, -1, -1);
  return true;
}

// Builds the whole export in memory and writes it in one step at the end, so an error while the
// tasks are being read leaves the target file as it was. The detail setting affects only the HTML
// form; the text form has fixed columns.
bool TTasklist::ExportTasklist(const std::string& file, bool html, TExportDetail detail) {
  try {
    // An existing file is first copied beside itself with the extension .bak, so "list.txt" is
    // kept as "list.bak" and an earlier backup of that name is overwritten.
    if (FileFound(file)) {
      std::filesystem::copy_file(file, std::filesystem::path(file).replace_extension(".bak"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    const bool opened = OpenFile();
    std::string out;
    const std::string name = FileNameOf(baseName_);
    if (html) {
      out += "<html>\r\n<head>\r\n";
      // UTF-8, as the page says: the tasklist's name and path and the descriptions keep
      // every letter.
      out += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";
      out += std::string("<meta name=\"GENERATOR\" content=\"") + kProductTitle + "\">\r\n";
      out += "<title>Quelvaron Tasklist: " + name + "</title>\r\n</head>\r\n<body>\r\n";
      out += "<p><font size=\"6\"><b>Tasklist: " + name + "</b></font> <b><font size=\"5\"> (" +
             std::to_string(order_->Count()) + " tasks)</font></b><br>\r\n";
      out += "Generated with: " + GetVersionText() + "<br>\r\n";
      out += "Date: " + FormatDateTime("c", Now()) + "<br>\r\n";
      out += "Source path: " + baseName_ + "<br>\r\n</a></p>\r\n<ol>\r\n";
    }
    for (int i = 1; i <= order_->Count(); ++i) {
      const std::int32_t task = order_->GetElement(i);
      TTaskRecord record{};
      // The result is not tested: a task that cannot be read still gets its line, so the number of
      // lines matches the count in the heading.
      ReadTaskFields(task, record);
      const double priority = TaskPriorityAt(task);
      // UTF-8 in both forms: every letter of a description is kept, and the text form
      // reads back into the same descriptions.
      const std::string description = WideToUtf8(GetTaskDescription(task));
      if (!html) {
        char line[128];
        // ReadTaskLine relies on this order of columns: priority, value, time, then the
        // description. For numbers that fit their widths the prefix is 40 characters long; the
        // description is added outside the buffer and is never cut.
        std::snprintf(line, sizeof line, "%14.3f %10.1f %10.2f    ", priority, record.Value, record.Time);
        out += line + description + "\r\n";
        continue;
      }
      out += "<li>";
      // Full detail gives value/time=priority, edDescriptions gives the bare description, and any
      // other setting gives the priority and the description.
      if (detail == edFull) {
        out += "<b><font size=\"4\" color=\"#FF00FF\">" + Printf("%.1f", record.Value) + "</font>/" +
               "<font size=\"4\" color=\"#0000FF\">" + Printf("%.2f", record.Time) + "</font>=</b>";
      }
      if (detail != edDescriptions) {
        out += "<b><font size=\"4\" color=\"#FF0000\">" + Printf("%.2f", priority) + "</b></font> - ";
      }
      out += HtmlSafe(description) + "</li>\r\n";
    }
    if (html) out += "</ol>\r\n</body>\r\n</html>\r\n";
    CloseFile(opened);
    std::string failure;
    if (!ReplaceWholeFile(file, out, failure, false)) throw std::runtime_error(failure);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error exporting tasklist to " + file, &e);
    return false;
  }
}

// Reads one task per line and matches it to this list by its exact description. A match updates
// that task; an unknown description goes to newTask. The outputs count all lines read, empty ones
// included, and the tasks created. A cancelled import also returns true, and the lines handled
// before it keep their effect.
bool TTasklist::ImportText(const std::string& fileName, const TNewTaskFromText& newTask, std::int32_t& processed,
                           std::int32_t& created) {
  processed = created = 0;
  std::string file = fileName;
  // The name is tried as given and then with .txt added, so "tasks" finds "tasks.txt".
  if (!FileFound(file)) file += ".txt";
  if (!FileFound(file)) {
    ReportError("File not found: \r\n" + fileName);
    return false;
  }
  try {
    const bool opened = OpenFile();
    // The descriptions of the tasks of this list, each naming its task.
    std::map<std::u16string, std::int32_t> described;
    for (int i = 1; i <= order_->Count(); ++i) {
      const std::int32_t task = order_->GetElement(i);
      // When several tasks share a description, emplace keeps the first in the list's order, and
      // that is the one an imported line updates.
      described.emplace(GetTaskDescription(task), task);
    }
    std::ifstream whole(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    if (whole.bad()) throw std::runtime_error("Cannot read " + file);
    // A file that is UTF-8 throughout (the program's own exports) is read as UTF-8; any
    // other, as older exports are, in the 8-bit code page.
    std::u16string decoded;
    // Only the verdict on the whole content is needed here; each description is decoded again on
    // its own below.
    const bool utf8 = DecodeUtf8(content, decoded);
    decoded.clear();
    std::istringstream in(content);
    TProgressBox box;
    // The 2 added to the size stands for a line break after the last line. "ab\r\ncd" has 6 bytes,
    // the total is 8, and the two lines bring the position to 4 and then 8.
    box.Start("Importing tasklist", static_cast<std::int64_t>(content.size()) + 2);
    std::int64_t position = 0;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Every line counts with its line break, empty ones too.
      position += static_cast<std::int64_t>(line.size()) + 2;
      ++processed;
      if (Trim(line).empty()) continue;
      bool isNew = false;
      // A line that fails is reported and the import goes on with the next one.
      try {
        double value = 0, time = 0;
        std::string rest;
        ReadTaskLine(line, value, time, rest);
        std::u16string description;
        if (!utf8 || !DecodeUtf8(rest, description)) description = Cp1252ToWide(rest);
        const auto found = described.find(description);
        if (found != described.end()) {
          // The match takes value and time from the line and is written with kDeadlineNone, so a
          // deadline it had does not survive the import.
          WriteTaskFields(*this, found->second, kDeadlineNone, value, time, 0, 0);
        } else if (newTask && newTask(description, value, time) > 0) {
          ++created;
          isNew = true;
        }
      } catch (const std::exception& e) {
        ReportException("Error processing task string: " + (utf8 ? line : Cp1252ToUtf8(line)), &e);
      }
      // The box is refreshed for each new task and otherwise at every fiftieth line. Cancelling is
      // noticed only at these points.
      if (isNew || processed % 50 == 0) {
        box.ShowDone(position);
        box.ShowCount("Tasks", created);
        if (box.Break()) break;
      }
    }
    box.Finish();
    CloseFile(opened);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error importing task text file: " + file, &e);
    return false;
  }
}

// Checks each task against the data of its element in two passes: the first reports and marks, the
// second deletes what was marked. The tasks are compared with the current tasklist of the options,
// so the object has to be that list. The result is the number of marked tasks.
std::int32_t TTasklist::Verify() {
  const std::int32_t list = CollectionOptions().currentTasklist;
  OpenReportFile("taskrecov", false);
  const bool opened = OpenFile();
  TProgressBox box;
  box.Start("Recovering tasklist " + baseName_, order_->Count());
  std::vector<std::int32_t> marked;
  const auto name = [this](std::int32_t task) {
    return "Task at Pos=" + std::to_string(task) + ": " + WideToUtf8(GetTaskDescription(task));
  };
  // True when the element of the task names this list and this task in its own data.
  const auto agrees = [&](std::int32_t task) {
    TTaskRecord record{};
    // The number may come from an element's data and lie beyond this file, so the range is tested
    // before the record is read.
    if (task < 1 || task > RecordCount() || !ReadTask(task, record) || record.Element <= 0) return false;
    std::int32_t ownTask = 0, ownList = 0;
    collection_.GetTaskData(record.Element, ownTask, ownList);
    return ownTask == task && ownList == list;
  };
  for (int i = 1; i <= order_->Count(); ++i) {
    if (i % 100 == 0) {
      box.ShowDone(i);
      // Cancelling ends the checking only; tasks marked up to here are still deleted below.
      if (box.Break()) break;
    }
    const std::int32_t n = order_->GetElement(i);
    // A failure at one task is reported and does not stop the check of the others.
    try {
      TTaskRecord record{};
      if (!ReadTask(n, record)) continue;
      const std::int32_t element = record.Element;
      // A task whose element is gone, or whose element belongs to another tasklist, is
      // only reported: the user decides in the task manager what becomes of it.
      if (element <= 0 || collection_.IsDeleted(element)) {
        WriteReportLine("Tasklist element does not exist\r\n   " + name(n) + "\r\n   " +
                        collection_.DescribeElement(element));
        continue;
      }
      std::int32_t p = 0, ownList = 0;
      collection_.GetTaskData(element, p, ownList);
      if (ownList != list) {
        WriteReportLine("Tasklist mismatach:\r\n   " + name(n) + "\r\n   Current list: \"" +
                        WideToUtf8(collection_.TasklistTitle(list)) + "\"\r\n   In element data: \"" +
                        WideToUtf8(collection_.TasklistTitle(ownList)) + "\"\r\n   " + collection_.DescribeElement(element));
      }
      // A position mismatch is resolved between the two tasks: the one whose element
      // does not name it is marked.
      if (p != n) {
        WriteReportLine("Task position mismatch:\r\n   " + name(n) + "\r\n   Position in tasklist: " +
                        std::to_string(n) + "\r\n   Position in element data: " + std::to_string(p) + "\r\n   " +
                        collection_.DescribeElement(element));
        const bool nAgrees = agrees(n), pAgrees = agrees(p);
        if (nAgrees && !pAgrees) marked.push_back(p);
        else if (!(nAgrees && pAgrees)) marked.push_back(n);
      }
    } catch (const std::exception& e) {
      ReportException("Error verifying task #" + std::to_string(n), &e);
    }
  }
  // Deleting waits until the walk is over, because removing tasks would shift the positions the
  // loop counts by. Sorting brings equal numbers together, so that each is handled once.
  std::sort(marked.begin(), marked.end());
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  for (const std::int32_t task : marked) {
    // A marked number that is not in the order has nothing to delete and is passed over.
    if (!order_->Contains(task)) continue;
    ReportWarning("Deleting mismatched " + name(task));
    DeleteTask(task);
  }
  box.Finish();
  CloseFile(opened);
  CloseReportFile(true);
  return static_cast<std::int32_t>(marked.size());
}

}  // namespace qv
