// The registry of each kind: kind number, base name, folder; names from the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/program_folder.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

// Checks where each kind of registry puts its files and how its name is formed. Most cases set a
// value in the host, construct the registry class and compare RegistryFolder with the expected
// path, since the settings are read during construction. Names come from fixed base names, from
// the translation setting or from the constructor argument, and a name that cannot serve as a
// plain file name yields a registry without files or no registry at all. The last case compares
// how two kinds decode the same bytes.
class RegistryKinds : public test::RegistryTest {};

TEST_F(RegistryKinds, EachClassHasItsKindBaseNameAndFolder) {
  host.translation = "Spanish";
  struct TCase {
    // A factory rather than an object, so that each registry is created in its own loop pass and
    // destroyed before the next one.
    std::function<std::unique_ptr<TRegistry>()> make;
    TRegistryKind kind;
    std::string file;  // relative to the collection folder
  };
  const TCase cases[] = {
      {[] { return std::make_unique<TTextRegistry>(rkText, nullptr, "text"); }, rkText, "registry/text"},
      {[] { return std::make_unique<TTextRegistry>(rkComment, nullptr, "comment"); }, rkComment, "registry/comment"},
      {[] { return std::make_unique<TFontRegistry>(); }, rkFont, "registry/font"},
      {[] { return std::make_unique<TLexiconRegistry>(); }, rkLexicon, "registry/lexicon"},
      {[] { return std::make_unique<TImageRegistry>(); }, rkImage, "registry/image"},
      {[] { return std::make_unique<TSoundRegistry>(); }, rkSound, "registry/sound"},
      {[] { return std::make_unique<TVideoRegistry>(); }, rkVideo, "registry/video"},
      {[] { return std::make_unique<TScriptRegistry>(); }, rkScript, "registry/script"},
      {[] { return std::make_unique<TStyleRegistry>(); }, rkStyle, "registry/style"},
      {[] { return std::make_unique<TBinaryRegistry>(); }, rkBinary, "registry/program"},
      {[] { return std::make_unique<TTemplateRegistry>(); }, rkTemplate, "registry/template"},
      {[] { return std::make_unique<TTranslationRegistry>(); }, rkTranslation, "translat/Spanish"},
      {[] { return std::make_unique<TOLERegistry>(); }, rkOLE, "registry/ole"},
      {[] { return std::make_unique<TCategoryRegistry>(); }, rkCategory, "registry/category"},
      {[] { return std::make_unique<TTasklistRegistry>(); }, rkTasklist, "registry/tasklist"},
  };
  for (const auto& c : cases) {
    auto registry = c.make();
    EXPECT_EQ(registry->Kind(), c.kind);
    EXPECT_TRUE(registry->HasFiles());
    EXPECT_EQ(RegistryFolder(*registry), host.folder + "/" + c.file);
    // Checked while the object lives, because an empty registry removes its files when it is
    // destroyed.
    EXPECT_TRUE(Exists(host.folder + "/" + c.file + ".mem")) << c.file;
    EXPECT_TRUE(Exists(host.folder + "/" + c.file + ".ptr")) << c.file;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RegistryKinds, PhoneticPairLivesInTheProgramFolderUnderItsFirstSevenLetters) {
  TTwinRegistries pair("pronunciation");
  ASSERT_NE(pair.Source(), nullptr);
  ASSERT_NE(pair.Transcription(), nullptr);
  EXPECT_EQ(pair.Source()->Kind(), rkPhoneticSource);
  EXPECT_EQ(pair.Transcription()->Kind(), rkPhoneticTranscription);
  // The name is cut to seven letters before the number is added: pronunciation gives pronunc, then
  // pronunc1 for the source and pronunc2 for the transcription.
  EXPECT_EQ(RegistryFolder(*pair.Source()), ProgramFolder() + "/phonetic/pronunc1");
  EXPECT_EQ(RegistryFolder(*pair.Transcription()), ProgramFolder() + "/phonetic/pronunc2");
  EXPECT_EQ(pair.Source()->Partner(), pair.Transcription());
  EXPECT_EQ(pair.Transcription()->Partner(), pair.Source());
  EXPECT_EQ(pair.Source()->Pair(), &pair);
  bool a = false, b = false;
  // Each registry of the pair has its own flag telling whether this call opened it, and both must
  // be handed back to CloseFiles.
  pair.OpenFiles(a, b);
  EXPECT_TRUE(a && b);
  pair.CloseFiles(a, b);
  EXPECT_FALSE(pair.Source()->FilesOpen());
}

TEST_F(RegistryKinds, WithoutACollectionRegistriesLiveInTheProgramFolder) {
  struct TNoCollection : test::TTestRegistryHost {
    bool CollectionExists() override { return false; }
  } none;
  TRegistryHost* previous = InstallRegistryHost(&none);
  {
    TImageRegistry images;
    // Here the files sit directly in the program folder, without the registry subfolder used
    // inside a collection.
    EXPECT_EQ(RegistryFolder(images), ProgramFolder() + "/image");
  }
  // The inner block ends first, so the registry is destroyed while its host is still installed;
  // the host is a local and must not stay installed after the test.
  InstallRegistryHost(previous);
}

TEST_F(RegistryKinds, TranslationSettingNoneGivesARegistryWithoutFiles) {
  // The setting is compared without regard to case. It is a valid choice, so unlike a refused name
  // it shows no box.
  for (const char* setting : {"NONE", "none", "None"}) {
    host.translation = setting;
    TTranslationRegistry translations;
    EXPECT_FALSE(translations.HasFiles());
    EXPECT_EQ(translations.GetMemberCount(), 0);
  }
  EXPECT_FALSE(Exists(host.folder + "/translat"));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RegistryKinds, UnsafeNamesFromTheSettingsAreRefused) {
  // Covers climbing out of the folder, both kinds of separator, the bare parent folder, a control
  // character and the empty name.
  for (const char* name : {"../../escape", "sub/dir", "back\\slash", "..", "tab\tname", ""}) {
    // Cleared for each name so that the count of 1 below belongs to this name alone.
    boxes.shown.clear();
    host.translation = name;
    TTranslationRegistry translations;
    EXPECT_FALSE(translations.HasFiles()) << name;
    ASSERT_EQ(boxes.Count("MsgDialogError"), 1) << name;
    EXPECT_NE(boxes.LastText().find("translation registry"), std::string::npos);
    // The pair refuses the same names differently: it creates neither registry, so callers must
    // expect null pointers.
    TTwinRegistries pair(name);
    EXPECT_EQ(pair.Source(), nullptr) << name;
    EXPECT_EQ(pair.Transcription(), nullptr) << name;
  }
  // Checks that the first name, which climbs two folders, left no file outside the collection.
  EXPECT_FALSE(Exists(home.Path() / "escape.mem"));
  EXPECT_FALSE(Exists(host.folder + "/translat"));
}

TEST_F(RegistryKinds, TextRegistryWithoutABaseNameIsReported) {
  SetDebuggingOption(true);
  { TTextRegistry texts(rkText, nullptr, ""); }
  EXPECT_TRUE(AnyShownContains("Filename is empty at TextRegistry.Create"));
}

TEST_F(RegistryKinds, LexiconDecodesEveryFormatFromUtf8) {
  test::TRegistryImage image;
  // The literal is split because a hex escape takes every hex digit that follows, and the b and e
  // of "ber" are such digits.
  image.members = {{"\xC3\xBC" "ber", 0}};  // format 0, UTF-8 bytes
  image.index = {1};
  image.Write(RegFile("lexicon"));
  image.Write(RegFile("comment"));
  TLexiconRegistry lexicon;
  TTextRegistry comments(rkComment, nullptr, "comment");
  std::int32_t m = 1;
  EXPECT_EQ(lexicon.GetMemberText(m), u"\u00FCber");
  // Read through the Windows code page, the two bytes C3 BC become two characters, where the
  // lexicon reads one. The difference lies in the registry kind, as both use the same files'
  // content.
  EXPECT_EQ(comments.GetMemberText(m), u"\u00C3\u00BCber");
  EXPECT_EQ(lexicon.GetMemberRawText(m), "\xC3\xBC" "ber");
}

}  // namespace
}  // namespace qv
