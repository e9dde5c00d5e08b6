// The spell check's engine: hunspell with the dictionaries the system has installed
// (/usr/share/hunspell), or those put in the program folder's "dictionaries".
#include <hunspell.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "element_window/text_commands.h"
#include "foundation/cp1252.h"
#include "platform/program_folder.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// Wraps one Hunspell handle for its lifetime. Correct and Suggestions pass the handle on
// unchecked, so Valid must be true before either is called; OpenHunspell hands out no engine that
// fails it.
class THunspellEngine final : public TSpellEngine {
 public:
  THunspellEngine(const std::string& aff, const std::string& dic) : handle_(Hunspell_create(aff.c_str(), dic.c_str())) {
    const char* encoding = handle_ ? Hunspell_get_dic_encoding(handle_) : nullptr;
    const std::string name = encoding ? UpperCase(encoding) : std::string("UTF-8");
    // The name was upper-cased first, so "utf-8" matches too. A dictionary naming ISO8859-1 gives
    // false, and its words then travel as Windows-1252 bytes.
    utf8_ = name == "UTF-8" || name == "UTF8";
  }
  ~THunspellEngine() override {
    if (handle_) Hunspell_destroy(handle_);
  }
  // A copy would hold the same handle, and the second destructor would destroy it again.
  THunspellEngine(const THunspellEngine&) = delete;
  THunspellEngine& operator=(const THunspellEngine&) = delete;

  bool Valid() const { return handle_ != nullptr; }

  bool Correct(const std::u16string& word) override {
    // Numbers and words with digits or underscores are no words of a dictionary.
    for (char16_t c : word)
      if ((c >= u'0' && c <= u'9') || c == u'_') return true;
    return Hunspell_spell(handle_, Encode(word).c_str()) != 0;
  }

  std::vector<std::u16string> Suggestions(const std::u16string& word) override {
    char** list = nullptr;
    const int count = Hunspell_suggest(handle_, &list, Encode(word).c_str());
    std::vector<std::u16string> out;
    for (int i = 0; i < count; ++i) out.push_back(Decode(list[i]));
    // Hunspell allocated the list, so Hunspell frees it, and only after Decode has turned each
    // entry into a string of our own.
    if (list) Hunspell_free_list(handle_, &list, count);
    return out;
  }

 private:
  std::string Encode(const std::u16string& text) const { return utf8_ ? WideToUtf8(text) : WideToCp1252(text); }
  std::u16string Decode(const char* text) const { return utf8_ ? Utf8ToWide(text) : Cp1252ToWide(text); }

  Hunhandle* handle_;
  bool utf8_ = true;
};

}  // namespace

std::unique_ptr<TSpellEngine> OpenHunspell(const std::string& language, std::string& error) {
  // The language names a dictionary file; nothing else of it reaches the file system.
  const bool safe = !language.empty() && language.find_first_of("/\\") == std::string::npos &&
                    language.find("..") == std::string::npos;
  // Order is priority: a dictionary in the program folder wins over the system's one for the same
  // language.
  std::vector<std::string> folders = {ProgramFolder() + "/dictionaries", "/usr/share/hunspell", "/usr/share/myspell",
                                      "/usr/share/myspell/dicts"};
  if (safe) {
    for (const std::string& folder : folders) {
      const std::string base = folder + "/" + language;
      std::error_code ignored;
      // Both files are needed: "en_US" takes en_US.aff and en_US.dic from the same folder. With
      // the error code, a folder that cannot be examined counts as lacking them instead of
      // throwing.
      if (!std::filesystem::exists(base + ".aff", ignored) || !std::filesystem::exists(base + ".dic", ignored)) continue;
      auto engine = std::make_unique<THunspellEngine>(base + ".aff", base + ".dic");
      if (engine->Valid()) return engine;
    }
  }
  // Reached for a refused name as well as for a dictionary found nowhere; on success the caller's
  // error stays untouched.
  error = "No spelling dictionary for the language \"" + language +
          "\"\r\nInstall the hunspell dictionary of the language (e.g. the package hunspell-" + language +
          ") or choose another language in the collection's options";
  return nullptr;
}

}  // namespace qv
