// Element data in words and back, and the internal hyperlinks of HTML texts.
#include "registries/element_names.h"

#include "foundation/image_files.h"

#include <charconv>

#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/registry.h"

namespace qv {

namespace {

// N is deduced from the table, so the bound follows when entries are added. A value past the end
// leaves text as it was, so a caller that needs a fallback must set it first.
template <std::size_t N>
void FromTable(std::uint8_t value, const char* const (&table)[N], std::string& text) {
  if (value < N) text = table[value];
}

// A whole decimal number; false for anything else.
bool ParseNumber(const std::string& text, std::int32_t& value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  const char* first = trimmed.data();
  const char* last = trimmed.data() + trimmed.size();
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  if (*first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // Both checks are needed: "12a" parses as 12 but stops before the end, and a number beyond 32
  // bits gives an error.
  return error == std::errc() && end == last;
}

}  // namespace

// Table positions are the numbers ElementTypeFromKeyword returns, so the order must stay in step
// with it.
void ElementTypeName(std::uint8_t type, std::string& text) {
  static const char* const names[] = {"Topic", "Item", "Task", "Neutral"};
  FromTable(type, names, text);
}

void ElementStatusName(std::uint8_t status, std::string& text) {
  static const char* const names[] = {"Pending", "Memorized", "Dismissed", "Deleted"};
  FromTable(status, names, text);
}

void TriStateName(std::uint8_t value, std::string& text) {
  static const char* const names[] = {"-", "False", "True"};
  FromTable(value, names, text);
}

std::uint8_t ElementTypeFromKeyword(const std::string& keyword) {
  const std::string upper = UpperCase(keyword);
  if (upper == "ITEM") return 1;
  if (upper == "TOPIC") return 0;
  if (upper == "TASK") return 2;
  // An unknown keyword is reported and then treated as an item, so the caller gets a valid type
  // and no sign of the failure.
  ReportBug("Wrong element type: " + upper);
  return 1;
}

std::uint8_t ElementStatusFromKeyword(const std::string& keyword) {
  const std::string upper = UpperCase(keyword);
  if (upper == "PENDING") return 0;
  if (upper == "MEMORIZED") return 1;
  if (upper == "DISMISSED") return 2;
  if (upper == "DELETED") return 3;
  ReportBug("Wrong element status: " + upper);
  return 2;
}

void CollectionVersionName(std::uint8_t version, std::string& text) {
  static const char* const names[] = {"Ostrelin 1.0",   "Ostrelin 1.0",   "Ostrelin 2.0",   "Ostrelin 2.0",
                                      "Ostrelin 2.0",   "Ostrelin 2.0",   "Ostrelin 2.0",   "Quelvaron 8",
                                      "Quelvaron 8",    "Quelvaron 98",   "Quelvaron 99",   "Quelvaron 2000",
                                      "Quelvaron 2000", "Quelvaron 2002", "Quelvaron 2004", "Quelvaron 2006"};
  // Set before the lookup because FromTable does not touch text for versions above 15.
  text = "Unknown";
  FromTable(version, names, text);
}

void RegistryFormatName(std::uint8_t kind, std::uint8_t format, std::string& text) {
  // The dash stays for unlisted kinds and for formats outside a kind's table, such as rkImage with
  // format 6.
  text = "-";
  switch (kind) {
    case rkText: {
      static const char* const names[] = {"ANSI Text", "RTF", "HTML", "UTF8 Text"};
      FromTable(format, names, text);
      break;
    }
    case rkImage: {
      static const char* const names[] = {"BMP", "GIF", "JPG", "BMP (QV7)", "WMF", "PNG"};
      FromTable(format, names, text);
      break;
    }
    case rkSound: text = "Sound"; break;
    case rkVideo: text = "Video"; break;
    case rkBinary:
      if (format == 0 || format == 88) text = "Unsafe";
      if (format == 1 || format == 44) text = "Safe";
      break;
    case rkTemplate: {
      static const char* const names[] = {"Topic", "Item", "Task", "Template"};
      FromTable(format, names, text);
      break;
    }
    case rkFont:
    case rkLexicon:
    case rkScript:
    case rkTranslation:
    case rkPhoneticSource:
    case rkPhoneticTranscription:
    case rkComment:
    case rkOLE:
    case rkCategory:
    case rkTasklist:
      if (format == 0) text = "none";
      break;
    default: break;
  }
}

// The numbers for text files are positions in the rkText table of RegistryFormatName: ".txt" loses
// its dot and gives 3, "UTF8 Text". Other extensions go to the picture lookup, so a result has
// meaning only together with its registry kind.
std::uint8_t FormatFromExtension(const std::string& extension) {
  std::string ext = UpperCase(extension);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext == "TXT") return 3;
  if (ext == "RTF") return 1;
  if (ext == "HTM" || ext == "HTML") return 2;
  return PictureFormatFromExtension(ext);
}

TRegistryKind RegistryKindFromExtension(const std::string& extension) {
  // The colons on both sides make the search match whole entries: "HT" becomes ":HT:" and is not
  // found in ":HTM:". The extension must come without its dot, or it falls through to rkBinary, as
  // an empty one does.
  const std::string ext = ":" + UpperCase(extension) + ":";
  if (std::string(":TXT:RTF:HTM:HTML:SCR:FLT:XML:INI:").find(ext) != std::string::npos) return rkText;
  if (std::string(":BMP:GIF:PNG:JPG:JPEG:WMF:").find(ext) != std::string::npos) return rkImage;
  if (std::string(":WAV:MP3:WMA:RA:M3U:MID:RMI:").find(ext) != std::string::npos) return rkSound;
  if (std::string(":AVI:MOV:WMV:MPG:MPEG:").find(ext) != std::string::npos) return rkVideo;
  return rkBinary;
}

// The type matters only for statuses 0 and 1; status 2 gives 7 whatever the type. The type < 4
// tests guard the four-entry tables, and 2 is the answer for values they do not cover.
std::uint8_t ElementImageIndex(std::uint8_t type, std::uint8_t status) {
  if (status == 0) {
    static const std::uint8_t pending[] = {5, 4, 6, 2};
    return type < 4 ? pending[type] : 2;
  }
  if (status == 1) {
    static const std::uint8_t memorized[] = {2, 1, 3, 2};
    return type < 4 ? memorized[type] : 2;
  }
  if (status == 2) return 7;
  return 2;
}

// ---- Internal hyperlinks -----------------------------------------------------------------------------

namespace {

// The value after the first occurrence of the key: from the first "(", trailing line
// breaks and blanks dropped, up to the next ")" (or the next single quote for a value in
// single quotes).
std::string LinkValue(const std::string& target, std::size_t at) {
  std::string rest = target.substr(at);
  const std::size_t open = rest.find('(');
  // Without a "(" the value is empty, which ParseNumber rejects.
  rest = open == std::string::npos ? std::string() : rest.substr(open + 1);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' ')) rest.pop_back();
  // A quoted value may contain parentheses: ('A (b)') gives A (b), where the unquoted rule would
  // stop at the first ")".
  if (!rest.empty() && rest[0] == '\'') {
    const std::size_t quote = rest.find('\'', 1);
    return quote == std::string::npos ? rest.substr(1) : rest.substr(1, quote - 1);
  }
  const std::size_t close = rest.find(')');
  return close == std::string::npos ? rest : rest.substr(0, close);
}

}  // namespace

// True means that a key was found, not that the link led anywhere: a bad number, an unknown title
// or an exception after the match still gives true. The keys are tried in turn without an else, so
// a target holding two keys can act twice.
bool ProcessInternalHyperlink(const std::string& target, TRegistry* texts, TInternalLinkTargets& targets) {
  bool result = false;
  try {
    // The keys are found in any letter case: an internal address typed as a web address
    // comes back from the web engine with its host in lower case.
    const std::string upper = UpperCase(target);
    // Offsets found in upper are used to cut target, so UpperCase has to keep the length of the
    // text.
    const auto find = [&upper](const char* key) { return upper.find(UpperCase(key)); };
    if (const std::size_t at = find(kElementNoKey); at != std::string::npos) {
      result = true;
      std::int32_t element = 0;
      if (!ParseNumber(LinkValue(target, at), element)) return true;
      targets.GoToElement(element);
    }
    if (const std::size_t at = find(kElementTitleKey); at != std::string::npos) {
      result = true;
      if (texts != nullptr) {
        const std::string title = LinkValue(target, at);
        std::int32_t member = 0;
        texts->SetRenaming(true);
        const bool found = texts->FindMember(title, member);
        texts->SetRenaming(false);
        if (found && member > 0) {
          bool singleUse = false;
          const std::int32_t user = texts->GetFirstUser(member, singleUse);
          if (user != 0) targets.GoToElement(user);
        }
      }
    }
    if (const std::size_t at = find(kRegistryMemberKey); at != std::string::npos) {
      result = true;
      std::string value = LinkValue(target, at);
      // From "(12,Text)" the number is 12, and ExtractToken leaves the kind name in value.
      const std::string number = ExtractToken(value, ',');
      std::int32_t member = 0;
      if (!ParseNumber(number, member)) return true;
      const std::size_t close = value.find(')');
      targets.OpenRegistryMember(RegistryKindFromName(Trim(value.substr(0, close))), member);
    }
    if (const std::size_t at = find(kSlotFileKey); at != std::string::npos) {
      result = true;
      std::int32_t slot = 0;
      if (ParseNumber(LinkValue(target, at), slot)) targets.OpenSlotFile(slot);
    }
  } catch (const std::exception& e) {
    ReportException("Error processing internal hyperlink", &e);
  }
  return result;
}

bool FileHasInternalLinks(const std::string& path) {
  const std::string text = UpperCase(ReadTextFile(path));
  // Only double-quoted links with the key right after the quote count, and just those to slot
  // files and element numbers; links by title or registry member do not make the result true.
  return text.find(UpperCase(std::string("<a href=\"") + kSlotFileKey)) != std::string::npos ||
         text.find(UpperCase(std::string("<a href=\"") + kElementNoKey)) != std::string::npos;
}

}  // namespace qv
