// The element text format's writer and reader for carrying elements to another collection.
#include "exchange/element_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>

#include "collection/commits.h"
#include "collection/database.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_host.h"

namespace qv {

namespace {

// ---- Writing --------------------------------------------------------------------------------

// Lines with the block indent: "Begin" lines indent what follows, "End" lines step back.
class TBlockWriter {
 public:
  explicit TBlockWriter(std::ostream& out) : out_(out) {}
  void Line(const std::string& line) {
    if (line.rfind("End", 0) == 0 && indent_ >= 2) indent_ -= 2;
    out_ << std::string(indent_, ' ') << line << "\r\n";
    if (line.rfind("Begin", 0) == 0) indent_ += 2;
  }
  void Key(const std::string& key, const std::string& value) { Line(key + "=" + value); }
  void Key(const std::string& key, long long value) { Line(key + "=" + IntToStr(value)); }

 private:
  std::ostream& out_;
  int indent_ = 0;
};

// A text kept on one line: trimmed, each CR the character 2, each LF dropped.
std::string OneLine(const std::u16string& text) {
  std::string utf8 = WideToUtf8(text);
  std::size_t first = utf8.find_first_not_of("\r\n ");
  if (first == std::string::npos) return "";
  std::size_t last = utf8.find_last_not_of("\r\n ");
  std::string out;
  for (char c : utf8.substr(first, last - first + 1)) {
    if (c == '\r') out += '\x02';
    else if (c != '\n') out += c;
  }
  return out;
}

// A title: line breaks become blanks.
std::string TitleLine(const std::u16string& text) {
  std::string line = OneLine(text);
  for (char& c : line)
    if (c == '\x02') c = ' ';
  return line;
}

std::string Factor(std::uint16_t thousandths) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", thousandths / 1000.0);
  return buffer;
}

std::string DayText(TDatabase& db, std::int32_t day) {
  if (day == 0) return "0";
  return FormatDateTime("dd.mm.yy", db.DayToDate(day));
}

// The components whose text travels.
bool IsTextType(std::uint8_t type) { return type == ctText || type == ctSpell || type == ctRTF || type == ctHTML; }

std::string ComponentKeyword(std::uint8_t type) {
  static const char* const names[] = {"Text",  "Spell",  "Image",  "Sound",  "Video", "ELLIPSE", "RECT", "RRECT",
                                      "DownLine", "UpLine", "Script", "Binary", "RTF",   "HTML",    "OLE"};
  return type < std::size(names) ? names[type] : "";
}

void WriteComponents(TDatabase& db, std::int32_t n, TBlockWriter& w) {
  // The element as it shows: its own components merged with its template's.
  TComponentData own(db), templ(db), data(db);
  TDisposeOnExit disposeOwn(own), disposeTemplate(templ), dispose(data);
  db.MergeComponentData(n, own, templ, data);
  w.Key("ComponentNo", data.ComponentCount());
  TRegistry* texts = db.GetRegistry(rkText);
  for (int i = 1; i <= data.ComponentCount(); ++i) {
    const std::uint8_t type = data.GetComponentType(i);
    w.Line("Begin Component #" + IntToStr(i));
    const std::string keyword = ComponentKeyword(type);
    if (!keyword.empty()) {
      w.Key("Type", keyword);
      if (const std::uint8_t* record = data.GetComponentRecord(i)) {
        std::int16_t cors[4];
        std::memcpy(cors, record, sizeof cors);
        w.Key("Cors", "(" + IntToStr(cors[0]) + "," + IntToStr(cors[1]) + "," + IntToStr(cors[2]) + "," +
                          IntToStr(cors[3]) + ")");
      }
      w.Key("DisplayAt", data.GetDisplayAt(i));
      if (IsTextType(type)) {
        std::int32_t member = data.GetTextMember(i);
        w.Key("Text", member > 0 && texts ? OneLine(texts->GetMemberText(member)) : std::string());
      }
    }
    w.Line("End Component #" + IntToStr(i));
  }
}

}  // namespace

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
  const std::string upper = UpperCase(Trim(name));
  if (upper == "ITEM") return etItem;
  if (upper == "TOPIC") return etTopic;
  if (upper == "TASK") return etTask;
  if (upper == "NEUTRAL") return etNeutral;
  ReportError("Wrong element type: " + name);
  return etItem;
}

TElementStatus ElementStatusFromName(const std::string& name) {
  const std::string upper = UpperCase(Trim(name));
  if (upper == "PENDING") return esPending;
  if (upper == "MEMORIZED") return esMemorized;
  if (upper == "DISMISSED") return esDismissed;
  if (upper == "DELETED") return esDeleted;
  ReportError("Wrong element status: " + name);
  return esDismissed;
}

void WriteElementBlock(TDatabase& db, std::int32_t n, const TTextExportOptions& options, std::ostream& out) {
  TBlockWriter w(out);
  const std::int32_t parent = n == 0 ? 0 : (n == 1 ? 0 : db.GetParent(n));
  w.Line("Begin Element #" + IntToStr(n));
  w.Key("Source", db.CollectionPath());
  w.Key("Parent", parent);
  w.Key("ParentTitle", parent > 0 ? TitleLine(db.GetTitleText(parent)) : std::string());
  if (n != 0) {
    TItemInfo r{};
    db.ReadElementData(n, r);
    w.Line("Begin ElementInfo #" + IntToStr(n));
    w.Key("Title", TitleLine(db.GetTitleText(n)));
    w.Key("Type", ElementTypeName(r.Type));
    w.Key("Status", ElementStatusName(r.Status));
    w.Key("FirstGrade", r.FirstGrade);
    char ordinal[64];
    std::snprintf(ordinal, sizeof ordinal, "%.6f", Real48ToDouble(r.Ordinal));
    w.Key("Ordinal", ordinal);
    w.Key("Repetitions", r.Repetitions);
    w.Key("Lapses", r.Lapses);
    w.Key("Interval", r.Interval);
    w.Key("LastRepetition", DayText(db, r.LastRepetition));
    w.Key("AFactor", Factor(r.AFactor));
    w.Key("UFactor", Factor(r.UFactor));
    w.Key("RepetitionHistory", r.HistoryHead);
    w.Key("ForgettingIndex", r.ForgettingIndex);
    w.Line("End ElementInfo #" + IntToStr(n));
  }
  if (options.components) WriteComponents(db, n, w);
  w.Line("End Element #" + IntToStr(n));
  out << "\r\n";
}

namespace {

bool WriteElementList(TDatabase& db, const TQueue& branch, const std::string& file, const TTextExportOptions& options,
                      TProgressBox* box) {
  try {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("The file cannot be written");
    if (box) box->Start("Exporting elements", branch.Count());
    for (std::int32_t i = 1; i <= branch.Count(); ++i) {
      const std::int32_t n = branch.GetElement(i);
      if (!db.IsDeleted(n) || n == 1) WriteElementBlock(db, n, options, out);
      if (box && i % 256 == 0) {
        box->ShowDone(i);
        if (box->Break()) throw std::runtime_error("Cancelled");
      }
      if (!out) throw std::runtime_error("The file cannot be written");
    }
    out.flush();
    if (!out) throw std::runtime_error("The file cannot be written");
    return true;
  } catch (const std::exception& e) {
    RemoveFile(file);
    ReportException("Cannot export elements to " + file, &e);
  }
  return false;
}

}  // namespace

bool ExportBranchAsText(TDatabase& db, std::int32_t root, const std::string& file, const TTextExportOptions& options,
                        TProgressBox* box) {
  TQueue branch;
  if (!db.CollectBranch(root, branch)) return false;
  return WriteElementList(db, branch, file, options, box);
}

bool ExportSubsetAsText(TDatabase& db, const std::string& subsetFile, const std::string& file,
                        const TTextExportOptions& options, TProgressBox* box) {
  if (!FileFound(subsetFile)) {
    ReportError("Cannot open " + subsetFile);
    return false;
  }
  TQueue list(subsetFile);
  TQueue valid;
  for (int i = 1; i <= list.Count(); ++i)
    if (const std::int32_t n = list.GetElement(i); n >= 1 && n <= db.GetElementCount()) valid.AddElement(n, true);
  return WriteElementList(db, valid, file, options, box);
}

// ---- Reading ----------------------------------------------------------------------------------

namespace {

// The key (before the first "=", trimmed) and the value (after it, trailing CR, LF and
// blanks removed).
void SplitKeyValue(const std::string& line, std::string& key, std::string& value) {
  const std::size_t eq = line.find('=');
  key = Trim(line.substr(0, eq));
  value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
}

std::u16string TextFromLine(const std::string& value) {
  std::string text;
  for (char c : value) {
    if (c == '\x02') text += "\r\n";
    else text += c;
  }
  return Utf8ToWide(text);
}

std::int64_t Number(const std::string& text, std::int64_t fallback) {
  try {
    return std::stoll(Trim(text));
  } catch (...) {
    return fallback;
  }
}

std::uint16_t Thousandths(const std::string& text, double fallback) {
  double v = 0;
  if (!TextToFloat(Trim(text), v)) v = fallback;
  return static_cast<std::uint16_t>(std::clamp(std::lround(v * 1000), 0L, 65535L));
}

bool NextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

bool ReadElementBlock(std::istream& in, TTransferredElement& e, std::string& fault) {
  e = TTransferredElement{};
  fault.clear();
  std::string line;
  // The opening line begins in the first column.
  for (;;) {
    if (!NextLine(in, line)) return false;
    if (line.rfind("Begin Element #", 0) == 0) break;
  }
  e.source = static_cast<std::int32_t>(Number(line.substr(15), 0));
  std::string key, value;
  auto expect = [&](const char* wanted) {
    if (!NextLine(in, line)) {
      if (fault.empty()) fault = std::string("Wrong token found in the parsed text file\r\nExpected=") + wanted + "\r\nFound=";
      return false;
    }
    SplitKeyValue(line, key, value);
    if (UpperCase(key) != UpperCase(wanted)) {
      if (fault.empty()) fault = std::string("Wrong token found in the parsed text file\r\nExpected=") + wanted + "\r\nFound=" + key;
      return false;
    }
    return true;
  };
  auto skipToEnd = [&]() {
    while (line.find("End Element #") == std::string::npos)
      if (!NextLine(in, line)) break;
    return true;
  };
  if (!expect("Source")) return skipToEnd();
  if (!expect("Parent")) return skipToEnd();
  e.parent = static_cast<std::int32_t>(Number(value, 0));
  if (!expect("ParentTitle")) return skipToEnd();
  e.parentTitle = value;
  while (NextLine(in, line)) {
    if (line.find("End Element #") != std::string::npos) return true;
    if (line.find("Begin ElementInfo #") != std::string::npos) {
      TItemInfo& r = e.record;
      r = TItemInfo{};
      r.Type = etItem;
      r.FirstGrade = kNoGrade;
      r.ComponentPosition = -1;
      if (!expect("Title")) return skipToEnd();
      e.title = TextFromLine(value);
      if (!expect("Type")) return skipToEnd();
      r.Type = ElementTypeFromName(value);
      if (!expect("Status")) return skipToEnd();
      r.Status = ElementStatusFromName(value);
      if (!expect("FirstGrade")) return skipToEnd();
      r.FirstGrade = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Number(value, kNoGrade), 0, kNoGrade));
      if (!expect("Ordinal")) return skipToEnd();
      double ordinal = 100.0;
      if (!TextToFloat(Trim(value), ordinal)) ordinal = 100.0;
      if (auto o = Real48FromDouble(ordinal)) r.Ordinal = *o;
      if (!expect("Repetitions")) return skipToEnd();
      r.Repetitions = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Number(value, 0), 0, 255));
      if (!expect("Lapses")) return skipToEnd();
      r.Lapses = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Number(value, 0), 0, 255));
      if (!expect("Interval")) return skipToEnd();
      r.Interval = static_cast<std::uint16_t>(std::clamp<std::int64_t>(Number(value, 0), 0, 65535));
      if (!expect("LastRepetition")) return skipToEnd();
      // The date is kept as text until the target collection turns it into its own day.
      e.lastRepetitionText = value;
      if (!expect("AFactor")) return skipToEnd();
      r.AFactor = Thousandths(value, 3.5);
      if (!expect("UFactor")) return skipToEnd();
      r.UFactor = Thousandths(value, 2.0);
      if (!expect("RepetitionHistory")) return skipToEnd();
      r.HistoryHead = 0;
      if (!expect("ForgettingIndex")) return skipToEnd();
      r.ForgettingIndex = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Number(value, 0), 0, 255));
      e.hasRecord = true;
      continue;
    }
    if (line.find("Begin Component #") != std::string::npos) {
      TTransferredComponent c;
      while (NextLine(in, line)) {
        if (line.find("End Component") != std::string::npos) break;
        if (line.find("End Element #") != std::string::npos) return true;
        SplitKeyValue(line, key, value);
        if (key == "Type") c.type = ComponentTypeFromKeyword(value);
        else if (key == "Cors") {
          int v[4];
          if (std::sscanf(value.c_str(), "(%d,%d,%d,%d)", &v[0], &v[1], &v[2], &v[3]) == 4)
            for (int k = 0; k < 4; ++k) c.cors[k] = static_cast<std::int16_t>(std::clamp(v[k], -32768, 32767));
          else ReportError("Cannot read coordinates");
        } else if (key == "DisplayAt") {
          c.displayAt = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Number(value, 0), 0, 255));
          c.hasDisplayAt = true;
        } else if (key == "Text") c.text = TextFromLine(value);
      }
      if (e.components.size() < 100) e.components.push_back(std::move(c));
      continue;
    }
  }
  return true;
}

namespace {

// Gives the new element its components: the text ones with their texts, places and masks.
void SaveComponents(TDatabase& db, std::int32_t n, const TTransferredElement& e) {
  bool any = false;
  for (const auto& c : e.components) any |= IsTextType(c.type);
  if (!any) return;
  TComponentData& data = db.ComponentData();
  TDisposeOnExit dispose(data);
  data.DisposeComponents();
  data.SetElementNumber(n);
  TRegistry* texts = db.GetRegistry(rkText);
  int count = 0;
  for (const auto& c : e.components) {
    if (!IsTextType(c.type)) continue;
    if (!data.NewComponent(count + 1, c.type)) break;
    ++count;
    if (std::uint8_t* record = data.GetComponentRecord(count)) std::memcpy(record, c.cors, sizeof c.cors);
    if (c.hasDisplayAt) data.SetDisplayAt(count, c.displayAt);
    if (texts && !c.text.empty()) data.SetTextMember(count, texts->AddText(c.text), true);
  }
  data.Save(n);
}

}  // namespace

// Elements committed together: each step ends with the queues and the member list written
// whole, so that larger steps write less; an interruption loses at most one step.
constexpr int kElementsPerStep = 2000;

bool ImportTransferText(TDatabase& db, const std::string& file, std::int32_t defaultParent, TTransferCounts& counts,
                        TProgressBox* box) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ReportError("Cannot open the transfer file " + file);
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::int64_t size = in.tellg();
  in.seekg(0);
  if (box) box->Start("Importing elements", size);
  // Element numbers of the file to the new ones.
  std::vector<std::int32_t> map;
  std::string lastError;
  TTransferredElement e;
  std::string fault;
  // The import is committed in steps of whole elements: an interruption leaves the
  // elements made so far complete, and the journal does not grow with the file.
  // The queues that save themselves after every change are saved once per step instead:
  // a pending queue of a hundred thousand entries written whole for each new element
  // would make the import quadratic.
  std::vector<TQueue*> held;
  for (TQueue* q : {db.Schedule(), db.PendingQueue(), db.DrillQueue(), db.PriorityQueue()})
    if (q && q->IsAutoSave()) {
      q->SetAutoSave(false);
      held.push_back(q);
    }
  // So is the text registry's member list, which an added title or text rewrites whole.
  const TRegistrySwitches switches = RegistrySwitches();
  RegistrySwitches().SaveSubsets = false;
  RegistrySwitches().Quiet = true;
  auto saveHeld = [&] {
    for (TQueue* q : held) q->Save();
    RegistrySwitches().SaveSubsets = switches.SaveSubsets;
    if (TRegistry* texts = db.GetRegistry(rkText)) texts->SaveAllSubsets();
    RegistrySwitches().SaveSubsets = false;
  };
  std::unique_ptr<TStoreOperation> step;
  int inStep = 0;
  // The whole file is one bulk update: no element announces itself on the way.
  const bool bulk = BulkUpdateFlag();
  SetBulkUpdateFlag(true);
  while (ReadElementBlock(in, e, fault)) {
    if (!step) step = std::make_unique<TStoreOperation>();
    if (!fault.empty()) {
      ++counts.errors;
      lastError = fault;
    }
    if (!e.hasRecord) continue;
    std::int32_t parent = e.parent > 0 && e.parent < static_cast<std::int32_t>(map.size()) ? map[e.parent] : 0;
    if (parent == 0 || db.IsDeleted(parent)) parent = defaultParent;
    TItemInfo r = e.record;
    if (r.Status == esDeleted) {
      ++counts.errors;
      continue;
    }
    const std::int32_t n = db.AddElement(0, parent, r.Type, 0);
    if (n == 0) {
      ++counts.errors;
      break;
    }
    if (!e.title.empty()) db.SetTitleText(n, e.title);
    SaveComponents(db, n, e);
    if (r.Status == esMemorized) {
      // Memorized with the collection's own commit, then given the learning data it
      // brought: last repetition, interval and factors, scheduled where they lead.
      std::int32_t last = 0;
      int day = 0, month = 0, year = 0;
      if (std::sscanf(e.lastRepetitionText.c_str(), "%d.%d.%d", &day, &month, &year) == 3 && month >= 1 &&
          month <= 12 && day >= 1 && day <= 31) {
        if (year < 100) year += year >= 87 ? 1900 : 2000;
        last = db.EncodeDay(year, month, day);
      }
      if (r.Interval == 0) r.Interval = 1;
      if (last + r.Interval <= 0) r.Interval = static_cast<std::uint16_t>(std::clamp(1 - last, 1, 65535));
      if (db.CommitElement(n, r.Interval, true)) {
        db.RemoveFromSchedule(n);
        TItemInfo mine{};
        db.ReadElementData(n, mine);
        mine.FirstGrade = r.FirstGrade;
        mine.Ordinal = r.Ordinal;
        mine.Repetitions = r.Repetitions;
        mine.Lapses = r.Lapses;
        mine.Interval = r.Interval;
        mine.LastRepetition = static_cast<std::int16_t>(std::clamp(last, -32768, 32767));
        mine.AFactor = r.AFactor;
        mine.UFactor = r.UFactor;
        mine.ForgettingIndex = r.ForgettingIndex;
        db.WriteElementData(n, mine);
        db.ScheduleRepetition(n, mine.LastRepetition + mine.Interval);
      }
    } else if (r.Status == esDismissed) {
      db.DismissElement(n);
    }
    if (e.source > 0 && e.source < 100000000) {
      if (static_cast<std::int32_t>(map.size()) <= e.source) map.resize(e.source + 1, 0);
      map[e.source] = n;
    }
    ++counts.imported;
    if (++inStep >= kElementsPerStep) {
      saveHeld();
      step.reset();
      inStep = 0;
    }
    if (box && counts.imported % 256 == 0) {
      box->ShowDone(in.tellg());
      if (box->Break()) break;
    }
  }
  saveHeld();
  step.reset();
  for (TQueue* q : held) q->SetAutoSave(true);
  RegistrySwitches() = switches;
  SetBulkUpdateFlag(bulk);
  if (!lastError.empty()) ReportError(lastError);
  return true;
}

}  // namespace qv
