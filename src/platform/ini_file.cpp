#include "platform/ini_file.h"

#include "platform/contained_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

namespace qv {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A name or value cannot span lines: whatever follows a line break would be read back as
// lines of its own (new keys or sections), so it is cut there.
std::string OneLine(const std::string& s) { return Trim(s.substr(0, s.find_first_of("\r\n"))); }

bool ParseInteger(const std::string& text, int& out) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  bool negative = false;
  std::size_t i = 0;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    i = 1;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  std::uint64_t magnitude = 0;
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(first, last, magnitude, base);
  if (ec != std::errc() || ptr != last) return false;
  std::int64_t value;
  if (base == 16) {
    if (magnitude > 0xFFFFFFFFull) return false;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  } else {
    if (magnitude > 0x80000000ull) return false;
    value = static_cast<std::int64_t>(magnitude);
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(value);
  return true;
}

bool ParseFloat(const std::string& text, double& out) {
  std::string s = Trim(text);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  for (char& c : s)
    if (c == ',') c = '.';
  if (s.empty()) return false;
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// True when a file exists at the path and may not be written.
bool ReadOnlyFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & S_IWUSR) == 0) return true;
  return ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

namespace {
TIniWriteHooks gIniWriteHooks;
}  // namespace

void InstallIniWriteHooks(const TIniWriteHooks& hooks) { gIniWriteHooks = hooks; }

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

bool TIniFile::IsReadOnly() const { return ReadOnlyFile(path_); }

void TIniFile::Refresh() {
  // Changes of an update block not yet written are never replaced by the disk's version,
  // and inside a block the file read at its start stands for the block's length.
  if (loaded_ && (pending_ || updateDepth_ > 0)) return;
  TStamp now;
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    now.exists = true;
    now.device = st.st_dev;
    now.inode = st.st_ino;
    now.size = static_cast<std::uint64_t>(st.st_size);
    now.mtimeNs = Nanoseconds(st.st_mtim);
    now.ctimeNs = Nanoseconds(st.st_ctim);
  }
  if (loaded_ && (now == stamp_ || pending_)) return;
  std::string bytes;
  if (now.exists) {
    if (std::FILE* f = std::fopen(path_.c_str(), "rb")) {
      char buffer[65536];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
      std::fclose(f);
    }
  }
  Parse(bytes);
  stamp_ = now;
  loaded_ = true;
}

void TIniFile::Parse(const std::string& bytes) {
  sections_.clear();
  sections_.push_back(TSection{"", false, "", {}});
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // A line ends at CR, LF, CR LF or LF CR (a pair is one end): no CR is left inside a
    // line, where it would make names that no lookup could find.
    std::size_t end = bytes.find_first_of("\r\n", pos);
    std::string line = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? bytes.size() : end + 1;
    if (end != std::string::npos && pos < bytes.size() &&
        (bytes[pos] == '\r' || bytes[pos] == '\n') && bytes[pos] != bytes[end])
      ++pos;

    std::string trimmed = Trim(line);
    if (!trimmed.empty() && trimmed[0] == '[') {
      std::size_t close = trimmed.find(']');
      std::string name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      sections_.push_back(TSection{name, true, line, {}});
      continue;
    }
    TLine entry;
    entry.raw = line;
    std::size_t eq = trimmed.find('=');
    if (eq != std::string::npos && trimmed[0] != ';') {
      entry.key = Trim(trimmed.substr(0, eq));
      entry.value = Trim(trimmed.substr(eq + 1));
      entry.isKey = !entry.key.empty();
    }
    sections_.back().lines.push_back(std::move(entry));
  }
}

std::string TIniFile::Serialize() const {
  std::string out;
  for (const TSection& section : sections_) {
    if (section.hasHeader) out += (section.rawHeader.empty() ? "[" + section.name + "]" : section.rawHeader) + "\r\n";
    for (const TLine& line : section.lines)
      out += (line.isKey && line.raw.empty() ? line.key + "=" + line.value : line.raw) + "\r\n";
  }
  return out;
}

bool TIniFile::Fail(int error, bool told) {
  lastError_ = "Unable to write to " + path_;
  if (error != 0) {
    lastError_ += std::string(": ") + std::strerror(error);
    if (!told && gIniWriteHooks.failed) gIniWriteHooks.failed(path_, error);
  }
  // The cache holds the refused change (and any of an update block): take the disk's
  // version at the next access.
  loaded_ = false;
  pending_ = false;
  return false;
}

bool TIniFile::Store() {
  // The first change of an update block checked the target; the block's final write
  // checks it again.
  if (updateDepth_ > 0 && pending_) return true;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path_);
  // A collection's options are never written through a symlink that leads out of it.
  if (!CollectionPathContained(path_)) return Fail();
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  if (ReadOnlyFile(target.string())) return Fail();
  if (updateDepth_ > 0) {
    pending_ = true;
    return true;
  }
  pending_ = false;
  // A settings file of the open collection is not written once a write to it failed.
  if (gIniWriteHooks.allowed && !gIniWriteHooks.allowed(path_)) return Fail(errno, true);

  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  const std::string bytes = Serialize();

  fs::path folder = target.parent_path();
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                      std::to_string(std::time(nullptr) % 100000) + std::to_string(attempt) + ".tmp"))
               .string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail(errno);

  // The first of the system's refusals, and its reason.
  int error = 0;
  std::size_t done = 0;
  while (error == 0 && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(n);
  }
  if (error == 0 && existed) ::fchmod(fd, old.st_mode & 07777);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return Fail(error);
  }
  // The new file is in place, but until its folder is on the disk a power loss may bring
  // the old one back: a folder that could not be forced is a failed write.
  // (A file system that cannot force folders says so with EINVAL: nothing failed there.)
  if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    if (::fsync(dir) != 0 && errno != EINVAL) error = errno;
    ::close(dir);
  }
  if (error != 0) return Fail(error);
  loaded_ = false;  // take the new file's stamp at the next access
  Refresh();
  return true;
}

void TIniFile::BeginUpdate() {
  if (updateDepth_ == 0) Refresh();
  ++updateDepth_;
}

bool TIniFile::EndUpdate() {
  if (updateDepth_ == 0 || --updateDepth_ > 0 || !pending_) return true;
  return Store();
}

TIniFile::TSection* TIniFile::FindSection(const std::string& section) {
  const std::string name = OneLine(section);
  for (TSection& s : sections_)
    if (s.hasHeader && SameName(s.name, name)) return &s;
  return nullptr;
}

TIniFile::TLine* TIniFile::FindKey(TSection* section, const std::string& key) {
  if (!section) return nullptr;
  const std::string name = OneLine(key);
  for (TLine& line : section->lines)
    if (line.isKey && SameName(line.key, name)) return &line;
  return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) {
  Refresh();
  TLine* line = FindKey(FindSection(section), key);
  return line ? line->value : defaultValue;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  Refresh();
  const std::string sectionName = OneLine(section);
  const std::string keyName = OneLine(key);
  // A line "=value" is no key when read back: an empty name is not written.
  if (keyName.empty()) return false;
  TSection* s = FindSection(sectionName);
  if (!s) {
    sections_.push_back(TSection{sectionName, true, "", {}});
    s = &sections_.back();
  }
  if (TLine* line = FindKey(s, keyName)) {
    line->value = OneLine(value);
    line->raw.clear();
  } else {
    // After the section's last key, so blank lines that separate it from the next stay there.
    auto at = s->lines.end();
    while (at != s->lines.begin() && !(at - 1)->isKey) --at;
    if (at == s->lines.begin()) at = s->lines.end();
    s->lines.insert(at, TLine{"", keyName, OneLine(value), true});
  }
  return Store();
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) {
  int value;
  return ParseInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double defaultValue) {
  double value;
  return ParseFloat(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return WriteString(section, key, ec == std::errc() ? std::string(buffer, ptr) : "0");
}

bool TIniFile::SectionExists(const std::string& section) {
  Refresh();
  return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) {
  Refresh();
  return FindKey(FindSection(section), key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) {
  Refresh();
  std::vector<std::string> keys;
  if (TSection* s = FindSection(section))
    for (const TLine& line : s->lines)
      if (line.isKey) keys.push_back(line.key);
  return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) {
  Refresh();
  std::vector<std::string> values;
  if (TSection* s = FindSection(section))
    for (const TLine& line : s->lines)
      if (line.isKey) values.push_back(line.key + "=" + line.value);
  return values;
}

std::vector<std::string> TIniFile::ReadSections() {
  Refresh();
  std::vector<std::string> names;
  for (const TSection& s : sections_) {
    if (!s.hasHeader) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameName(n, s.name);
    if (!seen) names.push_back(s.name);
  }
  return names;
}

bool TIniFile::EraseSection(const std::string& section) {
  Refresh();
  const std::string name = OneLine(section);
  std::size_t before = sections_.size();
  std::erase_if(sections_, [&](const TSection& s) { return s.hasHeader && SameName(s.name, name); });
  return sections_.size() == before ? true : Store();
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  Refresh();
  TSection* s = FindSection(section);
  if (!s) return true;
  const std::string name = OneLine(key);
  std::size_t before = s->lines.size();
  std::erase_if(s->lines, [&](const TLine& line) { return line.isKey && SameName(line.key, name); });
  return s->lines.size() == before ? true : Store();
}

}  // namespace qv
