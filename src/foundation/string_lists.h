// String lists, numbered lists in ini files, lists of search terms, and the bracketed
// one-line texts in which integer lists ("[10,20,30]"), point lists ("[(10,20)(30,40)]")
// and rectangle lists ("[(0,0,100,50)]") are stored. Each routine reports its own
// failures and returns what it has so far.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace qv {

class TIniFile;

// An ordered list of 8-bit lines, 0-based. Its comparison (IndexOf, sorting) ignores the
// case of the letters a to z unless CaseSensitive is set. A sorted list keeps its lines
// in order: Add inserts at the right place and ignores a line it already holds.
class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> lines) : lines_(lines) {}
  explicit TStringList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_[static_cast<std::size_t>(index)]; }
  std::string& operator[](int index) { return lines_[static_cast<std::size_t>(index)]; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // The index of the new line (or, in a sorted list, of the line already there).
  int Add(const std::string& line);
  void Insert(int index, const std::string& line);
  void Delete(int index);
  void Clear() { lines_.clear(); }
  // The index of the first line equal to `line` by the list's comparison; -1 when none.
  int IndexOf(const std::string& line) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);

 private:
  int Compare(const std::string& a, const std::string& b) const;
  void Sort();

  std::vector<std::string> lines_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};

// A point of a point or rectangle list (a rectangle is two points: top-left, bottom-right).
struct TPoint {
  int x = 0;
  int y = 0;
  bool operator==(const TPoint&) const = default;
};

// Takes the first line off the list; empty when the list is empty.
std::string PopFirstLine(TStringList& list);
// Takes the first line off the list and splits it at the first "=": the key with blanks
// trimmed at both ends, the value with its trailing blanks and line breaks removed and
// its leading blanks kept. A line without "=" is all key, with an empty value.
void PopKeyValue(TStringList& list, std::string& key, std::string& value);

// Appends to `list` the values of the keys "<prefix> 1", "<prefix> 2", ... of the section,
// up to the first key whose value is empty.
void ReadIniList(TIniFile& ini, const std::string& section, const std::string& prefix, TStringList& list);
// Writes line i of the list under "<prefix> i" (i = 1 .. count). With `erase` the whole
// section is deleted first; without it keys numbered above the count stay in the file.
// False when the file refused a write.
bool WriteIniList(TIniFile& ini, const std::string& section, const std::string& prefix, bool erase,
                  const TStringList& list);

// Appends every non-empty source line that the target does not hold yet, in source order.
void AddNewStrings(const std::vector<std::string>& source, TStringList& target);
// For each line to remove, from the last to the first, deletes it from the target where found.
void RemoveListedStrings(TStringList& target, const std::vector<std::string>& toRemove);
// Upper-cases every line with the Windows-1252 letter pairs (accented letters included).
void UpperCaseList(TStringList& list);
// ReplaceLineBreaks on every line.
void ReplaceLineBreaksInList(TStringList& list, const std::string& separator);

// "[v1,v2,...]" of the first `values.size()` values (at most 255); "[]" for none.
std::string IntArrayToText(std::span<const int> values);
// Reads an integer list into `values` (its size is the highest index + 1); the count of
// values stored. Tokens that do not convert are skipped; a full array reports
// "Cannot convert list to an array" and returns the values stored so far.
std::uint8_t TextToIntArray(const std::string& text, std::span<int> values);
// "[(x,y)(x,y)...]" of at most 255 points; "[]" for none.
std::string PointArrayToText(std::span<const TPoint> points);
// Reads a point list (each coordinate from the first 5 characters of its token); the count
// of points stored. A full array reports "Cannot convert point list to an array".
std::uint8_t TextToPointArray(const std::string& text, std::span<TPoint> points);
// "[(l,t,r,b)...]" of points 1-2, 3-4, ...; an odd last point is left out; "[]" below 2.
std::string RectArrayToText(std::span<const TPoint> points);
// Reads a rectangle list as pairs of points; the count of points stored (twice the
// rectangles). A rectangle that does not fit whole reports "Cannot convert rectangle list
// to an array".
std::uint8_t TextToRectArray(const std::string& text, std::span<TPoint> points);

// The lines of a text: cut at LF, a CR before it dropped; no last empty line after a
// final line break.
std::vector<std::string> SplitLines(const std::string& bytes);

}  // namespace qv
