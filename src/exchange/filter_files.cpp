// Filter files (see filter_files.h).
#include "exchange/filter_files.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "collection/element_steps.h"

namespace qv {

namespace {

// The enumerators are the positions of the header strings in ReadFilterText, which stores the
// matched position as the section number, so both lists must keep the same order. A fresh filter
// state starts at 0, which is fsInclude.
enum TSection { fsInclude, fsExclude, fsDelimiters, fsOptions, fsReplace, fsCut };

// The words of a line: blanks separate, single quotes hold blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // Blanks at the end of a line stop here; going on would add an empty last word.
    if (i >= line.size()) break;
    std::string word;
    // A quote counts only at the start of a word: don't stays one word. The closing quote ends the
    // word even when no blank follows, a missing one lets the word run to the end of the line, and
    // '' gives an empty word that the callers test for.
    if (line[i] == '\'') {
      const std::size_t end = line.find('\'', i + 1);
      word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      const std::size_t end = line.find_first_of(" \t\r", i);
      word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? line.size() : end;
    }
    words.push_back(word);
  }
  return words;
}

// "#" and a number from 0 to 255 is that character.
std::string Coded(const std::string& word) {
  // The length limit admits one to three digits, so stoi cannot overflow. #9 becomes a tab, while
  // a lone # and #256 stay literal text. Words has already dropped the quotes, so a quoted '#9' is
  // coded too.
  if (word.size() >= 2 && word.size() <= 4 && word[0] == '#' &&
      std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int code = std::stoi(word.substr(1));
    if (code <= 255) return std::string(1, static_cast<char>(code));
  }
  return word;
}

// Each table is tested on its own before an entry is added: with 129 entries the 130th still fits,
// the next one is reported and dropped.
bool Room(std::size_t count) {
  if (count < TReplaceFilter::kMaxEntries) return true;
  ReportError("Too many filter strings\r\n(max=" + IntToStr(TReplaceFilter::kMaxEntries) + ")");
  return false;
}

void AddComment(std::string& comments, const std::string& part) {
  if (part.empty()) return;
  if (!comments.empty()) comments += " | ";
  comments += part;
}

std::string TrimBreaks(const std::string& text) { return TrimChars(text, " \r\n"); }

// Finds `word` in `text` from `from`, without regard to case.
std::size_t FindNoCase(const std::string& text, const std::string& word, std::size_t from) {
  // An empty word counts as not found, since find would otherwise match it at every position. The
  // offset found in the upper-case copy is applied to the text itself, so UpperCase must keep the
  // length and position of each byte.
  if (word.empty() || from > text.size()) return std::string::npos;
  const std::string upperText = UpperCase(text), upperWord = UpperCase(word);
  return upperText.find(upperWord, from);
}

}  // namespace

TReplaceFilter& LoadedFilter() {
  static TReplaceFilter filter;
  return filter;
}

void ReadFilterText(TReplaceFilter& filter, const std::string& text) {
  const int section = filter.section;
  // The reset clears the name as well, which is why LoadFilterFile sets it after this call. Lines
  // before the first header fall into the section that was current when the previous filter ended.
  filter = TReplaceFilter{};
  filter.section = section;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // For a last line without a line break, end is the text size, so this step passes the end and
    // the loop stops.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string upper = UpperCase(line);
    static const char* const headers[] = {"[INCLUDE]", "[EXCLUDE]", "[DELIMITERS]", "[OPTIONS]", "[REPLACE]", "[CUT]"};
    bool header = false;
    // A header is recognised anywhere in the line and in any case. The rest of that line is
    // dropped, so no entry can share a line with a header or contain one.
    for (int h = 0; h < 6; ++h)
      if (upper.find(headers[h]) != std::string::npos) {
        filter.section = h;
        header = true;
        break;
      }
    if (header) continue;
    const std::vector<std::string> words = Words(line);
    switch (filter.section) {
      case fsInclude:
        if (!words.empty() && !words[0].empty() && Room(filter.includes.size())) filter.includes.push_back(words[0]);
        break;
      case fsExclude:
        // An exclude entry keeps the whole line, blanks and quotes included, whereas an include
        // entry keeps just its first word.
        if (!line.empty() && Room(filter.excludes.size())) filter.excludes.push_back(line);
        break;
      case fsDelimiters:
        // Delimiters are taken literally: unlike replacement words they do not pass through Coded,
        // so #9 here means those two characters.
        if (words.size() >= 2 && !words[0].empty() && !words[1].empty() && Room(filter.delimiters.size()))
          filter.delimiters.push_back({words[0], words[1], words.size() >= 3 && UpperCase(words[2]) == "COMMENT"});
        break;
      case fsOptions:
        // One option is taken per line, the first of this list found in it, not the first in the
        // line: "REVERSE FULL" records FULL and leaves the reverse flag unset.
        for (const char* option : {"FULL", "SLIM", "RESET", "ORDATA", "NO-WAV", "NO-BMP", "REVERSE", "KEEP-NULL"})
          if (upper.find(option) != std::string::npos) {
            if (Room(filter.options.size())) filter.options.push_back(option);
            if (std::string(option) == "REVERSE") filter.reverse = true;
            break;
          }
        break;
      case fsReplace:
      case fsCut: {
        if (words.empty() || words[0].empty()) break;
        TFilterReplacement r;
        r.source = Coded(words[0]);
        // A [REPLACE] line with one word gets an empty target and so deletes its source, as a cut
        // does. The COMMENT mark is read for cuts alone.
        if (filter.section == fsReplace) r.target = words.size() >= 2 ? Coded(words[1]) : std::string();
        else r.comment = words.size() >= 2 && UpperCase(words[1]) == "COMMENT";
        if (!Room(filter.replacements.size())) break;
        // With "a b" followed by "b c" the warning shows a->b->c and "Lines: 1 and 2". These
        // numbers are positions in the replacement table, not lines of the file. The entry is
        // added all the same.
        for (std::size_t k = 0; k < filter.replacements.size(); ++k)
          if (!r.source.empty() && filter.replacements[k].target == r.source)
            ReportError("Warning! Futile conversion\r\n" + filter.replacements[k].source + "->" +
                        filter.replacements[k].target + "->" + r.target + "\r\nLines: " + IntToStr(k + 1) + " and " +
                        IntToStr(filter.replacements.size() + 1));
        filter.replacements.push_back(r);
        break;
      }
      default: break;
    }
  }
  // The swap waits until all lines are read, because REVERSE may come after the replacements.
  // "colour color" then turns color into colour; the order of the entries stays. A cut ends up
  // with an empty source, which ApplyFilterToString skips. The new source is limited to its first
  // 20 bytes.
  if (filter.reverse)
    for (TFilterReplacement& r : filter.replacements) {
      std::swap(r.source, r.target);
      r.source = r.source.substr(0, 20);
    }
}

bool LoadFilterFile(const std::string& file) {
  try {
    if (!FileFound(file)) throw std::runtime_error("File not found: " + file);
    // The file is read completely before ReadFilterText clears the state, so a failed read leaves
    // the filter loaded earlier in force.
    ReadFilterText(LoadedFilter(), ReadTextFile(file));
    LoadedFilter().name = file;
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot load filter " + file, &e);
  }
  return false;
}

// The fixed part gives short texts room to grow: 100 bytes may become 66336.
std::size_t FilteredTextLimit(std::size_t size) { return 8 * size + 65536; }

bool ApplyFilterToString(const TReplaceFilter& filter, std::string& text, bool cutToEnd, std::string& comments) {
  const std::string original = text;
  const std::size_t limit = FilteredTextLimit(original.size());
  // The caller's string may already hold comments; on an error it is cut back to this length, so
  // that no comment remains from a pass that was undone.
  const std::size_t commentsBefore = comments.size();
  try {
    // Each pair is worked through the whole text before the next one starts. For "a <!-- x --> b",
    // open is 2, close 9 and end 12: x goes to the comments, the erase leaves two blanks, and one
    // of them is removed, giving "a b". The search resumes at the place of the removal.
    for (const TFilterDelimiter& d : filter.delimiters) {
      std::size_t from = 0;
      for (;;) {
        const std::size_t open = FindNoCase(text, d.opening, from);
        if (open == std::string::npos) break;
        const std::size_t close = FindNoCase(text, d.closing, open + d.opening.size());
        // No closing delimiter follows, so no later opening can be closed either and the pair is
        // finished.
        if (close == std::string::npos) {
          if (cutToEnd) text.erase(open);
          break;
        }
        const std::size_t end = close + d.closing.size();
        if (d.comment) AddComment(comments, Trim(text.substr(open + d.opening.size(), close - open - d.opening.size())));
        text.erase(open, end - open);
        // The double blank left behind becomes one.
        if (open > 0 && open < text.size() && text[open - 1] == ' ' && text[open] == ' ') text.erase(open, 1);
        from = open;
      }
    }
    bool delimited = text != original;
    if (delimited) text = TrimBreaks(text);
    // Each stage trims the text only if that stage changed it, so a text the filter does not touch
    // keeps its outer blanks and is not reported as changed.
    const std::string afterDelimiters = text;
    for (const TFilterReplacement& r : filter.replacements) {
      if (r.source.empty()) continue;
      // Each occurrence in turn, from the start, is replaced by the target, until an
      // occurrence would begin inside what the entry has produced (in a target, or across
      // its ends): the text is built anew in one pass, not moved at every replacement.
      const std::size_t s = r.source.size();
      std::string made;
      std::size_t rest = 0;  // where the text not yet taken begins
      for (std::size_t at = text.find(r.source); at != std::string::npos; at = text.find(r.source, rest)) {
        if (r.comment) AddComment(comments, r.source);
        // The sum is the length the text would have if replacing stopped after this occurrence. It
        // is tested before anything is appended, and the exception leads to the restore below.
        if (made.size() + (at - rest) + r.target.size() + (text.size() - at - s) > limit)
          throw std::length_error("The filter makes the text longer than " + std::to_string(limit) + " bytes");
        made.append(text, rest, at - rest);
        const std::size_t targetAt = made.size();
        made += r.target;
        rest = at + s;
        // What an occurrence beginning before the target's end would lie in: the last
        // bytes before the target, the target, and the first bytes after it.
        const std::size_t from = targetAt >= s - 1 ? targetAt - (s - 1) : 0;
        const std::string around = made.substr(from) + text.substr(rest, s - 1);
        const std::size_t next = around.find(r.source);
        if (next != std::string::npos && from + next < made.size()) break;
      }
      // Nothing was found. A cut that empties the text also leaves made empty, but rest is then
      // past 0, so its result is still taken over.
      if (rest == 0 && made.empty()) continue;
      made.append(text, rest, std::string::npos);
      text = std::move(made);
    }
    if (text != afterDelimiters) text = TrimBreaks(text);
  } catch (const std::exception& e) {
    ReportException("Error filtering " + original, &e);
    text = original;
    comments.resize(commentsBefore);
    return false;
  }
  return text != original;
}

bool FilterAndReportString(const TReplaceFilter& filter, std::string& text, bool cutToEnd, std::int32_t& count,
                           TProgressBox* box) {
  try {
    const std::string old = text;
    // Comments collected here are discarded when the call returns; FilterMember is the one that
    // stores them.
    std::string comments;
    if (!ApplyFilterToString(filter, text, cutToEnd, comments)) return false;
    if (box) box->ShowText(old);
    WriteReportLine("Replacing: " + old + "\r\n   with: " + text);
    ++count;
    return true;
  } catch (const std::exception& e) {
    ReportException("Error filtering string: " + text, &e);
    return false;
  }
}

std::string ModifiedMembersText(std::int32_t count) {
  if (count == 0) return "Nothing changed";
  return IntToStr(count) + " registry member" + (count == 1 ? " has" : "s have") + " been modified";
}

bool FilterMember(TDatabase& db, TRegistry& registry, std::int32_t member, std::int32_t element,
                  const TReplaceFilter& filter, std::string& label, std::int32_t& count, TProgressBox* box) {
  if (member <= 0) return false;
  try {
    std::int32_t m = member;
    const std::u16string before = registry.GetMemberText(m);
    const std::string old = WideToUtf8(before);
    std::string text = old, comments;
    // A stored member is filtered without cutToEnd, so an opening delimiter that is never closed
    // stays in the text.
    if (!ApplyFilterToString(filter, text, false, comments)) return false;
    if (box) box->ShowText(old);
    WriteReportLine("Replacing: " + old + "\r\n   with: " + text);
    ++count;
    // The whole text is replaced, so that the member's RTF document or HTML file follows.
    registry.ReplaceInMember(m, before, 0, Utf8ToWide(text), before);
    // ApplyFilterToRegistry passes element 0, as a registry member has no single element to take
    // the comment; the comments are then dropped.
    if (!comments.empty() && element > 0 && !label.empty()) {
      db.AddComment(element, Utf8ToWide("<" + label + ">" + comments + "</" + label + ">"));
      label.clear();
    }
    return true;
  } catch (const std::exception& e) {
    ReportException("Error filtering registry member at #" + IntToStr(member), &e);
  }
  return false;
}

std::int32_t ApplyFilterToCollection(TDatabase& db, const TReplaceFilter& filter, TProgressBox* box) {
  std::int32_t count = 0;
  TRegistry* texts = db.GetRegistry(rkText);
  if (!texts) return 0;
  try {
    const std::int32_t total = db.GetElementCount();
    if (box) box->Start("Filtering collection with " + filter.name, total);
    // The elements change in steps of one store operation each.
    TElementSteps steps(db, 1000, false);
    for (std::int32_t n = 1; n <= total; ++n) {
      steps.Next();
      if (box) {
        // Cancelling ends the loop but not the function: what was changed stays, and the count so
        // far is still reported and returned.
        if (box->Break()) break;
        if (n % 5 == 0) {
          box->ShowDone(n);
          box->ShowCount("Replaced:", count);
        }
      }
      if (db.IsDeleted(n)) continue;
      TItemInfo r{};
      db.ReadElementData(n, r);
      // The label is set anew for each element because FilterMember clears it once it has stored a
      // comment. Components are numbered from 1, so a text in second place gets T2.
      std::string label = "C";
      if (r.Title > 0) FilterMember(db, *texts, r.Title, n, filter, label, count, box);
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      if (!data.LoadElement(n)) continue;
      for (int k = 1; k <= data.ComponentCount(); ++k) {
        switch (data.GetComponentType(k)) {
          case ctText: label = "T" + IntToStr(k); break;
          case ctSpell: label = "P" + IntToStr(k); break;
          case ctSound: label = "S" + IntToStr(k); break;
          case ctRTF: label = "R" + IntToStr(k); break;
          case ctHTML: label = "H" + IntToStr(k); break;
          default: break;
        }
        FilterMember(db, *texts, data.GetTextMember(k), n, filter, label, count, box);
      }
    }
    if (box) {
      box->ReportMessage(ModifiedMembersText(count), false);
      box->Finish();
    }
  } catch (const std::exception& e) {
    ReportException("Error applying filter to the collection", &e);
  }
  return count;
}

std::int32_t ApplyFilterToRegistry(TDatabase& db, TRegistry& registry, const TReplaceFilter& filter, TProgressBox* box) {
  std::int32_t count = 0;
  try {
    // A subset number above 5 falls back to subset 0, which is then made current, so that the size
    // and the positions used below refer to the same subset.
    const int subset = registry.CurrentSubsetNo() <= 5 ? registry.CurrentSubsetNo() : 0;
    registry.SetSubset(subset);
    if (box) {
      box->Start("Filtering registry with " + filter.name, registry.SubsetSize(subset));
      box->ShowCount("Replaced:", 0);
    }
    // A member is filtered once: after a change the same position is visited again (the
    // member may have moved in the sorted subset), but a member that moved further on is
    // not filtered a second time when its new position is reached.
    std::vector<bool> filtered(static_cast<std::size_t>(registry.GetMemberCount()) + 1, false);
    std::string label;
    for (std::int32_t position = 1; position <= registry.SubsetSize(subset); ++position) {
      if (box && position % 10 == 0) {
        box->ShowDone(position);
        box->ShowCount("Replaced:", count);
        if (box->Break()) break;
      }
      const std::int32_t member = registry.GetSubsetMember(position);
      // The table is sized by the member count at the start, with index 0 unused; a member with a
      // higher number is passed over.
      if (member <= 0 || member >= static_cast<std::int32_t>(filtered.size()) || filtered[member] ||
          registry.IsDeleted(member))
        continue;
      filtered[member] = true;
      // Stepping back cancels the loop's increment. After a change at position 7, position 7 is
      // read again: another member there gets its turn, the same one is already marked and the
      // loop moves to 8. Without the mark, a filter such as "a" to "aa" would change the same
      // member endlessly.
      if (FilterMember(db, registry, member, 0, filter, label, count, box)) --position;
    }
    MessageBoxes().MsgDialogInformation(ModifiedMembersText(count));
    if (box) box->Finish();
  } catch (const std::exception& e) {
    ReportException("Error filtering registry", &e);
  }
  return count;
}

}  // namespace qv
