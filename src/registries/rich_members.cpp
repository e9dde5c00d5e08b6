// RTF and HTML members of the text registry, and stylesheet files.
#include "registries/rich_members.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <stdexcept>
#include <vector>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "collection/subset_processing.h"
#include "foundation/code_filters.h"
#include "foundation/cp1252.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/rtf.h"
#include "foundation/strings.h"
#include "foundation/store_journal.h"
#include "foundation/stylesheets.h"
#include "foundation/system_info.h"
#include "foundation/text_search.h"
#include "platform/contained_files.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/unique_names.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// The collection's temp.rtf, its folder made when missing.
std::string TempRtfFile(TDatabase& db) {
  std::string folder;
  GetTempFolder(db, folder);
  CreateDirectoryPath(folder);
  return folder + "/temp.rtf";
}

// The bare file name (no folder, no extension).
std::string BareName(const std::string& path) { return fs::path(path).stem().string(); }

// The member's file path in primary storage for writing: the found file, else a new
// "<slot>.htm" in a slot folder that exists.
std::string HtmlWritePath(TDatabase& db, TRegistry& registry, std::int32_t member) {
  std::string path;
  // A link names a file that stays where it lies: the document written goes into the
  // slot's own file, which is found before the link from then on.
  if (MemberFile(db, registry, member, stPrimary, path) == 0 && UpperCase(ExtractExtension(path)) != "LNK")
    return path;
  const std::int32_t slot = registry.GetFilespaceSlot(member);
  db.MakeSlotFolder(slot);
  return db.GetSlotPath(slot, "htm", stPrimary);
}

}  // namespace

int MemberFile(TDatabase& db, TRegistry& registry, std::int32_t member, std::uint8_t place, std::string& path) {
  if (member <= 0) {
    path.clear();
    return 2;
  }
  std::int32_t m = member;
  const int status = FindMemberFile(db, registry, m, place, path, false);
  return status == mfsFound ? 0 : status == mfsDeleted ? 1 : 2;
}

int HtmlMemberFile(TDatabase& db, TRegistry& registry, std::int32_t member, std::string& path) {
  path.clear();
  if (member <= 0) return 2;
  std::int32_t m = member;
  const int status = GetMemberFile(db, registry, m, fmSearch, path, false);
  return status == mfsFound ? 0 : status == mfsDeleted ? 1 : 2;
}

// ---- RTF members ---------------------------------------------------------------------------------

std::string RtfPoolFile(const TRegistry& registry) { return RegistryFolder(registry) + ".rtf"; }

namespace {

// The pool's bytes from a 1-based position, as many as it holds up to the length; the pool
// is opened beneath the collection's folder. False when it cannot be opened. The position
// and length come from a member record: what is taken for them is what the pool holds.
bool ReadPoolBytes(const std::string& pool, std::int32_t position, std::int32_t length, std::string& bytes) {
  const int fd = OpenCollectionFile(pool, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  const std::int64_t held = ::fstat(fd, &status) == 0 ? std::int64_t{status.st_size} - (position - 1) : 0;
  bytes.assign(static_cast<std::size_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(held, length))), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(position - 1) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return true;
}

}  // namespace

std::string ReadMemberRTF(TRegistry& registry, std::int32_t member) {
  if (member <= 0 || registry.GetMemberFormat(member) != mfRtf) return {};
  const std::int32_t position = registry.GetFilespaceSlot(member);
  const std::int32_t length = registry.GetSlotData(member);
  if (position <= 0 || length <= 0) return {};
  std::string bytes;
  const std::string pool = RtfPoolFile(registry);
  if (!ReadPoolBytes(pool, position, length, bytes)) {
    // The member points into a pool that cannot be read: its document is lost to view.
    ReportError("Error loading RTF file\r\n" + pool + "\r\n" + std::strerror(errno));
    return {};
  }
  return bytes;
}

bool ExtractRTFFile(const std::string& pool, std::int32_t position, const std::string& target, std::int32_t length) {
  try {
    std::string bytes;
    if (position > 0 && length > 0 && !ReadPoolBytes(pool, position, length, bytes))
      throw std::runtime_error("Cannot open " + pool);
    CreateDirectoryPath(fs::path(target).parent_path().string());
    std::string failure;
    if (!ReplaceWholeFile(target, bytes, failure)) throw std::runtime_error(failure);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error extracting RTF file\r\n" + pool, &e);
    return false;
  }
}

bool IntegrateRTFFile(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& file, bool ask) {
  if (member == 0) {
    ReportError("Posit=0 at IntegrateRTFFile");
    return false;
  }
  try {
    const std::uint8_t format = ask ? registry.GetMemberFormat(member) : 0;
    // The element window shows the member anew: an HTML member may stop being one, and
    // a document that several users share is shown by other components too.
    if (ask && (format == mfHtml || (format == mfRtf && registry.GetReferenceCount(member) > 1)))
      SubsetProcessingHooks().RequestReload();
    if (ask && format == mfHtml) {
      if (AskYesNo("Do you want to change formatting from HTML to RTF?\r\nText=" +
                   registry.GetMemberShortText(member)) != idYes)
        return false;
      ConvertHTMLToText(db, registry, member);
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      ReportError("File locked: " + file + "\r\nCheck if it is not opened in your word processor (e.g. MS Word)");
      return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > 0x7FFFFFFFu) throw std::runtime_error("The document is too large");
    const auto size = static_cast<std::int32_t>(bytes.size());
    const std::string pool = RtfPoolFile(registry);
    std::int32_t position = registry.GetMemberFormat(member) == mfRtf ? registry.GetFilespaceSlot(member) : 0;
    const std::int32_t oldLength = registry.GetMemberFormat(member) == mfRtf ? registry.GetSlotData(member) : 0;
    if (position <= 0 || oldLength < size) {
      std::error_code error;
      const auto poolSize = fs::exists(pool, error) ? fs::file_size(pool, error) : 0;
      if (poolSize + bytes.size() > 0x7FFFFFFFu) throw std::runtime_error("The RTF pool is full");
      position = static_cast<std::int32_t>(poolSize) + 1;
    }
    // The pool's bytes and the member's place in it are one store operation: after a kill
    // or a power loss the member points at the old text or at the new one, whole. The pool
    // is opened beneath the collection's folder, never through a link out of it.
    // The operation is committed before the warning below waits for the user.
    {
      TStoreOperation operation;
      const int fd = OpenCollectionFile(pool, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) throw std::runtime_error("Cannot open " + pool + "\r\n" + std::strerror(errno));
      const bool written = StoreWriteAt(pool, fd, bytes.data(), bytes.size(), std::int64_t{position} - 1);
      const int error = errno;
      ::close(fd);
      if (!written) throw std::runtime_error("Cannot write " + pool + "\r\n" + std::strerror(error));
      registry.SetFilespaceSlot(member, position);
      registry.SetSlotData(member, size);
      registry.SetMemberFormat(member, mfRtf);
    }
    // A document this short is suspect (the program's own writer never makes one).
    if (size < 100)
      ReportWarning("Warning! RTF file is only " + std::to_string(size) + " bytes long!\r\n" +
                    registry.DescribeMember(member));
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot integrate RTF file:\r\n" + file + "\r\nPosit=" + std::to_string(member), &e);
    return false;
  }
}

bool IntegrateRTFText(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& rtf, bool ask) {
  const std::string file = TempRtfFile(db);
  std::string failure;
  if (!ReplaceWholeFile(file, rtf, failure, false)) {
    ReportException("Cannot save RTF file", failure);
    return false;
  }
  const bool stored = IntegrateRTFFile(db, registry, member, file, ask);
  RemoveFile(file);
  return stored;
}

bool SaveRTFFromRichEdit(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& rtf) {
  TWaitCursor wait;
  return IntegrateRTFText(db, registry, member, rtf, true);
}

std::int32_t ImportRTFFile(TDatabase& db, TRegistry& registry, const std::string& file) {
  try {
    const std::u16string text = TRegistry::TrimMemberText(RichTextFileToPlainText(file));
    if (text.empty()) return 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + file);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The member and its document: one store operation.
    TStoreOperation operation;
    // A member of the text is taken only when it holds this very document. Any other
    // member of the text keeps its own (plain or formatted) for the elements that use it,
    // and the document comes in as a member of its own under a unique name; a member that
    // an earlier import of the same document made so is taken again.
    std::string name = WideToUtf8(text);
    std::int32_t held = 0;
    if (registry.FindMember(name, held) && held > 0) {
      const auto holdsDocument = [&](std::int32_t member) {
        return registry.GetMemberFormat(member) == mfRtf &&
               registry.GetSlotData(member) == static_cast<std::int64_t>(document.size()) &&
               ReadMemberRTF(registry, member) == document;
      };
      if (holdsDocument(held)) return held;
      for (const std::int32_t copy : MembersMadeUniqueFrom(registry, name))
        if (holdsDocument(copy)) return copy;
      MakeUniqueName(registry, name);
    }
    const std::int32_t member = registry.AddText(Utf8ToWide(name));
    if (member > 0 && !IntegrateRTFFile(db, registry, member, file, false)) {
      // The member was made for the document alone: it goes with it.
      registry.DeleteMember(member, false);
      return 0;
    }
    return member;
  } catch (const std::exception& e) {
    ReportException("Error importing RTF file:\r\n" + file, &e);
    return 0;
  }
}

std::int32_t ImportRTFPiece(TDatabase& db, TRegistry& registry, const std::string& text, const std::string& pool,
                            std::int32_t length, std::int32_t position) {
  TWaitCursor wait;
  try {
    // A piece that the pool does not hold whole is damage, not an empty document: it fails
    // as the pool that cannot be read does.
    std::error_code error;
    const std::uintmax_t poolSize = fs::file_size(pool, error);
    if (!error && (position <= 0 || length <= 0 ||
                   poolSize < static_cast<std::uintmax_t>(position) - 1 + static_cast<std::uintmax_t>(length)))
      throw std::runtime_error("No RTF text of " + std::to_string(length) + " bytes at " + std::to_string(position));
    const std::string temp = TempRtfFile(db);
    if (!ExtractRTFFile(pool, position, temp, length)) throw std::runtime_error("Cannot extract " + pool);
    std::string lines;
    lines.reserve(text.size());
    for (const char c : text) {
      if (c == '\x02') lines += "\r\n";
      else lines += c;
    }
    std::u16string name = Utf8ToWide(lines);
    // A long name was cut by the other collection: the document's own text names it.
    if (name.size() >= 200) name = TRegistry::TrimMemberText(RichTextFileToPlainText(temp));
    std::int32_t member = 0;
    if (!name.empty()) {
      // The document comes in as a member of its own: a member that has the name already
      // keeps its text and its document, for the elements that use it. The new member's
      // name is made unique.
      std::string unique = WideToUtf8(name);
      MakeUniqueName(registry, unique);
      member = registry.AddText(Utf8ToWide(unique));
      if (member > 0 && !IntegrateRTFFile(db, registry, member, temp, false)) {
        // The member was made for the document alone: it goes with it.
        registry.DeleteMember(member, false);
        throw std::runtime_error("The document was not stored");
      }
    }
    RemoveFile(temp);
    return member;
  } catch (const std::exception& e) {
    ReportException("Cannot import from RTF file: " + pool, &e);
    return 0;
  }
}

// ---- HTML members -----------------------------------------------------------------------------------

std::string GetTextMemberHTML(TDatabase& db, std::int32_t member) {
  TRegistry* texts = db.GetRegistry(rkText);
  if (!texts || member <= 0) return {};
  std::string path;
  if (HtmlMemberFile(db, *texts, member, path) != 0) return {};
  if (UpperCase(path).find(".HTM") == std::string::npos) return {};
  return ReadTextFile(path);
}

bool WriteHTMLToMember(TDatabase& db, TRegistry& registry, const std::string& html, std::int32_t member) {
  try {
    // The member's slot and format, and its file: one store operation.
    TStoreOperation operation;
    // The files the text uses from other members' folders, found before anything changes.
    const std::vector<TBorrowedHtmlFile> borrowed = FindBorrowedHtmlFiles(db, html, 0);
    const std::uint8_t oldFormat = registry.GetMemberFormat(member);
    const std::int32_t oldSlot = registry.GetFilespaceSlot(member);
    const std::int32_t oldData = registry.GetSlotData(member);
    if (registry.GetMemberFormat(member) != mfHtml) {
      registry.SetFilespaceSlot(member, 0);
      registry.SetSlotData(member, 0);
    }
    registry.SetMemberFormat(member, mfHtml);
    if (registry.GetFilespaceSlot(member) <= 0) {
      const std::int32_t slot = db.AllocateSlot(true);
      if (slot <= 0) throw std::runtime_error("No filespace slot");
      registry.SetFilespaceSlot(member, slot);
    }
    const std::string path = HtmlWritePath(db, registry, member);
    std::string own;
    try {
      own = TakeInBorrowedHtmlFiles(html, borrowed, registry.GetFilespaceSlot(member), path);
    } catch (...) {
      // The member stays as it was: its format, its slot (a new one goes again).
      const std::int32_t slot = registry.GetFilespaceSlot(member);
      registry.SetMemberFormat(member, oldFormat);
      registry.SetFilespaceSlot(member, oldSlot);
      registry.SetSlotData(member, oldData);
      if (slot != oldSlot && slot > 0) db.FreeSlot(slot);
      throw;
    }
    if (!WriteStringToTextFile(path, own)) throw std::runtime_error("Cannot write " + path);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot write HTML text to a file", &e);
    return false;
  }
}

bool MemberHoldsDocument(TDatabase& db, TRegistry& texts, std::int32_t member, const std::string& html,
                         std::int32_t loadedSlot) {
  if (member <= 0 || member > texts.GetMemberCount() || texts.IsDeleted(member)) return false;
  const std::uint8_t format = texts.GetMemberFormat(member);
  if (!HasHtmlMarkup(html)) return format == mfAnsiText || format == mfUtf8Text;
  if (format != mfHtml) return false;
  std::string path;
  if (HtmlMemberFile(db, texts, member, path) != 0) return false;
  std::string expected = html;
  const std::int32_t slot = texts.GetFilespaceSlot(member);
  if (loadedSlot > 0 && loadedSlot != slot) RelinkFilesFolder(expected, slot);
  std::error_code error;
  if (fs::file_size(path, error) != expected.size() || error) return false;
  return ReadTextFile(path) == expected;
}

std::int32_t FindDocumentMember(TDatabase& db, TRegistry& texts, const std::u16string& name, const std::string& html,
                                std::int32_t loadedSlot) {
  if (name.empty()) return 0;
  for (const std::int32_t member : texts.MembersNamed(name))
    if (MemberHoldsDocument(db, texts, member, html, loadedSlot)) return member;
  return 0;
}

bool OnlyUserOfMember(TRegistry& texts, std::int32_t member, std::int32_t element) {
  if (member <= 0) return false;
  TQueue users;
  texts.GetNoOfUser(member, users, false);
  if (users.Count() == 0) return texts.GetReferenceCount(member) <= 1;
  for (int i = 1; i <= users.Count(); ++i)
    if (users.GetElement(i) != element) return false;
  return true;
}

bool OnlyDocumentUserOfMember(TDatabase& db, TRegistry& texts, std::int32_t member, std::int32_t element) {
  if (member <= 0) return false;
  TQueue users;
  texts.GetNoOfUser(member, users, false);
  if (users.Count() == 0) return texts.GetReferenceCount(member) <= 1;
  // A list cut at its limit may hide any other user.
  if (users.Count() >= TRegistry::MaxUsers()) return false;
  for (int i = 1; i <= users.Count(); ++i) {
    const std::int32_t user = users.GetElement(i);
    if (user == element) continue;
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    // An element whose components cannot be read may show the member.
    if (!data.LoadElement(user)) return false;
    for (int n = 1; n <= data.ComponentCount(); ++n)
      if (data.GetTextMember(n) == member) return false;
  }
  return true;
}

std::int32_t SaveHTMLAsMember(TDatabase& db, TRegistry& texts, const std::u16string& name, const std::string& html) {
  if (name.empty() || html.empty()) return 0;
  try {
    // The member and its document: one store operation.
    TStoreOperation operation;
    if (const std::int32_t same = FindDocumentMember(db, texts, name, html); same > 0) return same;
    const std::int32_t member = texts.AddNewText(name);
    if (member <= 0) return 0;
    if (!WriteHTMLToMember(db, texts, html, member)) {
      // The member was made for the document alone: it goes with it.
      texts.DeleteMember(member, false);
      return 0;
    }
    return member;
  } catch (const std::exception& e) {
    ReportException("Error saving HTML text", &e);
    return 0;
  }
}

std::int32_t FindFilesFolderReference(const std::string& html, std::string& prefix) {
  prefix.clear();
  std::size_t at = html.find("_files/");
  if (at == std::string::npos) at = html.find("_files\\");
  if (at == std::string::npos) return 0;
  std::string found = "_files/";
  std::string digits;
  bool inDigits = true;
  for (std::size_t k = at; k-- > 0;) {
    const char c = html[k];
    if (c == '"') break;
    const bool digit = c >= '0' && c <= '9';
    if (!(digit || c == '.' || c == '/' || c == '\\' || c == '_')) return 0;
    if (digit && inDigits) digits.insert(digits.begin(), c);
    if (!digit) inDigits = false;
    found.insert(found.begin(), c == '\\' ? '/' : c);
  }
  prefix = found;
  std::int32_t slot = 0;
  if (digits.empty() || digits.size() > 9 || ReadInteger(digits, slot) != 0) return 0;
  return slot;
}

bool RelinkFilesFolder(std::string& html, std::int32_t newSlot) {
  std::string oldPrefix;
  const std::int32_t slot = FindFilesFolderReference(html, oldPrefix);
  if (slot == 0 || slot == newSlot || newSlot <= 0) return false;
  std::string newPrefix = FileSpaceRelativePath(newSlot, slot) + "_files/";
  std::replace(newPrefix.begin(), newPrefix.end(), '\\', '/');
  if (newPrefix == oldPrefix) return false;
  if (ReplaceAll(html, oldPrefix, newPrefix) == 0) {
    std::string backslashed = oldPrefix;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    ReplaceAll(html, backslashed, newPrefix);
  }
  return true;
}

// ---- Pictures kept in a "_files" folder -------------------------------------------------------

std::string LocalImageName(const std::string& address, int index, const std::string& extension) {
  std::string name = address.substr(address.rfind('/') == std::string::npos ? 0 : address.rfind('/') + 1);
  if (const std::size_t cut = name.find_first_of("?#"); cut != std::string::npos) name.resize(cut);
  name = PercentDecode(name);
  // Only a plain file name stays: no folders, no "..", no control characters.
  if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) name.clear();
  if (!name.empty()) ValidFileName(name);
  if (name.empty() || name == "Noname")
    name = "image" + std::to_string(index) + (extension.empty() ? "" : "." + LowerCase(extension));
  return name;
}

std::string FreeLocalImageName(const std::string& folder, const std::string& name, const std::string& source) {
  const std::string extension = ExtractExtension(name);
  const std::string dotted = extension.empty() ? std::string() : "." + extension;
  const std::string stem = name.substr(0, name.size() - dotted.size());
  std::string candidate = name;
  for (int k = 2; k < 10000; ++k) {
    const std::string target = JoinPath(folder, candidate);
    // The same picture again keeps its copy; another one never replaces it.
    if (!FileFound(target) || ReadTextFile(target) == ReadTextFile(source)) return candidate;
    candidate = stem + "-" + std::to_string(k) + dotted;
  }
  return candidate;
}

namespace {

// A name inside a "_files" folder that stays inside it: not empty, not rooted, no "..".
bool PlainFolderName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t begin = 0;
  while (begin <= name.size()) {
    const std::size_t end = std::min(name.find('/', begin), name.size());
    const std::string part = name.substr(begin, end - begin);
    if (part.empty() || part == "." || part == "..") return false;
    begin = end + 1;
  }
  return true;
}

// The file `name` inside `folder` when it is a plain file that stays beneath the folder.
bool FolderFileFound(const std::string& folder, const std::string& name, std::string& path) {
  std::error_code error;
  path = folder + "/" + name;
  return fs::is_regular_file(path, error) && ResolvesBeneath(folder, path);
}

}  // namespace

std::vector<TBorrowedHtmlFile> FindBorrowedHtmlFiles(TDatabase& db, const std::string& html, std::int32_t ownSlot) {
  std::vector<TBorrowedHtmlFile> borrowed;
  const std::string marker = "_files";
  for (std::size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, at + marker.size())) {
    const std::size_t after = at + marker.size();
    if (after >= html.size() || (html[after] != '/' && html[after] != '\\')) continue;
    // Back to the quote that opens the address: the digits before "_files" name the slot,
    // and only folders and dots may stand before them (the reference rule).
    std::size_t start = at;
    bool quoted = false;
    while (start > 0) {
      const char c = html[start - 1];
      if (c == '"' || c == '\'') {
        quoted = true;
        break;
      }
      if (!((c >= '0' && c <= '9') || c == '.' || c == '/' || c == '\\' || c == '_')) break;
      --start;
    }
    if (!quoted) continue;
    const char quote = html[start - 1];
    std::size_t digits = at;
    while (digits > start && html[digits - 1] >= '0' && html[digits - 1] <= '9') --digits;
    std::int32_t slot = 0;
    if (digits == at || at - digits > 9 || ReadInteger(html.substr(digits, at - digits), slot) != 0 || slot <= 0)
      continue;
    // The file's name runs to the closing quote (a query or a fragment is not part of it).
    std::size_t end = after + 1;
    while (end < html.size() && html[end] != quote && html[end] != '?' && html[end] != '#' && html[end] != '<' &&
           html[end] != '>' && !std::isspace(static_cast<unsigned char>(html[end])))
      ++end;
    std::string name = html.substr(after + 1, end - after - 1);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (slot == ownSlot || !PlainFolderName(name)) continue;
    TBorrowedHtmlFile file;
    file.at = start;
    file.length = end - start;
    file.slot = slot;
    file.name = name;
    // The slot's folder in either storage; the name as spelled, or with its escapes undone.
    const std::string decoded = PercentDecode(name);
    for (const std::uint8_t storage : {stPrimary, stSecondary}) {
      const std::string base = db.GetSlotPath(slot, "htm", storage);
      if (base.empty() || !file.source.empty()) continue;
      const std::string folder = RemoveExtension(base) + "_files";
      for (const std::string& candidate : {name, decoded}) {
        std::string path;
        if (file.source.empty() && PlainFolderName(candidate) && FolderFileFound(folder, candidate, path)) {
          file.source = path;
          file.stored = candidate;
        }
      }
    }
    if (!file.source.empty() && !std::ifstream(file.source, std::ios::binary))
      throw std::runtime_error("Cannot read " + file.source);
    borrowed.push_back(std::move(file));
  }
  return borrowed;
}

std::string TakeInBorrowedHtmlFiles(const std::string& html, const std::vector<TBorrowedHtmlFile>& borrowed,
                                    std::int32_t ownSlot, const std::string& documentPath) {
  const std::string folder = RemoveExtension(documentPath) + "_files";
  const std::string prefix = BareName(documentPath) + "_files/";
  std::vector<std::string> made;
  std::string result;
  std::size_t copied = 0;  // the document's characters taken over so far
  try {
    for (const TBorrowedHtmlFile& file : borrowed) {
      if (file.slot == ownSlot || file.at < copied) continue;
      std::string reference;
      std::string path;
      if (file.source.empty()) {
        // Gone from the other slot: a copy taken in before serves.
        if (FolderFileFound(folder, file.name, path) || FolderFileFound(folder, PercentDecode(file.name), path))
          reference = prefix + file.name;
      } else {
        std::string stored = file.stored;
        const std::size_t slash = stored.rfind('/');
        const std::string subfolder = slash == std::string::npos ? folder : folder + "/" + stored.substr(0, slash);
        const std::string leaf = slash == std::string::npos ? stored : stored.substr(slash + 1);
        // A different file of the name keeps it; the same one is taken as it is.
        const std::string free = FreeLocalImageName(subfolder, leaf, file.source);
        const std::string target = subfolder + "/" + free;
        if (!ResolvesBeneath(folder, target)) throw std::runtime_error("Cannot copy to " + target);
        if (!FileFound(target)) {
          if (!DirectoryFound(subfolder) && !CreateDirectoryPath(subfolder))
            throw std::runtime_error("Cannot create directories for:\r\n" + subfolder);
          if (!CopyOneFile(file.source, target)) throw std::runtime_error("Cannot copy " + file.source);
          made.push_back(target);
        }
        reference = prefix + (free == leaf ? file.name : stored.substr(0, slash + 1) + free);
      }
      if (reference.empty()) continue;
      result += html.substr(copied, file.at - copied) + reference;
      copied = file.at + file.length;
    }
  } catch (...) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveFile(*it);
    throw;
  }
  return result + html.substr(copied);
}

void CorrectHTMLReferences(const std::string& file, std::int32_t fromSlot, std::int32_t toSlot) {
  try {
    if (fromSlot == toSlot) return;
    std::string html = ReadTextFile(file);
    if (RelinkFilesFolder(html, toSlot) && !WriteStringToTextFile(file, html))
      throw std::runtime_error("Cannot write the file");
  } catch (const std::exception& e) {
    ReportException("Cannot correct HTML references\r\n" + file, &e);
  }
}

void IntegrateHTMLFilesFolder(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& source) {
  try {
    const std::string folder = RemoveExtension(source) + "_files";
    if (!fs::is_directory(folder)) return;
    std::string path;
    if (MemberFile(db, registry, member, stSearch, path) != 0) {
      ReportError("File not found\r\n" + path + "\r\nPosit=" + std::to_string(member));
      return;
    }
    std::string html = ReadTextFile(path);
    if (ReplaceAll(html, BareName(source) + "_files/", BareName(path) + "_files/") > 0 &&
        !WriteStringToTextFile(path, html))
      throw std::runtime_error("Cannot write " + path);
    CopyDirectoryTree(folder, RemoveExtension(path) + "_files", true);
  } catch (const std::exception& e) {
    ReportException("Cannot integrate HTML directory\r\n" + source, &e);
  }
}

void FilterMemberHTMLFile(TDatabase& db, TRegistry& registry, std::int32_t member) {
  std::string path;
  if (MemberFile(db, registry, member, stSearch, path) != 0) return;
  const THtmlFilterOptions previous = HtmlFilterOptions();
  HtmlFilterOptions().letters = "SI";
  FilterFileInPlace(path, 2);
  HtmlFilterOptions() = previous;
}

std::int32_t ImportHTMLFile(TDatabase& db, TRegistry& registry, const std::string& file, bool copy) {
  TStoreOperation operation;
  try {
    std::string name = ReadHtmlAsPlainText(file);
    std::u16string wide = TRegistry::TrimMemberText(Utf8ToWide(name));
    // A page without text is named by its path, which is UTF-8.
    if (wide.empty()) wide = Utf8ToWide(file);
    std::int32_t member = 0;
    bool found = registry.FindMember(WideToUtf8(wide), member) && member > 0;
    if (found && registry.GetMemberFormat(member) == mfHtml) return member;
    if (found && registry.GetMemberFormat(member) == mfRtf) {
      // An RTF member of the name keeps its document for the elements that use it: the
      // page comes in as a new member, its name made unique.
      std::string unique = WideToUtf8(wide);
      MakeUniqueName(registry, unique);
      wide = Utf8ToWide(unique);
      found = false;
    }
    std::int32_t slot = 0;
    if (copy) {
      slot = db.AllocateSlot(true);
      if (slot <= 0 || !db.CopyToFilespace(file, slot)) throw std::runtime_error("Cannot copy the file");
    } else {
      slot = db.AllocateSlot(true);
      if (slot <= 0) throw std::runtime_error("No filespace slot");
    }
    if (!found) member = registry.AddText(wide);
    if (member <= 0) throw std::runtime_error("No member for the text");
    registry.SetSlotData(member, 0);
    registry.SetFilespaceSlot(member, slot);
    registry.SetMemberFormat(member, mfHtml);
    FilterMemberHTMLFile(db, registry, member);
    if (copy) IntegrateHTMLFilesFolder(db, registry, member, file);
    return member;
  } catch (const std::exception& e) {
    ReportException("Cannot import HTM file \r\n" + file, &e);
    return 0;
  }
}

bool UpgradeRTFToHTML(TDatabase& db, TRegistry& registry, std::int32_t member) {
  TStoreOperation operation;
  try {
    TWaitCursor cursor;
    const std::string rtf = ReadMemberRTF(registry, member);
    std::string html = RtfToHtml(rtf);
    if (html.empty()) {
      std::u16string text = registry.GetMemberText(member);
      HtmlEscapeWide(text);
      html = WideToHtmlEntities(text);
    }
    return WriteHTMLToMember(db, registry, html, member);
  } catch (const std::exception& e) {
    ReportException("Error upgrading RTF to HTML", &e);
    return false;
  }
}

void ConvertHTMLToText(TDatabase& db, TRegistry& registry, std::int32_t member) {
  const std::int32_t slot = registry.GetFilespaceSlot(member);
  std::string path;
  bool dropped = true;
  if (MemberFile(db, registry, member, stPrimary, path) == 0) dropped = RemoveFile(path);
  if (dropped && slot > 0) db.FreeSlot(slot);
  registry.SetFilespaceSlot(member, 0);
  registry.SetSlotData(member, 0);
  registry.SetMemberFormat(member, mfUtf8Text);
}

// ---- Replacing inside documents -------------------------------------------------------------

void ReplaceInRichMember(TDatabase& db, TRegistry& registry, std::int32_t member, const std::u16string& find,
                         const std::u16string& replacement, std::uint16_t options) {
  const std::uint8_t format = registry.GetMemberFormat(member);
  if (format == mfRtf) {
    try {
      const std::string rtf = ReadMemberRTF(registry, member);
      if (rtf.empty()) return;
      TRtfDocument document = ReadRtf(rtf);
      if (ReplaceInRtfDocument(document, find, replacement, options) > 0)
        IntegrateRTFText(db, registry, member, WriteRtf(document), false);
    } catch (const std::exception& e) {
      ReportException("Error on RTF replacement\r\n" + registry.DescribeMember(member), &e);
    }
  } else if (format == mfHtml) {
    try {
      std::string path;
      if (MemberFile(db, registry, member, stSearch, path) == 0)
        HtmlReplaceInFile(path, WideToUtf8(find), WideToUtf8(replacement), options);
    } catch (const std::exception& e) {
      ReportException("Error at HTML replacement\r\n" + registry.DescribeMember(member), &e);
    }
  }
}

namespace {
TDatabase* gDocumentCollection = nullptr;
}

void SetDocumentCollection(TDatabase* db) { gDocumentCollection = db; }

void ReplaceInMemberDocument(TRegistry& registry, std::int32_t member, const std::u16string& find,
                             const std::u16string& replacement, std::uint16_t options) {
  if (gDocumentCollection) ReplaceInRichMember(*gDocumentCollection, registry, member, find, replacement, options);
}

// ---- Stylesheets -----------------------------------------------------------------------------------

std::string GetStylesheetFile(TDatabase& db, std::int32_t member) {
  TStoreOperation operation;
  const std::string fallback = DefaultStylesheetFile();
  try {
    std::string path;
    TRegistry* styles = db.GetRegistry(rkStyle);
    if (member > 0 && styles && !(member == 1 && styles->SubsetSize(0) == 0)) {
      const std::int32_t slot = styles->GetFilespaceSlot(member);
      if (slot > 0 && MemberFile(db, *styles, member, stPrimary, path) != 0) {
        db.MakeSlotFolder(slot);
        path = db.GetSlotPath(slot, "css", stPrimary);
      }
    }
    if (path.empty()) path = fallback;
    CreateDefaultStylesheet();
    if (!FileFound(path) && FileFound(fallback)) CopyOneFile(fallback, path);
    return path;
  } catch (const std::exception& e) {
    ReportException("Error retrieving stylesheet file", &e);
    return fallback;
  }
}

}  // namespace qv
