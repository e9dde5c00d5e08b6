// The phonetic pair's transcriptions, the translation lookups and the member selections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "foundation/file_ops.h"
#include "foundation/queue.h"
#include "platform/program_folder.h"
#include "registries/member_selections.h"
#include "registries/partner_text.h"
#include "registries/phonetic_dictionaries.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::W;

class PhoneticPair : public test::RegistryTest {
 protected:
  // The host's text registry gets a translation registry ("german").
  TRegistry& AddTranslations(TTextRegistry& texts) {
    host.registries[rkText] = &texts;
    host.translation = "german";
    std::filesystem::create_directories(host.folder + "/translat");
    translations = std::make_unique<TTranslationRegistry>();
    host.registries[rkTranslation] = translations.get();
    return *translations;
  }
  std::unique_ptr<TTranslationRegistry> translations;
};

// A dictionary started from the program: an empty pair in the program's phonetic folder
// that keeps its files while it is empty, listed and found again whatever the letter case
// of its files (copied from a disk that ignores case).
TEST_F(PhoneticPair, DictionariesAreStartedKeptAndFoundWhateverTheirCase) {
  namespace fs = std::filesystem;
  EXPECT_EQ(StartPhoneticDictionary("Portuguese"), "Portugu");
  const std::string folder = ProgramFolder() + "/phonetic";
  for (const char* file : {"Portugu1.reg", "Portugu1.mem", "Portugu2.reg", "Portugu2.mem"})
    EXPECT_TRUE(fs::exists(folder + "/" + file)) << file;
  EXPECT_EQ(PhoneticDictionaryNames(), std::vector<std::string>{"Portugu"});
  // Starting it again keeps the pair as it is.
  EXPECT_EQ(StartPhoneticDictionary("Portugu"), "Portugu");
  {
    TTwinRegistries pair("Portugu");
    pair.AddPair("casa", "kaza");
  }
  // The source half's files in capitals, the other half's in small letters.
  for (const auto& entry : std::vector<fs::path>(fs::directory_iterator(folder), fs::directory_iterator())) {
    std::string name = entry.filename().string();
    const bool source = name[7] == '1';
    std::transform(name.begin(), name.end(), name.begin(), [source](unsigned char c) {
      return static_cast<char>(source ? std::toupper(c) : std::tolower(c));
    });
    fs::rename(entry, fs::path(folder) / name);
  }
  EXPECT_EQ(PhoneticDictionaryNames(), std::vector<std::string>{"PORTUGU"});
  EXPECT_TRUE(PhoneticDictionaryFound("Portuguese"));
  {
    TTwinRegistries pair("Portugu");
    EXPECT_EQ(pair.GetTranscription("casa"), "kaza");
    pair.AddPair("gato", "gatu");
  }
  // No second set of files in the chosen case.
  EXPECT_FALSE(fs::exists(folder + "/Portugu1.reg"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 8);
  // Names that make no file name are refused, with a message.
  for (const char* bad : {"", "NONE", "../up", "a/b", "tab\there"}) {
    boxes.shown.clear();
    EXPECT_EQ(StartPhoneticDictionary(bad), "") << bad;
    EXPECT_EQ(boxes.shown.size(), 1u) << bad;
  }
}

std::string Repeated(const std::string& letter, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += letter;
  return text;
}

TEST_F(PhoneticPair, WordsAndTextsAreTranscribed) {
  TTwinRegistries pair("pronunciation");
  ASSERT_NE(pair.Source(), nullptr);
  EXPECT_EQ(pair.Source()->BaseName(), "pronunc1");
  EXPECT_EQ(pair.Transcription()->BaseName(), "pronunc2");
  for (const auto& [word, sound] : std::vector<std::pair<std::string, std::string>>{
           {"well", "wel"}, {"known", "noun"}, {"john", "dzon"}, {"u", "ju:"}, {"s", "es"}, {"a", "ei"}, {"same", "seim"}})
    pair.AddPair(word, sound);
  // Two words share one transcription member.
  pair.AddPair("sayme", "seim");
  struct TCase {
    std::string word, transcription;
  } cases[] = {
      {"well", "wel"},
      {"Well", "wel"},  // through the lower-case entry just before it
      {"well-known", "wel-noun"},
      {"john's", "dzonz"},
      {"USA", "\"ju: es ei\""},
      {"usa", "???"},
      {std::string(31, 'x'), "?"},
      // Letters, not bytes, count in a UTF-8 word.
      {"\xC3\xBC" "ber", "????"},
      {Repeated("\xC3\xA9", 30), std::string(30, '?')},
      {Repeated("\xC3\xA9", 31), "?"},
      {"\xE9t\xE9", "???"},  // Windows-1252: a byte a letter
  };
  for (const TCase& c : cases) EXPECT_EQ(pair.GetTranscription(c.word), c.transcription) << c.word;
  EXPECT_EQ(pair.TranscribeText("  well, known!"), "wel noun");
  EXPECT_EQ(pair.TranscribeText("well-known"), "wel noun");
  // A long word of a text is cut to 30 letters, never inside a letter.
  EXPECT_EQ(pair.TranscribeText("well " + Repeated("\xC3\xA9", 40)), "wel " + std::string(30, '?'));

  std::int32_t index = 0;
  ASSERT_TRUE(pair.Source()->SearchSubset("same", index));
  const std::int32_t same = pair.Source()->GetSubsetMember(index);
  EXPECT_EQ(pair.GetTranscriptionOf(same), "seim");
  // Changing one word's transcription leaves the other word's alone.
  pair.SetTranscription("same", "sejm");
  EXPECT_EQ(pair.GetTranscription("same"), "sejm");
  EXPECT_EQ(pair.GetTranscription("sayme"), "seim");
  pair.DeleteTwinMember(1, same, false);
  EXPECT_EQ(pair.GetTranscription("same"), "????");
}

TEST_F(PhoneticPair, TranslationsAreLookedUpStoredAndDeleted) {
  TTextRegistry texts(rkText, nullptr, "text");
  host.registries[rkText] = &texts;
  EXPECT_EQ(GetTranslationText(1), "???");
  AddTranslations(texts);
  const std::int32_t dog = ReplaceTranslation(texts, u"dog", "Hund");
  const std::int32_t cat = ReplaceTranslation(texts, u"cat", "?");
  ASSERT_GT(dog, 0);
  EXPECT_EQ(GetTranslationText(dog), "Hund");
  EXPECT_TRUE(HasTranslation(dog));
  EXPECT_FALSE(HasTranslation(cat));
  EXPECT_EQ(GetTranslationText(cat + 100), "???");

  // Untranslated members of the text registry: "cat", and "dog" once its translation goes.
  SelectUntranslatedMembers(texts, 1);
  TQueue selected(texts.SubsetFileName(1));
  EXPECT_EQ(selected.Count(), 1);
  EXPECT_EQ(selected.GetElement(1), cat);
  EXPECT_TRUE(std::filesystem::exists(RegFile("text.UNT")));
  ReplaceTranslation(texts, u"dog", "");
  SelectUntranslatedMembers(texts, 1);
  EXPECT_EQ(TQueue(texts.SubsetFileName(1)).Count(), 2);
  EXPECT_EQ(TQueue(RegFile("text.UNT")).Count(), 2);
  // Every text translated: the selection is empty, and so is the selection kept for reuse.
  ReplaceTranslation(texts, u"dog", "Hund");
  ReplaceTranslation(texts, u"cat", "Katze");
  SelectUntranslatedMembers(texts, 1);
  EXPECT_EQ(TQueue(texts.SubsetFileName(1)).Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(RegFile("text.UNT")));
  SelectFormatMembers(texts, 2, mfAnsiText);
  EXPECT_EQ(TQueue(texts.SubsetFileName(2)).Count(), 0);
  SelectFormatMembers(texts, 2, mfUtf8Text);
  EXPECT_EQ(TQueue(texts.SubsetFileName(2)).Count(), 2);
  host.registries.clear();
}

// A registry's text export with the partner texts: texts with their translations (the
// translation window's export shows the texts beside them), phonetic words with their
// transcriptions, and the lexicon's words without a transcription as a list to fill in.
TEST_F(PhoneticPair, TextExportsCarryTheirPartnerTexts) {
  TTextRegistry texts(rkText, nullptr, "text");
  TRegistry& translations = AddTranslations(texts);
  const std::int32_t dog = ReplaceTranslation(texts, u"dog", "Hund");
  const std::int32_t cat = ReplaceTranslation(texts, u"cat", "?");
  const std::string rule = "*********************\r\n\r\n";
  auto entry = [&rule](int n, std::int32_t member, const std::string& text, const char* section,
                       const std::string& partner) {
    const std::string number = std::to_string(n), pos = "(Pos=" + std::to_string(member) + ")";
    return "***** #" + number + " Text " + pos + "\r\n" + text + "\r\n***** #" + number + " " + section + " " + pos +
           "\r\n" + partner + "\r\n" + rule;
  };
  const std::string out = home.File("out.txt");
  ASSERT_TRUE(texts.WriteTextFile(out, true, tsAll));
  EXPECT_EQ(ReadTextFile(out), entry(1, cat, "cat", "Transl", "???") + entry(2, dog, "dog", "Transl", "Hund"));
  ASSERT_TRUE(texts.WriteTextFile(out, true, tsUntranslated));
  EXPECT_EQ(ReadTextFile(out), entry(1, cat, "cat", "Transl", "???"));
  ASSERT_TRUE(translations.WriteTextFile(out, true, tsAll));
  EXPECT_EQ(ReadTextFile(out), entry(1, dog, "dog", "Transl", "Hund"));

  TTwinRegistries pair("pron");
  const std::int32_t well = pair.AddPair("well", "wel");
  host.registries[rkPhoneticSource] = pair.Source();
  ASSERT_TRUE(pair.Source()->WriteTextFile(out, true, tsAll));
  EXPECT_EQ(ReadTextFile(out), entry(1, well, "well", "Transcr", "wel"));
  TLexiconRegistry lexicon;
  std::vector<std::int32_t> words;
  for (const char16_t* word : {u"zebra", u"9lives", u"well"}) words.push_back(lexicon.AddText(word));
  ASSERT_TRUE(lexicon.WriteTextFile(out, true, tsAll));
  EXPECT_EQ(ReadTextFile(out), entry(1, words[1], "9lives", "Transcr", "??????") +
                                   entry(2, words[2], "well", "Transcr", "wel") +
                                   entry(3, words[0], "zebra", "Transcr", "?????"));
  // Only the missing transcriptions of words that start with a letter, each with "?".
  ASSERT_TRUE(lexicon.WriteTextFile(out, true, tsUntranslated));
  EXPECT_EQ(ReadTextFile(out), entry(1, words[0], "zebra", "Transcr", "?"));
  // Registries without partner texts write nothing in this mode; without it, the plain
  // entries.
  TRegistry styles(rkStyle, "style");
  styles.AddText(u"plain");
  ASSERT_TRUE(styles.WriteTextFile(out, true, tsAll));
  EXPECT_EQ(ReadTextFile(out), "");
  host.registries.clear();
}

}  // namespace
}  // namespace qv
