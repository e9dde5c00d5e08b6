// Member texts: reading a member's text from the name pool and decoding it by its
// format, the short one-line form, trimming, and moving an element's use from one text
// member to another.
#include <cstddef>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "foundation/cp1252.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/registry.h"

#include "registries/registry_internal.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;
using registry_detail::TSubsetBracket;

namespace {

// The text part of an entry of `entryLength` bytes at the 1-based `position`, read by
// `read(offset, count)`; empty for an empty entry. Throws when the bytes cannot be read.
template <class Reader>
std::string EntryText(std::int32_t position, std::int32_t entryLength, Reader read) {
  if (position == 0 || entryLength == 0 || entryLength == kRegEntryOverhead) return {};
  if (entryLength < kRegEntryOverhead + 1) {
    ReportError("TextLen<7 in ExtractTextFromFile: " + Num(entryLength));
    return {};
  }
  if (position < 1) throw std::out_of_range("Pool position " + Num(position));
  return read(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(entryLength - kRegEntryOverhead));
}

// Widens 8-bit text in the Windows code page into `out` (reusing its storage).
void WidenInto(std::string_view bytes, std::u16string& out) {
  out.resize(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = Cp1252ToUnicode(static_cast<unsigned char>(bytes[i]));
}

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string TRegistry::ExtractTextFromFile(const TRegistryFile& pool, std::int32_t position, std::int32_t entryLength) {
  try {
    return EntryText(position, entryLength,
                     [&](std::size_t offset, std::size_t count) { return std::string(pool.Read(offset, count)); });
  } catch (const std::exception& e) {
    ReportException("Error reading from a text file", &e);
    return {};
  }
}

std::string TRegistry::EntryDamage(std::int32_t n, const TRegistryMember& record, bool utf8) {
  // The repair reads the pool as it is.
  if (RegistryHost().RepairRunning() || record.TextPos < 1 || record.TextLen < kRegEntryOverhead) return "";
  const auto from = static_cast<std::size_t>(record.TextPos - 1);
  const auto length = static_cast<std::size_t>(record.TextLen);
  if (from + length > reg_.Size()) return "its entry lies beyond the pool";
  return RegEntryDamage(reg_.Read(from, length), n, utf8);
}

void TRegistry::ReadTextInto(std::int32_t& n, bool decode, bool anyFormat, std::u16string& text) {
  text.clear();
  // These two are filled out to the text registry's numbers only on demand.
  if ((kind_ == rkTranslation || kind_ == rkComment) && n > memberCount_) return;
  if (CheckPosition(n)) return;
  bool wasClosed = false;
  OpenFiles(wasClosed);
  try {
    bool invalid = false;
    ResolveRedirection(n, 0, invalid);
    // A chain that leaves the registry or runs in a circle leads to no text.
    if (invalid) {
      CloseFiles(wasClosed);
      return;
    }
    const TRegistryMember record = ReadMember(n);
    std::string_view bytes;
    std::string entry;
    const bool textKind = kind_ == rkText || kind_ == rkComment || kind_ == rkTranslation;
    if (record.TextPos > 0) {
      // The pool is read in place; an entry that does not fit the pool is reported.
      if (record.TextLen > kRegEntryOverhead && record.TextPos >= 1 &&
          static_cast<std::size_t>(record.TextPos - 1) + static_cast<std::size_t>(record.TextLen - kRegEntryOverhead) <=
              reg_.Size()) {
        bytes = reg_.Read(static_cast<std::size_t>(record.TextPos - 1),
                          static_cast<std::size_t>(record.TextLen - kRegEntryOverhead));
        // Bytes that cannot be this member's entry are damage that the open's checks did not
        // reach: said once by the collection, and read as no text.
        if (std::string damage = EntryDamage(n, record, textKind && record.Format != mfAnsiText); !damage.empty()) {
          const std::string& path = reg_.Path();
          if (RegistryHost().ReportDamageMet("registry/" + path.substr(path.find_last_of('/') + 1) + ": the text of member #" +
                                             Num(n) + " is damaged (" + damage + ")")) {
            CloseFiles(wasClosed);
            return;
          }
        }
      } else {
        entry = ExtractTextFromFile(reg_, record.TextPos, record.TextLen);
        bytes = entry;
      }
      WidenInto(bytes, text);
    } else if (record.TextPos == 0 && kind_ == rkTranslation) {
      text.assign(1, u'?');
    }
    // Formats other than ANSI text are UTF-8 (an old 8-bit name that is not valid UTF-8
    // stays as read); plain ASCII reads the same either way. Only the members of the
    // text, comment and translation registries say there how their texts are written:
    // other kinds keep their files' formats or flags in that byte (a binary file's
    // safety), and their names, written as UTF-8, read as UTF-8 where valid.
    const bool ansi = textKind && record.Format == mfAnsiText;
    if (decode && (anyFormat || !ansi) && !bytes.empty() && !IsAscii(bytes)) {
      std::u16string decoded;
      if (DecodeUtf8(bytes, decoded) && !decoded.empty()) text = std::move(decoded);
    }
  } catch (const std::exception& e) {
    ShutDownFiles();
    wasClosed = false;
    text.clear();
    ReportException("Cannot read item from registry position " + Num(n) + "\r\nShutting down current registry files",
                    &e);
  }
  CloseFiles(wasClosed);
}

void TRegistry::ReadMemberText(std::int32_t& n, bool decode, std::u16string& text) {
  ReadTextInto(n, decode, false, text);
}

std::u16string TRegistry::GetMemberText(std::int32_t& n) {
  std::u16string text;
  ReadMemberText(n, true, text);
  return text;
}

std::string TRegistry::GetMemberRawText(std::int32_t& n) {
  std::u16string text;
  ReadMemberText(n, false, text);
  return WideToCp1252(text);
}

bool TRegistry::MemberTextView(std::int32_t n, std::string_view& bytes) {
  bytes = {};
  if (!filesOpen_ || n < 1 || n > memberCount_) return false;
  // The record is copied straight from the held bytes: this runs once per member of a scan.
  TRegistryMember record;
  std::memcpy(&record, mem_.Read(static_cast<std::size_t>(n - 1) * sizeof record, sizeof record).data(), sizeof record);
  if (record.RedirectTo != 0 || record.TextPos < 1 || record.TextLen <= kRegEntryOverhead) return false;
  const auto length = static_cast<std::size_t>(record.TextLen - kRegEntryOverhead);
  if (static_cast<std::size_t>(record.TextPos - 1) + length > reg_.Size()) return false;
  bytes = reg_.Read(static_cast<std::size_t>(record.TextPos - 1), length);
  return true;
}

void TRegistry::PrefetchMemberText(std::int32_t n, int stage) const {
  if (!filesOpen_ || n < 1 || n > memberCount_) return;
  const std::size_t at = static_cast<std::size_t>(n - 1) * sizeof(TRegistryMember);
  if (at + sizeof(TRegistryMember) > mem_.Size()) return;
  const char* record = mem_.Data() + at;
  if (stage == 0) {
    __builtin_prefetch(record);
    return;
  }
  std::int32_t position = 0;
  std::memcpy(&position, record + offsetof(TRegistryMember, TextPos), sizeof position);
  if (position >= 1 && static_cast<std::size_t>(position - 1) < reg_.Size()) __builtin_prefetch(reg_.Data() + position - 1);
}

// In the code page where it holds every letter, else in UTF-8: a name beyond the code page
// keeps its letters (the screen reads both, ScreenTextToQString).
std::string TRegistry::GetMemberShortText(std::int32_t& n) {
  const std::u16string text = GetMemberText(n);
  const std::string narrow = WideToCp1252(text);
  if (Cp1252ToWide(narrow) == text) return OneLineText(narrow);
  // The same line, made before the text becomes UTF-8 so that no letter is cut in two:
  // shortened, each line break a blank, no two blanks in a row.
  std::u16string line;
  for (char16_t c : ShortenString(text, 90)) {
    const char16_t shown = c == u'\r' || c == u'\n' ? u' ' : c;
    if (shown != u' ' || line.empty() || line.back() != u' ') line += shown;
  }
  return WideToUtf8(line);
}

std::string TRegistry::GetMemberLineUtf8(std::int32_t& n) { return WideToUtf8(OneLineWideText(GetMemberText(n))); }

std::u16string TRegistry::TrimMemberText(const std::u16string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\r' || text[end - 1] == u'\n')) --end;
  return text.substr(0, end);
}

std::int32_t TRegistry::ChangeUserText(std::int32_t n, const std::u16string& text, std::int32_t user) {
  const std::u16string trimmed = TrimMemberText(text);
  if (n == 0 && trimmed.empty()) return 0;
  TFilesBracket files(*this);
  TSubsetBracket mainIndex(*this, 0);
  if (n > 0) {
    if (trimmed.empty()) {
      RemoveMemberUser(n, user);
      return 0;
    }
    std::int32_t current = n;
    if (GetMemberText(current) == trimmed) return current;
    RemoveMemberUser(n, user);
    return FindOrAddText(trimmed, user);
  }
  return FindOrAddText(trimmed, user);
}

std::int32_t TRegistry::ImportTextEntry(const std::string& fileName, std::int32_t position, std::int32_t entryLength) {
  try {
    std::ifstream pool(fileName, std::ios::binary);
    if (!pool) throw std::runtime_error("Cannot open " + fileName);
    const std::string text =
        EntryText(position, entryLength, [&](std::size_t offset, std::size_t count) {
          std::string bytes(count, '\0');
          pool.seekg(static_cast<std::streamoff>(offset));
          if (!pool.read(bytes.data(), static_cast<std::streamsize>(count))) {
            throw std::runtime_error("Cannot read " + fileName);
          }
          return bytes;
        });
    // Pool texts are UTF-8 where valid, else the Windows code page.
    return AddText(Utf8ToWide(text));
  } catch (const std::exception&) {
    ReportError("Cannot import from text file: " + fileName);
    return 0;
  }
}

}  // namespace qv
