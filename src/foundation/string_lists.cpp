#include "foundation/string_lists.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"

namespace qv {

namespace {

constexpr std::size_t kMaxArrayCount = 255;  // array counts are kept in one byte

unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// The Windows-1252 upper-case letter of a byte: a..z, the accented small letters
// 0xE0..0xFE (not the division sign 0xF7), and the pairs š/Š, œ/Œ, ž/Ž, ÿ/Ÿ.
char UpperWindows1252(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  switch (c) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return ch;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number of an array text; false when the token does not read as a real number.
bool ReadNumber(const std::string& token, double& value) { return TextToFloat(token, value); }

// Rounds half to even; false when the value lies outside the 32-bit range.
bool RoundToInt(double value, int& out) {
  if (!(std::fabs(value) < 4e9)) return false;
  const std::int64_t r = RoundHalfEven(value);
  if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(r);
  return true;
}

// A coordinate of a point or rectangle list: only the first 5 characters of its token count.
bool ReadCoordinate(const std::string& token, int& out) {
  double value;
  return ReadNumber(token.substr(0, 5), value) && RoundToInt(value, out);
}

void DeleteFirstChar(std::string& text) {
  if (!text.empty()) text.erase(0, 1);
}

}  // namespace

// ---- TStringList ---------------------------------------------------------------------

int TStringList::Compare(const std::string& a, const std::string& b) const {
  if (caseSensitive_) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = UpperAscii(static_cast<unsigned char>(a[i]));
    unsigned char y = UpperAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void TStringList::Sort() {
  std::stable_sort(lines_.begin(), lines_.end(),
                   [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
}

int TStringList::Add(const std::string& line) {
  if (!sorted_) {
    lines_.push_back(line);
    return Count() - 1;
  }
  auto at = std::lower_bound(lines_.begin(), lines_.end(), line,
                             [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
  if (at != lines_.end() && Compare(*at, line) == 0) return static_cast<int>(at - lines_.begin());
  return static_cast<int>(lines_.insert(at, line) - lines_.begin());
}

void TStringList::Insert(int index, const std::string& line) {
  if (sorted_) {
    Add(line);
    return;
  }
  index = std::clamp(index, 0, Count());
  lines_.insert(lines_.begin() + index, line);
}

void TStringList::Delete(int index) {
  if (index >= 0 && index < Count()) lines_.erase(lines_.begin() + index);
}

int TStringList::IndexOf(const std::string& line) const {
  for (int i = 0; i < Count(); ++i)
    if (Compare(lines_[static_cast<std::size_t>(i)], line) == 0) return i;
  return -1;
}

void TStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) {
    sorted_ = true;
    Sort();
  }
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  caseSensitive_ = caseSensitive;
  if (sorted_) Sort();
}

// ---- Lines and ini lists -----------------------------------------------------------------

std::string PopFirstLine(TStringList& list) {
  try {
    if (list.Count() == 0) return "";
    std::string line = list[0];
    list.Delete(0);
    return line;
  } catch (const std::exception& e) {
    ReportException("Error getting list string", &e);
    return "";
  }
}

void PopKeyValue(TStringList& list, std::string& key, std::string& value) {
  key.clear();
  value.clear();
  try {
    std::string line = PopFirstLine(list);
    key = TrimChars(ExtractToken(line, '='), " ");
    value = line;
  } catch (const std::exception& e) {
    ReportException("Error getting list token", &e);
  }
}

void ReadIniList(TIniFile& ini, const std::string& section, const std::string& prefix, TStringList& list) {
  for (long long i = 1;; ++i) {
    std::string value = ini.ReadString(section, prefix + " " + IntToStr(i), "");
    if (value.empty()) break;
    list.Add(value);
  }
}

bool WriteIniList(TIniFile& ini, const std::string& section, const std::string& prefix, bool erase,
                  const TStringList& list) {
  if (erase && !ini.EraseSection(section)) return false;
  for (int i = 0; i < list.Count(); ++i)
    if (!ini.WriteString(section, prefix + " " + IntToStr(i + 1), list[i])) return false;
  return true;
}

// ---- Term lists ---------------------------------------------------------------------------

void AddNewStrings(const std::vector<std::string>& source, TStringList& target) {
  for (const std::string& line : source)
    if (!line.empty() && target.IndexOf(line) < 0) target.Add(line);
}

void RemoveListedStrings(TStringList& target, const std::vector<std::string>& toRemove) {
  for (auto it = toRemove.rbegin(); it != toRemove.rend(); ++it) {
    int at = target.IndexOf(*it);
    if (at >= 0) target.Delete(at);
  }
}

void UpperCaseList(TStringList& list) {
  for (int i = 0; i < list.Count(); ++i)
    for (char& c : list[i]) c = UpperWindows1252(c);
}

void ReplaceLineBreaksInList(TStringList& list, const std::string& separator) {
  for (int i = 0; i < list.Count(); ++i) list[i] = ReplaceLineBreaks(list[i], separator);
}

// ---- Array texts ----------------------------------------------------------------------------

std::string IntArrayToText(std::span<const int> values) {
  const std::size_t count = std::min(values.size(), kMaxArrayCount);
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + IntToStr(values[i]);
  return text + "]";
}

std::uint8_t TextToIntArray(const std::string& source, std::span<int> values) {
  std::size_t count = 0;
  std::string text = source;
  const auto start = std::find_if(text.begin(), text.end(), [](char c) { return c == '-' || IsDigit(c); });
  text.erase(text.begin(), start);
  while (!text.empty()) {
    std::string token = ExtractToken(text, ',');
    double value;
    if (!ReadNumber(token, value)) {
      token = ExtractToken(token, ']');
      if (!ReadNumber(token, value)) continue;
    }
    int rounded;
    if (count >= values.size() || count >= kMaxArrayCount || !RoundToInt(value, rounded)) {
      ReportException("Cannot convert list to an array");
      break;
    }
    values[count++] = rounded;
  }
  return static_cast<std::uint8_t>(count);
}

std::string PointArrayToText(std::span<const TPoint> points) {
  const std::size_t count = std::min(points.size(), kMaxArrayCount);
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text += "(" + IntToStr(points[i].x) + "," + IntToStr(points[i].y) + ")";
  return text + "]";
}

std::uint8_t TextToPointArray(const std::string& source, std::span<TPoint> points) {
  std::size_t count = 0;
  std::string text = source;
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), IsDigit));
  while (!text.empty()) {
    int x, y;
    if (!ReadCoordinate(ExtractToken(text, ','), x)) continue;
    const bool yRead = ReadCoordinate(ExtractToken(text, ')'), y);
    DeleteFirstChar(text);  // the "(" of the next point
    if (!yRead) continue;
    if (count >= points.size() || count >= kMaxArrayCount) {
      ReportError("Cannot convert point list to an array");
      break;
    }
    points[count++] = TPoint{x, y};
  }
  return static_cast<std::uint8_t>(count);
}

std::string RectArrayToText(std::span<const TPoint> points) {
  const std::size_t count = std::min(points.size(), kMaxArrayCount);
  std::string text = "[";
  for (std::size_t i = 0; i + 1 < count; i += 2)
    text += "(" + IntToStr(points[i].x) + "," + IntToStr(points[i].y) + "," + IntToStr(points[i + 1].x) + "," +
            IntToStr(points[i + 1].y) + ")";
  return text + "]";
}

std::uint8_t TextToRectArray(const std::string& source, std::span<TPoint> points) {
  std::size_t count = 0;
  std::string text = source;
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), IsDigit));
  while (!text.empty()) {
    int left, top, right, bottom;
    if (!ReadCoordinate(ExtractToken(text, ','), left)) continue;
    if (!ReadCoordinate(ExtractToken(text, ','), top)) continue;
    if (!ReadCoordinate(ExtractToken(text, ','), right)) continue;
    const bool bottomRead = ReadCoordinate(ExtractToken(text, ')'), bottom);
    DeleteFirstChar(text);  // the "(" of the next rectangle
    if (!bottomRead) continue;
    if (count + 2 > points.size() || count + 2 > kMaxArrayCount) {
      ReportError("Cannot convert rectangle list to an array");
      break;
    }
    points[count++] = TPoint{left, top};
    points[count++] = TPoint{right, bottom};
  }
  return static_cast<std::uint8_t>(count);
}

// ---- Lines ----------------------------------------------------------------------------

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

}  // namespace qv
