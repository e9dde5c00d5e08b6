// Ini files with profile-file semantics: sections in square brackets, one "key=value" per
// line, section and key names compared without regard to case (letters a to z), the value
// being the raw text after the first "=" with blanks trimmed at both ends (no escapes, no
// quotes). Texts are bytes as stored (Windows-1252); lines end in CR LF when written and
// in LF or CR LF when read.
//
// Every write goes to disk at once: the whole file is written to a temporary file in the
// same folder and renamed over the old one, so a crash leaves the old or the new file.
// The parsed file is cached and read again when it changed on disk, so two objects on one
// file see each other's writes. A missing or unreadable file reads as empty (every read
// gives its default). A write never throws: it returns false and LastError() holds
// "Unable to write to " and the path, and the system's reason after ": " when the system
// refused it. A file whose owner may not write it (the read-only attribute) refuses every
// write, even for a user who could replace it. A write that the system refused (the disk
// full, an error of the device) is told to the program's handling of failed writes (see
// InstallIniWriteHooks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// What the writes of settings files tell the program's handling of failed writes (that of
// the open collection's files): `allowed` may refuse a write before it is tried (false,
// errno set), `failed` hears of each write the system refused (its file's creation,
// writing, forcing to the disk or renaming into place, or the forcing of its folder), with
// the reason. Either may be nullptr.
struct TIniWriteHooks {
  bool (*allowed)(const std::string& path) = nullptr;
  void (*failed)(const std::string& path, int error) = nullptr;
};
void InstallIniWriteHooks(const TIniWriteHooks& hooks);

class TIniFile {
 public:
  explicit TIniFile(std::string path);

  const std::string& FileName() const { return path_; }
  // True when the file exists and refuses writes: its owner may not write it (the
  // read-only attribute), or the current user may not.
  bool IsReadOnly() const;

  std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue);
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Decimal, or hexadecimal after "$" or "0x"; anything else (or out of 32 bits) gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue);
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  // Written as "1" and "0"; read as an integer: 0 is false, any other integer true.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  // Written with a decimal point, shortest text that reads back exactly; read with a
  // decimal point or a decimal comma. An empty or unreadable value gives the default.
  double ReadFloat(const std::string& section, const std::string& key, double defaultValue);
  bool WriteFloat(const std::string& section, const std::string& key, double value);

  bool SectionExists(const std::string& section);
  bool ValueExists(const std::string& section, const std::string& key);
  // The key names of a section, in file order.
  std::vector<std::string> ReadSection(const std::string& section);
  // The "key=value" lines of a section, in file order.
  std::vector<std::string> ReadSectionValues(const std::string& section);
  // The section names, in file order.
  std::vector<std::string> ReadSections();
  bool EraseSection(const std::string& section);
  bool DeleteKey(const std::string& section, const std::string& key);

  // Writes between BeginUpdate and the matching EndUpdate change the cached file only; the
  // outermost EndUpdate writes it once (false when that write failed). For a block of
  // keys written together. A read-only file refuses the block's first write at once (and
  // the outermost EndUpdate checks again). The file is read at the block's start and not
  // looked at again before its end: a block also serves many keys read together.
  void BeginUpdate();
  bool EndUpdate();

  // The text of the last failed write ("" when none failed yet).
  const std::string& LastError() const { return lastError_; }

 private:
  struct TLine {
    std::string raw;  // the line as read; empty once the entry was written anew
    std::string key;  // trimmed key name; empty for lines that hold no key
    std::string value;
    bool isKey = false;
  };
  struct TSection {
    std::string name;
    bool hasHeader = true;  // false for the lines before the first section
    std::string rawHeader;
    std::vector<TLine> lines;
  };
  struct TStamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const TStamp&) const = default;
  };

  void Refresh();
  void Parse(const std::string& bytes);
  std::string Serialize() const;
  bool Store();
  // A refused write: `error` is the system's reason (0: the file's attribute refused it),
  // told to the hook unless `told`.
  bool Fail(int error = 0, bool told = false);
  TSection* FindSection(const std::string& section);
  TLine* FindKey(TSection* section, const std::string& key);

  std::string path_;
  std::vector<TSection> sections_;
  TStamp stamp_;
  bool loaded_ = false;
  int updateDepth_ = 0;
  bool pending_ = false;  // changes of an update block not yet on disk
  std::string lastError_;
};

}  // namespace qv
