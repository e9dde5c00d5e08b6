// The element text format's writers and the collection text import (see element_transfer.h).
#include "exchange/element_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "collection/commits.h"
#include "collection/database.h"
#include "collection/history_text.h"
#include "collection/repetition_history.h"
#include "exchange/element_text.h"
#include "exchange/script_renumbering.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/element_names.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/slot_renumbering.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The size of a valid user profile (the optimization record file).
constexpr std::int64_t kUserProfileSize = 18876;

std::string Factor(std::uint16_t thousandths) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", thousandths / 1000.0);
  return buffer;
}

std::string DayText(TDatabase& db, std::int32_t day) {
  if (day == 0) return "0";
  return FormatDateTime("dd.mm.yy", db.DayToDate(day));
}

std::string TitleLine(TDatabase& db, std::int32_t n) {
  return ReplaceLineBreaks(WideToUtf8(db.GetTitleText(n)), " ");
}

void ElementInfoToText(TDatabase& db, std::int32_t n, TStringList& list) {
  try {
    TItemInfo r{};
    db.ReadElementData(n, r);
    list.Add("Begin ElementInfo #" + IntToStr(n));
    list.Add("Title=" + TitleLine(db, n));
    list.Add("Type=" + ElementTypeName(r.Type));
    list.Add("Status=" + ElementStatusName(r.Status));
    list.Add("FirstGrade=" + IntToStr(r.FirstGrade));
    char ordinal[64];
    std::snprintf(ordinal, sizeof ordinal, "%.6f", Real48ToDouble(r.Ordinal));
    list.Add(std::string("Ordinal=") + ordinal);
    list.Add("Repetitions=" + IntToStr(r.Repetitions));
    list.Add("Lapses=" + IntToStr(r.Lapses));
    list.Add("Interval=" + IntToStr(r.Interval));
    list.Add("LastRepetition=" + DayText(db, r.LastRepetition));
    list.Add("AFactor=" + Factor(r.AFactor));
    list.Add("UFactor=" + Factor(r.UFactor));
    list.Add("RepetitionHistory=" + IntToStr(r.HistoryHead));
    list.Add("ForgettingIndex=" + IntToStr(r.ForgettingIndex));
    list.Add("End ElementInfo #" + IntToStr(n));
  } catch (const std::exception& e) {
    ReportException("Error converting element info to text", &e);
  }
}

}  // namespace

TCollectionFilesScope::TCollectionFilesScope(TDatabase& db)
    : elements_(db),
      contents_(db),
      history_(db),
      texts_(db.GetRegistry(rkText)),
      templates_(db.GetRegistry(rkTemplate)) {
  if (texts_) texts_->OpenFiles(textsOpened_);
  if (templates_) templates_->OpenFiles(templatesOpened_);
}

TCollectionFilesScope::~TCollectionFilesScope() {
  if (templates_) templates_->CloseFiles(templatesOpened_);
  if (texts_) texts_->CloseFiles(textsOpened_);
}

std::string ElementTypeName(TElementType type) {
  switch (type) {
    case etTopic: return "Topic";
    case etItem: return "Item";
    case etTask: return "Task";
    case etNeutral: return "Neutral";
  }
  return "Item";
}

TElementType ElementTypeFromName(const std::string& name) {
  // A neutral element written as "Neutral" comes back neutral; the other words are the
  // collection's keywords.
  const std::string word = Trim(name);
  if (UpperCase(word) == "NEUTRAL") return etNeutral;
  return static_cast<TElementType>(ElementTypeFromKeyword(word));
}

TElementStatus ElementStatusFromName(const std::string& name) {
  return static_cast<TElementStatus>(ElementStatusFromKeyword(Trim(name)));
}

void ElementToList(TDatabase& db, std::int32_t n, const TTextExportOptions& options, TStringList& list) {
  const std::int32_t parent = n <= 1 ? 0 : db.GetParent(n);
  list.Add("Begin Element #" + IntToStr(n));
  list.Add("Source=" + db.CollectionPath());
  list.Add("Parent=" + IntToStr(parent));
  list.Add("ParentTitle=" + (parent > 0 ? TitleLine(db, parent) : std::string()));
  if (n != 0) ElementInfoToText(db, n, list);
  if (options.components) {
    // The element as it shows: its own components merged with its template's.
    TComponentData own(db), templ(db), data(db);
    TDisposeOnExit disposeOwn(own), disposeTemplate(templ), dispose(data);
    db.MergeComponentData(n, own, templ, data);
    ComponentsToList(data, list);
  }
  if (options.repetitionHistory && n != 0) {
    list.Add("Begin RepHist #" + IntToStr(n));
    ElementHistoryToStrings(db, n, list);
    list.Add("End RepHist #" + IntToStr(n));
  }
  list.Add("End Element #" + IntToStr(n));
}

void WriteElementBlock(TDatabase& db, std::int32_t n, const TTextExportOptions& options, std::ostream& out) {
  TStringList list;
  try {
    ElementToList(db, n, options, list);
  } catch (const std::exception& e) {
    ReportException("Cannot write text of element #" + IntToStr(n), &e);
  }
  WriteIndentedBlocks(out, list.Lines());
  out << "\r\n";
}

void LearningBackupHeader(TDatabase& db, const std::string& file, TStringList& list) {
  list.Add("Learning process backup for: " + db.CollectionPath());
  list.Add("Created on: " + FormatDateTime("dddddd, tt", Now()));
  list.Add("");
  list.Add("FirstDay=" + FormatDateTime("dd.mm.yy", DayNumberToDate(db.Header().FirstDay)));
  list.Add("UserProfileFile=" + fs::path(file).replace_extension(".LR1").string());
  list.Add("");
}

namespace {

// Writes the elements one after another; `next` gives the next element (0 at the end).
// The tree, element and history files stay open for the whole run.
template <typename Next>
bool WriteElements(TDatabase& db, const std::string& file, const TTextExportOptions& options, std::int64_t total,
                   TProgressBox* box, const std::string& failure, Next next) {
  try {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("The file cannot be written");
    TCollectionFilesScope files(db);
    if (box) box->Start("Exporting to " + file, total);
    if (options.mode == 3 || options.mode == 4) {
      TStringList header;
      LearningBackupHeader(db, file, header);
      for (const std::string& line : header.Lines()) out << line << "\r\n";
    }
    std::int64_t count = 0;
    for (std::int32_t n = next(); n > 0; n = next()) {
      if (box && count % 3 == 0) {
        box->ShowDone(count);
        if (box->Break()) throw std::runtime_error("Cancelled");
      }
      ++count;
      WriteElementBlock(db, n, options, out);
      if (!out) throw std::runtime_error("The file cannot be written");
    }
    out.flush();
    if (!out) throw std::runtime_error("The file cannot be written");
    if (box) box->Finish();
    return true;
  } catch (const std::exception& e) {
    if (box) box->Finish();
    ReportException(failure, &e);
  }
  return false;
}

}  // namespace

bool ExportBranchAsText(TDatabase& db, std::int32_t root, const std::string& file, const TTextExportOptions& options,
                        TProgressBox* box) {
  TQueue branch;
  if (!db.CollectBranch(root, branch)) return false;
  std::int32_t i = 0;
  return WriteElements(db, file, options, branch.Count(), box, "Cannot export the branch as text to " + file, [&] {
    while (++i <= branch.Count()) {
      const std::int32_t n = branch.GetElement(i);
      if (n != 1 && db.IsDeleted(n)) continue;
      if (options.mode == 4 && !db.IsMemorized(n)) continue;
      return n;
    }
    return 0;
  });
}

bool ExportQueueAsText(TDatabase& db, const TQueue& list, const std::string& file, const TTextExportOptions& options,
                       TProgressBox* box) {
  std::vector<bool> written(static_cast<std::size_t>(db.GetElementCount()) + 1, false);
  std::vector<std::int32_t> pending;  // the path still to write, the element last
  std::int32_t i = 0;
  return WriteElements(db, file, options, list.Count(), box, "Error exporting elements as text", [&] {
    while (pending.empty()) {
      if (++i > list.Count()) return 0;
      const std::int32_t n = list.GetElement(i);
      if (n < 1 || n >= static_cast<std::int32_t>(written.size()) || written[n] || db.IsDeleted(n)) continue;
      TQueue path;
      db.GetAncestorPath(n, path);
      for (std::int32_t k = path.Count(); k >= 1; --k) {
        const std::int32_t a = path.GetElement(k);
        if (a >= 1 && a < static_cast<std::int32_t>(written.size()) && !written[a]) pending.push_back(a);
      }
      if (std::find(pending.begin(), pending.end(), n) == pending.end()) pending.insert(pending.begin(), n);
    }
    // The root of the path comes first: it was pushed last.
    const std::int32_t n = pending.back();
    pending.pop_back();
    written[n] = true;
    return n;
  });
}

bool ExportSubsetAsText(TDatabase& db, const std::string& subsetFile, const std::string& file,
                        const TTextExportOptions& options, TProgressBox* box) {
  if (!FileFound(subsetFile)) {
    ReportError("Error exporting subset as text\r\nFile not found: " + subsetFile);
    return false;
  }
  TQueue list(subsetFile);
  TQueue valid;
  for (int i = 1; i <= list.Count(); ++i)
    if (const std::int32_t n = list.GetElement(i); n >= 1 && n <= db.GetElementCount()) valid.AddElement(n, true);
  return ExportQueueAsText(db, valid, file, options, box);
}

// ---- Reading ----------------------------------------------------------------------------------

namespace {

bool NextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool ParseNumber(const std::string& text, std::int64_t& value) {
  const std::string t = Trim(text);
  if (t.empty() || t.size() > 18) return false;
  std::size_t i = t[0] == '-' ? 1 : 0;
  if (i >= t.size()) return false;
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    v = v * 10 + (t[i] - '0');
  }
  value = t[0] == '-' ? -v : v;
  return true;
}

std::int64_t Number(const std::string& text, std::int64_t fallback) {
  std::int64_t v = 0;
  return ParseNumber(text, v) ? v : fallback;
}

std::uint16_t Thousandths(const std::string& text, double fallback, const char* message) {
  double v = 0;
  if (!TextToFloat(Trim(text), v) || !std::isfinite(v)) {
    ReportError(message + text);
    v = fallback;
  }
  return static_cast<std::uint16_t>(std::clamp<long>(std::lround(std::clamp(v, 0.0, 70.0) * 1000), 0L, 65535L));
}

// The number after "#" in a "Begin ..." line, up to a blank; 0 when none.
std::int64_t BlockNumber(const std::string& line) {
  const std::size_t hash = line.find('#');
  if (hash == std::string::npos) return 0;
  std::string digits = line.substr(hash + 1);
  digits = digits.substr(0, digits.find(' '));
  return Number(digits, 0);
}

}  // namespace

bool ReadElementLines(std::istream& in, std::vector<std::string>& lines) {
  lines.clear();
  std::string line;
  bool any = false;
  while (NextLine(in, line)) {
    any = true;
    if (Trim(line).empty()) continue;
    if (line.rfind("Begin Element #", 0) == 0) {
      const std::int64_t n = BlockNumber(line);
      if (n <= 0) {
        lines.clear();
        return true;
      }
    }
    lines.push_back(line);
    if (LineOpens(line, "End Element #")) break;
  }
  return any || !lines.empty();
}

bool ParseElementLines(std::vector<std::string> lines, TTransferredElement& e, std::string& fault) {
  e = TTransferredElement{};
  fault.clear();
  e.lines = std::move(lines);
  const std::vector<std::string>& l = e.lines;
  std::size_t pos = 0;
  while (pos < l.size() && l[pos].rfind("Begin Element #", 0) != 0) ++pos;
  if (pos >= l.size()) return false;
  const std::int64_t source = BlockNumber(l[pos++]);
  e.source = source > 0 && source <= INT32_MAX ? static_cast<std::int32_t>(source) : 0;
  std::string key, value;
  auto expect = [&](const char* wanted) {
    if (pos >= l.size() || LineOpens(l[pos], "End Element #")) {
      fault = std::string("Wrong token found in the parsed text file\r\n   Expected=") + wanted + "\r\n   Found=";
      return false;
    }
    SplitKeyValue(l[pos], key, value);
    if (UpperCase(key) != UpperCase(wanted)) {
      fault = std::string("Wrong token found in the parsed text file\r\n   Expected=") + wanted + "\r\n   Found=" + key;
      return false;
    }
    ++pos;
    return true;
  };
  if (!expect("Source")) return true;
  e.sourcePath = value;
  if (!expect("Parent")) return true;
  std::int64_t parent = 0;
  if (!ParseNumber(value, parent)) fault = "Wrong parent " + value;
  e.parent = parent > 0 && parent <= INT32_MAX ? static_cast<std::int32_t>(parent) : 0;
  if (!expect("ParentTitle")) return true;
  e.parentTitle = value;
  if (pos < l.size() && l[pos].find("Begin ElementInfo #") != std::string::npos) {
    if (BlockNumber(l[pos]) != source) fault = "Element #" + IntToStr(source) + " started with: " + l[pos];
    ++pos;
    TItemInfo& r = e.record;
    r = TItemInfo{};
    r.Type = etItem;
    r.Status = esPending;
    r.FirstGrade = kNoGrade;
    r.ComponentPosition = -1;
    if (auto o = Real48FromDouble(100.0)) r.Ordinal = *o;
    r.AFactor = 3500;
    r.UFactor = 2000;
    if (!expect("Title")) return true;
    e.title = Utf8ToWide(value);
    e.hasRecord = true;
    if (!expect("Type")) return true;
    r.Type = ElementTypeFromName(value);
    if (!expect("Status")) return true;
    r.Status = ElementStatusFromName(value);
    if (!expect("FirstGrade")) return true;
    r.FirstGrade = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Number(value, kNoGrade), 0, kNoGrade));
    if (!expect("Ordinal")) return true;
    double ordinal = 100.0;
    if (!TextToFloat(Trim(value), ordinal) || !std::isfinite(ordinal)) {
      ReportError("Wrong ordinal: " + value);
      ordinal = 100.0;
    }
    if (auto o = Real48FromDouble(ordinal)) r.Ordinal = *o;
    if (!expect("Repetitions")) return true;
    r.Repetitions = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Number(value, 0), 0, 255));
    if (!expect("Lapses")) return true;
    r.Lapses = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Number(value, 0), 0, 255));
    if (!expect("Interval")) return true;
    r.Interval = static_cast<std::uint16_t>(std::clamp<std::int64_t>(Number(value, 0), 0, 65535));
    if (!expect("LastRepetition")) return true;
    // The date stays text until the target collection turns it into its own day.
    e.lastRepetitionText = value;
    if (!expect("AFactor")) return true;
    r.AFactor = Thousandths(value, 3.5, "Wrong AFactor: ");
    if (!expect("UFactor")) return true;
    r.UFactor = Thousandths(value, 2.0, "Wrong UFactor: ");
    if (!expect("RepetitionHistory")) return true;
    r.HistoryHead = 0;
    if (!expect("ForgettingIndex")) return true;
    r.ForgettingIndex = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Number(value, 0), 0, 255));
    if (pos < l.size() && l[pos].find("End ElementInfo #") != std::string::npos) ++pos;
    else fault = "Expected: End ElementInfo #\r\nFound: " + (pos < l.size() ? l[pos] : std::string());
  }
  for (; pos < l.size(); ++pos) {
    if (LineOpens(l[pos], "Begin RepHist #")) {
      e.historyAt = pos;
      break;
    }
    if (e.componentsAt == std::string::npos && !LineOpens(l[pos], "End Element #")) e.componentsAt = pos;
  }
  return true;
}

bool ReadElementBlock(std::istream& in, TTransferredElement& element, std::string& fault) {
  std::vector<std::string> lines;
  while (ReadElementLines(in, lines)) {
    if (ParseElementLines(std::move(lines), element, fault)) return true;
  }
  return false;
}

// ---- The import -------------------------------------------------------------------------------

  // Writes the learning data into element n, which goes where its status leads: the
  // schedule of repetitions for a memorized element, the pending queue otherwise.
std::int32_t ImportedLastDay(TDatabase& db, const TTransferredElement& e, TItemInfo& r, std::int32_t element) {
  const std::string& text = e.lastRepetitionText;
  if (text.empty() || Trim(text) == "0") return 0;
  // A repetition before the first day stays as it was: the integration brings it to day 1.
  return std::clamp(ImportDateToDay(db, Trim(text), element, true), -32768, 32767);
}

void SaveImportedHistory(TDatabase& db, const TTransferredElement& e, std::int32_t n) {
  if (e.historyAt == std::string::npos) return;
  TStringList lines;
  for (std::size_t k = e.historyAt + 1; k < e.lines.size(); ++k) {
    if (e.lines[k].find("End RepHist #") != std::string::npos) break;
    lines.Add(e.lines[k]);
  }
  TElementHistory history;
  ElementHistoryFromStrings(db, lines, history);
  if (history.empty()) return;
  // The records are this element's whatever number the file gave them.
  for (TRepetitionRecord& record : history) record.ElNo = n;
  SaveElementHistory(db, history);
}

std::string RemapScriptText(const std::string& text, const std::function<std::int32_t(std::int32_t)>& newNumber) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string line = text.substr(start, end - start);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    std::string rest = line;
    const std::string command = UpperCase(ExtractToken(rest, ' '));
    if (command == "ELEMENT" || command == "TOPIC") {
      std::int64_t source = 0;
      std::int32_t element = 1;
      if (ParseNumber(ExtractToken(rest, ' '), source) && source > 0 && source <= INT32_MAX) {
        element = static_cast<std::int32_t>(source);
        if (const std::int32_t mapped = newNumber ? newNumber(element) : 0; mapped > 0) element = mapped;
      }
      line = "ELEMENT " + IntToStr(element);
    }
    out += line;
    if (cr) out += '\r';
    if (!last) out += '\n';
    start = end + 1;
  }
  return out;
}

namespace {

// The learning data as a collection holds them (its open and its reads take a record
// beyond them for damage): an A-Factor from 1.01 to 10 and a forgetting index up to 100%;
// a memorized element repeated at least once, with a U-Factor from its second repetition
// on; a pending or dismissed one with no repetitions, lapses, interval or first grade.
void KeepLearningDataInRange(TItemInfo& r) {
  r.AFactor = std::clamp<std::uint16_t>(r.AFactor, 1010, 10000);
  r.ForgettingIndex = std::min<std::uint8_t>(r.ForgettingIndex, 100);
  if (r.Status == esMemorized) {
    if (r.Repetitions == 0) r.Repetitions = 1;
    if (r.Repetitions > 1 && r.UFactor == 0) r.UFactor = 1000;
  } else if (r.Status == esPending || r.Status == esDismissed) {
    r.Repetitions = 0;
    r.Lapses = 0;
    r.Interval = 0;
    r.FirstGrade = kNoGrade;
  }
}

}  // namespace

bool IntegrateElementData(TDatabase& db, std::int32_t n, TItemInfo r, std::int32_t last) {
  try {
    TItemInfo mine{};
    if (!db.ReadElementData(n, mine)) throw std::runtime_error("The element record cannot be read");
    // A deleted record brings nothing: the element stays as it is, where it is.
    if (r.Status == esDeleted) return false;
    KeepLearningDataInRange(r);
    // The element keeps what is its own; the learning data, type and status are imported.
    r.Title = mine.Title;
    r.ComponentPosition = mine.ComponentPosition;
    r.ComponentLength = mine.ComponentLength;
    r.Comment = mine.Comment;
    r.Template = mine.Template;
    // Its repetition history (written before by the importer) and postponements too.
    r.HistoryHead = mine.HistoryHead;
    r.Postpones = mine.Postpones;
    r.LastRepetition = static_cast<std::int16_t>(std::clamp(last, -32768, 32767));
    // The header counts the items whatever way the type goes.
    DataRecord& header = db.Header();
    if (mine.Type == etItem && r.Type != etItem) AdjustHeaderCount(header.Items, -1);
    if (mine.Type != etItem && r.Type == etItem) AdjustHeaderCount(header.Items, +1);
    // Out of the queue or the schedule its present status puts it in.
    if (mine.Status == esPending) db.RemoveFromPendingQueue(n, mine.Type);
    if (mine.Status == esMemorized) db.RemoveFromSchedule(n);
    switch (r.Status) {
      case esPending:
        if (!db.WriteElementData(n, r)) throw std::runtime_error("The element record cannot be written");
        if (TQueue* pending = db.PendingQueue()) pending->AddElement(n, false);
        break;
      case esMemorized: {
        if (r.Interval == 0) r.Interval = 1;
        std::int32_t next = r.LastRepetition + r.Interval;
        if (next < 1) {
          // Days of a collection that began earlier: the repetition comes on the first day,
          // the interval stretched to reach it and the U-Factor with it.
          const std::int32_t interval = 1 - r.LastRepetition;
          const double scaled = std::round(static_cast<double>(r.UFactor) * interval / r.Interval);
          r.UFactor = static_cast<std::uint16_t>(std::clamp(scaled, 1000.0, 60000.0));
          r.Interval = static_cast<std::uint16_t>(std::clamp(interval, 1, 65535));
          next = 1;
        }
        if (header.LastDayOfRepetitions > next) header.LastDayOfRepetitions = static_cast<std::uint16_t>(next);
        if (!db.WriteElementData(n, r)) throw std::runtime_error("The element record cannot be written");
        db.ScheduleRepetition(n, next);
        break;
      }
      default:
        if (!db.WriteElementData(n, r)) throw std::runtime_error("The element record cannot be written");
        break;
    }
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot integrate " + db.DescribeElement(n), &e);
  }
  return false;
}

namespace {

// The largest source element number the relinking list maps (64 MB of list): a text that
// names larger numbers cannot make the import allocate without bound; links to such
// elements read as unavailable.
constexpr std::int32_t kLargestElement = 1 << 24;

class TTextImport {
 public:
  TTextImport(TDatabase& db, const std::string& file, TTextImportMode mode, std::int32_t defaultParent,
              TTransferCounts& counts, TProgressBox* box)
      : db_(db), file_(file), mode_(mode), defaultParent_(defaultParent), counts_(counts), box_(box) {}

  bool Run() {
    // Like an open of the collection, an import takes today anew (before and after it):
    // the elements it brings in are dated by the day it runs on, and what follows it by
    // the day it ends on.
    db_.ClearTodayCache();
    struct TForgetTodayAtEnd {
      TDatabase& db;
      ~TForgetTodayAtEnd() { db.ClearTodayCache(); }
    } forgetTodayAtEnd{db_};
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
      ReportError("Error setting up text import\r\nFile not found: " + file_);
      return false;
    }
    std::error_code ec;
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(file_, ec));
    if (mode_ == timLearning && !ReadLearningBackupHeader(in)) return false;
    const bool text = mode_ != timLearning;
    if (box_) {
      box_->Start("Importing from " + file_, text ? size * 6 : size);
      box_->ShowText("Collecting elements");
      const std::string secondary = db_.SecondaryStorageFolder();
      if (text && LeaveFilesAtSecondaryStorage() && !secondary.empty() && secondary != db_.PrimaryStorageFolder())
        box_->ReportMessage("Warning! This collection is already using secondary storage!\r\nFiles derived from other "
                            "storages will be incorporated in primary storage\r\nPrimary storage: " +
                                db_.PrimaryStorageFolder() + "\r\nSecondary storage: " + secondary,
                            false);
      if (text && db_.Header().Memorized > 0)
        box_->ReportMessage("Warning! Target collection contains memorized items.\r\nThis will result in the first day "
                            "of learning discrepancy",
                            false);
    }
    Hold();
    // Element numbers and slots of the source to this collection's, for the links of the
    // HTML texts that come in.
    TImportRenumberingScope renumbering;
    renumbering_ = &renumbering.Lists();
    try {
      PrePass(in);
      if (text) {
        in.clear();
        in.seekg(0);
        weight_ = 5;
        lines_ = 0;
        if (box_) box_->ShowText("Creating components");
        ComponentsPass(in);
        RemapScriptFiles();
        db_.RelinkImportedHtml();
      }
    } catch (const std::exception& e) {
      counts_.failed = true;
      ReportException("Error importing text", &e);
    }
    renumbering_ = nullptr;
    Release();
    if (box_) box_->Finish();
    return true;
  }

 private:
  // The element numbers named by the imported scripts become this collection's.
  void RemapScriptFiles() {
    TRegistry* registry = db_.GetRegistry(rkScript);
    if (!registry) return;
    const auto newNumber = [this](std::int32_t source) {
      const auto found = map_.find(source);
      return found == map_.end() ? 0 : found->second;
    };
    for (std::int32_t member : scripts_) {
      std::string path;
      if (GetMemberFile(db_, *registry, member, fmPrimary, path, false) != mfsFound) continue;
      const std::string text = ReadTextFile(path);
      const std::string remapped = RemapScriptText(text, newNumber);
      if (remapped != text && !WriteStringToTextFile(path, remapped))
        ImportError("Cannot renumber the elements of the script " + path);
    }
  }

  // Reports a fault of the element being read as an error line with the line count.
  void ImportError(const std::string& text) {
    ++counts_.errors;
    lastError_ = text;
    const std::string line = "Line " + IntToStr(lines_) + ": " + text;
    if (box_) box_->ReportMessage(line, true);
    else WriteReportLine(line);
  }

  bool NextElement(std::istream& in, TTransferredElement& e) {
    std::vector<std::string> lines;
    std::string fault;
    while (ReadElementLines(in, lines)) {
      std::int64_t bytes = 0;
      for (const std::string& l : lines) bytes += static_cast<std::int64_t>(l.size()) + 2;
      lines_ += static_cast<std::int64_t>(lines.size());
      done_ += bytes * weight_;
      if (!ParseElementLines(std::move(lines), e, fault)) continue;
      if (!fault.empty()) ImportError(fault);
      return true;
    }
    return false;
  }

  // The queues that save themselves after every change, and the text registry's member
  // list, are saved once per step of elements instead: written whole for each new
  // element they would make the import quadratic.
  void Hold() {
    for (TQueue* q : {db_.Schedule(), db_.PendingQueue(), db_.DrillQueue(), db_.PriorityQueue()})
      if (q && q->IsAutoSave()) {
        q->SetAutoSave(false);
        held_.push_back(q);
      }
    switches_ = RegistrySwitches();
    RegistrySwitches().SaveSubsets = false;
    RegistrySwitches().Quiet = true;
    bulk_ = BulkUpdateFlag();
    SetBulkUpdateFlag(true);
  }
  void SaveHeld() {
    for (TQueue* q : held_) q->Save();
    RegistrySwitches().SaveSubsets = switches_.SaveSubsets;
    for (std::uint8_t kind : {rkText, rkImage, rkSound, rkVideo, rkScript, rkBinary, rkOLE, rkFont})
      if (TRegistry* reg = db_.GetRegistry(kind)) reg->SaveAllSubsets();
    RegistrySwitches().SaveSubsets = false;
  }
  void Release() {
    SaveHeld();
    step_.reset();
    for (TQueue* q : held_) q->SetAutoSave(true);
    held_.clear();
    RegistrySwitches() = switches_;
    SetBulkUpdateFlag(bulk_);
  }
  // Ends a step of whole elements every so many elements.
  void Step() {
    if (!step_) step_ = std::make_unique<TStoreOperation>();
    if (++inStep_ >= kElementsPerStep) {
      SaveHeld();
      step_.reset();
      inStep_ = 0;
    }
  }
  bool Progress(std::int64_t count, const char* caption) {
    if (!box_ || count % 16 != 0) return true;
    box_->ShowDone(done_);
    box_->ShowCount(caption, count);
    if (!lastError_.empty()) box_->ShowText(std::string(caption) + IntToStr(count) + " (Last error: " + lastError_ + ")");
    if (box_->Break()) counts_.cancelled = true;
    return !counts_.cancelled;
  }

  // The parent an element goes under: one beyond the tree is reported and the default
  // parent taken; a parent other than the default whose title is not the one the file
  // names is reported as a warning.
  std::int32_t CheckParent(const TTransferredElement& e, std::int32_t parent) {
    if (parent < 1 || parent > db_.GetElementCount()) {
      ImportError("Parent node beyond the range: " + IntToStr(parent));
      return defaultParent_;
    }
    if (parent != defaultParent_) {
      const std::string mine = ReplaceLineBreaks(WideToUtf8(db_.GetTitleText(parent)), " ");
      if (mine != e.parentTitle)
        Warn("Warning! Parent title mismatch:\r\n   " + mine + "\r\n   " + e.parentTitle + "\r\n   Parent=" +
             IntToStr(parent));
    }
    return parent;
  }
  void Warn(const std::string& text) {
    if (box_) box_->ReportMessage(text, false);
    else WriteReportLine(text);
  }

  std::int32_t LastDay(const TTransferredElement& e, TItemInfo& r, std::int32_t element) {
    return ImportedLastDay(db_, e, r, element);
  }
  void SaveHistory(const TTransferredElement& e, std::int32_t n) { SaveImportedHistory(db_, e, n); }

  void PrePass(std::istream& in) {
    TCollectionFilesScope files(db_);
    TTransferredElement e;
    std::string place = "First in file";
    std::int64_t scanned = 0;
    while (NextElement(in, e)) {
      ++scanned;
      if (!Progress(scanned, "Scanned: ")) break;
      if (!e.hasRecord) {
        ImportError("No valid element data found");
        continue;
      }
      Step();
      std::int32_t n = 0;
      TItemInfo r = e.record;
      if (mode_ == timLearning) {
        n = e.source;
        if (n < 1 || n > db_.GetElementCount()) {
          ImportError("Element beyond the size of the system: " + IntToStr(e.source));
          continue;
        }
        if (db_.IsDeleted(n)) {
          ImportError("Element has been deleted: #" + IntToStr(n));
          continue;
        }
        CheckParent(e, e.parent > 0 ? e.parent : defaultParent_);
        const std::u16string mine = db_.GetTitleText(n);
        if (ReplaceLineBreaks(WideToUtf8(mine), " ") != WideToUtf8(e.title))
          WriteReportLine("Title mismatch:\r\n   Expected=" + WideToUtf8(e.title) + "\r\n   Found====" +
                          WideToUtf8(mine) + "\r\n   Element=" + IntToStr(n));
        // A memorized element has no place in today's final drill any more.
        TItemInfo now{};
        if (db_.ReadElementData(n, now) && now.Status == esMemorized)
          if (TQueue* drill = db_.DrillQueue()) drill->RemoveElement(n);
      } else {
        if (r.Status == esDeleted) {
          ImportError("Deleted element " + IntToStr(e.source));
          continue;
        }
        std::int32_t parent = 0;
        if (auto found = map_.find(e.parent); e.parent > 0 && found != map_.end()) parent = found->second;
        if (parent <= 0) parent = defaultParent_;
        parent = CheckParent(e, parent);
        if (db_.IsDeleted(parent)) parent = defaultParent_;
        n = db_.AddElement(0, parent, r.Type, 0);
        if (n == 0) {
          ImportError("Cannot add element after " + place);
          counts_.failed = true;
          break;
        }
        if (!e.title.empty()) db_.SetTitleText(n, e.title);
        if (e.source > 0) {
          map_[e.source] = n;
          if (renumbering_ && e.source <= kLargestElement) renumbering_->elements.SetElement(e.source, n);
        }
      }
      IntegrateElementData(db_, n, r, LastDay(e, r, n));
      SaveHistory(e, n);
      place = "After " + IntToStr(n);
      ++counts_.imported;
    }
    SaveHeld();
    step_.reset();
    inStep_ = 0;
  }

  void ComponentsPass(std::istream& in) {
    TCollectionFilesScope files(db_);
    TTransferredElement e;
    TComponentReadContext context;
    context.elementMap = &map_;
    context.fileRoots.push_back(fs::absolute(file_).parent_path().string());
    context.inPlace = LeaveFilesAtSecondaryStorage();
    std::int64_t imported = 0;
    while (NextElement(in, e)) {
      if (!Progress(++imported, "Imported: ")) break;
      const auto found = map_.find(e.source);
      if (!e.hasRecord || found == map_.end() || e.componentsAt == std::string::npos) continue;
      const std::int32_t n = found->second;
      // Files named by the text are read under the import file's folder and under the
      // folder of the collection that wrote it, when that is a collection.
      context.fileRoots.resize(1);
      std::error_code ec;
      if (!e.sourcePath.empty() && fs::is_regular_file(e.sourcePath + ".Kno", ec))
        context.fileRoots.push_back(e.sourcePath);
      Step();
      TComponentData& data = db_.ComponentData();
      TDisposeOnExit dispose(data);
      // The element's own data, with whatever adding it gave (already counted as its uses).
      StartNewElementData(data, n);
      std::size_t pos = e.componentsAt;
      LoadComponentsFromList(data, e.lines, pos, context);
      // The scripts brought in name elements by their numbers in the source collection.
      for (int k = 1; k <= data.ComponentCount(); ++k)
        if (data.GetComponentType(k) == ctScript) {
          TScriptComponent script{};
          std::memcpy(&script, data.GetComponentRecord(k), sizeof script);
          if (script.Member > 0) scripts_.insert(script.Member);
        }
      const TElementParameters& p = data.Parameters();
      if (data.ComponentCount() > 0 || p.Category > 0 || p.Task > 0 || p.Hyperlink > 0) data.Save(n);
      else data.ClearModified();
    }
  }

  bool ReadLearningBackupHeader(std::istream& in) {
    try {
      std::string line;
      NextLine(in, line);
      if (line.find("Learning process backup") == std::string::npos) {
        ReportError("Wrong header of the learning backup file\r\n" + line);
        return false;
      }
      const std::string source = Trim(line.substr(line.find(':') + 1));
      if (source != db_.CollectionPath() &&
          AskYesNo("Warning! System and backup source differ:\r\nOriginal system=" + source +
                   "\r\nCurrent system=" + db_.CollectionPath() + "\r\nContinue?") != idYes)
        return false;
      NextLine(in, line);
      if (line.find("Created on") == std::string::npos &&
          AskYesNo("Warning! Unexpected header string:\r\n" + line + "\r\nContinue?") != idYes)
        return false;
      NextLine(in, line);
      std::string key, value;
      NextLine(in, line);
      SplitKeyValue(line, key, value);
      if (TokenMismatch(key, "FirstDay")) return false;
      const TDateTime date = TextToDate(value);
      const std::int32_t day = DateToDayNumber(date);
      if (day != db_.Header().FirstDay && day > 0) {
        if (db_.Header().Memorized > 0) {
          MessageBoxes().MsgDialogInformation("Warning! First date mismatch!\r\nCurrent first date date=" +
                          FormatDateTime("c", DayNumberToDate(db_.Header().FirstDay)) +
                          "\r\nBackup first date date=" + FormatDateTime("c", date) +
                          "\r\nCurrent first date will be retained");
        } else {
          // The new first day reaches the header on disk as a store operation of its own.
          TStoreOperation operation;
          db_.Header().FirstDay = static_cast<std::uint16_t>(day);
          db_.WriteDataRecord(false);
          // Today counts from the new first day: the elements of the backup and every
          // repetition made after the import are dated by it.
          db_.ClearTodayCache();
        }
      }
      NextLine(in, line);
      SplitKeyValue(line, key, value);
      if (TokenMismatch(key, "UserProfileFile")) return false;
      std::string profile = value;
      std::error_code ec;
      if (profile.empty() || !fs::is_regular_file(profile, ec))
        profile = fs::path(file_).replace_extension(".LR1").string();
      if (!fs::is_regular_file(profile, ec)) {
        if (AskYesNo("Cannot find user profile file: " + value + "\r\nContinue without importing user profile?") !=
            idYes)
          return false;
      } else {
        ImportUserProfile(profile);
      }
      return true;
    } catch (const std::exception& e) {
      ReportException("Error decoding learning backup header from " + file_, &e);
    }
    return false;
  }

  void ImportUserProfile(const std::string& profile) {
    std::error_code ec;
    if (static_cast<std::int64_t>(fs::file_size(profile, ec)) != kUserProfileSize) {
      ReportError("Wrong size of the user profile file: " + profile);
      return;
    }
    // The collection's own file, found whatever the case of its letters, is the one named
    // and the one replaced.
    const std::string target = db_.CollectionFile("info/qv8opt.dat");
    if (AskYesNo("Import user profile?\r\n   Source=" + profile + "\r\n   Target=" + target) != idYes) return;
    // The profile replaces the collection's file as a store operation of its own.
    TStoreOperation operation;
    if (CopyOneFile(profile, target)) db_.ReadOptimizationRecord();
  }

  static constexpr int kElementsPerStep = 2000;

  TDatabase& db_;
  std::string file_;
  TTextImportMode mode_;
  std::int32_t defaultParent_;
  TTransferCounts& counts_;
  TProgressBox* box_;
  std::unordered_map<std::int32_t, std::int32_t> map_;
  // The script members of the imported script components.
  std::set<std::int32_t> scripts_;
  // The lists the relinking of imported HTML texts reads, while the import runs.
  TImportRenumbering* renumbering_ = nullptr;
  std::string lastError_;
  std::int64_t lines_ = 0;
  std::int64_t done_ = 0;
  int weight_ = 1;
  std::vector<TQueue*> held_;
  TRegistrySwitches switches_{};
  bool bulk_ = false;
  std::unique_ptr<TStoreOperation> step_;
  int inStep_ = 0;
};

}  // namespace

bool ImportCollectionText(TDatabase& db, const std::string& file, TTextImportMode mode, std::int32_t defaultParent,
                          TTransferCounts& counts, TProgressBox* box) {
  // A warning met at many elements (files reused whose time stamps differ) is one report,
  // given when the run is over.
  TWarningGroups warnings;
  TTextImport import(db, file, mode, defaultParent, counts, box);
  return import.Run();
}

bool& LeaveFilesAtSecondaryStorage() {
  static bool leave = false;
  return leave;
}

bool AskIntegrateFiles() {
  try {
    const int answer = AskYesNoCancel(
        "Do you want to integrate all files with the target file system?\r\nYes: all files will be incorporated in the "
        "new collection\r\nNo: files will be left at secondary storage (if possible)");
    if (answer == idCancel) return false;
    LeaveFilesAtSecondaryStorage() = answer == idNo;
    return true;
  } catch (const std::exception& e) {
    ReportException("Error selecting filespace import mode", &e);
  }
  return false;
}

bool ImportTransferText(TDatabase& db, const std::string& file, std::int32_t defaultParent, TTransferCounts& counts,
                        TProgressBox* box, const std::function<void()>& closeAndReopen) {
  const std::string path = db.KnoPath();
  bool whole = false;
  {
    // One operation for the whole file: the import's own steps nest inside it, so the
    // journal holds every change until the last element is in.
    TStoreOperation operation;
    // Every error reported on the way counts, those of the element's parts too (a file
    // that could not be integrated): a transfer with a part missing is not a whole one.
    const std::int64_t errorsBefore = box ? box->Errors() : 0;
    if (!ImportCollectionText(db, file, timTransfer, defaultParent, counts, box)) return false;
    whole = !counts.cancelled && !counts.failed && counts.errors == 0 && (!box || box->Errors() == errorsBefore);
    if (!whole && !BoundStoreJournal().empty()) {
      AbandonStoreOperation();
      if (closeAndReopen) {
        closeAndReopen();
      } else {
        db.CloseCollection();
        std::string reopened = path;
        TKeepFirstDay keep;
        db.OpenCollection(reopened, false);
      }
    }
  }
  if (!whole) counts.imported = 0;
  return whole;
}

}  // namespace qv
