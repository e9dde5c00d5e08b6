// The component part of the element text format (see element_text.h).
#include "exchange/element_text.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "collection/database.h"
#include "collection/filespace.h"
#include "collection/tasklist.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/fonts.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/font_registry.h"
#include "registries/member_edits.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "registries/slot_renumbering.h"

namespace qv {

namespace fs = std::filesystem;

// Undoes the folding the writer does on multi-line texts, where byte 2 stands for a line break so
// that the text fits on one "key=value" line. "a", byte 2, "b" comes back as "a", CR, LF, "b";
// other bytes pass unchanged.
std::string OneLineToText(const std::string& line) {
  std::string text;
  text.reserve(line.size());
  for (char c : line) {
    if (c == '\x02') text += "\r\n";
    else text += c;
  }
  return text;
}

// Trims first, so an indented line matches as well as a flush one, and the match counts only at
// the start of the trimmed line.
bool LineOpens(const std::string& line, std::string_view word) { return Trim(line).rfind(word, 0) == 0; }

// Splits at the first '=', so a value may hold further ones: "Text=a=b " gives the key "Text" and
// the value "a=b". Leading blanks of the value stay, while trailing blanks and line ends go. A
// line without '=' becomes all key with an empty value, which is how "End Component #1" reaches
// the block readers.
void SplitKeyValue(const std::string& line, std::string& key, std::string& value) {
  const std::size_t eq = line.find('=');
  key = Trim(std::string_view(line).substr(0, eq));
  value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
}

// Any code outside 1 to 3 is written as "Tile", which ParseBackgroundStyle reads back as 0. The
// two switches must be changed together, or a style is lost between writing and reading.
std::string BackgroundStyleName(std::uint8_t code) {
  switch (code) {
    case 1: return "Center";
    case 2: return "TopLeft";
    case 3: return "Stretch";
    default: return "Tile";
  }
}

// The case and outer blanks of the word do not matter, and an unknown word falls back to 0, the
// same code "Tile" gives.
std::uint8_t ParseBackgroundStyle(const std::string& text) {
  const std::string upper = UpperCase(Trim(text));
  if (upper == "CENTER") return 1;
  if (upper == "TOPLEFT") return 2;
  if (upper == "STRETCH") return 3;
  return 0;
}

// Turns an element number of the text into one of this collection; 0 means no link. A map, when
// given, has the last word: with 12 mapped to 340, 12 gives 340 and an unmapped 13 gives 0,
// whatever sameCollection says. Without a map a number is kept just for a text of the same
// collection, since elsewhere it would point at an unrelated element.
std::int32_t MapHyperlink(const TComponentReadContext& context, std::int64_t number) {
  if (number <= 0) return 0;
  if (context.elementMap) {
    // Tested before the cast, because a larger number would be narrowed to a different key and
    // could find the wrong element.
    if (number > INT32_MAX) return 0;
    const auto found = context.elementMap->find(static_cast<std::int32_t>(number));
    return found == context.elementMap->end() ? 0 : found->second;
  }
  return context.sameCollection && number <= INT32_MAX ? static_cast<std::int32_t>(number) : 0;
}

// ---- Writing --------------------------------------------------------------------------------

namespace {

std::string Num(long long v) { return IntToStr(v); }

// Copies the stored bytes into a zeroed struct instead of casting the pointer. The copy is bounded
// by the smaller of the two sizes, so a stored record shorter than T leaves the remaining fields
// 0, and a missing record gives a struct of zeros.
template <typename T>
T RecordAs(const TComponentData& data, int i) {
  T r{};
  if (const std::uint8_t* bytes = data.GetComponentRecord(i))
    std::memcpy(&r, bytes, std::min<std::size_t>(sizeof r, data.GetRecordSize(i)));
  return r;
}

// Indexed by the component type code, so the order here is the order of the codes. Inserting a
// word in the middle would write the wrong type for each component after it.
const char* const kKeywords[] = {"Text",   "Spell",  "Image", "Sound", "Video", "ELLIPSE", "RECT", "RRECT",
                                 "DownLine", "UpLine", "Script", "Binary", "RTF", "HTML",    "OLE"};

// Appends lines to the caller's list and keeps references to the data, its collection and that
// list, so they must outlive the writer. ComponentsToList drives it: Parameters first, then the
// count, then Component for each number from 1.
class TComponentWriter {
 public:
  TComponentWriter(TComponentData& data, TStringList& list) : data_(data), db_(data.Collection()), list_(list) {}

  void Key(const std::string& key, const std::string& value) { list_.Add(key + "=" + value); }
  void Key(const std::string& key, long long value) { list_.Add(key + "=" + Num(value)); }

  // These lines must come before "ComponentNo", because LoadComponentsFromList takes element
  // parameters until it meets that key and treats what follows as component blocks.
  void Parameters() {
    const TElementParameters& p = data_.Parameters();
    Key("ElementColor", p.ElementColor);
    Key("AutoPlay", p.AutoPlay ? 1 : 0);
    // Both stay empty when there is no background image, so the two keys are still written, with
    // empty values.
    std::string name, file;
    if (p.BackgroundImage > 0) ObjectNameAndFile(rkImage, p.BackgroundImage, name, file);
    Key("BackgroundImage", name);
    Key("BackgroundFile", file);
    Key("BackgroundStyle", BackgroundStyleName(p.BackgroundStyle));
    Key("Scaled", p.Scaled ? 1 : 0);
    Task(p.Tasklist, p.Task);
    Category(p.Category);
    Key("ReadPointComponent", p.ReadPointComponent);
    Key("ReadPointStart", p.ReadPointStart);
    Key("ReadPointLength", p.ReadPointLength);
    Key("ReadPointScrollTop", p.ReadPointScrollTop);
    Key("Hyperlink", p.Hyperlink);
  }

  // Writes "Type" directly after the begin line, where TComponentReader::Component demands it
  // before it accepts the block. The keys after it may be read in any order.
  void Component(int i) {
    const std::uint8_t type = data_.GetComponentType(i);
    list_.Add("Begin Component #" + Num(i));
    // A type code without a keyword gives a block of just its begin and end lines. The reader
    // takes such a block as no component and goes on with the next.
    if (type < std::size(kKeywords)) {
      Key("Type", kKeywords[type]);
      const TComponentHead h = RecordAs<TComponentHead>(data_, i);
      Key("Cors", "(" + Num(h.Left) + "," + Num(h.Top) + "," + Num(h.Width) + "," + Num(h.Height) + ")");
      Key("DisplayAt", h.DisplayAt);
      Fields(i, type);
    }
    list_.Add("End Component #" + Num(i));
  }

 private:
  // Clears both outputs before the first return, so a caller reusing its strings cannot write the
  // name of an earlier member. The name is flattened with blanks because it has to fit one line,
  // and the path is filled in when the member's file is found, otherwise left empty.
  void ObjectNameAndFile(TRegistryKind kind, std::int32_t member, std::string& name, std::string& file) {
    name.clear();
    file.clear();
    TRegistry* reg = db_.GetRegistry(kind);
    if (!reg || member <= 0) return;
    name = ReplaceLineBreaks(reg->GetMemberRawText(member), " ");
    std::string path;
    if (GetMemberFile(db_, *reg, member, fmSearch, path, false) == mfsFound) file = path;
  }
  void Object(const char* nameKey, const char* fileKey, TRegistryKind kind, std::int32_t member) {
    std::string name, file;
    ObjectNameAndFile(kind, member, name, file);
    Key(nameKey, name);
    Key(fileKey, file);
  }

  // The member's format decides the key set, and the key set decides the branch the reader takes:
  // "Text" for plain text, "RTFName" with file, position and length for RTF, "HTMName" with a file
  // for HTML. No member gives an empty "Text", which the reader turns back into no member.
  void TextMember(std::int32_t member) {
    TRegistry* texts = db_.GetRegistry(rkText);
    if (!texts || member <= 0) {
      Key("Text", "");
      return;
    }
    const std::uint8_t format = texts->GetMemberFormat(member);
    std::string raw = texts->GetMemberRawText(member);
    if (format == mfRtf) {
      Key("RTFName", ReplaceLineBreaks(WideToUtf8(Utf8ToWide(raw)), "\x02"));
      Key("RTFFile", RtfPoolFile(*texts));
      // Position and length of the document inside the RTF pool file. The reader compares RTFLen
      // with GetSlotData of its own members to recognise a document it already has, so both sides
      // must use the same measure.
      Key("RTFPos", texts->GetFilespaceSlot(member));
      Key("RTFLen", texts->GetSlotData(member));
      return;
    }
    if (format == mfHtml) {
      std::string path;
      MemberFile(db_, *texts, member, fmSearch, path);
      Key("HTMName", ReplaceLineBreaks(WideToUtf8(Utf8ToWide(raw)), "\x02"));
      Key("HTMFile", path);
      return;
    }
    const std::string line = ReplaceLineBreaks(raw, "\x02");
    Key("Text", line);
    if (line.empty()) return;
    const std::int32_t length = texts->GetTextLength(member);
    // A text of 90 or less is carried by its "Text" line alone. From 91 on its place in the
    // registry file is added, so that the reader can fetch the entry itself and check it against
    // the line.
    if (length > 90) {
      // The pool by its whole path: a reader elsewhere finds the entry there.
      Key("TextFile", RegistryFolder(*texts) + ".reg");
      Key("TextPos", texts->GetTextPosition(member));
      Key("TextLen", length);
    }
  }

  // Without a font nothing is written, and the reader gives no font to a block that lacks the
  // "FontMember" key.
  void Font(std::int32_t member) {
    TFontRegistry* fonts = dynamic_cast<TFontRegistry*>(db_.GetRegistry(rkFont));
    if (!fonts || member <= 0) return;
    for (const std::string& line : FontToText(*fonts, member)) list_.Add(line);
  }

  // Writes the task by names and figures, without its numbers; IntegrateTask finds or adds both by
  // name on reading. Failures are caught here, so a tasklist that cannot be read costs the element
  // its task lines and not the components that follow.
  void Task(std::int32_t tasklist, std::int32_t task) {
    if (tasklist <= 0 || task <= 0) return;
    try {
      TTasklistUse list(db_, tasklist);
      TTaskRecord r{};
      if (!list->ReadTask(task, r)) return;
      Key("TasklistName", db_.GetTasklistName(tasklist));
      Key("TaskName", ReplaceLineBreaks(WideToUtf8(list->GetTaskDescription(task)), " "));
      Key("TaskValue", FormatFloat("0.###", r.Value));
      Key("TaskTime", FormatFloat("0.###", r.Time));
    } catch (const std::exception& e) {
      ReportException("Error converting task to text", &e);
    }
  }

  // Root and hook are written as element numbers of this collection. The reader passes them
  // through MapHyperlink, so in another collection they are translated or become 0.
  void Category(std::int32_t category) {
    auto* reg = dynamic_cast<TCategoryRegistry*>(db_.GetRegistry(rkCategory));
    if (!reg || category <= 0) return;
    TCategoryRecord r{};
    // The read gets a copy of the number and the copy is tested again afterwards, since
    // ReadCategory may change it; the name is then taken from the number that was actually read.
    std::int32_t m = category;
    reg->ReadCategory(m, r);
    if (m <= 0) return;
    Key("CategoryName", ReplaceLineBreaks(reg->GetMemberRawText(m), " "));
    Key("CategoryRoot", r.Root);
    Key("CategoryHook", r.Hook);
  }

  // The key names here are matched letter for letter, case included, by the Fields method of
  // TComponentReader. A key renamed or added on one side has to follow on the other, or its value
  // is silently passed over on reading.
  void Fields(int i, std::uint8_t type) {
    switch (type) {
      case ctText: {
        const auto r = RecordAs<TTextComponent>(data_, i);
        Key("Hyperlink", r.Hyperlink);
        TextMember(r.TextMember);
        Font(r.FontMember);
        Key("Center", r.Center);
        Key("Color", r.Color);
        Key("ClickPlay", r.ClickPlay);
        Key("TestElement", r.TestElement);
        Key("Transparent", r.Transparent);
        break;
      }
      case ctSpell: {
        const auto r = RecordAs<TSpellComponent>(data_, i);
        Key("Hyperlink", r.Hyperlink);
        TextMember(r.TextMember);
        Font(r.FontMember);
        Key("CaseSensitive", r.CaseSensitive);
        Key("Color", r.Color);
        break;
      }
      case ctImage: {
        const auto r = RecordAs<TImageComponent>(data_, i);
        Key("Hyperlink", r.Hyperlink);
        Object("ImageName", "ImageFile", rkImage, r.ImageMember);
        Key("Stretch", r.Stretch);
        Key("ClickPlay", r.ClickPlay);
        Key("TestElement", r.TestElement);
        Key("Transparent", r.Transparent);
        break;
      }
      case ctSound: {
        const auto r = RecordAs<TSoundComponent>(data_, i);
        Key("PlayAt", r.PlayAt);
        Key("Hyperlink", r.Hyperlink);
        Object("SoundName", "SoundFile", rkSound, r.SoundMember);
        TextMember(r.TextMember);
        Font(r.FontMember);
        Key("Center", r.Center);
        Key("Color", r.Color);
        Key("StartPosition", r.StartPosition);
        Key("EndPosition", r.EndPosition);
        Key("Panel", r.Panel);
        Key("Continuous", r.Continuous);
        Key("Transparent", r.Transparent);
        break;
      }
      case ctVideo: {
        const auto r = RecordAs<TVideoComponent>(data_, i);
        Key("Hyperlink", r.Hyperlink);
        Object("VideoName", "VideoFile", rkVideo, r.VideoMember);
        Key("Panel", r.Panel);
        Key("Continuous", r.Continuous);
        Key("StartPosition", r.StartPosition);
        Key("EndPosition", r.EndPosition);
        break;
      }
      case ctEllipse:
      case ctRect:
      case ctRRect: {
        const auto r = RecordAs<TShapeComponent>(data_, i);
        Key("Hyperlink", r.Hyperlink);
        Key("ClickPlay", r.ClickPlay);
        Key("Color", r.Color);
        Key("Style", r.Style);
        break;
      }
      case ctDownLine:
      case ctUpLine: {
        const auto r = RecordAs<TLineComponent>(data_, i);
        Key("Color", r.Color);
        Key("Width", r.Width);
        Key("Style", r.Style);
        break;
      }
      case ctScript:
      case ctBinary: {
        const auto r = RecordAs<TScriptComponent>(data_, i);
        // Scripts and programs share one record layout and differ in the registry and the key
        // names. The stop button text is written for scripts alone, and the reader ignores it for
        // programs.
        if (type == ctScript) Object("ScriptName", "ScriptFile", rkScript, r.Member);
        else Object("ProgramName", "ProgramFile", rkBinary, r.Member);
        Key("PlayButtonText", r.PlayButtonText.Str());
        if (type == ctScript) Key("StopButtonText", r.StopButtonText.Str());
        break;
      }
      case ctRTF: {
        const auto r = RecordAs<TRtfComponent>(data_, i);
        Key("Hyperlink", r.Hyperlink);
        TextMember(r.TextMember);
        Key("Color", r.Color);
        Key("ClickPlay", r.ClickPlay);
        Key("TestElement", r.TestElement);
        break;
      }
      case ctHTML: {
        const auto r = RecordAs<THtmlComponent>(data_, i);
        Key("Hyperlink", r.Hyperlink);
        TextMember(r.TextMember);
        Key("TestElement", r.TestElement);
        break;
      }
      case ctOLE: {
        const auto r = RecordAs<TOleComponent>(data_, i);
        Key("Hyperlink", r.Hyperlink);
        Object("OLEName", "OLEFile", rkOLE, r.OleMember);
        Key("ClickPlay", r.ClickPlay);
        Key("TestElement", r.TestElement);
        break;
      }
      default: break;
    }
  }

  TComponentData& data_;
  TDatabase& db_;
  TStringList& list_;
};

}  // namespace

// A failure is reported and not passed on, and the lines added up to then stay in the list, so the
// caller may hold a partial text.
void ComponentsToList(TComponentData& data, TStringList& list) {
  try {
    TComponentWriter w(data, list);
    w.Parameters();
    w.Key("ComponentNo", data.ComponentCount());
    for (int i = 1; i <= data.ComponentCount(); ++i) w.Component(i);
  } catch (const std::exception& e) {
    ReportException("Cannot convert component data to text", &e);
  }
}

// ---- Reading --------------------------------------------------------------------------------

namespace {

// A range failure or a damaged value inside a component block.
struct TReadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a decimal number, or a hexadecimal one after '$', with an optional sign. The value is
// assigned on success alone, so after false the caller's default still stands. Empty text, stray
// characters and magnitudes above 4294967295 give false.
bool ParseInt(const std::string& text, std::int64_t& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  std::size_t i = 0;
  bool negative = false;
  if (t[0] == '-' || t[0] == '+') {
    negative = t[0] == '-';
    i = 1;
  }
  if (i < t.size() && t[i] == '$') {
    ++i;
    if (i >= t.size()) return false;
    std::uint64_t v = 0;
    for (; i < t.size(); ++i) {
      const char c = t[i];
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
              : (c >= 'a' && c <= 'f')                     ? c - 'a' + 10
              : (c >= 'A' && c <= 'F')                     ? c - 'A' + 10
                                                           : -1;
      // Checked before the multiplication: v is then at most 32 bits, so v * 16 + 15 fits into 64
      // bits. A ninth significant digit gets through here and is caught by the test after the
      // loop.
      if (d < 0 || v > 0xFFFFFFFFull) return false;
      v = v * 16 + d;
    }
    if (v > 0xFFFFFFFFull) return false;
    // A hexadecimal number is taken as a 32-bit pattern, so "$FF" is 255 but "$FFFFFFFF" is -1.
    // The same magnitude in decimal stays 4294967295.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    if (negative) value = -value;
    return true;
  }
  if (i >= t.size()) return false;
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    v = v * 10 + (t[i] - '0');
    // Leaving as soon as the limit is passed keeps v far from 64-bit overflow, however many digits
    // the text has.
    if (v > 0xFFFFFFFFll) return false;
  }
  value = negative ? -v : v;
  return true;
}

// The throwing form of ParseInt. Inside a component block the exception ends in
// TComponentReader::Component, which reports it and drops that one block.
std::int64_t IntValue(const std::string& text) {
  std::int64_t v = 0;
  if (!ParseInt(text, v)) throw TReadFailure("'" + text + "' is not a valid integer value");
  return v;
}

// Takes signed and unsigned 32-bit notation alike: "4294967295" and "-1" both give -1. Anything
// below -2147483648 throws.
std::int32_t Int32Value(const std::string& text) {
  const std::int64_t v = IntValue(text);
  if (v < INT32_MIN || v > 0xFFFFFFFFll) throw TReadFailure("Range check error");
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Strict, in contrast to LowByte: "256" throws here and costs the whole block, while LowByte makes
// it 0.
std::uint8_t ByteValue(const std::string& text) {
  const std::int64_t v = IntValue(text);
  if (v < 0 || v > 255) throw TReadFailure("Range check error");
  return static_cast<std::uint8_t>(v);
}

// Keeps the low eight bits and drops the rest, so "257" gives 1 and "-1" gives 255. Text that is
// no number still throws.
std::uint8_t LowByte(const std::string& text) { return static_cast<std::uint8_t>(IntValue(text) & 0xFF); }

// A mask or a multiple-choice mark, with its own message when it does not read.
void MaskValue(const std::string& text, std::uint8_t& field, const char* message) {
  // A bad mask is reported but does not throw, so the field keeps what it held and the block
  // survives. ByteValue would lose the whole component for the same text.
  std::int64_t v = 0;
  if (ParseInt(text, v) && v >= 0 && v <= 255) field = static_cast<std::uint8_t>(v);
  else ReportError(message);
}

// Reads "(left,top,width,height)". For "(10,20,300,200)" the scan starts at 1, past the
// parenthesis; the commas at 3, 6 and 10 and the closing parenthesis at 14 bound the four numbers.
// Each must fit into 16 bits, as the head stores them so.
void Coordinates(const std::string& value, TComponentHead& h) {
  std::int64_t v[4] = {0, 0, 0, 0};
  bool ok = value.size() >= 2;
  std::size_t at = 1;
  for (int k = 0; ok && k < 4; ++k) {
    const std::size_t end = value.find(k < 3 ? ',' : ')', at);
    if (end == std::string::npos || !ParseInt(value.substr(at, end - at), v[k]) || v[k] < -32768 || v[k] > 32767) {
      ok = false;
      break;
    }
    at = end + 1;
  }
  // The four numbers are gathered first and stored together, so one bad number gives the whole
  // fallback place and not a mix of read and default values.
  if (!ok) {
    ReportError("Cannot read coordinates");
    h.Left = 10;
    h.Top = 10;
    h.Width = 300;
    h.Height = 200;
    return;
  }
  h.Left = static_cast<std::int16_t>(v[0]);
  h.Top = static_cast<std::int16_t>(v[1]);
  h.Width = static_cast<std::int16_t>(v[2]);
  h.Height = static_cast<std::int16_t>(v[3]);
}

// The pairs of one component block.
struct TBlockPairs {
  // Pairs stay in text order, repeated keys included. Find gives the first match, whereas the
  // loops in Fields apply each pair in turn, so there the last one wins.
  std::vector<std::pair<std::string, std::string>> pairs;
  // The pointer leads into the vector and holds as long as no pair is added; the block is complete
  // before the first call. A null result means the key is absent, which the callers tell apart
  // from an empty value.
  const std::string* Find(const char* key) const {
    for (const auto& [k, v] : pairs)
      if (k == key) return &v;
    return nullptr;
  }
};

// Builds components in data from the text lines, taking texts, fonts and files into the
// collection's registries as it goes. Component gathers the pairs of a block, Fields turns them
// into a record and then resolves the members. With checkOnly the member methods return 0 before
// they change a registry. The context is held by reference and must outlive the reader.
class TComponentReader {
 public:
  TComponentReader(TComponentData& data, const TComponentReadContext& context)
      : data_(data), db_(data.Collection()), context_(context) {}

  // A file named by the text, when it may be read: under one of the context's roots.
  bool Allowed(const std::string& file) const {
    if (file.empty()) return false;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    // An empty list of roots means no limit on the folder; the caller that wants one has to fill
    // it.
    if (context_.fileRoots.empty()) return true;
    // Resolving both paths first makes "..", and links, count by where they really lead, so a path
    // that merely starts with a root's name but climbs out of it does not match.
    const fs::path path = fs::weakly_canonical(file, ec);
    for (const std::string& root : context_.fileRoots) {
      const fs::path r = fs::weakly_canonical(root, ec);
      const std::string rs = r.string(), ps = path.string();
      // A common prefix is not enough: with the root "/data/col" the file "/data/col2/x" shares
      // nine characters, but the next one is '2' and not '/', so it is refused. A root that
      // already ends in '/' needs no further separator. One that could not be resolved is empty
      // and matches nothing.
      if (!rs.empty() && ps.size() > rs.size() && ps.compare(0, rs.size(), rs) == 0 &&
          (rs.back() == '/' || ps[rs.size()] == '/'))
        return true;
    }
    return false;
  }

  // Gives the text member for a block, or 0 for none. "Text" goes before "RTFName", and that
  // before "HTMName". With plainOnly, as spell pads and sounds use it, nothing but the "Text" line
  // counts. When a pool entry or a file cannot be had, the text or name on the line is added as
  // plain text, so the component still shows something.
  std::int32_t TextMember(const TBlockPairs& b, bool plainOnly) {
    TRegistry* texts = db_.GetRegistry(rkText);
    if (!texts) return 0;
    if (context_.checkOnly) {
      // A document the text names must be there to be read, as the reading proper says.
      if (!plainOnly && !b.Find("Text"))
        for (const char* key : {"HTMFile", "RTFFile"})
          if (const std::string* file = b.Find(key); file && !file->empty() && !Allowed(*file))
            ReportError("File not found: " + *file);
      return 0;
    }
    if (const std::string* text = b.Find("Text")) {
      if (text->empty()) return 0;
      const std::u16string decoded = Utf8ToWide(OneLineToText(*text));
      if (!plainOnly) {
        const std::string* file = b.Find("TextFile");
        const std::string* pos = b.Find("TextPos");
        const std::string* len = b.Find("TextLen");
        std::int64_t p = 0, l = 0;
        // All of these must hold before the pool is opened; if one fails, the code goes straight
        // to adding the text of the line. The length is kept under 2^30 so that it fits the 32-bit
        // parameter.
        if (file && pos && len && Allowed(*file) && ParseInt(*pos, p) && ParseInt(*len, l) && p >= 0 && l > 0 &&
            l < (1 << 30)) {
          std::int32_t found = 0;
          // An existing member of the same text and length is reused, which saves an import and
          // keeps repeated pastes from piling up members.
          if (texts->FindMember(WideToUtf8(decoded), found) && found > 0 && texts->GetTextLength(found) == l)
            return found;
          try {
            std::int32_t m = texts->ImportTextEntry(*file, static_cast<std::int32_t>(p), static_cast<std::int32_t>(l));
            std::int32_t check = m;
            // The imported entry counts just when its text equals the line. The pool may have
            // changed since the text was written, and then position and length would yield
            // something else; in that case the line itself is added below.
            if (m > 0 && texts->GetMemberText(check) == decoded) return m;
          } catch (const std::exception& e) {
            ReportException("Cannot import text from another system", &e);
          }
        }
      }
      return texts->AddText(decoded);
    }
    if (plainOnly) return 0;
    if (const std::string* name = b.Find("RTFName")) {
      const std::string* file = b.Find("RTFFile");
      const std::string* pos = b.Find("RTFPos");
      const std::string* len = b.Find("RTFLen");
      std::int64_t p = 0, l = 0;
      // Here the position has to be above 0, while a plain text may lie at 0. With one of the
      // three keys missing or unreadable no import is tried and the name is added as text.
      if (file && pos && len && ParseInt(*pos, p) && ParseInt(*len, l) && l > 0 && l < (1 << 30) && p > 0 &&
          p < (std::int64_t{1} << 31)) {
        if (!Allowed(*file)) {
          ReportError("File not found: " + *file);
        } else {
          // A member of that name whose document has that length is the one named (the
          // member the search gives, or the one after it): it is taken as it is.
          const std::u16string wanted = Utf8ToWide(OneLineToText(*name));
          std::int32_t found = 0;
          texts->FindMember(WideToUtf8(wanted), found);
          for (const std::int32_t candidate : {found, found + 1}) {
            // The bounds come first, so a search that gave the last member does not lead the
            // registry calls one past the end, and a 0 from a failed search is skipped.
            if (candidate <= 0 || candidate > texts->GetMemberCount() || texts->IsDeleted(candidate) ||
                texts->GetMemberFormat(candidate) != mfRtf || texts->GetSlotData(candidate) != l)
              continue;
            // GetMemberText may change the number it is given. Comparing the copy with the
            // candidate makes sure that the text belongs to this member and not to one the call
            // moved on to.
            std::int32_t read = candidate;
            if (texts->GetMemberText(read) == wanted && read == candidate) return candidate;
          }
          try {
            // Otherwise the document comes in as a new member (of a unique name when the
            // name is taken), leaving a member of the name and its users as they are. The
            // import's own failure is reported where it happens; what the element lost is
            // said here.
            const std::int32_t m = ImportRTFPiece(db_, *texts, *name, *file, static_cast<std::int32_t>(l),
                                                  static_cast<std::int32_t>(p));
            if (m > 0) return m;
            if (!name->empty()) ReportError("Cannot integrate file RTF file");
          } catch (const std::exception& e) {
            ReportException("Cannot integrate file RTF file", &e);
          }
        }
      }
      // Reached when the document could not be had for any of the reasons above: its name is kept
      // as plain text in place of it.
      return texts->AddText(Utf8ToWide(OneLineToText(*name)));
    }
    if (const std::string* name = b.Find("HTMName")) {
      // An HTML text is an object file of the text registry: reused, linked where it lies
      // or copied in as the other files are.
      const std::string text = OneLineToText(*name);
      // Passes the text with its line breaks restored, as members are looked up under that form. A
      // result of 0 has been reported by ObjectMember if a file was named, and the name then
      // becomes a plain text.
      if (const std::int32_t m = ObjectMember(rkText, &text, b.Find("HTMFile")); m > 0) return m;
      return texts->AddText(Utf8ToWide(text));
    }
    return 0;
  }

  // A member is reused for a file of its name and size; files of different time stamps
  // may still differ, which the user is told.
  static void WarnOfStampMismatch(const std::string& name, std::int32_t member, const std::string& existing,
                                  const std::string& imported) {
    // Says nothing when either stamp cannot be read or both are equal. It informs and decides
    // nothing: the caller reuses the member in any case.
    TDateTime existingStamp = 0, importedStamp = 0;
    if (!FileDateTime(existing, existingStamp) || !FileDateTime(imported, importedStamp)) return;
    if (existingStamp == importedStamp) return;
    constexpr std::string_view kStamp = "mmm d, yyyy, h:mm:ss:zzz";
    ReportWarning("Warning! Reusing an existing registry member\r\nFile time stamping mismatch\r\n   Member=\"" + name +
                  "\"\r\n   Position=" + IntToStr(member) + "\r\n   Existing file=" + existing +
                  "\r\n   Imported file=" + imported + "\r\n   Existing stamp=" +
                  FormatDateTime(kStamp, existingStamp) + "\r\n   Imported stamp=" + FormatDateTime(kStamp, importedStamp));
  }

  // Runs the taking in of a file named by the text: a file that gives no member, or whose
  // taking in fails, is reported as one the element could not integrate (after whatever
  // the import itself reported).
  template <typename TTakeIn>
  static std::int32_t Integrated(const std::string& file, TTakeIn takeIn) {
    try {
      const std::int32_t member = takeIn();
      if (member > 0) return member;
      ReportError("Cannot integrate file " + file);
    } catch (const std::exception& e) {
      ReportException("Cannot integrate file " + file, &e);
    }
    return 0;
  }

  // The member of a registry object named by a name and file pair.
  std::int32_t ObjectMember(TRegistryKind kind, const std::string* name, const std::string* file) {
    TRegistry* reg = db_.GetRegistry(kind);
    // A block without a file is an ordinary case and gives 0 without a report, even if it carries
    // a name.
    if (!reg || !file || file->empty()) return 0;
    if (!Allowed(*file)) {
      ReportError("File not found: " + *file);
      return 0;
    }
    // Comes after the file test on purpose: a check run must still report a missing file, but must
    // not go on to the steps that add members or copy files.
    if (context_.checkOnly) return 0;
    return Integrated(*file, [&] { return TakeInObject(*reg, kind, name, *file); });
  }

  // The member for an existing object file: a member of its name whose file has the same
  // size, else the file taken in (where it lies, or copied).
  // A file taken where it lies belongs to the collection only as its secondary storage:
  // the filespace it lies in becomes the secondary storage while none other is in use; a
  // file of another filespace, or one that lies at no slot's place, is copied in.
  bool TakenWhereItLies(const std::string& file) {
    const std::string root = StorageRootOf(file);
    if (root.empty()) return false;
    std::error_code ec;
    const fs::path requested = fs::weakly_canonical(root, ec);
    const std::string used = db_.SecondaryStorageFolder();
    if (requested == fs::weakly_canonical(used, ec)) return true;
    // The secondary folder being the same as the primary one is the sign that no secondary storage
    // is in use yet. The root of this file then becomes it, so this question changes the
    // collection as a side effect. A root other than the one in use is reported as a conflict, and
    // the caller copies the file.
    if (fs::weakly_canonical(used, ec) == fs::weakly_canonical(db_.PrimaryStorageFolder(), ec)) {
      db_.ReportProblem("Warning! Creating secondary storage at:\r\n   " + root);
      SetSecondaryStorage(db_, root);
      return true;
    }
    db_.ReportProblem("Secondary storage conflict!\r\n   Storage requested: " + root + "\r\n   Storage used: " + used);
    return false;
  }

  std::int32_t TakeInObject(TRegistry& reg, TRegistryKind kind, const std::string* name, const std::string& file) {
    const std::string memberName = name ? *name : std::string();
    // The order of the operands matters: TakenWhereItLies may set the secondary storage, so it
    // must not run unless the context asks for files in place. It runs before the search for a
    // member to reuse, and its answer serves both ways out below.
    const bool inPlace = context_.inPlace && TakenWhereItLies(file);
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    std::int32_t found = 0;
    // Reuse needs the same name, a live member and an equal file size. The contents are not
    // compared, which is why a difference in time stamps is told to the user. A member of that
    // name with another size is left alone and the file comes in anew.
    if (!memberName.empty() && reg.FindMember(memberName, found) && found > 0 && !reg.IsDeleted(found)) {
      std::string existing;
      if (GetMemberFile(db_, reg, found, fmSearch, existing, false) == mfsFound && fs::file_size(existing, ec) == size) {
        WarnOfStampMismatch(memberName, found, existing, file);
        // Noted for a reused member as for a copied one, but not for a file in place. Both spots
        // must stay in step, or the record of slot changes would miss some files.
        if (!inPlace) NoteSlotRenumbering(kind, found, file);
        return found;
      }
    }
    if (inPlace) return ImportStorageFile(db_, reg, file);
    // Copied in as a file imported into the registry under the name, as it is (a picture is
    // not compressed): its format taken from its extension (a picture's file is found by
    // it), an HTML text with its parts folder. An OLE object's file is an object file
    // already and is copied as it is.
    if (!CheckImportFile(db_, reg, file)) return 0;
    const std::int32_t member = kind == rkOLE ? ImportObject(db_, reg, file, memberName, true)
                                              : AddObject(db_, reg, file, memberName, true, 0);
    if (member > 0) NoteSlotRenumbering(kind, member, file);
    return member;
  }

  std::int32_t FontMember(const TBlockPairs& b, bool textReader) {
    TFontRegistry* fonts = dynamic_cast<TFontRegistry*>(db_.GetRegistry(rkFont));
    const std::string* member = b.Find("FontMember");
    // The "FontMember" key decides whether the block has a font at all; the other font keys alone
    // give none.
    if (!fonts || !member || context_.checkOnly) return 0;
    try {
      TFontRecord r{};
      DefaultFontRecord(r);
      // Starts from the default font and overrides what the text gives, so a missing or unreadable
      // size or colour keeps its default. The name is cut to 50 characters.
      if (const std::string* v = b.Find("FontName")) r.Name.Assign(v->substr(0, 50));
      if (const std::string* v = b.Find("FontSize")) {
        std::int64_t s = 0;
        if (ParseInt(*v, s) && s >= -32768 && s <= 32767) r.Size = static_cast<std::int16_t>(s);
      }
      if (const std::string* v = b.Find("FontColor")) {
        // For text components the number ends at the first blank: "255 red" gives "255". Elsewhere
        // the whole value must be a number, so the same line would leave the default colour.
        std::string word = textReader ? v->substr(0, v->find(' ')) : *v;
        std::int64_t c = 0;
        if (ParseInt(word, c)) r.Color = static_cast<std::int32_t>(c);
      }
      if (const std::string* v = b.Find("FontStyle")) r.Style = LettersToFontStyle(*v);
      // Unlike size and colour, a bad charset throws. The handler below then gives up the whole
      // font, and the component stays without one.
      if (const std::string* v = b.Find("FontCharset")) r.Charset = ByteValue(*v);
      std::int32_t found = 0;
      if (!member->empty() && fonts->FindMember(*member, found) && found > 0 && !fonts->IsDeleted(found)) {
        TFontRecord mine{};
        std::int32_t m = found;
        fonts->ReadFontRecord(m, mine);
        // A font of the same name but other properties is not altered, since other components may
        // use it. FindOrAddFont then looks for the wanted font by its properties or adds it.
        if (mine.Name.Str() == r.Name.Str() && mine.Style == r.Style && mine.Color == r.Color && mine.Size == r.Size &&
            mine.Charset == r.Charset)
          return found;
        return fonts->FindOrAddFont(r);
      }
      // An unknown member names a new font, unless the text gives no font of its own.
      const std::string fontName = r.Name.Str();
      if (fontName.empty() || UpperCase(fontName) == "DEFAULT") return 0;
      return fonts->AddFont(r, *member, false);
    } catch (const std::exception& e) {
      ReportException("Cannot import font from a text file", &e);
    }
    return 0;
  }

  // Reads one block; false when it gives no component (the block is then dropped).
  bool Component(const std::vector<std::string>& lines, std::size_t& pos, int i) {
    // Given a line to read, a call moves pos on by at least one line whether it succeeds or not,
    // which is what lets the loop in LoadComponentsFromList come to an end on damaged text. A
    // false result leaves number i free for the next block.
    std::string key, value;
    if (pos >= lines.size()) return false;
    const std::string& first = lines[pos++];
    if (first.find("Begin Component #") == std::string::npos) {
      ReportError("Wrong component initialization sequence");
      return false;
    }
    if (pos >= lines.size()) return false;
    SplitKeyValue(lines[pos++], key, value);
    // A block that closes right after its begin line is what the writer produces for a type
    // without a keyword. It is dropped here without a report.
    if (key.rfind("End Component #", 0) == 0) return false;
    if (TokenMismatch(key, "Type")) {
      SkipBlock(lines, pos);
      return false;
    }
    const std::uint8_t type = ComponentTypeFromKeyword(value);
    TBlockPairs b;
    while (pos < lines.size()) {
      const std::string& line = lines[pos];
      SplitKeyValue(line, key, value);
      // A block whose end line is missing ends where the element or the next component
      // begins; a value that merely holds those words (a text about element texts) does not.
      if (EndsBlock(key)) break;
      ++pos;
      if (key.find("End Component") != std::string::npos) break;
      b.pairs.emplace_back(key, value);
    }
    // The component is made after its lines have been gathered, so a refusal leaves pos behind the
    // block and reading goes on with the next.
    if (!data_.NewComponent(i, type)) return false;
    std::uint8_t* record = data_.GetComponentRecord(i);
    const std::uint16_t size = data_.GetRecordSize(i);
    // Clears the whole record, including bytes beyond the struct that Store copies, so what the
    // text does not give is 0.
    if (record) std::memset(record, 0, size);
    try {
      Fields(i, type, b);
      return true;
    } catch (const std::exception& e) {
      ReportError(std::string(FailureMessage(type)) + "\r\n" + e.what() + "\r\nCannot read component #" +
                  IntToStr(i));
    }
    // Takes the half-read component away again, so the count stays true and the next good block
    // gets the same number.
    data_.DisposeComponent(i);
    return false;
  }

 private:
  // Lists the lines that end a block without belonging to it, so callers must not consume them.
  // "End Component" is missing here because callers test for it themselves and step over it. The
  // key is the part before '=', so the words inside a value do not count.
  static bool EndsBlock(const std::string& key) {
    return key.rfind("End Element #", 0) == 0 || key.rfind("Begin Component #", 0) == 0;
  }

  // Passes over the rest of a block that cannot be used. It stops behind the end line or, where
  // that is missing, at the line that opens the next component or closes the element.
  static void SkipBlock(const std::vector<std::string>& lines, std::size_t& pos) {
    std::string key, value;
    while (pos < lines.size()) {
      SplitKeyValue(lines[pos], key, value);
      if (EndsBlock(key)) return;
      ++pos;
      if (key.find("End Component") != std::string::npos) return;
    }
  }

  static const char* FailureMessage(std::uint8_t type) {
    switch (type) {
      case ctText: return "Cannot read text element";
      case ctSpell: return "Cannot read spell-pad element";
      case ctImage: return "Cannot read image element";
      case ctSound: return "Cannot read sound element";
      case ctVideo: return "Cannot read video element";
      case ctEllipse:
      case ctRect:
      case ctRRect: return "Cannot read shape component";
      case ctDownLine:
      case ctUpLine: return "Cannot read line component";
      case ctScript: return "Cannot read script component";
      case ctBinary: return "Cannot read program component";
      case ctRTF: return "Cannot read RTF component";
      case ctHTML: return "Cannot read HTM component";
      default: return "Cannot read OLE component";
    }
  }

  template <typename T>
  void Store(int i, const T& r) {
    if (std::uint8_t* record = data_.GetComponentRecord(i))
      std::memcpy(record, &r, std::min<std::size_t>(sizeof r, data_.GetRecordSize(i)));
  }

  // The keys every type shares, into the head and the hyperlink.
  void Common(const std::string& key, const std::string& value, TComponentHead& h, std::int32_t* hyperlink,
              std::uint8_t* playAt) {
    // Called for each pair of a block before the keys of the type itself. A null hyperlink or
    // playAt tells that the record has no such field, and the key is then ignored.
    if (key == "Cors") Coordinates(value, h);
    else if (key == "DisplayAt") MaskValue(value, h.DisplayAt, "Cannot read Display At parameters");
    else if (key == "PlayAt" && playAt) MaskValue(value, *playAt, "Cannot read Display At parameters");
    else if (key == "Hyperlink" && hyperlink) {
      // A hyperlink that does not read becomes 0 and does not fail the block.
      std::int64_t v = 0;
      *hyperlink = ParseInt(value, v) ? MapHyperlink(context_, v) : 0;
    }
  }

  // Each case works in the same order: numbers from the pairs into a zeroed struct, Store, then
  // the members. A damaged number throws in the first step, before any text or file has been taken
  // in, so a block dropped for it leaves no new members in the registries.
  void Fields(int i, std::uint8_t type, const TBlockPairs& b) {
    std::int32_t textMember = 0, fontMember = 0, objectMember = 0;
    switch (type) {
      case ctText: {
        TTextComponent r{};
        for (const auto& [k, v] : b.pairs) {
          Common(k, v, r.Head, &r.Hyperlink, nullptr);
          if (k == "Center") r.Center = ByteValue(v);
          else if (k == "Color") r.Color = Int32Value(v);
          else if (k == "ClickPlay") r.ClickPlay = ByteValue(v);
          else if (k == "TestElement") MaskValue(v, r.TestElement, "Cannot read test element");
          else if (k == "Transparent") r.Transparent = v == "0" ? 0 : 1;
        }
        // Has to come before the member setters, here and in the cases below. The struct still
        // holds member number 0, and storing it afterwards would wipe out the numbers the setters
        // put into the record.
        Store(i, r);
        textMember = TextMember(b, false);
        fontMember = FontMember(b, true);
        break;
      }
      case ctSpell: {
        TSpellComponent r{};
        for (const auto& [k, v] : b.pairs) {
          Common(k, v, r.Head, &r.Hyperlink, nullptr);
          // Flags read this way count as on for anything but exactly "0", so "1", "2" and an empty
          // value all give 1.
          if (k == "CaseSensitive") r.CaseSensitive = v == "0" ? 0 : 1;
          else if (k == "Color") r.Color = Int32Value(v);
        }
        Store(i, r);
        // A spell pad takes plain text alone, so document keys in its block are passed over; the
        // sound case below does the same.
        textMember = TextMember(b, true);
        fontMember = FontMember(b, false);
        break;
      }
      case ctImage: {
        TImageComponent r{};
        for (const auto& [k, v] : b.pairs) {
          Common(k, v, r.Head, &r.Hyperlink, nullptr);
          if (k == "Stretch") r.Stretch = LowByte(v);
          else if (k == "ClickPlay") r.ClickPlay = ByteValue(v);
          else if (k == "TestElement") MaskValue(v, r.TestElement, "Cannot read test element");
          else if (k == "Transparent") r.Transparent = v == "0" ? 0 : 1;
        }
        Store(i, r);
        objectMember = ObjectMember(rkImage, b.Find("ImageName"), b.Find("ImageFile"));
        // Without a member the setter is left out and the record keeps 0: the component stays with
        // its place and settings but without its picture. The other object types behave alike.
        if (objectMember > 0) data_.SetImageMember(i, objectMember);
        break;
      }
      case ctSound: {
        TSoundComponent r{};
        for (const auto& [k, v] : b.pairs) {
          // The one case that hands over a PlayAt field; for other types that key has no effect.
          Common(k, v, r.Head, &r.Hyperlink, &r.PlayAt);
          if (k == "Center") r.Center = ByteValue(v);
          else if (k == "Color") r.Color = Int32Value(v);
          else if (k == "StartPosition") r.StartPosition = Int32Value(v);
          else if (k == "EndPosition") r.EndPosition = Int32Value(v);
          else if (k == "Panel") r.Panel = LowByte(v);
          else if (k == "Continuous") r.Continuous = v == "0" ? 0 : 1;
          else if (k == "Transparent") r.Transparent = v == "0" ? 0 : 1;
        }
        Store(i, r);
        objectMember = ObjectMember(rkSound, b.Find("SoundName"), b.Find("SoundFile"));
        if (objectMember > 0) data_.SetSoundMember(i, objectMember);
        textMember = TextMember(b, true);
        fontMember = FontMember(b, false);
        break;
      }
      case ctVideo: {
        TVideoComponent r{};
        for (const auto& [k, v] : b.pairs) {
          Common(k, v, r.Head, &r.Hyperlink, nullptr);
          if (k == "Panel") r.Panel = LowByte(v);
          else if (k == "Continuous") r.Continuous = v == "0" ? 0 : 1;
          else if (k == "StartPosition") r.StartPosition = Int32Value(v);
          else if (k == "EndPosition") r.EndPosition = Int32Value(v);
        }
        Store(i, r);
        objectMember = ObjectMember(rkVideo, b.Find("VideoName"), b.Find("VideoFile"));
        if (objectMember > 0) data_.SetVideoMember(i, objectMember);
        break;
      }
      case ctEllipse:
      case ctRect:
      case ctRRect: {
        TShapeComponent r{};
        for (const auto& [k, v] : b.pairs) {
          Common(k, v, r.Head, &r.Hyperlink, nullptr);
          if (k == "ClickPlay") r.ClickPlay = ByteValue(v);
          else if (k == "Color") r.Color = Int32Value(v);
          else if (k == "Style") r.Style = LowByte(v);
        }
        Store(i, r);
        break;
      }
      case ctDownLine:
      case ctUpLine: {
        TLineComponent r{};
        for (const auto& [k, v] : b.pairs) {
          Common(k, v, r.Head, nullptr, nullptr);
          if (k == "Color") r.Color = Int32Value(v);
          else if (k == "Width") r.Width = ByteValue(v);
          else if (k == "Style") r.Style = LowByte(v);
        }
        Store(i, r);
        break;
      }
      case ctScript:
      case ctBinary: {
        TScriptComponent r{};
        for (const auto& [k, v] : b.pairs) {
          Common(k, v, r.Head, nullptr, nullptr);
          // Cut to the length the record's field is made for; a longer text loses its end without
          // a report.
          if (k == "PlayButtonText") r.PlayButtonText.Assign(v.substr(0, kButtonTextLength));
          else if (k == "StopButtonText" && type == ctScript) r.StopButtonText.Assign(v.substr(0, kButtonTextLength));
        }
        Store(i, r);
        if (type == ctScript) {
          objectMember = ObjectMember(rkScript, b.Find("ScriptName"), b.Find("ScriptFile"));
          if (objectMember > 0) data_.SetScriptMember(i, objectMember);
        } else {
          objectMember = ObjectMember(rkBinary, b.Find("ProgramName"), b.Find("ProgramFile"));
          if (objectMember > 0) data_.SetBinaryMember(i, objectMember);
        }
        break;
      }
      case ctRTF: {
        TRtfComponent r{};
        for (const auto& [k, v] : b.pairs) {
          Common(k, v, r.Head, &r.Hyperlink, nullptr);
          if (k == "Color") r.Color = Int32Value(v);
          else if (k == "ClickPlay") r.ClickPlay = ByteValue(v);
          else if (k == "TestElement") MaskValue(v, r.TestElement, "Cannot read test element");
        }
        Store(i, r);
        textMember = TextMember(b, false);
        break;
      }
      case ctHTML: {
        THtmlComponent r{};
        for (const auto& [k, v] : b.pairs) {
          Common(k, v, r.Head, &r.Hyperlink, nullptr);
          if (k == "TestElement") MaskValue(v, r.TestElement, "Cannot read test element");
        }
        Store(i, r);
        textMember = TextMember(b, false);
        break;
      }
      case ctOLE: {
        TOleComponent r{};
        for (const auto& [k, v] : b.pairs) {
          Common(k, v, r.Head, &r.Hyperlink, nullptr);
          if (k == "ClickPlay") r.ClickPlay = ByteValue(v);
          else if (k == "TestElement") MaskValue(v, r.TestElement, "Cannot read test element");
        }
        Store(i, r);
        objectMember = ObjectMember(rkOLE, b.Find("OLEName"), b.Find("OLEFile"));
        if (objectMember > 0) data_.SetOLEMember(i, objectMember);
        break;
      }
      default: break;
    }
    // Text and font are joined here for whichever case found them, after the record has been
    // stored. A type that has neither leaves both at 0 and nothing is set.
    if (textMember > 0) data_.SetTextMember(i, textMember, false);
    if (fontMember > 0) data_.SetFontMember(i, fontMember);
  }

  TComponentData& data_;
  TDatabase& db_;
  const TComponentReadContext& context_;
};

// The task named by the lines, found or added in the named tasklist.
void IntegrateTask(TComponentData& data, TElementParameters& p, const std::string& tasklistName,
                   const std::string& taskName, double value, double time) {
  TDatabase& db = data.Collection();
  TRegistry* lists = db.GetRegistry(rkTasklist);
  // A task needs its tasklist's name; without it nothing is looked up and the parameters stay as
  // they are.
  if (!lists || tasklistName.empty()) return;
  try {
    std::int32_t tasklist = 0;
    // A deleted tasklist of that name does not count as found, and a new one is added under the
    // name instead.
    if (!(lists->FindMember(tasklistName, tasklist) && tasklist > 0 && !lists->IsDeleted(tasklist))) {
      auto* records = dynamic_cast<TTasklistRegistry*>(lists);
      if (!records) return;
      TTasklistRecord r{};
      InitTasklistRecord(r);
      tasklist = records->AddTasklist(r, tasklistName, false);
    }
    if (tasklist <= 0) return;
    TTasklistUse list(db, tasklist);
    const std::int32_t task = list->AddTask(data.ElementNumber(), Utf8ToWide(taskName), value, time);
    if (task > 0) {
      // Changes the caller's parameters alone, and both fields together, so they cannot name a
      // task of another tasklist. The element's membership is settled later, by SetTask in
      // LoadComponentsFromList.
      p.Tasklist = tasklist;
      p.Task = task;
    }
  } catch (const std::exception& e) {
    ReportException("Error integrating task\r\n" + taskName, &e);
  }
}

// Finds the category by name or adds it, and stores its number in the caller's parameters. An
// existing category keeps its own root and hook: those of the text serve for a new one. An
// existing element may then make the branch of the category grow.
void IntegrateCategory(TComponentData& data, TElementParameters& p, const std::string& name, std::int32_t root,
                       std::int32_t hook) {
  auto* reg = dynamic_cast<TCategoryRegistry*>(data.Collection().GetRegistry(rkCategory));
  if (!reg || name.empty()) return;
  try {
    // A root of 0 arises when the text gives none or MapHyperlink could not translate it. Element
    // 1 stands in, and a missing hook takes the root as just corrected, so 0 and 0 become 1 and 1.
    if (root <= 0) root = 1;
    if (hook <= 0) hook = root;
    std::int32_t category = 0;
    if (!(reg->FindMember(name, category) && category > 0 && !reg->IsDeleted(category))) {
      TCategoryRecord r{};
      InitCategoryRecord(r);
      r.Root = root;
      r.Hook = hook;
      category = reg->AddCategory(r, name, false);
    }
    if (category <= 0) return;
    p.Category = category;
    // A category whose branch does not hold the element grows to the branch that holds
    // both; new elements then go under the element's parent.
    TDatabase& db = data.Collection();
    const std::int32_t n = data.ElementNumber();
    // An element that does not exist in the collection has no place in the tree to compare, so the
    // branch is left as it is.
    if (n <= 0 || !db.ElementExists(n)) return;
    TCategoryRecord r{};
    std::int32_t m = category;
    reg->ReadCategory(m, r);
    if (r.Root <= 0 || n == r.Root || db.IsDescendant(n, r.Root)) return;
    const std::int32_t oldRoot = r.Root;
    // Say element 50 lies under 40, which lies under 10, and the category's root is 20, also under
    // 10. The common ancestor makes the root 10 and the hook becomes 40. The old root is saved
    // beforehand because the warning names it.
    r.Root = db.GetCommonAncestor(n, oldRoot);
    r.Hook = db.GetParent(n);
    reg->WriteCategory(category, r);
    ReportWarning("Category root for category \"" + name + "\" changed\r\n   From: " + db.DescribeElement(oldRoot) +
                  "\r\n   To: " + db.DescribeElement(r.Root));
  } catch (const std::exception& e) {
    ReportException("Error integrating category " + name, &e);
  }
}

}  // namespace

// Reads one component part from pos on: parameter lines up to "ComponentNo", then the blocks. It
// leaves pos at the first line it did not use. The data must hold no components at the start.
// Problems are reported and not returned, so a caller has to look at the component count, or run
// ComponentListFault beforehand.
void LoadComponentsFromList(TComponentData& data, const std::vector<std::string>& lines, std::size_t& pos,
                            const TComponentReadContext& context) {
  try {
    if (data.ComponentCount() != 0) ReportBug("DComponentNo<>0 in TComponentData.LoadFromList");
    data.SetModified();
    // Taken before the reset, because the old category and task are needed at the end to leave
    // their users.
    const TElementParameters held = data.Parameters();
    data.ResetParameters(!context.keepTask);
    TElementParameters p = data.Parameters();
    std::string key, value, tasklistName, taskName, categoryName;
    double taskValue = 0, taskTime = 0;
    std::int32_t categoryRoot = 0, categoryHook = 0;
    bool reachedCount = false;
    while (pos < lines.size()) {
      SplitKeyValue(lines[pos++], key, value);
      // Parameter keys are compared without regard to case, unlike the keys inside component
      // blocks.
      const std::string k = UpperCase(key);
      std::int64_t v = 0;
      if (k == "COMPONENTNO") {
        reachedCount = true;
        break;
      }
      if (k == "ELEMENTCOLOR" && ParseInt(value, v)) p.ElementColor = static_cast<std::int32_t>(v);
      else if (k == "AUTOPLAY") p.AutoPlay = value == "1";
      else if (k == "SCALED") p.Scaled = value == "1";
      else if (k == "BACKGROUNDSTYLE") p.BackgroundStyle = ParseBackgroundStyle(value);
      else if (k == "READPOINTSTART" && ParseInt(value, v)) p.ReadPointStart = static_cast<std::int32_t>(v);
      else if (k == "READPOINTLENGTH" && ParseInt(value, v) && v >= 0 && v <= 65535)
        p.ReadPointLength = static_cast<std::uint16_t>(v);
      else if (k == "READPOINTCOMPONENT" && ParseInt(value, v) && v >= 0 && v <= 255)
        p.ReadPointComponent = static_cast<std::uint8_t>(v);
      else if (k == "READPOINTSCROLLTOP" && ParseInt(value, v)) p.ReadPointScrollTop = static_cast<std::int32_t>(v);
      else if (k == "HYPERLINK" && ParseInt(value, v)) p.Hyperlink = MapHyperlink(context, v);
      else if (!context.keepTask) {
        // Names and figures are just collected here, as they arrive on separate lines and in no
        // promised order. They are put to use together once the components have been read.
        if (k == "TASKLISTNAME") tasklistName = value;
        else if (k == "TASKNAME") taskName = value;
        else if (k == "TASKVALUE") TextToFloat(Trim(value), taskValue);
        else if (k == "TASKTIME") TextToFloat(Trim(value), taskTime);
        else if (k == "CATEGORYNAME") categoryName = value;
        else if (k == "CATEGORYROOT" && ParseInt(value, v)) categoryRoot = MapHyperlink(context, v);
        else if (k == "CATEGORYHOOK" && ParseInt(value, v)) categoryHook = MapHyperlink(context, v);
      }
    }
    // Lines ran out without a count. The parameters read so far are still stored, but no component
    // is read and neither task nor category is touched.
    if (!reachedCount) {
      TokenMismatch(key, "ComponentNo");
      data.SetParameters(p);
      return;
    }
    std::int64_t declared = 0;
    ParseInt(value, declared);
    // Just the low byte counts, so a declared 258 is taken as 2. A count that does not read leaves
    // 0, and no block is read.
    const int count = static_cast<int>(declared & 0xFF);
    TComponentReader reader(data, context);
    int i = 1;
    // The number rises for a good block alone, so numbers stay without gaps. With three declared
    // and the second damaged, the third block becomes component 2 and the loop looks for one more,
    // until the element's end line or the end of the text stops it. The count check below then
    // reports 3 against 2.
    while (i <= count && i <= kMaxComponents && pos < lines.size() &&
           !LineOpens(lines[pos], "End Element #")) {
      if (reader.Component(lines, pos, i)) ++i;
    }
    if (data.ComponentCount() != count) ReportWrongCount("component", count, data.ComponentCount());
    // Skipped in a check run, as both steps can add registry members and change the users of
    // existing ones.
    if (!context.keepTask && !context.checkOnly) {
      if (!tasklistName.empty()) IntegrateTask(data, p, tasklistName, taskName, taskValue, taskTime);
      if (!categoryName.empty()) IntegrateCategory(data, p, categoryName, categoryRoot, categoryHook);
      // The category, tasklist and task read replace those the element held: the element
      // leaves the users of the old members and joins those of the new ones.
      TElementParameters before = p;
      before.Category = held.Category;
      before.Tasklist = held.Tasklist;
      before.Task = held.Task;
      data.SetParameters(before);
      SetTask(data, p.Task, p.Tasklist, true);
      SetCategory(data, p.Category, true);
      // Read back so that the last SetParameters stores what SetTask and SetCategory left in the
      // data, not the numbers they were asked for.
      p = data.Parameters();
    }
    data.SetParameters(p);
  } catch (const std::exception& e) {
    ReportException("Error loading template from a string list", &e);
  }
}

// Replaces an existing file of that name from the start, so a failed write can leave it shortened.
bool SaveComponentsToTextFile(TComponentData& data, const std::string& file) {
  TStringList list;
  ComponentsToList(data, list);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) WriteIndentedBlocks(out, list.Lines());
  // Flushed before the test, because an error such as a full disk may show up no sooner than when
  // the buffer is written. A file that could not be opened fails the same test.
  out.flush();
  if (!out) {
    ReportError("Cannot write components text to: " + file);
    return false;
  }
  return true;
}

// Gives the lines of the first element without blank ones and without a trailing CR. It stops
// after the line that ends the element, so further elements in the file are not seen. A file
// without lines still counts as read.
bool ReadTemplateFileLines(const std::string& file, std::vector<std::string>& lines) {
  lines.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty()) continue;
    lines.push_back(line);
    if (LineOpens(line, "End Element #")) break;
  }
  // Reaching the end of the file is the normal way out and sets no bad state; what gives false
  // here is a genuine read error.
  return !in.bad();
}

// Template links are kept as the numbers they are, since no map is set and the text counts as one
// of this collection. Files may be taken from the folder of the template or from that of the
// collection, and the element's own task and category are left alone.
TComponentReadContext TemplateFileContext(TDatabase& db, const std::string& file) {
  TComponentReadContext context;
  context.keepTask = true;
  context.sameCollection = true;
  context.fileRoots.push_back(fs::path(file).parent_path().string());
  context.fileRoots.push_back(db.CollectionPath());
  return context;
}

// True means the file could be read, not that it held good components; faults in the contents are
// reported by LoadComponentsFromList. The data must be empty, as components are numbered from 1.
bool LoadComponentsFromTextFile(TComponentData& data, const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadTemplateFileLines(file, lines)) {
    ReportError("Error loading template from a text file\r\n" + file);
    return false;
  }
  if (data.ComponentCount() != 0) ReportBug("DComponentNo<>0 in LoadFromTemplateFile");
  std::size_t pos = 0;
  LoadComponentsFromList(data, lines, pos, TemplateFileContext(data.Collection(), file));
  return true;
}

namespace {

// Takes the failures reported while it exists (the first one kept) instead of showing them.
class TFaultCatcher final : public TProgressReceiver {
 public:
  // Puts itself in place of the current progress box and the destructor puts the old one back.
  // Catchers must therefore end in the reverse order of their making, as local variables do.
  // Copying is barred because a copy's destructor would restore the old box too early.
  TFaultCatcher() : previous_(CurrentProgressBox()) { SetCurrentProgressBox(this); }
  ~TFaultCatcher() override { SetCurrentProgressBox(previous_); }
  TFaultCatcher(const TFaultCatcher&) = delete;
  TFaultCatcher& operator=(const TFaultCatcher&) = delete;
  void ReportMessage(const std::string& text, bool isError) override {
    // An empty error text is kept as "?", so an empty first reliably means that no error came.
    // Warnings are swallowed without a trace.
    if (isError && first.empty()) first = text.empty() ? "?" : text;
  }
  std::string first;

 private:
  TProgressReceiver* previous_;
};

}  // namespace

// A rehearsal of LoadComponentsFromList on a scratch component set, with the registries left
// untouched. It returns the first failure, or an empty string when there was none. The position
// comes by value, so the caller can afterwards read the same lines for real from where it stood.
std::string ComponentListFault(TDatabase& db, const std::vector<std::string>& lines, std::size_t pos,
                               const TComponentReadContext& context) {
  TComponentReadContext checking = context;
  checking.checkOnly = true;
  TComponentData copy(db);
  TDisposeOnExit dispose(copy);
  // Declared last, so it is destroyed first: the normal progress box is back in place before the
  // scratch components are disposed of.
  TFaultCatcher catcher;
  LoadComponentsFromList(copy, lines, pos, checking);
  return catcher.first;
}

}  // namespace qv
