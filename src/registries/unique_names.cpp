#include "registries/unique_names.h"

#include <algorithm>
#include <string_view>

#include "foundation/cp1252.h"
#include "foundation/message_boxes.h"
#include "foundation/random_source.h"
#include "foundation/strings.h"
#include "registries/name_order.h"
#include "registries/registry.h"

namespace qv {

namespace {

// The characters that a unique name may gain: "!" to "~", less those that a file name
// may not hold when the registry's names become file names.
std::string UniqueNameCharacters(TRegistryKind kind) {
  constexpr std::string_view kNotInFileNames = "\"/:<>\\|";
  std::string characters;
  for (char c = '!'; c <= '~'; ++c) {
    if (kind == rkTasklist && kNotInFileNames.find(c) != std::string_view::npos) continue;
    characters += c;
  }
  return characters;
}

// Whether a member of the main index has the text.
bool NameTaken(TRegistry& registry, const std::string& text) {
  std::int32_t index = 0;
  return registry.SearchSubset(text, index);
}

// Clears the registry's renaming state at the end of a scope.
class TRenamingScope {
 public:
  explicit TRenamingScope(TRegistry& registry) : registry_(registry) { registry_.SetRenaming(true); }
  ~TRenamingScope() { registry_.SetRenaming(false); }
  TRenamingScope(const TRenamingScope&) = delete;
  TRenamingScope& operator=(const TRenamingScope&) = delete;

 private:
  TRegistry& registry_;
};

}  // namespace

std::string TrimMemberName(const std::string& name) {
  std::size_t end = name.size();
  while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\r' || name[end - 1] == '\n')) --end;
  return name.substr(0, end);
}

void MakeUniqueName(TRegistry& registry, std::string& name) {
  // Every search of the call runs on the main index, whatever subset is current.
  TRenamingScope renaming(registry);
  name = TrimMemberName(name);
  const std::string characters = UniqueNameCharacters(registry.Kind());
  const auto draw = [&] {
    const int drawn = RandomSource().Random(static_cast<int>(characters.size()));
    return characters[static_cast<std::size_t>(std::clamp(drawn, 0, static_cast<int>(characters.size()) - 1))];
  };
  while (NameTaken(registry, name)) name += draw();
  while (NameTaken(registry, Cp1252ToUtf8(name))) name += draw();
}

std::vector<std::int32_t> MembersMadeUniqueFrom(TRegistry& registry, const std::string& name) {
  std::vector<std::int32_t> members;
  const std::u16string base = Utf8ToWide(TrimMemberName(name));
  if (base.empty()) return members;
  const std::string characters = UniqueNameCharacters(registry.Kind());
  const std::u16string upper = UpperCaseWide(base);
  TRenamingScope renaming(registry);
  std::int32_t index = 0;
  registry.SearchSubset(WideToUtf8(base), index);
  // Longer names that begin with the name, whatever their letter case, follow the name
  // and its case variants in the name order, one after the other.
  for (; index >= 1 && index <= registry.SubsetSize(0); ++index) {
    std::int32_t member = registry.GetSubsetMember(0, index);
    if (member <= 0) break;
    const std::u16string text = registry.GetMemberText(member);
    if (text.size() <= base.size()) {
      if (UpperCaseWide(text) == upper) continue;  // the name itself, or in another letter case
      break;
    }
    if (UpperCaseWide(std::u16string_view(text).substr(0, base.size())) != upper) break;
    if (text.compare(0, base.size(), base) != 0) continue;
    const auto drawn = [&](char16_t c) {
      return c < 0x80 && characters.find(static_cast<char>(c)) != std::string::npos;
    };
    if (std::all_of(text.begin() + static_cast<std::ptrdiff_t>(base.size()), text.end(), drawn))
      members.push_back(member);
  }
  return members;
}

bool AskUniqueName(TRegistry& registry, std::string& name, bool ask) {
  std::string text = TrimMemberName(name);
  if (ask && !RegistrySwitches().Quiet) {
    if (!MessageBoxes().InputQuery("New registry member name", "Unique name:", text, TTextForm::Utf8)) return false;
    text = TrimMemberName(text);
  }
  MakeUniqueName(registry, text);
  name = text;
  return true;
}

}  // namespace qv
