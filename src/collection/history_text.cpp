/*
 * Turns repetition records into one-line texts and back, and builds on those lines the element
 * export, the backup of a collection's history and the merge of a backup into a collection. The
 * backup follows each element's chain from its latest record back through PrevRecord, marks the
 * positions it meets, then writes unmarked records of existing elements as strays. The merge holds
 * one element's records in a buffer and saves them when a record of another element arrives or the
 * input ends. Export and import put their own box in the global progress box slot and restore the
 * former one afterwards.
 */
#include "collection/history_text.h"

#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/history_validation.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/string_lists.h"
#include "foundation/strings.h"

namespace qv {

namespace {

const std::string kBr = "\r\n";
const std::string kIndent = "\r\n   ";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A whole number within the range, or a failure naming the field.
std::int64_t WholeIn(const std::string& text, std::int64_t min, std::int64_t max, const char* field) {
  std::int32_t value = 0;
  if (text.empty() || ReadInteger(text, value) != 0 || value < min || value > max)
    throw std::runtime_error(std::string("Wrong ") + field + ": \"" + text + "\"");
  return value;
}

// A real number read with a point; false when the text holds none.
bool RealOf(const std::string& text, double& value) {
  return !text.empty() && ReadReal(text, value) == 0 && std::isfinite(value);
}

std::uint16_t ThousandthsOf(double value, const char* field) {
  // Checked before rounding: a huge value must not reach the integer conversion.
  if (!(value * 1000 > -1 && value * 1000 < 65536)) throw std::runtime_error(std::string(field) + " out of range");
  // Rounding can still leave the range, so the result is checked again: 65.5354 rounds to 65535
  // and passes, 65.5356 rounds to 65536 and fails, while -0.0004 rounds to 0 and passes.
  const std::int64_t v = RoundHalfEven(value * 1000);
  if (v < 0 || v > 65535) throw std::runtime_error(std::string(field) + " out of range");
  return static_cast<std::uint16_t>(v);
}

// "dd.mm.yy" (87..99 the 1900s, the rest the 2000s) or with a four-digit year.
bool ParseImportDate(const std::string& text, TDateTime& date) {
  const std::size_t first = text.find('.');
  const std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
  if (second == std::string::npos) return false;
  std::int32_t d = 0, m = 0, y = 0;
  if (ReadInteger(text.substr(0, first), d) != 0 || ReadInteger(text.substr(first + 1, second - first - 1), m) != 0 ||
      ReadInteger(text.substr(second + 1), y) != 0 || y < 0)
    return false;
  // 7 becomes 2007, 86 becomes 2086 and 87 becomes 1987; a year from 100 on is taken as written.
  // Exported lines hold two-digit years, so the round trip holds for dates from 1987 to 2086.
  if (y < 100) y += y < 87 ? 2000 : 1900;
  return TryEncodeDate(y, m, d, date);
}

}  // namespace

// ---- Record lines ------------------------------------------------------------------------------------

std::string HistoryRecordToText(TDatabase& db, const TRepetitionRecord& r) {
  std::string line;
  try {
    line = "Rep=" + std::to_string(r.Rep);
    line += " Date=" + FormatDateTime("dd.mm.yy", db.DayToDate(r.Day));
    line += " Int=" + std::to_string(r.Int);
    // Both special grades are written as "?", which reads back as kNoGrade, so the text does not
    // keep the two apart.
    line += " Grade=" + (r.Grade == kNoGrade || r.Grade == kTopicReviewGrade ? std::string("?") : std::to_string(r.Grade));
    line += " Laps=" + std::to_string(r.Laps);
    line += " ElNo=" + std::to_string(r.ElNo);
    line += " AFactor=" + FormatFloat("0.###", r.AFactor / 1000.0);
    line += " UFactor=" + FormatFloat("0.###", r.UFactor / 1000.0);
    line += " FI=" + std::to_string(r.FI);
  } catch (...) {
    ReportError("Cannot export repetition history record");
  }
  return line;
}

std::int32_t ImportDateToDay(TDatabase& db, const std::string& text, std::int32_t element, bool earlierDays,
                             const char* dateOf) {
  if (text == "0") return 0;
  TDateTime date = 0;
  if (ParseImportDate(text, date)) {
    // DateToDay is tried first. When it has no day for the date, EncodeDay gives the bare day
    // number, and a number of 0 or below is accepted if the caller allows it and it fits a signed
    // 16-bit day.
    if (const auto day = db.DateToDay(date)) return *day;
    int year = 0, month = 0, dayOfMonth = 0;
    DecodeDate(date, year, month, dayOfMonth);
    const std::int32_t day = db.EncodeDay(year, month, dayOfMonth);
    if (earlierDays && day < 1 && day >= -32768) return day;
  }
  if (TProgressReceiver* box = CurrentProgressBox())
    box->ReportMessage(std::string("Wrong date of ") + dateOf + ": " + text + " (El=" + std::to_string(element) + ")",
                       true);
  return 0;
}

bool TextToHistoryRecord(TDatabase& db, const std::string& text, TRepetitionRecord& record) {
  record = TRepetitionRecord{};
  std::string rest = text;
  // The next blank-separated token without its first `drop` characters.
  const auto token = [&rest](std::size_t drop) {
    // ExtractToken takes the token off rest, so the calls below must stay in the order of the
    // fields. The dropped length is that of the key with its equals sign: 4 for "Rep=", 8 for
    // "AFactor=".
    const std::string t = ExtractToken(rest, ' ');
    return t.size() > drop ? t.substr(drop) : std::string();
  };
  try {
    record.Rep = static_cast<std::uint8_t>(WholeIn(token(4), 0, 255, "Rep"));
    // Taken off here to keep the token order, but converted after ElNo is known, because the
    // message about a wrong date names the element.
    const std::string date = token(5);
    record.Int = static_cast<std::uint16_t>(WholeIn(token(4), 0, 65535, "Int"));
    const std::string grade = token(6);
    std::int32_t g = 0;
    // A grade that is no number, such as "?", becomes kNoGrade; a number must lie in 0 to 255, or
    // the line fails.
    record.Grade = !grade.empty() && ReadInteger(grade, g) == 0 ? static_cast<std::uint8_t>(WholeIn(grade, 0, 255, "Grade"))
                                                               : kNoGrade;
    record.Laps = static_cast<std::uint8_t>(WholeIn(token(5), 0, 255, "Laps"));
    record.ElNo = static_cast<std::int32_t>(
        WholeIn(token(5), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), "ElNo"));
    double value = 0;
    // AFactor is required. UFactor and FI may be missing or unreadable and then keep what the
    // reset above gave them, though a readable value out of range still fails the line.
    if (!RealOf(token(8), value)) throw std::runtime_error("Wrong AFactor");
    record.AFactor = ThousandthsOf(value, "AFactor");
    if (RealOf(token(8), value)) record.UFactor = ThousandthsOf(value, "UFactor");
    if (RealOf(token(3), value)) {
      // Checked before rounding to keep the conversion in range, and after it because rounding can
      // cross the limit: 127.4 gives 127, while 127.6 gives 128 and fails.
      if (!(value > -129 && value < 128)) throw std::runtime_error("FI out of range");
      const std::int64_t fi = RoundHalfEven(value);
      if (fi < -128 || fi > 127) throw std::runtime_error("FI out of range");
      record.FI = static_cast<std::uint8_t>(static_cast<std::int8_t>(fi));
    }
    const std::int32_t day = ImportDateToDay(db, date, record.ElNo, true, "the repetition");
    if (day > std::numeric_limits<std::int16_t>::max()) throw std::runtime_error("Date out of range");
    record.Day = static_cast<std::int16_t>(day);
    record.Hour = kUnknownHour;
    record.Prior = -1;
    return true;
  } catch (const std::exception&) {
    ReportError("Error converting text to repetition history record");
  }
  record.Day = 0;
  record.Hour = 0;
  record.Prior = 0;
  return false;
}

// ---- History lines of the element text format -----------------------------------------------------

void ElementHistoryToStrings(TDatabase& db, std::int32_t element, TStringList& list) {
  try {
    THistoryScope scope(db);
    TElementHistory history;
    // Reads the history as stored, without the validating reader, so an export to text corrects
    // and saves nothing.
    ReadElementHistory(db, element, history);
    for (const TRepetitionRecord& r : history) list.Add(HistoryRecordToText(db, r));
  } catch (const std::exception& e) {
    ReportException("Error converting repetition history to text at element #" + std::to_string(element), &e);
  }
}

void ElementHistoryFromStrings(TDatabase& db, TStringList& list, TElementHistory& history) {
  history.clear();
  try {
    while (list.Count() > 0) {
      const std::string line = PopFirstLine(list);
      if (Contains(line, "End RepHist #") || Contains(line, "End Element #") || Contains(line, "Begin Element #")) break;
      if (Contains(line, "Rep=") && Contains(line, "Date=") && Contains(line, "Int=")) {
        TRepetitionRecord r{};
        TextToHistoryRecord(db, line, r);
        // Checked before the append, so the history holds at most kMaxHistoryLength records. When
        // the limit is hit, the records so far stay and the unread lines remain in the list.
        if (history.size() >= kMaxHistoryLength) throw std::runtime_error("History too long");
        history.push_back(r);
      }
    }
  } catch (const std::exception& e) {
    ReportException("Error reading repetition history list", &e);
  }
}

// ---- The text backup ------------------------------------------------------------------------------------

std::string RepetitionBackupHeader(TDatabase& db) {
  return "Repetition history backup" + kBr + "Collection=" + db.CollectionPath() + kBr + "Date=" +
         FormatDateTime("dddddd, tt", Now()) + kBr;
}

// The importer passes over lines that start with 15 equals signs, so the banner must keep at least
// that many in front.
std::string StrayRepetitionsBanner() { return std::string(15, '=') + " Stray repetition positions " + std::string(20, '='); }

// Makes two passes over the history file: the chains of the elements, then the positions they left
// unmarked. The text is gathered in memory and written in one go at the end, also after a cancel,
// which leaves a backup of what was gathered until then.
std::int64_t WriteRepetitionHistoryBackup(TDatabase& db, const std::string& file) {
  std::int64_t exported = 0;
  TProgressReceiver* previous = CurrentProgressBox();
  auto box = std::make_unique<TProgressBox>();
  SetCurrentProgressBox(box.get());
  const std::int32_t count = db.GetElementCount();
  box->Start("Exporting repetition history", count);
  std::string text = RepetitionBackupHeader(db) + kBr;
  {
    THistoryScope historyScope(db);
    TElementFileScope elementScope(db);
    TRecordFile& history = db.HistoryFile();
    std::int64_t records = history.IsOpen() ? history.RecordCount() : 0;
    if (records < 0) records = 0;
    // Positions count from 1 because 0 ends a chain, hence the extra entry; ReadRecord counts from
    // 0, hence the p - 1 in readAt.
    std::vector<std::uint8_t> visited(static_cast<std::size_t>(records) + 1, 0);
    const auto readAt = [&history](std::int64_t p, TRepetitionRecord& r) {
      if (!history.ReadRecord(p - 1, r)) throw std::runtime_error(history.LastError());
    };
    try {
      for (std::int32_t n = 1; n <= count; ++n) {
        if (n % 100 == 0) {
          box->ShowDone(n);
          if (box->Break()) break;
        }
        TItemInfo info{};
        if (!db.ReadElementData(n, info) || info.Status == esDeleted) continue;
        if (info.HistoryHead == 0) continue;
        text += kBr + db.DescribeElement(n) + kBr;
        std::int32_t expectedDay = 0;
        for (std::int64_t p = info.HistoryHead; p > 0 && p <= records;) {
          TRepetitionRecord r{};
          readAt(p, r);
          // A record without an owner is written as this element's when its day is the one the
          // later record points back to: day 40 with interval 12 expects day 28. The change is
          // made in the local copy, not in the file.
          if (r.ElNo == 0 && r.Day == expectedDay) r.ElNo = n;
          text += HistoryRecordToText(db, r) + kBr;
          expectedDay = r.Day - r.Int;
          ++exported;
          visited[static_cast<std::size_t>(p)] = 1;
          p = r.PrevRecord;
          // Ends a chain that runs back into itself or into records already written for another
          // element; without this a loop in the pointers would go on forever.
          if (p > 0 && p <= records && visited[static_cast<std::size_t>(p)] != 0) p = 0;
        }
      }
    } catch (const std::exception& e) {
      ReportException("Error exporting repetitions", &e);
    }
    // A cancelled first pass leaves reachable records unmarked, and the second pass would write
    // them as strays.
    if (!box->Cancelled()) {
      box->Finish();
      box = std::make_unique<TProgressBox>();
      SetCurrentProgressBox(box.get());
      box->Start("Exporting stray repetitions", records);
      try {
        bool banner = false;
        for (std::int64_t p = 1; p <= records; ++p) {
          if (p % 500 == 0) {
            box->ShowDone(p);
            if (box->Break()) break;
          }
          if (visited[static_cast<std::size_t>(p)] != 0) continue;
          if (!banner) {
            banner = true;
            text += kBr + StrayRepetitionsBanner() + kBr + kBr;
          }
          TRepetitionRecord r{};
          readAt(p, r);
          TItemInfo info{};
          if (r.ElNo <= 0 || r.ElNo > count || !db.ReadElementData(r.ElNo, info) || info.Status == esDeleted) continue;
          text += kBr + "Stray " + db.DescribeElement(r.ElNo) + kBr + HistoryRecordToText(db, r) + kBr;
          ++exported;
        }
      } catch (const std::exception& e) {
        ReportException("Error exporting stray repetitions", &e);
      }
    }
  }
  std::string failure;
  if (!ReplaceWholeFile(file, text, failure)) ReportException("Cannot write " + file, failure);
  box->Finish();
  // Done before the return destroys this box, so the slot does not keep a pointer to it.
  SetCurrentProgressBox(previous);
  return exported;
}

void ExportRepetitionHistory(TDatabase& db, const std::string& file) {
  CollectionOptions().pathTransfer = ParentDirectory(file);
  const std::int64_t count = WriteRepetitionHistoryBackup(db, file);
  ReportWarning("Records exported: " + std::to_string(count));
  ShellOpenFile(file);
}

// ---- Import ----------------------------------------------------------------------------------------------

namespace {

// Merges the body of a backup. Body finds the headings and passes record lines through
// ElementLines or LooseLine to AddRecord, which loads the element's stored history into buffer_
// and inserts there. Consecutive records of the same element thus share one read and one save.
class THistoryImport {
 public:
  THistoryImport(TDatabase& db, TProgressBox& box, THistoryImportCounts& counts)
      : db_(db), box_(box), counts_(counts) {}

  // Expects from to lie behind the header lines and bytes to count them already. A break ends the
  // reading but still reaches the Flush below, so the element in the buffer is saved.
  void Body(const std::vector<std::string>& lines, std::size_t from, std::int64_t& bytes) {
    lines_ = &lines;
    next_ = from;
    bytes_ = &bytes;
    while (next_ < lines.size()) {
      const std::string line = NextLine();
      if (box_.Break()) break;
      if (StartsWith(line, "Item #") || StartsWith(line, "Topic #") || StartsWith(line, "Task #")) {
        const std::size_t hash = line.find('#');
        const std::size_t colon = line.find(':', hash);
        std::int32_t element = 0;
        if (colon == std::string::npos || ReadInteger(line.substr(hash + 1, colon - hash - 1), element) != 0) {
          box_.ReportMessage("Stray line: " + line, true);
          continue;
        }
        ElementLines(element);
      } else if (line.compare(0, 15, "Stray Element #") == 0) {
        std::string rest = line;
        ExtractToken(rest, ' ');
        ExtractToken(rest, ' ');
        std::string number = ExtractToken(rest, ' ');
        number = number.substr(0, number.find(':'));
        std::int32_t element = 0;
        // A heading "Stray Element #57:" leaves "#57" here, and the digits after the sign are
        // read. With no readable number the element becomes 0, and LooseLine then goes by the
        // record's own number.
        if (number.size() < 2 || ReadInteger(number.substr(1), element) != 0) element = 0;
        if (next_ < lines.size()) LooseLine(element, NextLine(), true);
      } else if (StartsWith(line, "Rep=")) {
        LooseLine(0, line, true);
      } else if (!line.empty() && line.compare(0, 15, std::string(15, '=')) != 0) {
        box_.ReportMessage("Stray line: " + line, true);
      }
    }
    Flush();
  }

 private:
  std::string NextLine() {
    const std::string& line = (*lines_)[next_++];
    *bytes_ += static_cast<std::int64_t>(line.size()) + 2;
    box_.ShowDone(*bytes_);
    return line;
  }

  // Reads records up to the first line that is not one and consumes that line too. In a backup
  // this is the empty line written in front of the next heading, which passes without a message.
  void ElementLines(std::int32_t element) {
    try {
      while (next_ < lines_->size()) {
        const std::string line = NextLine();
        if (!StartsWith(line, "Rep=")) {
          if (!line.empty()) box_.ReportMessage("Incorrect line: " + line, true);
          return;
        }
        TRepetitionRecord r{};
        TextToHistoryRecord(db_, line, r);
        AddRecord(element, r);
      }
    } catch (const std::exception&) {
      ReportError("Error reading repetition history for " + db_.DescribeElement(element));
    }
  }

  void LooseLine(std::int32_t element, const std::string& line, bool announce) {
    TRepetitionRecord r{};
    TextToHistoryRecord(db_, line, r);
    // The mismatch is not settled here: AddRecord refuses a record whose ElNo differs from the
    // element.
    if (element != 0 && element != r.ElNo) {
      box_.ReportMessage("Element number mismatch!" + kIndent + db_.DescribeElement(element) + kIndent + line, true);
    } else if (element == 0 && r.ElNo != 0) {
      box_.ReportMessage("Abandoned repetition record!" + kIndent + db_.DescribeElement(r.ElNo) + kIndent + line, true);
      element = r.ElNo;
    } else if (announce) {
      box_.ReportMessage("Adding stray repetition: " + line, false);
    }
    box_.ReportMessage("Adding stray repetition to " + db_.DescribeElement(element) + kIndent + line, false);
    AddRecord(element, r);
  }

  void AddRecord(std::int32_t element, const TRepetitionRecord& record) {
    if (element < 1 || element > db_.GetElementCount()) {
      box_.ReportMessage("Element #" + std::to_string(element) + " not found", true);
      return;
    }
    TItemInfo info{};
    if (!db_.ReadElementData(element, info)) return;  // reported
    if (info.Status == esDeleted) {
      box_.ReportMessage("Ignoring deleted element #" + std::to_string(element) + " repetition " +
                             std::to_string(record.Rep),
                         false);
      return;
    }
    // The first record tells whose history is buffered. For another element the old buffer is
    // saved before the new history overwrites it.
    if (buffer_.empty() || buffer_.front().ElNo != element) {
      Flush();
      std::int32_t head = info.HistoryHead;
      ReadCheckedElementHistory(db_, element, buffer_, head);
    }
    // Positions count from 1. With stored days 10, 20 and 30 a record of day 25 gives 3, and one
    // of day 35 gives 3 too, since the position stops at the buffer's size; an empty buffer gives
    // 1.
    std::size_t position = 1;
    while (position < buffer_.size() && buffer_[position - 1].Day < record.Day) ++position;
    // Letting in a foreign record would break the rule that the buffer holds one element, on which
    // the test of its first record rests.
    if (record.ElNo != element) {
      box_.ReportMessage("Wrong repetition history record ownership" + kIndent + "Found: " +
                             db_.DescribeElement(record.ElNo) + kIndent + "Expected: " + db_.DescribeElement(element) +
                             kIndent + "Record: " + HistoryRecordToText(db_, record),
                         true);
      return;
    }
    ++counts_.imported;
    InsertHistoryRecord(buffer_, position, record);
  }

 public:
  // An empty buffer names no element, so there is nothing to save. Clearing afterwards makes a
  // repeated call do nothing.
  void Flush() {
    if (!buffer_.empty()) SaveElementHistory(db_, buffer_);
    buffer_.clear();
  }

 private:
  TDatabase& db_;
  TProgressBox& box_;
  THistoryImportCounts& counts_;
  TElementHistory buffer_;
  const std::vector<std::string>* lines_ = nullptr;
  std::size_t next_ = 0;
  std::int64_t* bytes_ = nullptr;
};

}  // namespace

bool ImportRepetitionHistory(TDatabase& db, const std::string& file, THistoryImportCounts& counts) {
  counts = THistoryImportCounts{};
  // These totals are global; they are reset here so that the figures taken at the end belong to
  // this import.
  HistoryCounts() = THistoryCounts{};
  if (!FileFound(file)) {
    ReportError("File not found: " + file);
    return false;
  }
  const std::string bytes = ReadTextFile(file);
  const std::vector<std::string> lines = SplitLines(bytes);
  std::int64_t done = 0;
  const auto line = [&](std::size_t i) {
    if (i >= lines.size()) return std::string();
    done += static_cast<std::int64_t>(lines[i].size()) + 2;
    return lines[i];
  };
  if (!Contains(line(0), "Repetition history backup") &&
      AskYesNo("Wrong repetition history backup header" + kBr + "Continue?") != idYes)
    return false;
  const std::string collectionLine = line(1);
  // Drops the 11 characters of "Collection="; a line no longer than that gives an empty source
  // path.
  const std::string source = collectionLine.size() > 11 ? collectionLine.substr(11) : std::string();
  if (!SameText(source, db.CollectionPath()) &&
      AskYesNo("Source collection mismatch!" + kBr + "Current=" + db.CollectionPath() + kBr + "Source=" + source + kBr +
               "Continue?") != idYes)
    return false;
  line(2);

  THistoryScope scope(db);
  OpenReportFile("Rep History Import", false);
  TProgressReceiver* previous = CurrentProgressBox();
  auto box = std::make_unique<TProgressBox>();
  SetCurrentProgressBox(box.get());
  box->Start("Importing repetition history", static_cast<std::int64_t>(bytes.size()));
  THistoryImport import(db, *box, counts);
  try {
    import.Body(lines, 3, done);
  } catch (const std::exception& e) {
    import.Flush();
    ReportException("Error importing repetition history", &e);
  }
  // Copied after Body and its final Flush, since that save can still add to the written total.
  counts.read = HistoryCounts().read;
  counts.written = HistoryCounts().written;
  box->ReportMessage(kBr + "Records read from history: " + std::to_string(counts.read) + kBr +
                         "Records imported from file: " + std::to_string(counts.imported) + kBr +
                         "Records written back: " + std::to_string(counts.written) + kBr,
                     false);
  box->Finish();
  SetCurrentProgressBox(previous);
  CloseReportFile(true);
  return true;
}

}  // namespace qv
