// Registry texts read back from the record form (see registry_text_import.h).
#include "exchange/registry_text_import.h"

#include <exception>
#include <fstream>
#include <string_view>
#include <vector>

#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/progress_box.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

namespace qv {

namespace {

// Splits at spaces only, a run of them counting as one gap; a tab stays inside its word. "***** 1.
// Text (Pos=12)" gives "*****", "1.", "Text" and "(Pos=12)", which is why the header tests look
// for the section name at index 2 and the position at index 3.
std::vector<std::string> BlankWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t end = line.find(' ', i);
    // Blanks at the end of a line leave `i` at its size; without this test they would add an empty
    // word.
    if (i < line.size()) words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end == std::string::npos ? line.size() : end;
  }
  return words;
}

// The byte order mark that opens a UTF-8 text file.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Ten asterisks in a row, anywhere in the line, close a record. The five of a header are too few,
// so one test does not take the other's line.
bool RecordEnd(const std::string& line) { return line.find("**********") != std::string::npos; }

std::string TrimBreaks(const std::string& text) { return TrimChars(text, " \r\n"); }

void Show(TProgressBox* box, const std::string& text, bool error) {
  // Without a box the message becomes a report line and `error` has no effect.
  if (box) box->ReportMessage(text, error);
  else WriteReportLine(text);
}

// Reads the file line by line; `line` gets each line and returns false to stop.
template <typename OnLine>
bool ReadLines(const std::string& file, TProgressBox* box, const std::string& caption, OnLine onLine) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ReportError("File not found: " + file);
    return false;
  }
  // The size gives the box its full scale; the position must go back to 0 afterwards, or the first
  // getline would meet the end of the file.
  in.seekg(0, std::ios::end);
  const std::int64_t size = in.tellg();
  in.seekg(0);
  if (box) box->Start(caption, size);
  std::int64_t done = 0;
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so the CR of a CR LF break is still on the line and would
    // spoil exact comparisons such as the section name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The 2 stands for the CR LF taken off the line. The sum feeds the progress display and
    // nothing else.
    done += static_cast<std::int64_t>(line.size()) + 2;
    if (box) {
      box->ShowDone(done);
      // Breaking off drops the line just read, and with it the record it belongs to, but the
      // function still returns true: false is kept for a file that does not open. Records already
      // handed over stay imported, and the callers go on to their statistics.
      if (box->Break()) break;
    }
    onLine(line);
  }
  return true;
}

// Reads the records of texts and partner texts into `onRecord`, then reports the counts
// ("STATISTICS", the imported and merged partner texts by their name, the texts not found,
// the unchanged ones and those without a partner under `lastLabel`). False when the file
// cannot be read.
template <typename OnRecord>
bool ReadPartnerTexts(const std::string& file, TProgressBox* box, const std::string& caption,
                      const std::string& partner, OnRecord onRecord, const TTranslationCounts& counts,
                      const std::string& partnerName, const std::string& lastLabel) {
  try {
    if (!ReadPartnerRecords(file, box, caption, partner, onRecord)) return false;
  } catch (const std::exception& e) {
    // The import callbacks catch the standard exceptions of their own record, so what arrives here
    // comes mostly from the reading around them. It ends the reading, yet the statistics still
    // follow and the result is true.
    ReportException("Error importing translation text", &e);
  }
  // `counts` refers to the same object that `onRecord` raises, so the figures are final only here,
  // after the reading.
  Show(box,
       "STATISTICS\r\n   Imported " + partnerName + ": " + IntToStr(counts.imported) + "\r\n   Merged " + partnerName +
           ": " + IntToStr(counts.merged) + "\r\n   Texts not found: " + IntToStr(counts.notFound) +
           "\r\n   Unchanged: " + IntToStr(counts.unchanged) + "\r\n   " + lastLabel + IntToStr(counts.untranslated),
       false);
  return true;
}

// The partner text to store: the fresh one, or, with `mergeable`, the current one merged
// with it ("Merging" shown); counted as imported or merged.
std::string MergedPartner(TProgressBox* box, const std::string& source, const std::string& current,
                          const std::string& fresh, bool mergeable, TTranslationCounts& counts) {
  if (!mergeable) {
    // The counters go up before the caller stores the returned text, so they tell how the text was
    // chosen, not that the storing worked.
    ++counts.imported;
    return fresh;
  }
  const std::string merged = MergeTranslation(current, fresh);
  Show(box, "Merging\r\n   Text: " + source.substr(0, 70) + "\r\n   Old: " + current.substr(0, 70) +
                "\r\n   New: " + fresh.substr(0, 70) + "\r\n   Merged: " + merged,
       false);
  ++counts.merged;
  return merged;
}

}  // namespace

bool ReadPartnerRecords(const std::string& file, TProgressBox* box, const std::string& caption,
                        const std::string& partner, const TPartnerRecordReader& onRecord) {
  std::string text, partnerText;
  int collecting = 0;  // 1 the text, 2 the partner text
  // A small state machine: headers switch `collecting`, other lines go to the section it names,
  // and only a closing line hands a record over. Text still collected when the file ends is not
  // passed on. A header of a section other than "Text" and `partner` counts as an ordinary line of
  // the open section.
  return ReadLines(file, box, caption, [&](const std::string& line) {
    if (IsSectionHeader(line, "Text")) {
      collecting = 1;
      text.clear();
    } else if (IsSectionHeader(line, partner)) {
      collecting = 2;
      partnerText.clear();
    } else if (RecordEnd(line)) {
      // With no section open, a line of asterisks passes nothing on. A record with just one of the
      // two sections is handed over with the other text empty.
      if (collecting) onRecord(text, partnerText);
      text.clear();
      partnerText.clear();
      collecting = 0;
    } else if (collecting == 1) {
      // The break goes in front of a line once there is text, so blank lines before the first text
      // vanish while inner ones stay: "", "a", "", "b" become "a", an empty line and "b".
      text += (text.empty() ? "" : "\r\n") + line;
    } else if (collecting == 2) {
      partnerText += (partnerText.empty() ? "" : "\r\n") + line;
    }
  });
}

bool ReadMemberRecords(const std::string& file, TProgressBox* box, const TMemberRecordReader& onRecord) {
  std::int32_t member = 0;
  std::string collected;
  bool collecting = false;
  bool first = true;
  bool utf8 = false;
  return ReadLines(file, box, "Importing registry text", [&](const std::string& read) {
    // A view lets the mark be cut from the first line without changing the caller's string. The
    // cut must come before the header test, since the first line is normally a header.
    std::string_view line = read;
    // A file that opens with the byte order mark is UTF-8 throughout (the registry's text
    // export writes it so); in a file without it a record is read as UTF-8 where it is
    // valid UTF-8 and otherwise in the Windows code page (an older export).
    if (first && line.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
      line.remove_prefix(kUtf8Mark.size());
      utf8 = true;
    }
    first = false;
    std::int32_t m = 0;
    if (ParsePosHeader(std::string(line), m)) {
      member = m;
      collecting = true;
    } else if (RecordEnd(std::string(line))) {
      if (collecting) onRecord(member, utf8 ? collected : WideToUtf8(Utf8ToWide(collected)));
      collected.clear();
      // Lines between a record's end and the next position header are ignored, as is a closing
      // line that follows another one.
      collecting = false;
      member = 0;
    } else if (collecting) {
      collected += (collected.empty() ? "" : "\r\n") + std::string(line);
    }
  });
}

bool IsSectionHeader(const std::string& line, const std::string& section) {
  const std::vector<std::string> words = BlankWords(line);
  // The count is tested first because the words are then read by index. The name must match
  // exactly, case included, while the first word may hold more than five asterisks.
  return words.size() >= 3 && words[0].find("*****") != std::string::npos && words[2] == section;
}

bool ParsePosHeader(const std::string& line, std::int32_t& member) {
  const std::vector<std::string> words = BlankWords(line);
  if (words.size() < 4 || words[0].find("*****") == std::string::npos || words[3].rfind("(Pos=", 0) != 0) return false;
  // 5 is the length of "(Pos=". In "(Pos=12)" the bracket stands at index 7, so 7 - 5 = 2
  // characters are taken, "12". Without a closing bracket the rest of the word is used.
  const std::string number = words[3].substr(5, words[3].find(')') == std::string::npos ? std::string::npos
                                                                                          : words[3].find(')') - 5);
  const std::optional<std::int32_t> value = WholeNumberOf(number);
  // Members count from 1, so zero and negative numbers are refused. `member` is written only on
  // success and keeps its value otherwise.
  if (!value || *value <= 0) return false;
  member = *value;
  return true;
}

std::string MergeTranslation(const std::string& oldTranslation, const std::string& newTranslation) {
  std::vector<std::string> parts;
  // Both texts go through one split, so duplicates inside either of them are dropped as well as
  // those between them. Every slash splits, spaced or not: "and/or" comes back as "and / or".
  const std::string all = oldTranslation + " / " + newTranslation;
  std::size_t at = 0;
  // The limit includes the size itself: after a slash at the very end, `at` equals the size and
  // substr gives one last empty part, which the loop below skips.
  while (at <= all.size()) {
    const std::size_t slash = all.find('/', at);
    parts.push_back(TrimBreaks(all.substr(at, slash == std::string::npos ? std::string::npos : slash - at)));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  std::string merged;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    bool later = false;
    // A part that comes again further on is left for that later place, so the new text decides the
    // order: "a / b" merged with "b / c" gives "a / b / c", but "a / b" merged with "a" gives "b /
    // a". The comparison is exact, case included.
    for (std::size_t j = i + 1; j < parts.size() && !later; ++j) later = parts[j] == parts[i];
    bool already = false;
    for (const std::string& k : kept) already |= k == parts[i];
    if (later || already) continue;
    kept.push_back(parts[i]);
    if (!merged.empty()) merged += " / ";
    merged += parts[i];
  }
  return TrimChars(merged, " \r\n/");
}

bool ImportTranslationText(TDatabase& db, const std::string& file, TTranslationCounts& counts, TProgressBox* box) {
  counts = TTranslationCounts{};
  TRegistry* texts = db.GetRegistry(rkText);
  TRegistry* translations = db.GetRegistry(rkTranslation);
  if (!texts || !translations) {
    ReportError("Error importing translation text");
    return false;
  }
  auto importOne = [&](const std::string& text, const std::string& translation) {
    // The try stands around a single record, so one that fails is reported and the reading goes on
    // with the next.
    try {
      if (translation == "???") {
        ++counts.untranslated;
        return;
      }
      const std::string source = TrimChars(text, " \r\n").empty() ? std::string() : TrimBreaks(text);
      std::int32_t member = 0;
      // An empty source is never looked up; a record without a text therefore counts as not found.
      if (source.empty() || !texts->FindMember(source, member) || member <= 0) {
        Show(box, "Text not found: " + ReplaceLineBreaks(source, " ") + "\r\nTransl: " + translation, true);
        ++counts.notFound;
        return;
      }
      const std::string fresh = TrimBreaks(translation);
      const std::string current = GetTranslationText(member);
      if (current == fresh) {
        ++counts.unchanged;
        return;
      }
      const std::string stored =
          MergedPartner(box, source, current, fresh, current != "?" && current != "???", counts);
      std::int32_t m = member;
      // The translation file is in the Windows code page, as the translation export writes it.
      if (ReplaceTranslation(*texts, texts->GetMemberText(m), Cp1252ToUtf8(stored)) == 0)
        Show(box, "Error adding translation\r\nText: " + source + "\r\nTransl: " + fresh + "\r\nPosit: " + IntToStr(member),
             true);
    } catch (const std::exception& e) {
      ReportException("Error adding translation\r\nText: " + text + "\r\nTransl: " + translation, &e);
    }
  };
  return ReadPartnerTexts(file, box, "Importing text registry", "Transl", importOne, counts, "translations",
                          "Untranslated texts:");
}

bool ImportRegistryTexts(TRegistry& registry, const std::string& file, TRegistryTextCounts& counts, TProgressBox* box) {
  counts = TRegistryTextCounts{};
  try {
    if (!ReadMemberRecords(file, box, [&](std::int32_t member, const std::string& collected) {
          // The number comes from the file, so it is checked against this registry before use; a
          // record for a deleted or unknown member changes nothing.
          if (member > 0 && member <= registry.GetMemberCount() && !registry.IsDeleted(member)) {
            std::int32_t n = member;
            // Compared as the member reads, and stored in the form the member keeps its
            // text in (an ANSI text member that the code page cannot hold becomes UTF-8).
            const std::string old = WideToUtf8(registry.GetMemberText(n));
            // An empty record never blanks a member. Unlike the partner imports, this one does not
            // trim the text, so a trailing blank counts as a difference.
            if (!collected.empty() && collected != old) {
              registry.RenameMember(n, registry.StoredNameForMember(n, collected), false);
              ++counts.replaced;
              Show(box, "Replacing:\r\n   Old=" + ReplaceLineBreaks(old, " ") + "\r\n   New=" +
                            ReplaceLineBreaks(collected, " "),
                   false);
              if (box) box->ShowCount("Replaced:", counts.replaced);
            }
          }
          // Counts each record read, whether or not it changed a member: ten records with three
          // differing texts give 10 imported and 3 replaced.
          ++counts.imported;
        }))
      return false;
  } catch (const std::exception& e) {
    // The callback has no try of its own, so a failure at one member ends the whole reading.
    // Earlier replacements stay, the statistics follow and the result is still true.
    ReportException("Error importing registry texts", &e);
  }
  Show(box, "STATISTICS\r\n   Imported texts: " + IntToStr(counts.imported) + "\r\n   Replaced texts:" +
                IntToStr(counts.replaced),
       false);
  return true;
}

bool ImportTranscriptionText(TTwinRegistries& pair, const std::string& file, TTranslationCounts& counts,
                             TProgressBox* box) {
  counts = TTranslationCounts{};
  TRegistry* source = pair.Source();
  if (!source || !pair.Transcription()) {
    ReportError("Error importing translation text");
    return false;
  }
  auto importOne = [&](const std::string& text, const std::string& transcription) {
    // These stand outside the try so that the error report can name them.
    const std::string word = TrimBreaks(text);
    const std::string fresh = TrimBreaks(transcription);
    std::int32_t member = 0;
    try {
      if (transcription == "???") {
        ++counts.untranslated;
        return;
      }
      if (word.empty()) return;
      if (!source->FindMember(word, member) || member <= 0) {
        // A word the pair does not hold yet comes in as a new pair.
        if (fresh.empty() || pair.AddPair(word, fresh) == 0) {
          Show(box, "Text not found: " + ReplaceLineBreaks(word, " ") + "\r\nTranscr: " + fresh, true);
          ++counts.notFound;
          return;
        }
        // New pairs share this counter with transcriptions that replace a placeholder or an empty
        // one.
        ++counts.imported;
        Show(box, "New transcription: " + word + "\r\nText: " + fresh, false);
        if (box) box->ShowCount("New", counts.imported);
        return;
      }
      const std::string current = pair.GetTranscriptionOf(member);
      if (current == fresh) {
        ++counts.unchanged;
        return;
      }
      // Merging needs a real transcription on both sides. An empty or placeholder current one is
      // replaced, and a fresh "?" is not joined to the current one but takes its place.
      const std::string stored = MergedPartner(
          box, word, current, fresh, !current.empty() && current != "?" && current != "???" && fresh != "?", counts);
      pair.ChangeTranscription(member, stored);
    } catch (const std::exception& e) {
      ReportException("Error adding transcription\r\nText: " + word + "\r\nTranscr: " + fresh + "\r\nPosit: " +
                          IntToStr(member),
                      &e);
    }
  };
  return ReadPartnerTexts(file, box, "Importing registry text", "Transcr", importOne, counts, "transcriptions",
                          "Unmatched texts:");
}

bool ImportRegistryText(TRegistry& registry, const std::string& file) {
  OpenReportFile("Import registry text", true);
  // The inner block ends the life of the progress object before the report file is closed.
  bool done = false;
  {
    // The reading starts the box, over the file's size, and writes the report's header.
    TCurrentProgress progress;
    TProgressBox& box = progress.Box();
    if (registry.Kind() == rkPhoneticSource) {
      auto* half = dynamic_cast<TOneTwinRegistry*>(&registry);
      TTranslationCounts counts;
      // A source registry that is no twin half, or has no pair, gives false without reading the
      // file; the report is closed all the same.
      done = half != nullptr && half->Pair() != nullptr && ImportTranscriptionText(*half->Pair(), file, counts, &box);
    } else {
      TRegistryTextCounts counts;
      done = ImportRegistryTexts(registry, file, counts, &box);
    }
  }
  CloseReportFile(true);
  return done;
}

}  // namespace qv
