// The conversions between the program's 8-bit texts and Qt: code-page texts, paths (UTF-8
// bytes, whatever letters they hold) and the messages and captions that carry both.
#include "foundation/forms/qt_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/forms/msg_dialog.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(QtText, EachKindOfTextKeepsItsLetters) {
  struct {
    const char* bytes;  // as the core holds them
    const char16_t* shown;
  } const paths[] = {
      {"/home/anna/Sprachen \u00fcbung.Kno", u"/home/anna/Sprachen \u00fcbung.Kno"},
      {"/data/\u0141\u00f3d\u017a/elements/3/36.wav", u"/data/\u0141\u00f3d\u017a/elements/3/36.wav"},
      {"/x/\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac/\u0420\u0443\u0441/\u65e5\u672c\u8a9e", u"/x/\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac/\u0420\u0443\u0441/\u65e5\u672c\u8a9e"},
  };
  for (const auto& p : paths) {
    EXPECT_EQ(PathToQString(p.bytes), QString::fromStdU16String(p.shown)) << p.bytes;
    EXPECT_EQ(PathFromQString(PathToQString(p.bytes)), p.bytes);
    // A message or caption that names the path shows it as it is.
    EXPECT_EQ(ScreenTextToQString(std::string("Contents: ") + p.bytes), "Contents: " + QString::fromStdU16String(p.shown));
    EXPECT_EQ(MessageText(std::string("File not found: ") + p.bytes), "File not found: " + QString::fromStdU16String(p.shown));
  }
  // A code-page text stays one: in a message too.
  EXPECT_EQ(ToQString("Caf\xe9"), QString::fromStdU16String(u"Caf\u00e9"));
  EXPECT_EQ(FromQString(QString::fromStdU16String(u"Caf\u00e9")), "Caf\xe9");
  EXPECT_EQ(ScreenTextToQString("Caf\xe9 cr\xe8me"), QString::fromStdU16String(u"Caf\u00e9 cr\u00e8me"));
  EXPECT_EQ(ScreenTextFromQString(QString::fromStdU16String(u"\u0142\u00f3d\u017a")), "\u0142\u00f3d\u017a");
}

TEST(QtText, APathBeyondAsciiReachesTheFileSystem) {
  test::TTempHome home;
  const std::string folder = home.File("Sprachen \u00fcbung");
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/\u0141\u00f3d\u017a.txt";
  std::ofstream(file) << "x";
  EXPECT_TRUE(QFileInfo(PathToQString(file)).isFile());
  QFile written(PathToQString(folder + "/\u6771\u4eac.txt"));
  ASSERT_TRUE(written.open(QIODevice::WriteOnly));
  written.write("y");
  written.close();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/\u6771\u4eac.txt"));
}

}  // namespace
}  // namespace qv
