/*
 * Checks the program's stylesheet: that the default one is written at start without replacing an
 * edited one, and how single rules are found, read, saved and deleted. ExtractStyleRule cuts a
 * rule out of the stylesheet's text, StyleSampleOfRule turns it into a sample of font and colours,
 * and SaveStyleRule and DeleteStyleRule change one rule in the file. The save test runs the whole
 * round and compares the other rules before and after.
 */
#include "foundation/stylesheets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/html_text.h"
#include "platform/program_folder.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(Stylesheets, TheDefaultStylesheetIsWrittenAtStartOnlyWhenMissing) {
  test::TTempHome home;
  // Without the program folder, InitProgramFolders has to create the folder and the stylesheet
  // itself.
  fs::remove_all(ProgramFolder());
  InitProgramFolders();
  const std::string path = DefaultStylesheetFile();
  EXPECT_EQ(fs::path(path).filename(), "quelvaron.css");
  EXPECT_EQ(fs::path(path).parent_path().filename(), "bin");
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 795u);
  EXPECT_EQ(ReadTextFile(path), DefaultStylesheetText());
  ASSERT_TRUE(WriteStringToTextFile(path, "BODY {COLOR: red;}"));
  // The edited file must survive both a new start and a direct call, which reports success though
  // it writes nothing.
  InitProgramFolders();
  EXPECT_TRUE(CreateDefaultStylesheet());
  EXPECT_EQ(ReadTextFile(path), "BODY {COLOR: red;}");
}

TEST(Stylesheets, RulesAreFoundByTheirOwnSelector) {
  const std::string css(DefaultStylesheetText());
  // Selectors are compared without regard to case, while the returned rule keeps the spelling of
  // the stylesheet.
  EXPECT_EQ(ExtractStyleRule(css, ".Clozed"),
            ".clozed {BACKGROUND-COLOR: #E67300;COLOR: black;FONT-FAMILY: Arial;FONT-STYLE: normal;FONT-WEIGHT: "
            "bold;FONT-SIZE: 12pt;}");
  // ".Cloze" is the beginning of ".clozed": each finds its own rule wherever it stands.
  const std::string reversed = ".clozed {COLOR: black;}\r\n.Cloze {COLOR: red;}";
  EXPECT_EQ(ExtractStyleRule(reversed, ".Cloze"), ".Cloze {COLOR: red;}");
  EXPECT_EQ(ExtractStyleRule(css, ".Missing"), "");
  // A rule without its closing brace counts as absent.
  EXPECT_EQ(ExtractStyleRule("BODY {COLOR: red;", "BODY"), "");
  EXPECT_EQ(StyleSelector("Text"), "BODY");
  EXPECT_EQ(StyleSelector("TableLabel"), ".TableLabel");
}

TEST(Stylesheets, TheSampleOfARule) {
  const std::string css(DefaultStylesheetText());
  const TStyleSample cloze = StyleSampleOfRule(ExtractStyleRule(css, ".Cloze"), ".Cloze");
  // Colours are held with blue in the high byte and red in the low one, the reverse of the HTML
  // order: #FFFF00 becomes 0x00FFFF.
  EXPECT_EQ(cloze.background, 0x00FFFF);  // #FFFF00, yellow
  EXPECT_EQ(cloze.color, 0x0000FF);       // red, by name
  EXPECT_TRUE(cloze.bold);
  EXPECT_FALSE(cloze.italic);
  EXPECT_EQ(cloze.fontName, "ARIAL");
  EXPECT_EQ(cloze.size, 16);
  const TStyleSample reference = StyleSampleOfRule(ExtractStyleRule(css, ".Reference"), ".Reference");
  EXPECT_TRUE(reference.italic);
  EXPECT_FALSE(reference.bold);
  EXPECT_EQ(reference.color, 0x0000C4);
  EXPECT_EQ(StyleSampleOfRule(".X {COLOR: orange;}", ".X").color, HtmlHexToColor("FF9933"));
  // Missing properties take the selector's defaults; sizes without "pt" are scaled.
  const TStyleSample empty = StyleSampleOfRule("", ".Highlight");
  EXPECT_EQ(empty.color, 0x0000FF);
  EXPECT_TRUE(empty.bold);
  EXPECT_EQ(empty.size, 11);  // 19 x 0.59
  // 20 x 0.59 is 11.8 and gives 12, so the scaled size is rounded, not cut off. The unreadable
  // colour does not disturb the size.
  EXPECT_EQ(StyleSampleOfRule(".x {FONT-SIZE: 20; BACKGROUND-COLOR: #zzzzzz}", ".x").size, 12);
  EXPECT_EQ(StyleSampleOfRule(".x {BACKGROUND-COLOR: #zzzzzz}", ".x").background, 0xFFFFFF);
}

TEST(Stylesheets, SavingAndDeletingARule) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  const std::string path = home.File("style.css");
  const std::string css(DefaultStylesheetText());
  ASSERT_TRUE(WriteStringToTextFile(path, css));
  TStyleSample sample = StyleSampleOfRule(ExtractStyleRule(css, ".Highlight"), ".Highlight");
  sample.italic = true;
  ASSERT_TRUE(SaveStyleRule(path, ".Highlight", sample));
  const std::string saved = ReadTextFile(path);
  const std::string rule = ExtractStyleRule(saved, ".Highlight");
  EXPECT_EQ(rule,
            ".Highlight\r\n{\r\nBACKGROUND-COLOR: #FFFFFF;\r\nCOLOR: #FF0000;\r\nFONT-FAMILY: ARIAL;\r\n"
            "FONT-STYLE: italic;\r\nFONT-WEIGHT: bold;\r\nFONT-SIZE: 12pt;\r\n}");
  // The other rules keep their text, and the saved rule reads back as saved.
  for (const char* other : {".Cloze", ".clozed", ".Extract", ".headers", ".Reference", ".tablelabel"})
    EXPECT_EQ(ExtractStyleRule(saved, other), ExtractStyleRule(css, other)) << other;
  const TStyleSample again = StyleSampleOfRule(rule, ".Highlight");
  // The size is written with "pt", so it reads back unscaled; without the unit each save would
  // shrink the font.
  EXPECT_EQ(again.size, sample.size);
  EXPECT_TRUE(again.italic);
  // A selector without a rule gets one at the end; deleting it takes it away again.
  // A font chosen with its foundry ("P052 [urw]") is written as its family.
  TStyleSample body;
  body.fontName = "P052 [urw]";
  ASSERT_TRUE(SaveStyleRule(path, "BODY", body));
  EXPECT_NE(ExtractStyleRule(ReadTextFile(path), "BODY").find("FONT-FAMILY: P052;"), std::string::npos)
      << ExtractStyleRule(ReadTextFile(path), "BODY");
  ASSERT_TRUE(DeleteStyleRule(path, "BODY"));
  EXPECT_EQ(ExtractStyleRule(ReadTextFile(path), "BODY"), "");
  const std::string before = ReadTextFile(path);
  // Deleting a rule that is not there counts as success and leaves the file's bytes alone.
  ASSERT_TRUE(DeleteStyleRule(path, ".Missing"));
  EXPECT_EQ(ReadTextFile(path), before);
}

}  // namespace
}  // namespace qv
